/*
 * Gives the closed vocabularies of the pack documents as scoped enums and pairs every enumerator
 * with its text in an EnumTable specialisation. The document structs use the enums as field types,
 * and their JSON readers and writers name the same types, so a value travels as text in the file
 * and as an enumerator in memory. A new case needs both an enumerator and a table row, with the
 * array count raised to match.
 */
#pragma once

// The enumerations of the knowledge pack documents. Each is persisted as its raw value,
// which equals the case name; comparison is case-sensitive.

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

namespace drovenkel {

enum class KnowledgeObjectKind {
    app, framework, developerTool, packageManager, browser, operatingSystem, cloudStorage, cache,
    virtualMachine, fileType, container, library, backup, generatedData, archive, installer, userData
};
enum class KnowledgeMatcherType { relativePath, bundleIdentifier, fileExtension, fileName, glob };
// Plain alternatives, not bit flags: `both` is a value of its own with number 2, while appStore is
// 0 and direct is 1. A matcher holds a list of these, so code that tests for one variant has to
// consider `both` as well.
enum class KnowledgeBuildVariant { appStore, direct, both };
// `partOf` is the case with a lookup behind it: its targets fill
// KnowledgeObject::relatedSourceIDs.
enum class KnowledgeRelationshipType { accountingOwner, producedBy, partOf, relatedTo };
enum class KnowledgeRecoverability { regenerates, redownloadable, restorable, userOwned, unknown };
// trustLevelFor switches over these four cases, so a new one needs a branch there too.
enum class KnowledgeConfidence { verified, strong, heuristic, unknown };
enum class KnowledgeEvidenceType { vendorDocumentation, projectDocumentation, manualVerification };

template <> struct EnumTable<KnowledgeObjectKind> {
    // The count is written out by hand. An 18th row without raising it does not compile, but a
    // count above the number of rows can leave blank entries at the end, which carry the first
    // enumerator, `app`, and no proper text.
    static constexpr std::array<EnumCase<KnowledgeObjectKind>, 17> cases{{
        {KnowledgeObjectKind::app, "app"},
        {KnowledgeObjectKind::framework, "framework"},
        {KnowledgeObjectKind::developerTool, "developerTool"},
        {KnowledgeObjectKind::packageManager, "packageManager"},
        {KnowledgeObjectKind::browser, "browser"},
        {KnowledgeObjectKind::operatingSystem, "operatingSystem"},
        {KnowledgeObjectKind::cloudStorage, "cloudStorage"},
        {KnowledgeObjectKind::cache, "cache"},
        {KnowledgeObjectKind::virtualMachine, "virtualMachine"},
        {KnowledgeObjectKind::fileType, "fileType"},
        {KnowledgeObjectKind::container, "container"},
        {KnowledgeObjectKind::library, "library"},
        {KnowledgeObjectKind::backup, "backup"},
        {KnowledgeObjectKind::generatedData, "generatedData"},
        {KnowledgeObjectKind::archive, "archive"},
        {KnowledgeObjectKind::installer, "installer"},
        {KnowledgeObjectKind::userData, "userData"}}};
};
template <> struct EnumTable<KnowledgeMatcherType> {
    // The texts are the stored form: renaming one makes packs that still use the old word fail to
    // decode, whereas the enumerator itself can be renamed freely in code.
    static constexpr std::array<EnumCase<KnowledgeMatcherType>, 5> cases{{
        {KnowledgeMatcherType::relativePath, "relativePath"},
        {KnowledgeMatcherType::bundleIdentifier, "bundleIdentifier"},
        {KnowledgeMatcherType::fileExtension, "fileExtension"},
        {KnowledgeMatcherType::fileName, "fileName"},
        {KnowledgeMatcherType::glob, "glob"}}};
};
template <> struct EnumTable<KnowledgeBuildVariant> {
    static constexpr std::array<EnumCase<KnowledgeBuildVariant>, 3> cases{{
        {KnowledgeBuildVariant::appStore, "appStore"},
        {KnowledgeBuildVariant::direct, "direct"},
        {KnowledgeBuildVariant::both, "both"}}};
};
template <> struct EnumTable<KnowledgeRelationshipType> {
    static constexpr std::array<EnumCase<KnowledgeRelationshipType>, 4> cases{{
        {KnowledgeRelationshipType::accountingOwner, "accountingOwner"},
        {KnowledgeRelationshipType::producedBy, "producedBy"},
        {KnowledgeRelationshipType::partOf, "partOf"},
        {KnowledgeRelationshipType::relatedTo, "relatedTo"}}};
};
template <> struct EnumTable<KnowledgeRecoverability> {
    static constexpr std::array<EnumCase<KnowledgeRecoverability>, 5> cases{{
        {KnowledgeRecoverability::regenerates, "regenerates"},
        {KnowledgeRecoverability::redownloadable, "redownloadable"},
        {KnowledgeRecoverability::restorable, "restorable"},
        {KnowledgeRecoverability::userOwned, "userOwned"},
        {KnowledgeRecoverability::unknown, "unknown"}}};
};
template <> struct EnumTable<KnowledgeConfidence> {
    static constexpr std::array<EnumCase<KnowledgeConfidence>, 4> cases{{
        {KnowledgeConfidence::verified, "verified"},
        {KnowledgeConfidence::strong, "strong"},
        {KnowledgeConfidence::heuristic, "heuristic"},
        {KnowledgeConfidence::unknown, "unknown"}}};
};
template <> struct EnumTable<KnowledgeEvidenceType> {
    static constexpr std::array<EnumCase<KnowledgeEvidenceType>, 3> cases{{
        {KnowledgeEvidenceType::vendorDocumentation, "vendorDocumentation"},
        {KnowledgeEvidenceType::projectDocumentation, "projectDocumentation"},
        {KnowledgeEvidenceType::manualVerification, "manualVerification"}}};
};

} // namespace drovenkel
