// The settings file: read when the store opens, set aside when unreadable, then written.
#include "FuzzTarget.h"
#include "platform/SettingsStore.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(settings)
{
    const QString folder = fuzz::freshFolder();
    const QString path = fuzz::writeFile(folder, QStringLiteral("settings.json"), fuzz::bytes(data, size));
    SettingsStore store(path);
    (void)store.boolValue(QStringLiteral("a"));
    (void)store.integerValue(QStringLiteral("a"));
    (void)store.stringListValue(QStringLiteral("a"));
    (void)store.stringMapValue(QStringLiteral("a"));
    (void)store.dataValue(QStringLiteral("a"));
    store.setInteger(QStringLiteral("fuzz"), 1);
    return 0;
}
