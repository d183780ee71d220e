/*
 * Turns knowledge packs into lookup tables of objects with texts in one language, and serves
 * copies of those objects. Building goes pack by pack: validate, choose the locale document, then
 * convert each definition; the first error throws and no partial table results. The default table
 * is built on construction and replaced by reloadObjects(), while tables for other requested
 * languages are built on first use and cached. One mutex guards both kinds of table. A
 * process-wide instance is created on demand, by loadShared() if a failure should be reported or
 * by shared() if it should end the process.
 */
#include "knowledge/KnowledgeBase.h"

#include "knowledge/KnowledgePackValidator.h"
#include "knowledge/TextOrder.h"
#include "l10n/L10nLanguage.h"

#include <QtGlobal>
#include <algorithm>
#include <atomic>

namespace drovenkel {

// ---------------------------------------------------------------- errors

KnowledgeBaseLoadingError KnowledgeBaseLoadingError::validationFailed(const QString& packID, const QString& code,
                                                                      const QString& location, const QString& file,
                                                                      const QString& message)
{
    // The detail slot holds the issue code here; other kinds put a language or a text key there,
    // and errorDescription() relies on that.
    KnowledgeBaseLoadingError e(Kind::validationFailed, packID, code);
    e.m_location = location;
    e.m_file = file;
    e.m_message = message;
    return e;
}

KnowledgeBaseLoadingError KnowledgeBaseLoadingError::localizationMissing(const QString& packID, const QString& language)
{
    // The subject is a pack id here, but an object id for duplicates and missing texts.
    return {Kind::localizationMissing, packID, language};
}

KnowledgeBaseLoadingError KnowledgeBaseLoadingError::duplicateObjectID(const QString& objectID)
{
    return {Kind::duplicateObjectID, objectID, {}};
}

KnowledgeBaseLoadingError KnowledgeBaseLoadingError::textMissing(const QString& objectID, const QString& textKey)
{
    return {Kind::textMissing, objectID, textKey};
}

QString KnowledgeBaseLoadingError::errorDescription() const
{
    switch (m_kind) {
    case Kind::validationFailed:
        // The multi-argument arg() fills the markers in one pass, so a %2 inside a pack id is not
        // replaced in turn.
        return QStringLiteral("Pack %1 ist ungültig: %2 bei %3").arg(m_subject, m_detail, m_location);
    case Kind::localizationMissing: return QStringLiteral("Pack %1 enthält Locale %2 nicht").arg(m_subject, m_detail);
    case Kind::duplicateObjectID: return QStringLiteral("Knowledge Object %1 ist mehrfach vorhanden").arg(m_subject);
    case Kind::textMissing: return QStringLiteral("Knowledge Object %1 fehlt Text %2").arg(m_subject, m_detail);
    }
    return {};
}

ErrorInfo KnowledgeBaseLoadingError::info() const
{
    // The numeric code is the value of the kind, so renumbering the enumeration changes the codes
    // that callers see.
    return {QString::fromLatin1(kDomain), static_cast<qint64>(m_kind), errorDescription()};
}

// ---------------------------------------------------------------- building the objects

namespace {

// The pack file a validation finding concerns: a locale document for locale and
// translation rules, else "pack.json".
QString fileOfIssue(const LoadedKnowledgePack& pack, const KnowledgePackValidationIssue& issue)
{
    // A pack without a folder path is named by its id, so the message still points at a pack.
    const QString folder = pack.folderPath.isEmpty() ? pack.document.pack.id : pack.folderPath;
    QString localeID;
    if (issue.code.startsWith(QStringLiteral("locale.")))
        localeID = issue.location.mid(issue.location.indexOf(u'.') + 1);
    else if (issue.code == QStringLiteral("text.translation.missing"))
        localeID = issue.location.mid(issue.location.lastIndexOf(u'.') + 1);
    else
        return folder + QStringLiteral("/pack.json");
    // A locale that has no file of its own is reported by the folder where it belongs.
    const auto file = pack.localizationFiles.find(localeID);
    return file != pack.localizationFiles.end() ? file->second : folder + QStringLiteral("/locales");
}

void sortByDisplayName(std::vector<KnowledgeObject>& objects)
{
    // Stable, so objects with equal names keep their incoming order, which is by id when they come
    // from a table.
    std::stable_sort(objects.begin(), objects.end(), [](const KnowledgeObject& a, const KnowledgeObject& b) {
        return compareTexts(a.displayName, b.displayName) < 0;
    });
}

} // namespace

QString KnowledgeBase::resolvedLanguageCode(const QLocale& locale)
{
    // The window's texts and the knowledge texts must never be in two languages.
    return L10n::shownLanguage(locale);
}

KnowledgeObject KnowledgeBase::makeKnowledgeObject(const KnowledgeObjectDefinition& definition,
                                                   const KnowledgeLocaleDocument& localization)
{
    const auto& t = definition.texts;
    std::map<QString, QString> texts;
    for (const QString& key : {t.displayName, t.what, t.why, t.normal, t.action, t.impact, t.growth}) {
        // An absent or empty text stops the whole build instead of leaving a blank answer on a
        // screen.
        const auto it = localization.strings.find(key);
        if (it == localization.strings.end() || it->second.isEmpty())
            throw KnowledgeBaseLoadingError::textMissing(definition.id, key);
        texts[key] = it->second;
    }

    // The loop above has filled every key read below, so operator[] finds a text and inserts
    // nothing.
    KnowledgeObject o;
    o.id = definition.id;
    o.displayName = texts[t.displayName];
    o.icon = definition.iconID;
    o.whatIsIt = texts[t.what];
    o.whyExists = texts[t.why];
    // The names differ between pack and object: normal answers stillNeeded, action canRemove,
    // impact howReturns, and growth becomes the recommendation.
    o.stillNeeded = texts[t.normal];
    o.canRemove = texts[t.action];
    o.howReturns = texts[t.impact];
    o.riskLevel = definition.assessment.risk;
    o.trustLevel = trustLevelFor(definition.assessment.confidence);
    o.benefitLevel = definition.assessment.benefit;
    o.recoverability = definition.assessment.recoverability;
    o.confidence = definition.assessment.confidence;
    o.kind = definition.kind;
    o.tags = definition.tags;
    o.relationships = definition.relationships;
    o.recommendationText = texts[t.growth];
    // Only the first vendor page counts; one that does not parse gives no link at all.
    const auto vendor = std::find_if(definition.evidence.begin(), definition.evidence.end(), [](const auto& e) {
        return e.type == KnowledgeEvidenceType::vendorDocumentation;
    });
    if (vendor != definition.evidence.end()) {
        const QUrl url(vendor->reference, QUrl::StrictMode);
        if (url.isValid() && !vendor->reference.isEmpty())
            o.learnMoreURL = url;
    }
    // Only partOf targets are copied here; objects(sourceID) searches exactly this list.
    for (const auto& r : definition.relationships)
        if (r.type == KnowledgeRelationshipType::partOf)
            o.relatedSourceIDs.push_back(r.target);
    return o;
}

const KnowledgeLocaleDocument& KnowledgeBase::localizationFor(const LoadedKnowledgePack& pack, const QString& language)
{
    auto localization = pack.localizations.find(language);
    // German is the fallback language. If it is missing too, the error names the language first
    // asked for.
    if (localization == pack.localizations.end())
        localization = pack.localizations.find(QStringLiteral("de"));
    if (localization == pack.localizations.end())
        throw KnowledgeBaseLoadingError::localizationMissing(pack.document.pack.id, language);
    // The reference points into the pack, which must outlive its use.
    return localization->second;
}

std::map<QString, KnowledgeObject> KnowledgeBase::resolveObjects(const std::vector<LoadedKnowledgePack>& packs,
                                                                 const QLocale& locale)
{
    const QString language = resolvedLanguageCode(locale);
    std::map<QString, KnowledgeObject> table;
    for (const auto& pack : packs) {
        const QString packID = pack.document.pack.id;
        // Validation comes before any conversion. Findings below error severity do not stop the
        // build.
        for (const auto& issue : KnowledgePackValidator::validate(pack))
            if (issue.severity == KnowledgePackValidationIssue::Severity::error)
                throw KnowledgeBaseLoadingError::validationFailed(packID, issue.code, issue.location,
                                                                  fileOfIssue(pack, issue), issue.message);

        const KnowledgeLocaleDocument& localization = localizationFor(pack, language);
        for (const auto& definition : pack.document.objects) {
            // The table spans the packs, so an id defined in two different packs is refused as
            // well; no pack overrides another.
            if (table.count(definition.id))
                throw KnowledgeBaseLoadingError::duplicateObjectID(definition.id);
            table.emplace(definition.id, makeKnowledgeObject(definition, localization));
        }
    }
    return table;
}

// ---------------------------------------------------------------- the service

KnowledgeBase::KnowledgeBase(const ResourceBundle& bundle, const QLocale& locale)
    : KnowledgeBase(KnowledgePackLoader::loadPacks(bundle), locale)
{
}

// The objects are built from the member because the parameter has been moved from. That needs
// m_packs to be declared before m_objects, since members are initialised in declaration order.
KnowledgeBase::KnowledgeBase(std::vector<LoadedKnowledgePack> packs, const QLocale& locale)
    : m_packs(std::move(packs))
    , m_objects(resolveObjects(m_packs, locale))
{
}

namespace {

std::mutex g_sharedMutex;
// Atomic so that the usual call finds the finished instance without taking the mutex.
std::atomic<KnowledgeBase*> g_shared{nullptr};

// Creates the shared instance once; a failed attempt leaves none, so the next use tries again.
KnowledgeBase& createShared()
{
    // Acquire pairs with the release store below: a thread that sees the pointer also sees the
    // fully built object.
    if (KnowledgeBase* existing = g_shared.load(std::memory_order_acquire))
        return *existing;
    std::lock_guard lock(g_sharedMutex);
    // Another thread may have created the instance while this one waited for the lock. The mutex
    // already orders the accesses, so a relaxed load is enough.
    if (KnowledgeBase* existing = g_shared.load(std::memory_order_relaxed))
        return *existing;
    // Lives until the process ends: services and screens may use it during shutdown.
    auto* created = new KnowledgeBase(ResourceBundle::application(), QLocale());
    // Published only after the constructor has succeeded; if it throws, the pointer stays null.
    g_shared.store(created, std::memory_order_release);
    return *created;
}

} // namespace

KnowledgeBase& KnowledgeBase::shared()
{
    try {
        return createShared();
    } catch (const std::exception& e) {
        // qFatal() ends the process, so this branch needs no return value.
        qFatal("%s", qUtf8Printable(stopMessage(e)));
    }
}

// Gives the message to show when the packs cannot be used, or nullopt on success. Called before
// the first shared(), it lets the caller report the failure instead of having the process end.
std::optional<QString> KnowledgeBase::loadShared()
{
    try {
        createShared();
        return std::nullopt;
    } catch (const std::exception& e) {
        return stopMessage(e);
    }
}

QString KnowledgeBase::stopMessage(const std::exception& error)
{
    QString description;
    if (const auto* own = dynamic_cast<const Error*>(&error))
        description = own->localizedDescription();
    else
        description = QString::fromUtf8(error.what());
    // The description of a validation error names only pack, code and location, so the file and
    // the finding's own message are added here.
    if (const auto* invalid = dynamic_cast<const KnowledgeBaseLoadingError*>(&error);
        invalid && invalid->kind() == KnowledgeBaseLoadingError::Kind::validationFailed && !invalid->file().isEmpty()) {
        description += QStringLiteral(" – Datei: ") + invalid->file();
        if (!invalid->issueMessage().isEmpty())
            description += QStringLiteral(" (") + invalid->issueMessage() + u')';
    }
    return QStringLiteral("Gebündelte Knowledge Packs sind ungültig: ") + description;
}

void KnowledgeBase::reloadObjects(const QLocale& locale)
{
    std::map<QString, KnowledgeObject> table;
    try {
        // Built before the lock is taken, so readers keep using the old table during the slow
        // part.
        table = resolveObjects(m_packs, locale);
    } catch (const std::exception&) {
        return; // the packs were accepted once; keep the table that works
    }
    std::lock_guard lock(m_mutex);
    // After the swap the old table sits in the local variable, which is destroyed after the lock,
    // so freeing it does not hold up readers.
    m_objects.swap(table);
}

std::optional<KnowledgeObject> KnowledgeBase::object(const QString& id) const
{
    std::lock_guard lock(m_mutex);
    const auto it = m_objects.find(id);
    if (it == m_objects.end())
        return std::nullopt;
    // Returned as a copy, because a reload may replace the table as soon as the lock is released.
    return it->second;
}

// The caller must hold m_mutex, also while using the returned reference: the cache is changed
// here, and the fallback table can be swapped by a reload.
const std::map<QString, KnowledgeObject>& KnowledgeBase::tableLocked(const QLocale& locale) const
{
    const QString language = resolvedLanguageCode(locale);
    if (const auto it = m_byLanguage.find(language); it != m_byLanguage.end())
        return it->second;
    try {
        // The first request for a language builds its table under the lock, so other readers wait
        // for it once. Adding further languages leaves existing references valid, as std::map does
        // not move its elements.
        return m_byLanguage.emplace(language, resolveObjects(m_packs, locale)).first->second;
    } catch (const std::exception&) {
        // Nothing was stored in the cache, so the next request tries again; until then the answer
        // is in the default table's language.
        return m_objects;
    }
}

std::optional<KnowledgeObject> KnowledgeBase::object(const QString& id, const QLocale& locale) const
{
    std::lock_guard lock(m_mutex);
    const auto& table = tableLocked(locale);
    const auto it = table.find(id);
    if (it == table.end())
        return std::nullopt;
    return it->second;
}

std::vector<KnowledgeObject> KnowledgeBase::allObjects(const QLocale& locale) const
{
    std::vector<KnowledgeObject> out;
    {
        std::lock_guard lock(m_mutex);
        const auto& table = tableLocked(locale);
        out.reserve(table.size());
        for (const auto& [id, o] : table)
            out.push_back(o);
    }
    // Sorting works on the copies, so it can run after the lock is released.
    sortByDisplayName(out);
    return out;
}

std::vector<KnowledgeObject> KnowledgeBase::allObjects() const
{
    std::vector<KnowledgeObject> out;
    {
        std::lock_guard lock(m_mutex);
        out.reserve(m_objects.size());
        for (const auto& [id, o] : m_objects)
            out.push_back(o);
    }
    sortByDisplayName(out);
    return out;
}

std::optional<KnowledgePackManifest> KnowledgeBase::primaryPack() const
{
    if (m_packs.empty())
        return std::nullopt;
    // Read without the lock, since the methods here leave m_packs unchanged after construction.
    // The first pack in loading order is the primary one.
    return m_packs.front().document.pack;
}

std::vector<KnowledgeObject> KnowledgeBase::objects(const QString& sourceID) const
{
    std::vector<KnowledgeObject> out;
    {
        std::lock_guard lock(m_mutex);
        // Searches the default table, so the texts are in the language of the last successful
        // build. An unknown source gives an empty list.
        for (const auto& [id, o] : m_objects)
            if (std::find(o.relatedSourceIDs.begin(), o.relatedSourceIDs.end(), sourceID) != o.relatedSourceIDs.end())
                out.push_back(o);
    }
    sortByDisplayName(out);
    return out;
}

std::map<QString, KnowledgeObject> KnowledgeBase::objectMap() const
{
    std::lock_guard lock(m_mutex);
    // The copy is made before the lock is released, so the caller gets one consistent table that
    // later reloads do not touch.
    return m_objects;
}

} // namespace drovenkel
