// The storage history: the snapshot files of both schemas, read as a scan start reads them.
#include "FuzzTarget.h"
#include "core/StorageSnapshot.h"
#include "history/StorageSnapshot2.h"
#include "persistence/JSONFileStore.h"

#include <exception>

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(history)
{
    const QString folder = fuzz::freshFolder();
    const QByteArray input = fuzz::bytes(data, size);
    fuzz::writeFile(folder, QString::fromLatin1(JSONFileStore::snapshots2File), input);
    fuzz::writeFile(folder, QString::fromLatin1(JSONFileStore::snapshotsFile), input);
    JSONFileStore store(folder, [] { return Date(800'000'000); });
    (void)store.loadSnapshots2(90);
    (void)store.loadSnapshots2Filtered(QStringLiteral("volume"), 90);
    try {
        (void)store.loadSnapshots(90);
    } catch (const std::exception&) {
        // the documented outcome for legacy snapshots that cannot be read
    }
    return 0;
}
