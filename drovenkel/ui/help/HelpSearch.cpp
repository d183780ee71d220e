/*
 * Finds the help questions and knowledge objects that fit a typed query, and gives the screen each
 * of them leads to. Both searches trim the query once and share one text comparison, and an empty
 * query matches everything. Results keep the order of their source; there is no ranking.
 */
#include "ui/help/HelpSearch.h"

#include "core/StorageSource.h"

#include <algorithm>

namespace drovenkel::HelpSearch {

QString questionKey(HelpFAQ faq)
{
    return QStringLiteral("help.faq.") + rawValue(faq) + QStringLiteral(".question");
}

QString answerKey(HelpFAQ faq)
{
    return QStringLiteral("help.faq.") + rawValue(faq) + QStringLiteral(".answer");
}

// The lists mix German and English, so either language finds a question whatever the window shows.
// They are built once and live until the program ends, so the references stay valid. A value
// without a case of its own gets the list for variants.
const QStringList& keywords(HelpFAQ faq)
{
    static const QStringList firstAnalysis{QStringLiteral("Analyse"), QStringLiteral("analysis"), QStringLiteral("scan"),
                                           QStringLiteral("start")};
    static const QStringList privacy{QStringLiteral("Datenschutz"), QStringLiteral("privacy"), QStringLiteral("Daten"),
                                     QStringLiteral("data"), QStringLiteral("network")};
    static const QStringList removal{QStringLiteral("Entfernen"), QStringLiteral("remove"), QStringLiteral("Papierkorb"),
                                     QStringLiteral("trash"), QStringLiteral("delete")};
    static const QStringList backups{QStringLiteral("Backup"), QStringLiteral("Time Machine"), QStringLiteral("APFS"),
                                     QStringLiteral("Snapshot"), QStringLiteral("network")};
    static const QStringList variants{QStringLiteral("App Store"), QStringLiteral("Direct"), QStringLiteral("Direkt"),
                                      QStringLiteral("Variante"), QStringLiteral("variant"), QStringLiteral("FDA")};
    switch (faq) {
    case HelpFAQ::firstAnalysis: return firstAnalysis;
    case HelpFAQ::privacy: return privacy;
    case HelpFAQ::removal: return removal;
    case HelpFAQ::backups: return backups;
    case HelpFAQ::variants: break;
    }
    return variants;
}

// variants leaves the switch and ends at the settings hub, as would a value added without a case.
NavigationTarget target(HelpFAQ faq)
{
    switch (faq) {
    case HelpFAQ::firstAnalysis: return NavigationTarget{HubID::overview, std::nullopt, std::nullopt};
    case HelpFAQ::privacy: return NavigationTarget::fromSection(AppSection::privacy);
    case HelpFAQ::removal: return NavigationTarget::fromSection(AppSection::cleanupHistory);
    case HelpFAQ::backups: return NavigationTarget::fromSection(AppSection::backups);
    case HelpFAQ::variants: break;
    }
    return NavigationTarget{HubID::settings, std::nullopt, std::nullopt};
}

QString needle(const QString& query)
{
    return query.trimmed();
}

// Composes both sides first, so an umlaut typed as letter plus combining mark equals the single
// character. Case is ignored.
bool contains(const QString& text, const QString& n)
{
    return text.normalized(QString::NormalizationForm_C).contains(n.normalized(QString::NormalizationForm_C), Qt::CaseInsensitive);
}

// The query must occur inside a keyword, not the other way round: "snap" finds backups and
// "network" finds privacy and backups, but "delete files" finds nothing.
std::vector<HelpFAQ> matchingFAQs(const QString& query)
{
    const QString n = needle(query);
    std::vector<HelpFAQ> out;
    for (const HelpFAQ faq : allCases<HelpFAQ>()) {
        const QStringList& words = keywords(faq);
        if (n.isEmpty() || std::any_of(words.begin(), words.end(), [&](const QString& w) { return contains(w, n); }))
            out.push_back(faq);
    }
    return out;
}

// Expects n already trimmed, as matchingObjects passes it.
bool matches(const KnowledgeObject& o, const QString& n)
{
    return n.isEmpty() || contains(o.displayName, n) || contains(o.whatIsIt, n) || contains(o.whyExists, n);
}

// Returns positions in objects, not copies, so they hold only while that vector is unchanged.
std::vector<size_t> matchingObjects(const std::vector<KnowledgeObject>& objects, const QString& query)
{
    const QString n = needle(query);
    std::vector<size_t> out;
    for (size_t i = 0; i < objects.size(); ++i)
        if (matches(objects[i], n))
            out.push_back(i);
    return out;
}

// The developer test comes first and wins when an object has both kinds of source. An object
// without related sources leads to storage.
NavigationTarget target(const KnowledgeObject& object)
{
    const auto& ids = object.relatedSourceIDs;
    if (std::any_of(ids.begin(), ids.end(), [](const QString& id) { return isDeveloperSourceID(id); }))
        return NavigationTarget{HubID::development, std::nullopt, std::nullopt};
    if (std::any_of(ids.begin(), ids.end(), [](const QString& id) { return id.contains(QStringLiteral("browser")); }))
        return NavigationTarget::fromSection(AppSection::browserDashboard);
    return NavigationTarget{HubID::storage, std::nullopt, std::nullopt};
}

} // namespace drovenkel::HelpSearch
