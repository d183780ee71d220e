/*
 * Reads knowledge packs from a resource bundle, top down: loadPacks finds the root folder, decodes
 * the index and hands each listed folder to loadPack, which decodes the manifest and then the
 * locale documents. Later steps rely on earlier ones, so a failure leaves by exception and the
 * caller gets no partial result. Documents pass through decodeFile, which keeps read failures
 * apart from decoding failures. Beyond the index schema, the checks here concern presence, unique
 * names and matching ids.
 */
#include "knowledge/KnowledgePackLoader.h"

#include "core/PathExtension.h"

#include "platform/FileSystemError.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <set>

namespace drovenkel {

KnowledgePackLoadingError KnowledgePackLoadingError::unsupportedIndexSchema(qint64 version)
{
    // The constructor takes only kind and subject, so the version is set afterwards.
    KnowledgePackLoadingError e(Kind::unsupportedIndexSchema, {});
    e.m_schemaVersion = version;
    return e;
}

KnowledgePackLoadingError KnowledgePackLoadingError::packIDMismatch(const QString& indexName, const QString& manifestID)
{
    KnowledgePackLoadingError e(Kind::packIDMismatch, indexName);
    e.m_manifestID = manifestID;
    return e;
}

QString KnowledgePackLoadingError::errorDescription() const
{
    // Without a default branch a compiler can warn when a new Kind has no text; the empty return
    // below covers values outside the enum.
    switch (m_kind) {
    case Kind::missingPackRoot: return QStringLiteral("KnowledgePacks-Verzeichnis fehlt: ") + m_subject;
    case Kind::missingPackIndex: return QStringLiteral("Knowledge-Pack-Index fehlt: ") + m_subject;
    case Kind::unsupportedIndexSchema:
        return QStringLiteral("Knowledge-Pack-Indexschema %1 wird nicht unterstützt").arg(m_schemaVersion);
    case Kind::duplicatePackReference: return QStringLiteral("Pack %1 ist im Index mehrfach eingetragen").arg(m_subject);
    case Kind::missingPackDocument: return QStringLiteral("pack.json fehlt: ") + m_subject;
    case Kind::missingLocalesDirectory: return QStringLiteral("locales-Verzeichnis fehlt: ") + m_subject;
    case Kind::noLocalizations: return QStringLiteral("Keine Locale-Dateien gefunden: ") + m_subject;
    case Kind::duplicateLocale: return QStringLiteral("Locale %1 ist mehrfach vorhanden").arg(m_subject);
    // The two-argument arg() fills both places in one pass, so a "%2" inside the index name is
    // left as it is.
    case Kind::packIDMismatch: return QStringLiteral("Index %1 verweist auf %2").arg(m_subject, m_manifestID);
    }
    return {};
}

ErrorInfo KnowledgePackLoadingError::info() const
{
    // The code is the enumerator's position, 0 for missingPackRoot up to 8 for packIDMismatch, so
    // inserting or reordering kinds changes the reported numbers.
    return {QString::fromLatin1(kDomain), static_cast<qint64>(m_kind), errorDescription()};
}

namespace {

QString childPath(const QString& folder, const QString& name)
{
    return folder.endsWith(u'/') ? folder + name : folder + u'/' + name;
}

QByteArray readWholeFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileSystemError(FileSystemError::Operation::read, path, file.errorString());
    // readAll() has no failure result of its own, so error() must be asked afterwards; an empty
    // file passes and is left to the decoder.
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw FileSystemError(FileSystemError::Operation::read, path, file.errorString());
    return data;
}

// Decoding errors keep their type; the message gains the file so a refusal names it.
template <typename T>
T decodeFile(const QString& path)
{
    // Read before the try block, so a FileSystemError, which already carries the path, passes
    // through unchanged.
    const QByteArray data = readWholeFile(path);
    try {
        return decodeDocument<T>(data);
    } catch (const DecodingError& e) {
        throw DecodingError(path.toStdString() + ": " + e.what());
    }
}

} // namespace

