#pragma once

#include "platform/ErrorInfo.h"
#include "knowledge/KnowledgeObject.h"
#include "knowledge/KnowledgePackLoader.h"

#include <QLocale>
#include <QString>
#include <exception>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace drovenkel {

// Why the objects could not be built from the loaded packs. Descriptions are German.
class KnowledgeBaseLoadingError : public Error {
public:
    enum class Kind { validationFailed, localizationMissing, duplicateObjectID, textMissing };

    // `file` is the pack file the failing rule concerns; `message` the rule's own text.
    static KnowledgeBaseLoadingError validationFailed(const QString& packID, const QString& code, const QString& location,
                                                      const QString& file = {}, const QString& message = {});
    static KnowledgeBaseLoadingError localizationMissing(const QString& packID, const QString& language);
    static KnowledgeBaseLoadingError duplicateObjectID(const QString& objectID);
    static KnowledgeBaseLoadingError textMissing(const QString& objectID, const QString& textKey);

    Kind kind() const { return m_kind; }
    // Pack id, or object id for the object cases.
    const QString& subject() const { return m_subject; }
    // Issue code, language or text key.
    const QString& detail() const { return m_detail; }
    const QString& location() const { return m_location; }
    const QString& file() const { return m_file; }
    const QString& issueMessage() const { return m_message; }

    QString errorDescription() const;
    ErrorInfo info() const override;
    QString localizedDescription() const override { return errorDescription(); }

    static constexpr const char* kDomain = "Drovenkel.KnowledgeBaseLoadingError";

private:
    KnowledgeBaseLoadingError(Kind kind, QString subject, QString detail)
        : m_kind(kind), m_subject(std::move(subject)), m_detail(std::move(detail)) {}

    Kind m_kind;
    QString m_subject;
    QString m_detail;
    QString m_location;
    QString m_file;
    QString m_message;
};

// The knowledge objects of the bundled packs in one language. A shared service: every
// operation is thread-safe and hands out copies. The packs are read once, at creation;
// a reload only rebuilds the objects for another language.
class KnowledgeBase {
public:
    // Loads the packs of the bundle, validates them and builds the objects for the locale.
    // Throws the loader's errors or KnowledgeBaseLoadingError.
    KnowledgeBase(const ResourceBundle& bundle, const QLocale& locale);
    // Over packs already loaded.
    KnowledgeBase(std::vector<LoadedKnowledgePack> packs, const QLocale& locale);

    KnowledgeBase(const KnowledgeBase&) = delete;
    KnowledgeBase& operator=(const KnowledgeBase&) = delete;

    // The one instance, created on first use from the compiled-in packs and the system
    // locale. Broken packs are a defect of the build: the program stops with stopMessage().
    static KnowledgeBase& shared();
    // For the application's start: creates the shared instance now and returns the stop
    // message instead of stopping when the packs are broken; the caller shows it and exits.
    static std::optional<QString> loadShared();
    // "Gebündelte Knowledge Packs sind ungültig: " and the failure, naming pack, file and rule.
    static QString stopMessage(const std::exception& error);

    // Rebuilds the objects for the locale; on any failure keeps the current ones.
    void reloadObjects(const QLocale& locale);

    std::optional<KnowledgeObject> object(const QString& id) const;
    // The same in the language of a locale, whatever table a reload has left in place: what a
    // screen shows follows the window's language, not the order in which reloads finished.
    // Each language's table is built once and kept.
    std::optional<KnowledgeObject> object(const QString& id, const QLocale& locale) const;
    std::vector<KnowledgeObject> allObjects(const QLocale& locale) const;
    // Every object, by display name (plain text order).
    std::vector<KnowledgeObject> allObjects() const;
    // The manifest of the first pack; none without packs.
    std::optional<KnowledgePackManifest> primaryPack() const;
    // The objects that name the storage source as a `partOf` target, by display name.
    std::vector<KnowledgeObject> objects(const QString& sourceID) const;
    // The whole id → object table.
    std::map<QString, KnowledgeObject> objectMap() const;
    const std::vector<LoadedKnowledgePack>& packs() const { return m_packs; }

    // The language the window shows for the locale (L10n::shownLanguage): "en" for the C locale
    // and for languages without a table of their own.
    static QString resolvedLanguageCode(const QLocale& locale);
    // Validates every pack and builds the table for the locale; all or nothing.
    static std::map<QString, KnowledgeObject> resolveObjects(const std::vector<LoadedKnowledgePack>& packs,
                                                             const QLocale& locale);
    // The pack's locale document for the language, else its "de" one; throws
    // localizationMissing (with the language asked for) when it has neither.
    static const KnowledgeLocaleDocument& localizationFor(const LoadedKnowledgePack& pack, const QString& language);
    static KnowledgeObject makeKnowledgeObject(const KnowledgeObjectDefinition& definition,
                                               const KnowledgeLocaleDocument& localization);

private:
    const std::vector<LoadedKnowledgePack> m_packs;
    mutable std::mutex m_mutex;
    std::map<QString, KnowledgeObject> m_objects;
    mutable std::map<QString, std::map<QString, KnowledgeObject>> m_byLanguage;
    // The table of one language; the current one when that language cannot be built.
    const std::map<QString, KnowledgeObject>& tableLocked(const QLocale& locale) const;
};

} // namespace drovenkel
