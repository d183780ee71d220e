#include "ui/settings/ExportModel.h"

#include "l10n/L10n.h"
#include "state/AppState.h"

namespace drovenkel::ExportModel {

std::vector<ExportFormat> formats()
{
    return {ExportFormat::markdown, ExportFormat::json, ExportFormat::csv};
}

std::vector<IncludedRow> includedRows(const AppState& state)
{
    const QLocale locale;
    auto row = [&](const char* title, const char* icon, const char* pattern, size_t count) {
        return IncludedRow{QString::fromUtf8(title), QString::fromUtf8(icon),
                           L10n::plural(QString::fromUtf8(pattern), qint64(count), locale)};
    };
    return {row("Speicherquellen", "externaldrive", "%lld Quellen", state.storageSources().size()),
            row("Datenmüll & Caches", "trash", "%lld Kategorien", state.junkCategories().size()),
            row("Große Dateien", "doc.richtext", "%lld Dateien", state.largeFiles().size()),
            row("Installierte Apps", "app.badge.checkmark", "%lld Apps", state.installedApps().size()),
            row("Duplikate", "doc.on.doc", "%lld Gruppen", state.duplicateGroups().size()),
            row("Bereinigungsprotokoll", "clock.arrow.trianglehead.counterclockwise.rotate.90", "%lld Einträge",
                state.cleanupHistory().size())};
}

Action action(bool hasScanResult, bool isExporting)
{
    return {hasScanResult && !isExporting, !hasScanResult};
}

} // namespace drovenkel::ExportModel
