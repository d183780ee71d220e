// The diagnostic log's file, read when the logger opens its folder.
#include "FuzzTarget.h"
#include "persistence/DiagnosticLogger.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(diagnostics)
{
    const QString folder = fuzz::freshFolder();
    fuzz::writeFile(folder, QStringLiteral("diagnostics.json"), fuzz::bytes(data, size));
    DiagnosticLogger logger(folder, true);
    (void)logger.events();
    return 0;
}
