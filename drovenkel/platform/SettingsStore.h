#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <mutex>
#include <optional>

namespace drovenkel {

// The user-preferences store: typed values under "drovenkel." keys, kept in one JSON file
// (by default $XDG_CONFIG_HOME/Drovenkel/settings.json) that is rewritten atomically on
// every change. Values keep their type across a restart: bool, integer, double, text,
// data, list of texts and map of texts.
//
// Typed reads follow the usual preferences semantics: a missing key or a value of another
// type reads as absent (std::nullopt); callers apply their own defaults.
class SettingsStore {
public:
    // A store backed by `filePath`; an empty path keeps the values in memory only.
    explicit SettingsStore(QString filePath);

    // The application's store, created on first use under the configuration folder.
    static SettingsStore& standard();

    QVariant value(const QString& key) const;
    bool contains(const QString& key) const;

    std::optional<bool> boolValue(const QString& key) const;
    std::optional<qint64> integerValue(const QString& key) const;
    std::optional<double> doubleValue(const QString& key) const;
    std::optional<QString> stringValue(const QString& key) const;
    std::optional<QByteArray> dataValue(const QString& key) const;
    std::optional<QStringList> stringListValue(const QString& key) const;
    std::optional<QMap<QString, QString>> stringMapValue(const QString& key) const;

    void setBool(const QString& key, bool v) { setValue(key, QVariant(v)); }
    void setInteger(const QString& key, qint64 v) { setValue(key, QVariant(v)); }
    void setDouble(const QString& key, double v) { setValue(key, QVariant(v)); }
    void setString(const QString& key, const QString& v) { setValue(key, QVariant(v)); }
    void setData(const QString& key, const QByteArray& v) { setValue(key, QVariant(v)); }
    void setStringList(const QString& key, const QStringList& v) { setValue(key, QVariant(v)); }
    void setStringMap(const QString& key, const QMap<QString, QString>& v);
    // Accepts bool, integer, double, QString, QByteArray, QStringList and QVariantMap of texts.
    void setValue(const QString& key, const QVariant& v);
    void remove(const QString& key);

    QString filePath() const { return m_filePath; }

private:
    void load();
    void save(); // caller holds m_mutex

    QString m_filePath;
    mutable std::mutex m_mutex;
    QVariantMap m_values;
};

} // namespace drovenkel
