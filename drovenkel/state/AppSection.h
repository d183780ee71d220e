/*
 * Defines the sections and their sidebar groups as enums, ties each value to a raw string, and
 * declares the lookups that describe a section. Code holding a section asks these functions for
 * its attributes, checks visibility before listing it, and resolves it for the running variant
 * before showing it. The enum order is shared with the attribute table behind the lookups, so both
 * must change together.
 */
#pragma once

#include "core/DKIcon.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// The screens the detail pane can show. The raw value is the German title, which is also the
// localisation key of the displayed title.
enum class AppSection {
    // The position here is also the row index of the attribute table, so inserting or moving a
    // name shifts the attributes of those after it unless the table rows move too. The values are
    // implicit and start at 0; assigning explicit ones would break the indexing.
    overview, analyze, categories, search, developer, recommendations, systemMaintenance, softwareUpdates,
    apfsSnapshots, junk, largeFiles, duplicates, similarImages, appsDashboard, installedApps, appsPrivacy,
    securityReport, appRemnants, updates, packageManager, browserDashboard, browser, downloads, mailAttachments,
    iosBackups, virtualMachines, backups, privacy, cleanupHistory, diagnostics, storageHistory, exclusionList,
    exportReport, settings
};

// hidden keeps a section out of the sidebar without removing it: its attributes can still be read
// and it can still be resolved as a target.
enum class AppSectionGroup { dashboard, analysis, cleanup, appsCenter, systemDevices, development, prefs, hidden };

// Changing a title here changes the raw value too, so text saved or translated under the old one
// no longer matches.
template <> struct EnumTable<AppSection> {
    // The size is written out and must grow with the enum; surplus rows fail to compile. Strings
    // must differ within this table, and some are close: "Datenschutzberichte" is appsPrivacy,
    // "Datenschutzbericht" is privacy.
    static constexpr std::array<EnumCase<AppSection>, 34> cases{{
        {AppSection::overview, "Übersicht"},
        {AppSection::analyze, "Speicherkarte"},
        {AppSection::categories, "Kategorien"},
        {AppSection::search, "Dateisuche"},
        {AppSection::developer, "Entwicklerdaten"},
        {AppSection::recommendations, "Empfehlungen"},
        {AppSection::systemMaintenance, "Systemwartung"},
        {AppSection::softwareUpdates, "macOS-Updates"},
        {AppSection::apfsSnapshots, "APFS-Snapshots"},
        {AppSection::junk, "Datenmüll & Caches"},
        {AppSection::largeFiles, "Große Dateien"},
        {AppSection::duplicates, "Duplikate"},
        {AppSection::similarImages, "Ähnliche Bilder"},
        {AppSection::appsDashboard, "App-Übersicht"},
        {AppSection::installedApps, "Installierte Apps"},
        {AppSection::appsPrivacy, "Datenschutzberichte"},
        {AppSection::securityReport, "Lokaler Sicherheitsbericht"},
        {AppSection::appRemnants, "App-Reste"},
        {AppSection::updates, "App-Updates"},
        {AppSection::packageManager, "Paketmanager-Apps"},
        {AppSection::browserDashboard, "Browser-Übersicht"},
        {AppSection::browser, "Browser-Bereinigung"},
        {AppSection::downloads, "Downloads"},
        {AppSection::mailAttachments, "Mail-Anhänge"},
        {AppSection::iosBackups, "iOS-Backups"},
        {AppSection::virtualMachines, "Virtuelle Maschinen"},
        {AppSection::backups, "Backups"},
        {AppSection::privacy, "Datenschutzbericht"},
        {AppSection::cleanupHistory, "Bereinigungsprotokoll"},
        {AppSection::diagnostics, "Diagnose-Protokoll"},
        {AppSection::storageHistory, "Speicherhistorie"},
        {AppSection::exclusionList, "Schutzliste"},
        {AppSection::exportReport, "Bericht exportieren"},
        {AppSection::settings, "Einstellungen"}}};
};

// Raw values are distinct only within one enum: "Übersicht" and "Einstellungen" also name
// sections, so a string alone does not tell a group from a section.
template <> struct EnumTable<AppSectionGroup> {
    static constexpr std::array<EnumCase<AppSectionGroup>, 8> cases{{
        {AppSectionGroup::dashboard, "Übersicht"},
        {AppSectionGroup::analysis, "Analyse"},
        {AppSectionGroup::cleanup, "Bereinigung"},
        {AppSectionGroup::appsCenter, "Apps"},
        {AppSectionGroup::systemDevices, "System & Geräte"},
        {AppSectionGroup::development, "Entwicklung"},
        {AppSectionGroup::prefs, "Einstellungen"},
        {AppSectionGroup::hidden, "hidden"}}};
};

// Per-section attributes.
QString sectionSystemImage(AppSection s);
AppSectionGroup sectionGroup(AppSection s);
// Several sections share an icon, for example overview and installedApps, so it cannot identify a
// section.
DKIcon sectionIcon(AppSection s);
// Independent of the variant: largeFiles needs a scan in either build, while junk needs none but
// requires the direct build.
bool sectionRequiresScan(AppSection s);
bool sectionRequiresDirectVariant(AppSection s);
// Shown in the sidebar: not hidden, and available in the running variant.
bool sectionIsVisible(AppSection s, bool isDirectVariant);
// Sections of the direct build fall back to the overview in the store build.
AppSection sectionResolvedForVariant(AppSection s, bool isDirectVariant);

} // namespace drovenkel
