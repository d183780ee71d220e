#pragma once

// The persisted form of the knowledge packs: the index, one pack document per pack and one
// locale document per pack and language. Every key is required (a missing key, a null, a
// wrong type or an unknown enumeration text fails the whole file); unknown keys are ignored.
// Empty strings and arrays decode; the validator decides which of them are errors.

#include "core/Grades.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "knowledge/KnowledgeEnumerations.h"

#include <QString>
#include <map>
#include <vector>

namespace drovenkel {

// "index.json": the pack folders in loading order.
struct KnowledgePackIndexDocument {
    qint64 schemaVersion = 0;
    std::vector<QString> packs;
    friend bool operator==(const KnowledgePackIndexDocument&, const KnowledgePackIndexDocument&) = default;
};

struct KnowledgePackManifest {
    QString id;
    QString version;
    friend bool operator==(const KnowledgePackManifest&, const KnowledgePackManifest&) = default;
};

// Keys into a locale document's `strings`, not the texts themselves.
struct KnowledgeTextReferences {
    QString displayName;
    QString what;
    QString why;
    QString growth;
    QString normal;
    QString action;
    QString impact;

    // The seven keys in field order, displayName first.
    std::vector<QString> allKeys() const;
    friend bool operator==(const KnowledgeTextReferences&, const KnowledgeTextReferences&) = default;
};

struct KnowledgeMatcherDefinition {
    QString id;
    KnowledgeMatcherType type = KnowledgeMatcherType::relativePath;
    QString value;
    std::vector<KnowledgeBuildVariant> variants;
    friend bool operator==(const KnowledgeMatcherDefinition&, const KnowledgeMatcherDefinition&) = default;
};

struct KnowledgeRelationshipDefinition {
    KnowledgeRelationshipType type = KnowledgeRelationshipType::relatedTo;
    QString target;
    friend bool operator==(const KnowledgeRelationshipDefinition&, const KnowledgeRelationshipDefinition&) = default;
};

struct KnowledgeAssessmentDefinition {
    RiskLevel risk = RiskLevel::medium;
    BenefitLevel benefit = BenefitLevel::medium;
    KnowledgeRecoverability recoverability = KnowledgeRecoverability::unknown;
    KnowledgeConfidence confidence = KnowledgeConfidence::unknown;
    friend bool operator==(const KnowledgeAssessmentDefinition&, const KnowledgeAssessmentDefinition&) = default;
};

struct KnowledgeEvidenceDefinition {
    KnowledgeEvidenceType type = KnowledgeEvidenceType::manualVerification;
    QString reference;
    friend bool operator==(const KnowledgeEvidenceDefinition&, const KnowledgeEvidenceDefinition&) = default;
};

struct KnowledgeObjectDefinition {
    QString id;
    KnowledgeObjectKind kind = KnowledgeObjectKind::app;
    QString iconID;
    KnowledgeTextReferences texts;
    std::vector<KnowledgeMatcherDefinition> matchers;
    std::vector<KnowledgeRelationshipDefinition> relationships;
    std::vector<QString> tags;
    KnowledgeAssessmentDefinition assessment;
    std::vector<KnowledgeEvidenceDefinition> evidence;
    friend bool operator==(const KnowledgeObjectDefinition&, const KnowledgeObjectDefinition&) = default;
};

// "pack.json".
struct KnowledgePackDocument {
    qint64 schemaVersion = 0;
    KnowledgePackManifest pack;
    std::vector<KnowledgeObjectDefinition> objects;
    friend bool operator==(const KnowledgePackDocument&, const KnowledgePackDocument&) = default;
};

// One file of a pack's "locales" folder: the pack's texts in one language.
struct KnowledgeLocaleDocument {
    qint64 schemaVersion = 0;
    QString packID;
    QString locale;
    std::map<QString, QString> strings;
    friend bool operator==(const KnowledgeLocaleDocument&, const KnowledgeLocaleDocument&) = default;
};

void to_json(Json& j, const KnowledgePackIndexDocument& v);
void from_json(const Json& j, KnowledgePackIndexDocument& v);
void to_json(Json& j, const KnowledgePackManifest& v);
void from_json(const Json& j, KnowledgePackManifest& v);
void to_json(Json& j, const KnowledgeTextReferences& v);
void from_json(const Json& j, KnowledgeTextReferences& v);
void to_json(Json& j, const KnowledgeMatcherDefinition& v);
void from_json(const Json& j, KnowledgeMatcherDefinition& v);
void to_json(Json& j, const KnowledgeRelationshipDefinition& v);
void from_json(const Json& j, KnowledgeRelationshipDefinition& v);
void to_json(Json& j, const KnowledgeAssessmentDefinition& v);
void from_json(const Json& j, KnowledgeAssessmentDefinition& v);
void to_json(Json& j, const KnowledgeEvidenceDefinition& v);
void from_json(const Json& j, KnowledgeEvidenceDefinition& v);
void to_json(Json& j, const KnowledgeObjectDefinition& v);
void from_json(const Json& j, KnowledgeObjectDefinition& v);
void to_json(Json& j, const KnowledgePackDocument& v);
void from_json(const Json& j, KnowledgePackDocument& v);
void to_json(Json& j, const KnowledgeLocaleDocument& v);
void from_json(const Json& j, KnowledgeLocaleDocument& v);

} // namespace drovenkel
