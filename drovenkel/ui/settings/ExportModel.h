#pragma once

#include "export/ExportFormat.h"

#include <QString>
#include <vector>

namespace drovenkel {

class AppState;

// What the report export screen offers and shows.
namespace ExportModel {

// Markdown, JSON and CSV; the package list's format is not a report format.
std::vector<ExportFormat> formats();

struct IncludedRow {
    QString titleKey;
    QString icon;
    QString countText; // in words; after a scan, for an empty list it did not (fully) check, why not
};
std::vector<IncludedRow> includedRows(const AppState& state);

struct Action {
    bool enabled = false;
    bool showsHint = false; // "Bitte zuerst einen Scan durchführen."
};
Action action(bool hasScanResult, bool isExporting);

} // namespace ExportModel
} // namespace drovenkel
