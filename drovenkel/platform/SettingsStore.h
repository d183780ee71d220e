#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <mutex>
#include <optional>

namespace drovenkel {

class DiagnosticLog;

// The user-preferences store: typed values under "drovenkel." keys, kept in one JSON file
// (by default $XDG_CONFIG_HOME/Drovenkel/settings.json) that is rewritten atomically on
// every change. Values keep their type across a restart: bool, integer, double, text,
// data, list of texts and map of texts.
//
// Typed reads follow the usual preferences semantics: a missing key or a value of another
// type reads as absent (std::nullopt); callers apply their own defaults.
//
// Every change is a read-modify-write of the file under its folder's DataFolderLock: the file
// is read afresh, only the changed key is changed, and the store takes over what another run
// of the program wrote meanwhile. Nothing is dropped without a trace: a file that cannot be
// read is set aside when it is loaded, and a file with entries that cannot be read (an unknown
// type, a value that does not match its type) is kept aside as it was before the first write
// that would drop them; the log names the file, each such key and the reason.
class SettingsStore {
public:
    // A store backed by `filePath`; an empty path keeps the values in memory only. `log`
    // receives the set-aside reports (default: the shared log).
    explicit SettingsStore(QString filePath, DiagnosticLog* log = nullptr);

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

    // The setters return whether the value reached the file (always true in memory); the
    // value is kept for this run either way.
    bool setBool(const QString& key, bool v) { return setValue(key, QVariant(v)); }
    bool setInteger(const QString& key, qint64 v) { return setValue(key, QVariant(v)); }
    bool setDouble(const QString& key, double v) { return setValue(key, QVariant(v)); }
    bool setString(const QString& key, const QString& v) { return setValue(key, QVariant(v)); }
    bool setData(const QString& key, const QByteArray& v) { return setValue(key, QVariant(v)); }
    bool setStringList(const QString& key, const QStringList& v) { return setValue(key, QVariant(v)); }
    bool setStringMap(const QString& key, const QMap<QString, QString>& v);
    // Accepts bool, integer, double, QString, QByteArray, QStringList and QVariantMap of texts.
    bool setValue(const QString& key, const QVariant& v);
    void remove(const QString& key);

    QString filePath() const { return m_filePath; }

private:
    // What the file holds now.
    struct Contents {
        bool exists = false;
        QString unreadable; // why the file as a whole cannot be read; empty when it can
        QVariantMap values;
        QList<QPair<QString, QString>> badEntries; // key and why it cannot be read
    };

    Contents read() const;
    void load();
    // Caller holds m_mutex. Applies the change to the file as it is now and writes it.
    // False when the file could not be written.
    bool write(const QString& key, const std::optional<QVariant>& value);
    DiagnosticLog& log() const;

    QString m_filePath;
    DiagnosticLog* m_log;
    mutable std::mutex m_mutex;
    QVariantMap m_values;
};

} // namespace drovenkel
