// The hash cache: whatever cannot be read gives an empty cache.
#include "FuzzTarget.h"
#include "analysis/files/HashCache.h"
#include "persistence/JSONFileStore.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(hash_cache)
{
    const QString folder = fuzz::freshFolder();
    fuzz::writeFile(folder, QString::fromLatin1(JSONFileStore::hashCacheFile), fuzz::bytes(data, size));
    JSONFileStore store(folder, [] { return Date(800'000'000); });
    (void)store.loadHashCache();
    return 0;
}
