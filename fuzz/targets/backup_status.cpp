// The backup tool's status output and its destination preferences, both property lists; every
// input goes to both readers.
#include "FuzzTarget.h"
#include "analysis/backups/TimeMachineScanner.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(backup_status)
{
    const QString folder = fuzz::freshFolder();
    const QByteArray input = fuzz::bytes(data, size);
    (void)TimeMachineScanner::parseStatus(QString::fromUtf8(input));
    TimeMachineScanner::Environment env;
    env.preferencesPath = fuzz::writeFile(folder, QStringLiteral("com.apple.TimeMachine.plist"), input);
    env.statusProgram = folder + QStringLiteral("/missing-tool");
    env.timeMachineMountFolder = folder + QStringLiteral("/mounts");
    env.mountedVolumes = [] { return std::vector<TimeMachineScanner::MountedVolume>(); };
    (void)TimeMachineScanner(std::move(env)).readPreferences();
    return 0;
}
