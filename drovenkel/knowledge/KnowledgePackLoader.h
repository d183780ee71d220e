#pragma once

#include "platform/ErrorInfo.h"
#include "knowledge/KnowledgePackDocuments.h"
#include "platform/ResourceBundle.h"

#include <QString>
#include <map>
#include <vector>

namespace drovenkel {

// One pack as read: its "pack.json" and every locale document, filed under the document's
// own `locale` value. The paths say where each was read from, so that a refusal can name
// the file.
struct LoadedKnowledgePack {
    KnowledgePackDocument document;
    std::map<QString, KnowledgeLocaleDocument> localizations;
    QString folderPath;
    std::map<QString, QString> localizationFiles; // locale id → file path
};

// The loader's own failures, each with a German description.
class KnowledgePackLoadingError : public Error {
public:
    enum class Kind {
        missingPackRoot,
        missingPackIndex,
        unsupportedIndexSchema,
        duplicatePackReference,
        missingPackDocument,
        missingLocalesDirectory,
        noLocalizations,
        duplicateLocale,
        packIDMismatch, // the manifest id differs from the pack's name in the index
    };

    static KnowledgePackLoadingError missingPackRoot(const QString& bundlePath) { return {Kind::missingPackRoot, bundlePath}; }
    static KnowledgePackLoadingError missingPackIndex(const QString& indexPath) { return {Kind::missingPackIndex, indexPath}; }
    static KnowledgePackLoadingError unsupportedIndexSchema(qint64 version);
    static KnowledgePackLoadingError duplicatePackReference(const QString& name) { return {Kind::duplicatePackReference, name}; }
    static KnowledgePackLoadingError missingPackDocument(const QString& path) { return {Kind::missingPackDocument, path}; }
    static KnowledgePackLoadingError missingLocalesDirectory(const QString& path) { return {Kind::missingLocalesDirectory, path}; }
    static KnowledgePackLoadingError noLocalizations(const QString& path) { return {Kind::noLocalizations, path}; }
    static KnowledgePackLoadingError duplicateLocale(const QString& locale) { return {Kind::duplicateLocale, locale}; }
    static KnowledgePackLoadingError packIDMismatch(const QString& indexName, const QString& manifestID);

    Kind kind() const { return m_kind; }
    // The path, pack name or locale id the case carries (empty for the schema case).
    const QString& subject() const { return m_subject; }
    qint64 schemaVersion() const { return m_schemaVersion; }
    const QString& manifestID() const { return m_manifestID; }

    QString errorDescription() const;
    ErrorInfo info() const override;
    QString localizedDescription() const override { return errorDescription(); }

    static constexpr const char* kDomain = "Drovenkel.KnowledgePackLoadingError";

private:
    KnowledgePackLoadingError(Kind kind, QString subject) : m_kind(kind), m_subject(std::move(subject)) {}

    Kind m_kind;
    QString m_subject;
    qint64 m_schemaVersion = 0;
    QString m_manifestID;
};

// Reads the knowledge packs of a resource bundle: the index, each pack it lists and each
// pack's locale documents. Checks only what it needs to find and read them and stops at
// the first problem; content rules are the validator's. Errors: KnowledgePackLoadingError,
// FileSystemError (a file or the locales folder unreadable), and DecodingError (its message
// begins with the file's path).
namespace KnowledgePackLoader {

// All packs of the bundle, in the order of the index.
std::vector<LoadedKnowledgePack> loadPacks(const ResourceBundle& bundle);
// One pack folder.
LoadedKnowledgePack loadPack(const QString& packFolderPath);
// The packs compiled into the program.
std::vector<LoadedKnowledgePack> loadBundledPacks();

} // namespace KnowledgePackLoader
} // namespace drovenkel
