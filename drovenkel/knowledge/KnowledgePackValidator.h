#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "knowledge/KnowledgePackLoader.h"

#include <QSet>
#include <QString>
#include <map>
#include <vector>

namespace drovenkel {

// One finding of the validator. `code` is a stable rule code ("matcher.path.unsafe"),
// `location` says where in the pack it lies, `message` is German text for a person.
struct KnowledgePackValidationIssue {
    enum class Severity { error, warning };

    Severity severity = Severity::error;
    QString code;
    QString location;
    QString message;

    // Errors before warnings, then by location, then by code (plain string order).
    static bool precedes(const KnowledgePackValidationIssue& a, const KnowledgePackValidationIssue& b);
    friend bool operator==(const KnowledgePackValidationIssue&, const KnowledgePackValidationIssue&) = default;
};

template <> struct EnumTable<KnowledgePackValidationIssue::Severity> {
    static constexpr std::array<EnumCase<KnowledgePackValidationIssue::Severity>, 2> cases{{
        {KnowledgePackValidationIssue::Severity::error, "error"},
        {KnowledgePackValidationIssue::Severity::warning, "warning"}}};
};

// Checks a loaded pack against the content rules that decoding does not enforce. Never
// fails and never stops early: every finding is returned, sorted. Pure and thread-safe.
namespace KnowledgePackValidator {

// The locale ids every pack must carry: "de" and "en".
const QSet<QString>& requiredLocales();
// The 17 tags an object may carry (compared exactly).
const QSet<QString>& allowedTags();

// The stable-id and version patterns, matched over the whole text.
bool isStableID(const QString& value);
bool isVersion(const QString& value);

struct PathEntry {
    QString objectID;
    QString matcherID;
    QString path;
    QString normalizedPrefix; // the path with exactly one trailing "/"
};

std::vector<KnowledgePackValidationIssue> validate(const KnowledgePackDocument& document,
                                                   const std::map<QString, KnowledgeLocaleDocument>& localizations);
std::vector<KnowledgePackValidationIssue> validate(const LoadedKnowledgePack& pack);

void validateObject(const KnowledgeObjectDefinition& object, int position,
                    const std::map<QString, KnowledgeLocaleDocument>& localizations,
                    std::vector<KnowledgePackValidationIssue>& issues);
void checkPathOverlaps(const std::vector<KnowledgeObjectDefinition>& objects,
                       std::vector<KnowledgePackValidationIssue>& issues);

} // namespace KnowledgePackValidator
} // namespace drovenkel
