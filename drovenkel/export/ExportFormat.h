#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QString>
#include <optional>

namespace drovenkel {

// The file form of a report or list export. The raw value is also the label key on screen.
enum class ExportFormat { markdown, json, csv, brewfile };

template <>
struct EnumTable<ExportFormat> {
    static constexpr std::array<EnumCase<ExportFormat>, 4> cases{{{ExportFormat::markdown, "Markdown"},
                                                                  {ExportFormat::json, "JSON"},
                                                                  {ExportFormat::csv, "CSV"},
                                                                  {ExportFormat::brewfile, "Brewfile"}}};
};

QString fileExtension(ExportFormat format);
QString sfSymbol(ExportFormat format);
QString descriptionKey(ExportFormat format);
inline bool isBrewfile(ExportFormat format) { return format == ExportFormat::brewfile; }
// Exactly the four raw values, compared with case.
inline std::optional<ExportFormat> exportFormatFromRaw(const QString& raw) { return enumFromRaw<ExportFormat>(raw); }

} // namespace drovenkel
