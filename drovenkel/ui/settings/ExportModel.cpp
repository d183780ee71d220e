/*
 * Supplies the export screen with its formats, the rows of included data and the state of its
 * button. It keeps nothing itself: includedRows() reads AppState afresh on each call, and the
 * helpers above it word the reason why an empty list may not mean zero.
 */
#include "ui/settings/ExportModel.h"

#include "l10n/L10n.h"
#include "l10n/SourceStatusText.h"
#include "state/AppState.h"

namespace drovenkel::ExportModel {

std::vector<ExportFormat> formats()
{
    return {ExportFormat::markdown, ExportFormat::json, ExportFormat::csv};
}

namespace {

// After a scan, an empty list counts as "0" only where its scan looked: otherwise why not.
std::optional<QString> uncheckedText(const std::optional<SourceStatus>& status, const QLocale& locale)
{
    const SourceStatus shown = SourceStatus::orNotChecked(status);
    if (shown.isAvailable())
        return std::nullopt;
    return SourceStatusText::title(shown, locale);
}

std::optional<QString> uncheckedJunkText(const std::vector<JunkCategoryStatus>& statuses, const QLocale& locale)
{
    // No statuses at all counts as not checked, not as everything checked.
    if (statuses.empty())
        return uncheckedText(std::nullopt, locale);
    qint64 unchecked = 0;
    for (const auto& s : statuses)
        unchecked += s.status.isAvailable() ? 0 : 1;
    if (unchecked == 0)
        return std::nullopt;
    // Only the number of unavailable categories is named: with two of eight unavailable, the text
    // is the plural form for 2.
    return L10n::plural(QStringLiteral("junk.partial.title"), unchecked, locale);
}

} // namespace

std::vector<IncludedRow> includedRows(const AppState& state)
{
    const QLocale locale;
    const bool scanned = state.lastScanDate().has_value();
    auto row = [&](const char* title, const char* icon, const char* pattern, size_t count,
                   const std::optional<QString>& unchecked = std::nullopt) {
        // The reason replaces the count only after a scan, for an empty list, and if there is one.
        // Five apps still show as 5 when the status is unavailable.
        const QString text = scanned && count == 0 && unchecked ? *unchecked : L10n::plural(QString::fromUtf8(pattern), qint64(count), locale);
        return IncludedRow{QString::fromUtf8(title), QString::fromUtf8(icon), text};
    };
    // ExportView::refresh() matches these rows to its labels by position, so their order must stay
    // the same from call to call.
    return {row("Speicherquellen", "externaldrive", "%lld Quellen", state.storageSources().size()),
            row("Datenmüll & Caches", "trash", "%lld Kategorien", state.junkCategories().size(),
                uncheckedJunkText(state.junkStatuses(), locale)),
            row("Große Dateien", "doc.richtext", "%lld Dateien", state.largeFiles().size()),
            row("Installierte Apps", "app.badge.checkmark", "%lld Apps", state.installedApps().size(),
                uncheckedText(state.installedAppsStatus(), locale)),
            row("Duplikate", "doc.on.doc", "%lld Gruppen", state.duplicateGroups().size(),
                state.duplicatesStatus() ? uncheckedText(state.duplicatesStatus(), locale) : std::nullopt),
            row("Bereinigungsprotokoll", "clock.arrow.trianglehead.counterclockwise.rotate.90", "%lld Einträge",
                state.cleanupHistory().size())};
}

Action action(bool hasScanResult, bool isExporting)
{
    // While an export runs the button is disabled without the hint, since a scan result is there.
    return {hasScanResult && !isExporting, !hasScanResult};
}

} // namespace drovenkel::ExportModel
