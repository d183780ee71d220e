#pragma once

// Small knowledge packs built in code and written to temporary folders.

#include "knowledge/KnowledgePackDocuments.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>
#include <initializer_list>
#include <map>
#include <stdexcept>
#include <vector>

namespace drovenkel::fixtures {

// A valid object: text keys "<id>.<field>", one safe relative-path matcher, tag "cache".
inline KnowledgeObjectDefinition object(const QString& id, const QString& path = {})
{
    KnowledgeObjectDefinition o;
    o.id = id;
    o.kind = KnowledgeObjectKind::cache;
    o.iconID = QStringLiteral("folder");
    o.texts = {id + ".name", id + ".what", id + ".why", id + ".growth", id + ".normal", id + ".action", id + ".impact"};
    // Without a path the matcher value comes from the id: object("a.cache") gets Library/a.cache.
    o.matchers = {{QStringLiteral("m1"), KnowledgeMatcherType::relativePath,
                   path.isEmpty() ? QStringLiteral("Library/") + id : path, {KnowledgeBuildVariant::both}}};
    o.tags = {QStringLiteral("cache")};
    o.assessment = {RiskLevel::low, BenefitLevel::high, KnowledgeRecoverability::regenerates, KnowledgeConfidence::strong};
    return o;
}

// Texts for every key of the objects: "<locale>:<key>".
inline KnowledgeLocaleDocument locale(const QString& packID, const QString& localeID,
                                      const std::vector<KnowledgeObjectDefinition>& objects)
{
    // A key used twice, as when an object id repeats, ends up as one entry with the same text. For
    // "de" the key "a.cache.what" holds "de:a.cache.what".
    KnowledgeLocaleDocument d{1, packID, localeID, {}};
    for (const auto& o : objects)
        for (const auto& key : o.texts.allKeys())
            d.strings[key] = localeID + u':' + key;
    return d;
}

inline KnowledgePackDocument pack(const QString& id, std::vector<KnowledgeObjectDefinition> objects)
{
    return {1, {id, QStringLiteral("1.0.0")}, std::move(objects)};
}

inline void writeFile(const QString& path, const QByteArray& bytes)
{
    // QFile does not create parent folders, so they must exist before the open below.
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write fixture " + path.toStdString());
    f.write(bytes);
}

template <typename T>
void writeJson(const QString& path, const T& value)
{
    writeFile(path, QByteArray::fromStdString(encode(value).dump(2)));
}

// A resource bundle folder with "KnowledgePacks" inside.
class BundleFolder {
public:
    QString path() const { return m_dir.path(); }
    QString packsRoot() const { return m_dir.path() + QStringLiteral("/KnowledgePacks"); }
    QString packFolder(const QString& name) const { return packsRoot() + u'/' + name; }

    void writeIndex(const std::vector<QString>& packs, qint64 schemaVersion = 1) const
    {
        writeJson(packsRoot() + QStringLiteral("/index.json"), KnowledgePackIndexDocument{schemaVersion, packs});
    }

    // A pack with "de" and "en" locale documents covering all its texts.
    void writePack(const KnowledgePackDocument& doc, const QString& folderName = {}) const
    {
        // A folder name other than the manifest id lets a test make the index and the manifest
        // disagree.
        const QString folder = packFolder(folderName.isEmpty() ? doc.pack.id : folderName);
        writeJson(folder + QStringLiteral("/pack.json"), doc);
        for (const char* id : {"de", "en"})
            writeJson(folder + QStringLiteral("/locales/%1.json").arg(QLatin1String(id)),
                      locale(doc.pack.id, QString::fromLatin1(id), doc.objects));
    }

    // Index and packs in one go.
    void writePacks(const std::vector<KnowledgePackDocument>& packs) const
    {
        std::vector<QString> names;
        for (const auto& p : packs) {
            names.push_back(p.pack.id);
            writePack(p);
        }
        writeIndex(names);
    }

private:
    // Deletes the folder when the BundleFolder goes out of scope. QTemporaryDir cannot be copied,
    // so a BundleFolder is passed by reference.
    QTemporaryDir m_dir;
};

} // namespace drovenkel::fixtures
