// The scan cache: whatever cannot be used reads as absent.
#include "FuzzTarget.h"
#include "persistence/JSONFileStore.h"
#include "persistence/ScanCache.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(scan_cache)
{
    const QString folder = fuzz::freshFolder();
    fuzz::writeFile(folder, QString::fromLatin1(JSONFileStore::scanCacheFile), fuzz::bytes(data, size));
    JSONFileStore store(folder, [] { return Date(800'000'000); });
    (void)store.loadScanCache(1'000'000);
    return 0;
}
