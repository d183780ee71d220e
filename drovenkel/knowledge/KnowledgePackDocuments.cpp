/*
 * Converts the pack documents to and from JSON, with one to_json and one from_json per struct.
 * Decoding runs from the outside in: a pack document asks for its manifest and objects, and an
 * object for its texts, matchers, relationships, assessment and evidence, down to strings and
 * enumeration texts. The key names are spelled out separately in both directions, so a change to
 * one has to be made in the other. Nothing here judges the content.
 */
#include "knowledge/KnowledgePackDocuments.h"
#include "core/JsonCoding.h"

namespace drovenkel {

// Copies the keys as they are, so the result has seven entries even when some are empty or two
// fields share a key; a caller that needs distinct keys has to remove the repeats.
std::vector<QString> KnowledgeTextReferences::allKeys() const
{
    return {displayName, what, why, growth, normal, action, impact};
}

void to_json(Json& j, const KnowledgePackIndexDocument& v)
{
    // A braced list whose items are all pairs starting with a string becomes a JSON object, not an
    // array. The assignment replaces whatever `j` held before.
    j = Json{{"schemaVersion", v.schemaVersion}, {"packs", encode(v.packs)}};
}

void from_json(const Json& j, KnowledgePackIndexDocument& v)
{
    // The number is only read here, not compared with a supported version.
    v.schemaVersion = required<qint64>(j, "schemaVersion");
    v.packs = required<std::vector<QString>>(j, "packs");
}

void to_json(Json& j, const KnowledgePackManifest& v)
{
    j = Json{{"id", encode(v.id)}, {"version", encode(v.version)}};
}

void from_json(const Json& j, KnowledgePackManifest& v)
{
    v.id = required<QString>(j, "id");
    v.version = required<QString>(j, "version");
}

void to_json(Json& j, const KnowledgeTextReferences& v)
{
    j = Json{{"displayName", encode(v.displayName)}, {"what", encode(v.what)}, {"why", encode(v.why)},
             {"growth", encode(v.growth)}, {"normal", encode(v.normal)}, {"action", encode(v.action)},
             {"impact", encode(v.impact)}};
}

// Fields are filled one after another, so a failure at "growth" leaves displayName, what and why
// already set; a target whose decoding failed should be thrown away.
void from_json(const Json& j, KnowledgeTextReferences& v)
{
    v.displayName = required<QString>(j, "displayName");
    v.what = required<QString>(j, "what");
    v.why = required<QString>(j, "why");
    v.growth = required<QString>(j, "growth");
    v.normal = required<QString>(j, "normal");
    v.action = required<QString>(j, "action");
    v.impact = required<QString>(j, "impact");
}

void to_json(Json& j, const KnowledgeMatcherDefinition& v)
{
    j = Json{{"id", encode(v.id)}, {"type", encode(v.type)}, {"value", encode(v.value)},
             {"variants", encode(v.variants)}};
}

void from_json(const Json& j, KnowledgeMatcherDefinition& v)
{
    v.id = required<QString>(j, "id");
    // An unknown word fails here rather than falling back to the struct's default, relativePath.
    v.type = required<KnowledgeMatcherType>(j, "type");
    v.value = required<QString>(j, "value");
    v.variants = required<std::vector<KnowledgeBuildVariant>>(j, "variants");
}

void to_json(Json& j, const KnowledgeRelationshipDefinition& v)
{
    j = Json{{"type", encode(v.type)}, {"target", encode(v.target)}};
}

void from_json(const Json& j, KnowledgeRelationshipDefinition& v)
{
    v.type = required<KnowledgeRelationshipType>(j, "type");
    v.target = required<QString>(j, "target");
}

void to_json(Json& j, const KnowledgeAssessmentDefinition& v)
{
    j = Json{{"risk", encode(v.risk)}, {"benefit", encode(v.benefit)},
             {"recoverability", encode(v.recoverability)}, {"confidence", encode(v.confidence)}};
}

// The defaults in the struct are no fallback either: a file without "risk" fails instead of being
// read as medium. No trust level is stored, since trustLevelFor derives it from the confidence.
void from_json(const Json& j, KnowledgeAssessmentDefinition& v)
{
    v.risk = required<RiskLevel>(j, "risk");
    v.benefit = required<BenefitLevel>(j, "benefit");
    v.recoverability = required<KnowledgeRecoverability>(j, "recoverability");
    v.confidence = required<KnowledgeConfidence>(j, "confidence");
}

void to_json(Json& j, const KnowledgeEvidenceDefinition& v)
{
    j = Json{{"type", encode(v.type)}, {"reference", encode(v.reference)}};
}

void from_json(const Json& j, KnowledgeEvidenceDefinition& v)
{
    v.type = required<KnowledgeEvidenceType>(j, "type");
    v.reference = required<QString>(j, "reference");
}

void to_json(Json& j, const KnowledgeObjectDefinition& v)
{
    j = Json{{"id", encode(v.id)},
             {"kind", encode(v.kind)},
             {"iconID", encode(v.iconID)},
             {"texts", encode(v.texts)},
             {"matchers", encode(v.matchers)},
             {"relationships", encode(v.relationships)},
             {"tags", encode(v.tags)},
             {"assessment", encode(v.assessment)},
             {"evidence", encode(v.evidence)}};
}

// One bad element in a nested list, such as a matcher without a "value", fails the object and with
// it the pack document that contains it.
void from_json(const Json& j, KnowledgeObjectDefinition& v)
{
    v.id = required<QString>(j, "id");
    v.kind = required<KnowledgeObjectKind>(j, "kind");
    v.iconID = required<QString>(j, "iconID");
    // These are only keys, so the same definition serves every language; the wording comes from a
    // locale document.
    v.texts = required<KnowledgeTextReferences>(j, "texts");
    v.matchers = required<std::vector<KnowledgeMatcherDefinition>>(j, "matchers");
    v.relationships = required<std::vector<KnowledgeRelationshipDefinition>>(j, "relationships");
    v.tags = required<std::vector<QString>>(j, "tags");
    v.assessment = required<KnowledgeAssessmentDefinition>(j, "assessment");
    v.evidence = required<std::vector<KnowledgeEvidenceDefinition>>(j, "evidence");
}

// Keys that the reader ignored have no field to live in, so reading a file and writing it back
// drops them.
void to_json(Json& j, const KnowledgePackDocument& v)
{
    j = Json{{"schemaVersion", v.schemaVersion}, {"pack", encode(v.pack)}, {"objects", encode(v.objects)}};
}

void from_json(const Json& j, KnowledgePackDocument& v)
{
    v.schemaVersion = required<qint64>(j, "schemaVersion");
    v.pack = required<KnowledgePackManifest>(j, "pack");
    v.objects = required<std::vector<KnowledgeObjectDefinition>>(j, "objects");
}

void to_json(Json& j, const KnowledgeLocaleDocument& v)
{
    j = Json{{"schemaVersion", v.schemaVersion}, {"packID", encode(v.packID)}, {"locale", encode(v.locale)},
             {"strings", encode(v.strings)}};
}

void from_json(const Json& j, KnowledgeLocaleDocument& v)
{
    v.schemaVersion = required<qint64>(j, "schemaVersion");
    v.packID = required<QString>(j, "packID");
    v.locale = required<QString>(j, "locale");
    // The map keeps its entries sorted by key, so the order of the texts in the file is not
    // preserved.
    v.strings = required<std::map<QString, QString>>(j, "strings");
}

} // namespace drovenkel
