// The clean-up protocol, user data: loading refuses what does not decode, a save after it sets
// the unreadable file aside.
#include "FuzzTarget.h"
#include "core/CleanupRecord.h"
#include "persistence/JSONFileStore.h"

#include <exception>

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(cleanup_records)
{
    const QString folder = fuzz::freshFolder();
    fuzz::writeFile(folder, QString::fromLatin1(JSONFileStore::cleanupRecordsFile), fuzz::bytes(data, size));
    JSONFileStore store(folder, [] { return Date(800'000'000); });
    try {
        (void)store.loadCleanupRecords();
    } catch (const std::exception&) {
        // the documented outcome for a protocol that cannot be read
    }
    return 0;
}
