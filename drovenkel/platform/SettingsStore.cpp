/*
 * Keeps typed preferences in memory and mirrors each change into one JSON file. Construction loads
 * the file into m_values; after that the getters look only at this map, so what another run writes
 * can show up here only with this store's own next write. Changes take m_mutex and go through
 * write, which locks the folder, rereads the file, applies one key and replaces the file.
 * encodeValue and decodeValue are the two halves of the entry format; an entry that does not
 * decode travels as a reason beside the values, and write reports it.
 */
#include "platform/SettingsStore.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"
#include "platform/DataFolderLock.h"
#include "platform/DiagnosticLog.h"
#include "platform/StorageNotices.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <limits>
#include <nlohmann/json.hpp>

namespace drovenkel {

namespace {

using Json = nlohmann::json;

std::string utf8(const QString& s) { return s.toStdString(); }
// get<std::string> throws for a JSON value that is not a string, so callers check is_string()
// first.
QString qstr(const Json& j) { return QString::fromStdString(j.get<std::string>()); }

// Each value is stored with its type so that data and integers survive the round trip.
Json encodeValue(const QVariant& v)
{
    // The stored type tag decides how an entry is read back. Bytes go through base64 because JSON
    // has no byte type: the bytes "abc" become {"type": "data", "value": "YWJj"}.
    switch (v.typeId()) {
    case QMetaType::Bool: return {{"type", "bool"}, {"value", v.toBool()}};
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return {{"type", "integer"}, {"value", v.toLongLong()}};
    case QMetaType::Double:
    case QMetaType::Float: return {{"type", "double"}, {"value", v.toDouble()}};
    case QMetaType::QByteArray:
        return {{"type", "data"}, {"value", v.toByteArray().toBase64().toStdString()}};
    case QMetaType::QStringList: {
        Json arr = Json::array();
        for (const auto& s : v.toStringList())
            arr.push_back(utf8(s));
        return {{"type", "list"}, {"value", arr}};
    }
    case QMetaType::QVariantMap: {
        Json obj = Json::object();
        const auto map = v.toMap();
        // Members are flattened to texts, because decodeValue accepts only strings inside a map.
        for (auto it = map.begin(); it != map.end(); ++it)
            obj[utf8(it.key())] = utf8(it.value().toString());
        return {{"type", "map"}, {"value", obj}};
    }
    // A type without a case of its own is stored as its text form and therefore comes back as a
    // QString.
    default: return {{"type", "text"}, {"value", utf8(v.toString())}};
    }
}

// What an entry gives: its value, or why it cannot be read. A list or map that holds some
// entries of another kind gives its texts and the reason as well: one bad element does not
// take the rest with it, and the file is kept aside before a write drops that element.
struct Decoded {
    std::optional<QVariant> value;
    QString problem;

