// The stored image prints, one small file per picture in the user's caches.
#include "FuzzTarget.h"
#include "analysis/files/FeaturePrintCache.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(feature_print_cache)
{
    fuzz::scratchFolder();
    const QByteArray input = fuzz::bytes(data, size);
    (void)FeaturePrintCache::decode(input, ImageSourceStamp{1234, 5678});
    (void)ImagePrint::fromBytes(input);
    return 0;
}
