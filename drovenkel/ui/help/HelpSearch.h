#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "knowledge/KnowledgeObject.h"
#include "state/NavigationTarget.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace drovenkel {

// The five questions of the local help, in display order.
enum class HelpFAQ { firstAnalysis, privacy, removal, backups, variants };

template <> struct EnumTable<HelpFAQ> {
    static constexpr std::array<EnumCase<HelpFAQ>, 5> cases{{
        {HelpFAQ::firstAnalysis, "firstAnalysis"}, {HelpFAQ::privacy, "privacy"}, {HelpFAQ::removal, "removal"},
        {HelpFAQ::backups, "backups"}, {HelpFAQ::variants, "variants"}}};
};

// What the help's search finds and where its answers lead.
namespace HelpSearch {

QString questionKey(HelpFAQ faq);
QString answerKey(HelpFAQ faq);
const QStringList& keywords(HelpFAQ faq);
NavigationTarget target(HelpFAQ faq);

// The query without white space and line breaks at its ends.
QString needle(const QString& query);
// Whether `text` contains `needle` ignoring case, with accents counting and canonically
// equivalent spellings matching.
bool contains(const QString& text, const QString& needle);
// The questions one of whose keywords contains the needle, in order; all for an empty one.
std::vector<HelpFAQ> matchingFAQs(const QString& query);
// Whether the object's name, "what is it" or "why it exists" contains the needle.
bool matches(const KnowledgeObject& object, const QString& needle);
// The positions of the matching objects, in order; all for an empty query.
std::vector<size_t> matchingObjects(const std::vector<KnowledgeObject>& objects, const QString& query);
// Where an object leads: the development hub for a developer tool's object, the browser
// overview for one of a browser, else the storage hub.
NavigationTarget target(const KnowledgeObject& object);

} // namespace HelpSearch
} // namespace drovenkel