    // The constructors are implicit, so the returned type carries the meaning: a bare QString is a
    // reason for failure, while a value must arrive as a QVariant. A text value therefore has to
    // be wrapped in QVariant first, or it would be taken for a problem.
    Decoded(QVariant v) : value(std::move(v)) {}
    Decoded(QString why) : problem(std::move(why)) {}
    Decoded(QVariant v, QString why) : value(std::move(v)), problem(std::move(why)) {}
};

Decoded decodeValue(const Json& j)
{
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string())
        return QStringLiteral("not an entry with a type and a value");
    const std::string type = j["type"];
    // This check must precede the look-up below: on a const JSON object, operator[] may not be
    // used with a key that is missing.
    if (!j.contains("value"))
        return QStringLiteral("the entry has no value");
    const Json& v = j["value"];
    const QString typeName = QString::fromStdString(type);
    const auto mismatch = [&] { return QStringLiteral("the value does not match its type \"%1\"").arg(typeName); };
    if (type == "bool")
        return v.is_boolean() ? Decoded(QVariant(v.get<bool>())) : mismatch();
    if (type == "integer") {
        // Without this check the cast below would turn 9223372036854775808 into a negative number.
        // Integers too large even for unsigned 64 bits are parsed as floating point and end up as
        // a mismatch instead.
        if (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<qint64>::max()))
            return QStringLiteral("the integer does not fit 64 bits");
        return v.is_number_integer() ? Decoded(QVariant(static_cast<qint64>(v.get<int64_t>())))
                                     : mismatch();
    }
    // Any JSON number will do here, so a 3 without a fraction reads as 3.0; the integer case above
    // is stricter and rejects 3.0.
    if (type == "double")
        return v.is_number() ? Decoded(QVariant(v.get<double>())) : mismatch();
    if (type == "text")
        return v.is_string() ? Decoded(QVariant(qstr(v))) : mismatch();
    if (type == "data") {
        if (!v.is_string())
            return mismatch();
        // The default decoding skips characters that are not base64 and would return altered
        // bytes; aborting turns such damage into a reported problem.
        auto decoded = QByteArray::fromBase64Encoding(QByteArray::fromStdString(v.get<std::string>()),
                                                      QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return QStringLiteral("the data is not base64");
        return QVariant(*decoded);
    }
    if (type == "list") {
        if (!v.is_array())
            return mismatch();
        QStringList list;
        bool foreign = false;
        for (const auto& e : v) {
            if (e.is_string())
                list << qstr(e);
            else
                foreign = true;
        }
        // Value and reason are returned together: ["a", 5, "b"] gives the list "a", "b" and a
        // problem, so read() both keeps the texts and records a bad entry.
        if (foreign)
            return Decoded(QVariant(list), QStringLiteral("the list holds something other than texts; the texts are kept"));
        return QVariant(list);
    }
    if (type == "map") {
        if (!v.is_object())
            return mismatch();
        QVariantMap map;
        bool foreign = false;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (it.value().is_string())
                map.insert(QString::fromStdString(it.key()), qstr(it.value()));
            else
                foreign = true;
        }
        if (foreign)
            return Decoded(QVariant(map), QStringLiteral("the map holds something other than texts; the texts are kept"));
        return QVariant(map);
    }
    return QStringLiteral("unknown type \"%1\"").arg(typeName);
}

// A copy of the file beside it ("name.unreadable-YYYYMMDD-HHMMSS"); the file stays in place
// until the write that follows replaces it. The copy's path, or empty when it failed.
QString keepCopyAside(const QString& path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    // The stamp has a resolution of one second, so further copies within the same second get "-2",
    // "-3" and so on.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    // QFile::copy does not overwrite, so a target that appears after the check above makes the
    // copy fail and leaves the earlier file whole.
    return QFile::copy(path, target) ? target : QString();
}

const QString kSettingsStoreComponent = QStringLiteral("SettingsStore");

} // namespace

SettingsStore::SettingsStore(QString filePath, DiagnosticLog* log) : m_filePath(std::move(filePath)), m_log(log)
{
    // Runs without m_mutex, which is fine only because no other thread can have the object during
    // construction.
    load();
}

SettingsStore& SettingsStore::standard()
{
    // A function-local static is initialised once even when several threads call this first at the
    // same time, and they wait until its file has been loaded.
    static SettingsStore store(AppPaths::configDirectory() + QStringLiteral("/settings.json"));
    return store;
}

DiagnosticLog& SettingsStore::log() const
{
    // m_log is a plain pointer that the store does not own, so a log passed to the constructor
    // must outlive the store.
    return m_log ? *m_log : DiagnosticLog::shared();
}

