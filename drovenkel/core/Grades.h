#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/DiagnosticLog.h"

#include <QString>

namespace drovenkel {

enum class RiskLevel { low, medium, high };
enum class TrustLevel { verified, safe, review, caution };
enum class BenefitLevel { high, medium, low };
enum class RecommendationPriority { high, medium, low };

// Kinds of files by extension; the raw value is the German name the screens show.
enum class FileCategory { photo, video, audio, archive, document, app, development, backup, virtualMachine, other };

template <> struct EnumTable<RiskLevel> {
    static constexpr std::array<EnumCase<RiskLevel>, 3> cases{{
        {RiskLevel::low, "low"}, {RiskLevel::medium, "medium"}, {RiskLevel::high, "high"}}};
};
template <> struct EnumTable<TrustLevel> {
    static constexpr std::array<EnumCase<TrustLevel>, 4> cases{{
        {TrustLevel::verified, "verified"}, {TrustLevel::safe, "safe"},
        {TrustLevel::review, "review"}, {TrustLevel::caution, "caution"}}};
};
template <> struct EnumTable<BenefitLevel> {
    static constexpr std::array<EnumCase<BenefitLevel>, 3> cases{{
        {BenefitLevel::high, "high"}, {BenefitLevel::medium, "medium"}, {BenefitLevel::low, "low"}}};
};
template <> struct EnumTable<RecommendationPriority> {
    static constexpr std::array<EnumCase<RecommendationPriority>, 3> cases{{
        {RecommendationPriority::high, "high"}, {RecommendationPriority::medium, "medium"},
        {RecommendationPriority::low, "low"}}};
};
template <> struct EnumTable<DiagnosticLevel> {
    static constexpr std::array<EnumCase<DiagnosticLevel>, 3> cases{{
        {DiagnosticLevel::info, "info"}, {DiagnosticLevel::warning, "warning"}, {DiagnosticLevel::error, "error"}}};
};
template <> struct EnumTable<FileCategory> {
    static constexpr std::array<EnumCase<FileCategory>, 10> cases{{
        {FileCategory::photo, "Fotos"},
        {FileCategory::video, "Videos"},
        {FileCategory::audio, "Musik & Audio"},
        {FileCategory::archive, "Archive"},
        {FileCategory::document, "Dokumente"},
        {FileCategory::app, "Apps"},
        {FileCategory::development, "Entwicklung"},
        {FileCategory::backup, "Backups"},
        {FileCategory::virtualMachine, "Virtuelle Maschinen"},
        {FileCategory::other, "Sonstiges"}}};
};

// The four graded enumerations order by declaration: high benefit and high priority are
// the smallest values, low risk and verified trust likewise.
// (Enum classes already compare by their underlying value, which follows declaration order.)

// Symbol name the category screens show next to a category.
QString systemImage(FileCategory category);

// The category of a lower-case extension without the dot; unknown or empty gives `other`.
// Case-sensitive by design: callers pass FSNode::fileExtension, which is lower-case.
FileCategory fileCategoryForExtension(const QString& extension);

} // namespace drovenkel
