/*
 * Writes a backup status to JSON and reads it back, the type name deciding which other keys count.
 * Reading assigns a whole new value from the factories, so no phase or progress of the old one
 * survives.
 */
#include "analysis/backups/TMBackupStatus.h"
#include "core/JsonCoding.h"

namespace drovenkel {

QString TMBackupStatus::typeValue() const
{
    switch (kind) {
    case Kind::running: return QStringLiteral("running");
    case Kind::stopping: return QStringLiteral("stopping");
    case Kind::idle: break;
    }
    return QStringLiteral("idle");
}

void to_json(Json& j, const TMBackupStatus& v)
{
    j = Json::object();
    j["type"] = v.typeValue().toStdString();
    // An empty phase is still written, while a missing progress leaves its key out.
    if (v.kind == TMBackupStatus::Kind::running) {
        j["phase"] = v.phase.toStdString();
        if (v.progress)
            j["progress"] = *v.progress;
    }
}

void from_json(const Json& j, TMBackupStatus& v)
{
    const QString type = required<QString>(j, "type");
    if (type == QLatin1String("idle")) {
        v = TMBackupStatus::idle();
    } else if (type == QLatin1String("stopping")) {
        v = TMBackupStatus::stopping();
    } else if (type == QLatin1String("running")) {
        // A missing phase reads as an empty one and doesn't fail.
        v = TMBackupStatus::running(optional<QString>(j, "phase").value_or(QString()), optional<double>(j, "progress"));
    } else {
        throw DecodingError("unknown status type \"" + type.toStdString() + "\"");
    }
}

} // namespace drovenkel
