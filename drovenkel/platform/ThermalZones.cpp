/*
 * Reads the thermal zones' small text files and compares each zone's temperature with its trip
 * points. isCritical goes through the zone folders and stops at the first critical one. Files are
 * read anew on each call.
 */
#include "platform/ThermalZones.h"

#include "platform/CappedFileReader.h"

#include <QDir>
#include <optional>

namespace drovenkel::ThermalZones {

namespace {

QString attribute(const QDir& zone, const QString& name)
{
    const auto r = CappedFileReader::read(zone.filePath(name), 4096);
    // A failed read gives an empty string, which is no number and matches no mode or trip type.
    return r.ok() ? QString::fromUtf8(r.data).trimmed() : QString();
}

// A temperature in millidegrees; none when unreadable or not above 0.
std::optional<qint64> temperature(const QDir& zone, const QString& name)
{
    bool ok = false;
    const qint64 value = attribute(zone, name).toLongLong(&ok);
    if (!ok || value <= 0)
        return std::nullopt;
    return value;
}

bool zoneIsCritical(const QDir& zone)
{
    // Only "disabled" excludes a zone; one whose mode cannot be read is still checked.
    if (attribute(zone, QStringLiteral("mode")) == QLatin1String("disabled"))
        return false;
    const auto temp = temperature(zone, QStringLiteral("temp"));
    if (!temp)
        return false;
    static const QString prefix = QStringLiteral("trip_point_");
    for (const QString& file : zone.entryList({prefix + QStringLiteral("*_type")}, QDir::Files | QDir::System)) {
        const QString type = attribute(zone, file);
        // Keeps the trip's number: "trip_point_0_type" leads to "trip_point_0_temp".
        const QString tempFile = file.left(file.size() - 4) + QStringLiteral("temp"); // "_type" → "_temp"
        const auto trip = temperature(zone, tempFile);
        if (!trip)
            continue;
        if (type == QLatin1String("hot") && *temp >= *trip)
            return true;
        // With a critical point of 105000, this holds from 100000 on; a hot point has to be
        // reached itself.
        if (type == QLatin1String("critical") && *temp >= *trip - kCriticalMargin)
            return true;
    }
    return false;
}

} // namespace

bool isCritical(const QString& root)
{
    const QDir dir(root);
    for (const QString& name : dir.entryList({QStringLiteral("thermal_zone*")}, QDir::Dirs | QDir::System))
        if (zoneIsCritical(QDir(dir.filePath(name))))
            return true;
    return false;
}

} // namespace drovenkel::ThermalZones
