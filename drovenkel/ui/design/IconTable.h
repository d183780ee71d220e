#pragma once

#include "core/DKIcon.h"

#include <QString>
#include <optional>
#include <span>

namespace drovenkel::IconTable {

// One platform symbol name and the file of the icon drawn for it.
struct SymbolEntry {
    const char* symbol;
    const char* file;
};

// The one table of icon images: every design icon and every platform symbol name a screen
// passes map to an SVG file among the resources (":/icons/tabler/<file>.svg").
QString resourcePath(DKIcon icon);
// The file of a symbol name; none for a name the table lacks.
std::optional<QString> symbolResourcePath(const QString& symbol);
// The same, a missing name answering with the question mark's image.
QString symbolResourcePathOrQuestionMark(const QString& symbol);
std::span<const SymbolEntry> symbols();

inline const QString kQuestionMarkSymbol = QStringLiteral("questionmark.circle");

} // namespace drovenkel::IconTable