namespace KnowledgePackLoader {

std::vector<LoadedKnowledgePack> loadPacks(const ResourceBundle& bundle)
{
    const auto root = bundle.resourcePath(QStringLiteral("KnowledgePacks"));
    if (!root)
        throw KnowledgePackLoadingError::missingPackRoot(bundle.path());

    const QString indexPath = childPath(*root, QStringLiteral("index.json"));
    if (!QFileInfo::exists(indexPath))
        throw KnowledgePackLoadingError::missingPackIndex(indexPath);

    const auto index = decodeFile<KnowledgePackIndexDocument>(indexPath);
    // Checked after the whole index is decoded, so an index that cannot be decoded ends in a
    // DecodingError first.
    if (index.schemaVersion != 1)
        throw KnowledgePackLoadingError::unsupportedIndexSchema(index.schemaVersion);

    std::vector<LoadedKnowledgePack> result;
    std::set<QString> seen;
    for (const QString& name : index.packs) {
        // Tested before loading, so a repeated name stops the run without reading its folder
        // again.
        if (!seen.insert(name).second)
            throw KnowledgePackLoadingError::duplicatePackReference(name);
        LoadedKnowledgePack pack = loadPack(childPath(*root, name));
        // The index name serves as folder name and as expected id: folder "a" whose manifest says
        // "b" is refused.
        if (pack.document.pack.id != name)
            throw KnowledgePackLoadingError::packIDMismatch(name, pack.document.pack.id);
        result.push_back(std::move(pack));
    }
    return result;
}

LoadedKnowledgePack loadPack(const QString& packFolderPath)
{
    LoadedKnowledgePack pack;
    pack.folderPath = packFolderPath;

    const QString documentPath = childPath(packFolderPath, QStringLiteral("pack.json"));
    if (!QFileInfo::exists(documentPath))
        throw KnowledgePackLoadingError::missingPackDocument(documentPath);
    pack.document = decodeFile<KnowledgePackDocument>(documentPath);

    const QString localesPath = childPath(packFolderPath, QStringLiteral("locales"));
    const QFileInfo localesInfo(localesPath);
    // A plain file called "locales" counts as missing too.
    if (!localesInfo.exists() || !localesInfo.isDir())
        throw KnowledgePackLoadingError::missingLocalesDirectory(localesPath);

    const QDir localesDir(localesPath);
    // entryList() is simply empty for an unreadable folder, which would otherwise be reported as
    // noLocalizations.
    if (!localesDir.isReadable())
        throw FileSystemError(FileSystemError::Operation::read, localesPath, QStringLiteral("Verzeichnis nicht lesbar"));
    // Name order keeps the reading order the same on every file system.
    const QStringList entries = localesDir.entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);

    // The extension is compared in lower case, so "de.JSON" is taken as well.
    QStringList localeFiles;
    for (const QString& entry : entries)
        if (pathExtension(entry).toLower() == QStringLiteral("json")) // ".json" itself has none
            localeFiles.push_back(childPath(localesPath, entry));
    if (localeFiles.isEmpty())
        throw KnowledgePackLoadingError::noLocalizations(localesPath);

    for (const QString& file : localeFiles) {
        auto locale = decodeFile<KnowledgeLocaleDocument>(file);
        // A copy, because the document is moved into the map below. The file name plays no part:
        // two files that both declare "de" collide, whatever they are called.
        const QString id = locale.locale;
        if (pack.localizations.count(id))
            throw KnowledgePackLoadingError::duplicateLocale(id);
        pack.localizationFiles[id] = file;
        pack.localizations.emplace(id, std::move(locale));
    }
    return pack;
}

std::vector<LoadedKnowledgePack> loadBundledPacks()
{
    return loadPacks(ResourceBundle::application());
}

} // namespace KnowledgePackLoader
} // namespace drovenkel