SettingsStore::Contents SettingsStore::read() const
{
    // Three outcomes are told apart: no file (exists stays false), a file that fails as a whole
    // (unreadable holds the reason, no values), and a readable file, whose values may come with
    // badEntries. Callers must check the first two before relying on values.
    Contents c;
    c.exists = QFileInfo::exists(m_filePath);
    if (!c.exists)
        return c;
    QFile f(m_filePath);
    if (!f.open(QIODevice::ReadOnly)) {
        c.unreadable = f.errorString();
        return c;
    }
    // The final false turns parse exceptions off: broken or empty text gives a discarded value,
    // which is not an object either. Text such as [1] parses but is still refused below, with its
    // own reason.
    const Json doc = Json::parse(f.readAll().toStdString(), nullptr, false);
    if (!doc.is_object()) {
        c.unreadable = doc.is_discarded() ? QStringLiteral("not valid JSON") : QStringLiteral("not a JSON object");
        return c;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const QString key = QString::fromStdString(it.key());
        const Decoded decoded = decodeValue(it.value());
        // The two checks are independent, since a partly readable list or map belongs in both
        // places.
        if (decoded.value)
            c.values.insert(key, *decoded.value);
        if (!decoded.problem.isEmpty())
            c.badEntries.append({key, decoded.problem});
    }
    return c;
}

void SettingsStore::load()
{
    const QString folder = QFileInfo(m_filePath).absolutePath();
    // Loading does not create the folder; without one there is nothing to read or lock. The first
    // write creates it.
    if (m_filePath.isEmpty() || !QFileInfo(folder).isDir())
        return;
    // Taken before the clean-up and kept until the function returns, so that reading the file and
    // setting it aside happen under one hold.
    const DataFolderLock held(folder);
    const QString name = QFileInfo(m_filePath).fileName();
    const QStringList removed = AtomicFile::removeStaleTemporaries(folder, {AtomicFile::temporaryPrefix(name)});
    if (!removed.isEmpty())
        log().info(QStringLiteral("Verwaiste temporäre Dateien entfernt"), kSettingsStoreComponent,
                   {{QStringLiteral("count"), QString::number(removed.size())}, {QStringLiteral("files"), removed.join(QLatin1Char(','))}});
    const Contents c = read();
    if (c.exists && !c.unreadable.isEmpty()) {
        // Never silently lose the user's preferences: keep the unreadable file aside.
        const QString moved = AtomicFile::setAside(m_filePath);
        log().warning(QStringLiteral("Unlesbare Datei beiseitegelegt"), kSettingsStoreComponent,
                      {{QStringLiteral("file"), name},
                       {QStringLiteral("movedTo"), QFileInfo(moved).fileName()},
                       {QStringLiteral("reason"), c.unreadable}});
        // An empty path from setAside means that the file could not be moved; the notice then
        // carries the reading error in place of the new path.
        StorageNotices::post({moved.isEmpty() ? StorageNotice::Kind::notWritable : StorageNotice::Kind::setAside,
                              m_filePath, moved.isEmpty() ? c.unreadable : moved});
        // m_values stays empty here, so after an unreadable file every key reads as absent until
        // it is set again.
        return;
    }
    // Bad entries are not reported at this point, because loading leaves them in the file; write()
    // deals with them when it is about to replace it.
    m_values = c.values;
}

