// Update feeds from the network.
#include "FuzzTarget.h"
#include "analysis/apps/AppcastReader.h"

using namespace drovenkel;

// Runs one input through the item reader, then twice through the version search, with differing
// version and list arguments; results are dropped.
DROVENKEL_FUZZ_TARGET(appcast)
{
    fuzz::scratchFolder();
    const QByteArray input = fuzz::bytes(data, size);
    (void)AppcastReader::items(input);
    (void)AppcastReader::newestAppcastVersion(input, QStringLiteral("14.2.1"), {QStringLiteral("beta")});
    (void)AppcastReader::newestAppcastVersion(input, QStringLiteral("10.9"), {});
    return 0;
}
