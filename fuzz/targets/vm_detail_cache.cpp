// The cached results of the virtual-machine detail analysis, one JSON file per machine.
#include "FuzzTarget.h"
#include "analysis/vm/VMDetailCache.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(vm_detail_cache)
{
    const QString folder = fuzz::freshFolder();
    VMDetailCacheKey key;
    key.machineID = QStringLiteral("machine");
    key.provider = VMProvider::qemu;
    key.parserVersion = 1;
    key.fingerprint = QString(64, QLatin1Char('a'));
    fuzz::writeFile(folder, key.cacheFileName(), fuzz::bytes(data, size));
    VMDetailCache cache(folder);
    (void)cache.load(key);
    return 0;
}