bool SettingsStore::write(const QString& key, const std::optional<QVariant>& value)
{
    if (m_filePath.isEmpty()) {
        // The casts to void give both branches one type, since insert returns an iterator and
        // remove a count.
        value ? (void)m_values.insert(key, *value) : (void)m_values.remove(key);
        return true;
    }
    const QFileInfo info(m_filePath);
    // The folder has to exist before the lock on it is taken.
    QDir().mkpath(info.absolutePath());
    const DataFolderLock held(info.absolutePath());
    const QStringList removed =
        AtomicFile::removeStaleTemporaries(info.absolutePath(), {AtomicFile::temporaryPrefix(info.fileName())});
    if (!removed.isEmpty())
        log().info(QStringLiteral("Verwaiste temporäre Dateien entfernt"), kSettingsStoreComponent,
                   {{QStringLiteral("count"), QString::number(removed.size())}, {QStringLiteral("files"), removed.join(QLatin1Char(','))}});

    // The file as it is now, with what other runs wrote; this store's own view when there is
    // no readable file.
    const Contents c = read();
    // Starting from the file keeps the changes of other runs. If this store holds a=1, b=1 and the
    // file now has a=2, b=1, setting b to 3 writes a=2, b=3. If the file has vanished, it is
    // rebuilt from everything in m_values.
    QVariantMap values = c.exists && c.unreadable.isEmpty() ? c.values : m_values;
    if (c.exists && (!c.unreadable.isEmpty() || !c.badEntries.isEmpty())) {
        // This write would drop what cannot be read: keep the file as it was first.
        const QString kept = keepCopyAside(m_filePath);
        // Without a copy, replacing the file would destroy the only record of what could not be
        // read. The file is left alone, and the change lives in memory for this run only.
        if (kept.isEmpty()) {
            log().warning(QStringLiteral("Einstellungen nicht geschrieben: unlesbare Datei nicht beiseitegelegt"),
                          kSettingsStoreComponent, {{QStringLiteral("file"), info.fileName()}});
            value ? (void)m_values.insert(key, *value) : (void)m_values.remove(key);
            return false;
        }
        const QString keptName = QFileInfo(kept).fileName();
        StorageNotices::post({c.unreadable.isEmpty() ? StorageNotice::Kind::entriesSetAside : StorageNotice::Kind::setAside,
                              m_filePath, kept});
        if (!c.unreadable.isEmpty())
            log().warning(QStringLiteral("Unlesbare Datei beiseitegelegt"), kSettingsStoreComponent,
                          {{QStringLiteral("file"), info.fileName()}, {QStringLiteral("movedTo"), keptName},
                           {QStringLiteral("reason"), c.unreadable}});
        for (const auto& [badKey, reason] : c.badEntries)
            log().warning(QStringLiteral("Unlesbare Einstellung beiseitegelegt"), kSettingsStoreComponent,
                          {{QStringLiteral("file"), info.fileName()}, {QStringLiteral("movedTo"), keptName},
                           {QStringLiteral("key"), badKey}, {QStringLiteral("reason"), reason}});
    }
    // An absent value stands for removal; this is how remove() uses the same path as the setters.
    value ? (void)values.insert(key, *value) : (void)values.remove(key);
    // Assigned before the file is written, so the change stays readable in this run even if
    // writing fails. This is also where values from other runs enter the store.
    m_values = values;

    // The document is rebuilt from the decoded values, so anything decodeValue did not return is
    // not carried over. That is why the copy had to be made earlier.
    Json doc = Json::object();
    for (auto it = values.begin(); it != values.end(); ++it)
        doc[utf8(it.key())] = encodeValue(it.value());
    QString error;
    if (!AtomicFile::write(m_filePath, QByteArray::fromStdString(doc.dump(2)), &error)) {
        log().warning(QStringLiteral("Einstellungen nicht geschrieben"), kSettingsStoreComponent,
                      {{QStringLiteral("file"), info.fileName()}, {QStringLiteral("reason"), error}});
        StorageNotices::post({StorageNotice::Kind::notWritable, m_filePath, error});
        return false;
    }
    return true;
}

QVariant SettingsStore::value(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy, so the caller needs no lock afterwards. A missing key gives an invalid
    // QVariant, which the typed getters turn into an absent result.
    return m_values.value(key);
}

bool SettingsStore::contains(const QString& key) const
{
    std::lock_guard lock(m_mutex);
    return m_values.contains(key);
}

