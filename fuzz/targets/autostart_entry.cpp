// The login item's desktop entry, which the desktop and the user may edit.
#include "FuzzTarget.h"
#include "platform/AutostartEntry.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(autostart_entry)
{
    const QString folder = fuzz::freshFolder();
    const QByteArray input = fuzz::bytes(data, size);
    const QString path = fuzz::writeFile(folder, QStringLiteral("drovenkel.desktop"), input);
    (void)AutostartEntry::isEnabled(path);
    (void)AutostartEntry::readCommand(path);
    (void)AutostartEntry::parseExecValue(QString::fromUtf8(input));
    return 0;
}
