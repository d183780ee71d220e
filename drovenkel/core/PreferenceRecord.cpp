/*
 * Reads and replaces raw setting values while keeping one that can no longer be read. write() puts
 * the old value to the caller's check, copies it under a second key if a problem is reported, and
 * then stores the new data. Both warnings log the key and the reason, not the value.
 */
#include "core/PreferenceRecord.h"

#include "platform/DiagnosticLog.h"

#include <QDateTime>

namespace drovenkel::PreferenceRecord {

std::optional<QByteArray> readData(const SettingsStore& store, const QString& key)
{
    if (!store.contains(key))
        return std::nullopt;
    if (auto data = store.dataValue(key))
        return data;
    return QByteArray(); // present but not data: reads as unreadable
}

void logUnreadable(const QString& key, const QString& component, const QString& reason)
{
    DiagnosticLog::shared().warning(QStringLiteral("Gespeicherte Einstellung nicht lesbar; Standardwert verwendet"),
                                    component, {{QStringLiteral("key"), key}, {QStringLiteral("reason"), reason}});
}

void write(SettingsStore& store, const QString& key, const QByteArray& data, const Problem& problemOf,
           const QString& component)
{
    if (store.contains(key)) {
        const auto old = store.dataValue(key);
        // A value that is not data reaches the check as empty bytes, the same as readData() gives.
        const auto problem = problemOf(old.value_or(QByteArray()));
        if (problem) {
            const QString aside = key + QStringLiteral(".unreadable-")
                                  + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
            // Copied before setData() replaces it, and through value() so that an entry that is
            // not data is kept too.
            store.setValue(aside, store.value(key));
            DiagnosticLog::shared().warning(QStringLiteral("Unlesbare Einstellung beiseitegelegt"), component,
                                            {{QStringLiteral("key"), key}, {QStringLiteral("aside"), aside},
                                             {QStringLiteral("reason"), *problem}});
        }
    }
    store.setData(key, data);
}

} // namespace drovenkel::PreferenceRecord