std::optional<bool> SettingsStore::boolValue(const QString& key) const
{
    const QVariant v = value(key);
    // Numbers and certain texts count as well as real booleans: 0.5 is true, "YES" is true because
    // case is ignored, and "on" is absent.
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::LongLong:
    case QMetaType::Double: return v.toDouble() != 0;
    case QMetaType::QString: {
        const QString s = v.toString().toLower();
        if (s == QLatin1String("true") || s == QLatin1String("yes") || s == QLatin1String("1")) return true;
        if (s == QLatin1String("false") || s == QLatin1String("no") || s == QLatin1String("0")) return false;
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

std::optional<qint64> SettingsStore::integerValue(const QString& key) const
{
    const QVariant v = value(key);
    switch (v.typeId()) {
    case QMetaType::LongLong: return v.toLongLong();
    case QMetaType::Bool: return v.toBool() ? 1 : 0;
    // The cast drops the fraction toward zero, so 2.9 gives 2 and -2.9 gives -2.
    case QMetaType::Double: return static_cast<qint64>(v.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        // The whole text must be an integer: "12" gives 12, while "12.5" is absent and not 12.
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default: return std::nullopt;
    }
}

std::optional<double> SettingsStore::doubleValue(const QString& key) const
{
    const QVariant v = value(key);
    // A stored boolean is absent here, unlike in integerValue, where true reads as 1.
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::Double: return v.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        const double d = v.toString().toDouble(&ok);
        return ok ? std::optional<double>(d) : std::nullopt;
    }
    default: return std::nullopt;
    }
}

std::optional<QString> SettingsStore::stringValue(const QString& key) const
{
    const QVariant v = value(key);
    // Numbers are given as text, so a stored 42 reads as "42"; booleans, bytes, lists and maps are
    // absent.
    switch (v.typeId()) {
    case QMetaType::QString: return v.toString();
    case QMetaType::LongLong:
    case QMetaType::Double: return v.toString();
    default: return std::nullopt;
    }
}

std::optional<QByteArray> SettingsStore::dataValue(const QString& key) const
{
    const QVariant v = value(key);
    // No conversion is made: a stored text is absent here and is not handed out as its bytes.
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return std::nullopt;
}

std::optional<QStringList> SettingsStore::stringListValue(const QString& key) const
{
    const QVariant v = value(key);
    // A single stored text is not turned into a list of one element.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList();
    return std::nullopt;
}

std::optional<QMap<QString, QString>> SettingsStore::stringMapValue(const QString& key) const
{
    const QVariant v = value(key);
    if (v.typeId() != QMetaType::QVariantMap)
        return std::nullopt;
    QMap<QString, QString> out;
    const auto map = v.toMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        out.insert(it.key(), it.value().toString());
    return out;
}

bool SettingsStore::setStringMap(const QString& key, const QMap<QString, QString>& v)
{
    // Repacked as a QVariantMap because that is the type encodeValue and stringMapValue recognise;
    // a QMap of QStrings put directly into a QVariant would have another type id.
    QVariantMap map;
    for (auto it = v.begin(); it != v.end(); ++it)
        map.insert(it.key(), it.value());
    return setValue(key, QVariant(map));
}

bool SettingsStore::setValue(const QString& key, const QVariant& v)
{
    // Held until the file has been written, so readers in other threads wait for the disk work and
    // never see a half-applied change.
    std::lock_guard lock(m_mutex);
    QVariant stored = v;
    // Normalise integer and floating types so reads see one type per kind.
    switch (v.typeId()) {
    // The typed getters have cases for LongLong and Double only. An int 5 kept as Int would read
    // as absent from integerValue in this run.
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong: stored = QVariant(v.toLongLong()); break;
    case QMetaType::Float: stored = QVariant(v.toDouble()); break;
    default: break;
    }
    return write(key, stored);
}

void SettingsStore::remove(const QString& key)
{
    std::lock_guard lock(m_mutex);
    // Looks at m_values directly, because contains() would lock the non-recursive m_mutex a second
    // time. A key this store does not hold causes no write at all.
    if (m_values.contains(key))
        (void)write(key, std::nullopt);
}

} // namespace drovenkel
