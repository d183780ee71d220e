#include "platform/SettingsStore.h"

#include "platform/AppPaths.h"
#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <nlohmann/json.hpp>

namespace drovenkel {

namespace {

using Json = nlohmann::json;

std::string utf8(const QString& s) { return s.toStdString(); }
QString qstr(const Json& j) { return QString::fromStdString(j.get<std::string>()); }

// Each value is stored with its type so that data and integers survive the round trip.
Json encodeValue(const QVariant& v)
{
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
        for (auto it = map.begin(); it != map.end(); ++it)
            obj[utf8(it.key())] = utf8(it.value().toString());
        return {{"type", "map"}, {"value", obj}};
    }
    default: return {{"type", "text"}, {"value", utf8(v.toString())}};
    }
}

std::optional<QVariant> decodeValue(const Json& j)
{
    if (!j.is_object() || !j.contains("type") || !j.contains("value") || !j["type"].is_string())
        return std::nullopt;
    const std::string type = j["type"];
    const Json& v = j["value"];
    if (type == "bool" && v.is_boolean()) return QVariant(v.get<bool>());
    if (type == "integer" && v.is_number_integer()) return QVariant(static_cast<qint64>(v.get<int64_t>()));
    if (type == "double" && v.is_number()) return QVariant(v.get<double>());
    if (type == "text" && v.is_string()) return QVariant(qstr(v));
    if (type == "data" && v.is_string())
        return QVariant(QByteArray::fromBase64(QByteArray::fromStdString(v.get<std::string>())));
    if (type == "list" && v.is_array()) {
        QStringList list;
        for (const auto& e : v) {
            if (!e.is_string()) return std::nullopt;
            list << qstr(e);
        }
        return QVariant(list);
    }
    if (type == "map" && v.is_object()) {
        QVariantMap map;
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (!it.value().is_string()) return std::nullopt;
            map.insert(QString::fromStdString(it.key()), qstr(it.value()));
        }
        return QVariant(map);
    }
    return std::nullopt;
}

} // namespace

SettingsStore::SettingsStore(QString filePath) : m_filePath(std::move(filePath))
{
    load();
}

SettingsStore& SettingsStore::standard()
{
    static SettingsStore store(AppPaths::configDirectory() + QStringLiteral("/settings.json"));
    return store;
}

void SettingsStore::load()
{
    if (m_filePath.isEmpty() || !QFileInfo::exists(m_filePath))
        return;
    QFile f(m_filePath);
    bool ok = f.open(QIODevice::ReadOnly);
    Json doc;
    if (ok) {
        doc = Json::parse(f.readAll().toStdString(), nullptr, false);
        ok = doc.is_object();
    }
    if (!ok) {
        // Never silently lose the user's preferences: keep the unreadable file aside.
        AtomicFile::setAside(m_filePath);
        return;
    }
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        if (auto v = decodeValue(it.value()))
            m_values.insert(QString::fromStdString(it.key()), *v);
    }
}

void SettingsStore::save()
{
    if (m_filePath.isEmpty())
        return;
    Json doc = Json::object();
    for (auto it = m_values.begin(); it != m_values.end(); ++it)
        doc[utf8(it.key())] = encodeValue(it.value());
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    AtomicFile::write(m_filePath, QByteArray::fromStdString(doc.dump(2)));
}

QVariant SettingsStore::value(const QString& key) const
{
    std::lock_guard lock(m_mutex);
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
    case QMetaType::Double: return static_cast<qint64>(v.toDouble());
    case QMetaType::QString: {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        return ok ? std::optional<qint64>(n) : std::nullopt;
    }
    default: return std::nullopt;
    }
}

std::optional<double> SettingsStore::doubleValue(const QString& key) const
{
    const QVariant v = value(key);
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
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return std::nullopt;
}

std::optional<QStringList> SettingsStore::stringListValue(const QString& key) const
{
    const QVariant v = value(key);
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

void SettingsStore::setStringMap(const QString& key, const QMap<QString, QString>& v)
{
    QVariantMap map;
    for (auto it = v.begin(); it != v.end(); ++it)
        map.insert(it.key(), it.value());
    setValue(key, QVariant(map));
}

void SettingsStore::setValue(const QString& key, const QVariant& v)
{
    std::lock_guard lock(m_mutex);
    QVariant stored = v;
    // Normalise integer and floating types so reads see one type per kind.
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::ULongLong: stored = QVariant(v.toLongLong()); break;
    case QMetaType::Float: stored = QVariant(v.toDouble()); break;
    default: break;
    }
    m_values.insert(key, stored);
    save();
}

void SettingsStore::remove(const QString& key)
{
    std::lock_guard lock(m_mutex);
    if (m_values.remove(key) > 0)
        save();
}

} // namespace drovenkel
