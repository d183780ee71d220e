#include "platform/PowerSupply.h"

#include "platform/CappedFileReader.h"

#include <QDir>

namespace drovenkel::PowerSupply {

namespace {

// One attribute of a supply, trimmed; empty when it cannot be read.
QString attribute(const QDir& supply, const char* name)
{
    const auto r = CappedFileReader::read(supply.filePath(QString::fromLatin1(name)), 4096);
    return r.ok() ? QString::fromUtf8(r.data).trimmed() : QString();
}

bool isAdapterType(const QString& type)
{
    return type == QLatin1String("Mains") || type.startsWith(QLatin1String("USB"));
}

} // namespace

bool isOnBattery(const QString& root)
{
    const QDir dir(root);
    bool anyBattery = false;
    bool allDischarging = true;
    bool anyAdapter = false;
    // Entries are links to the devices; the attributes are read through them.
    for (const QString& name : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::System)) {
        const QDir supply(dir.filePath(name));
        if (attribute(supply, "scope").compare(QLatin1String("Device"), Qt::CaseInsensitive) == 0)
            continue;
        const QString type = attribute(supply, "type");
        if (isAdapterType(type)) {
            anyAdapter = true;
            if (attribute(supply, "online") == QLatin1String("1"))
                return false;
        } else if (type == QLatin1String("Battery")) {
            // A battery that reports no presence is an empty bay.
            if (attribute(supply, "present") == QLatin1String("0"))
                continue;
            anyBattery = true;
            if (attribute(supply, "status") != QLatin1String("Discharging"))
                allDischarging = false;
        }
    }
    if (!anyBattery)
        return false;
    return anyAdapter || allDischarging;
}

} // namespace drovenkel::PowerSupply
