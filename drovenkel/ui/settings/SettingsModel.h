#pragma once

#include "core/ScanSchedule.h"
#include "state/AppSection.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace drovenkel {

class AppState;

enum class SettingsCategory { general, analysis, privacy, about };

template <> struct EnumTable<SettingsCategory> {
    static constexpr std::array<EnumCase<SettingsCategory>, 4> cases{{
        {SettingsCategory::general, "general"},
        {SettingsCategory::analysis, "analysis"},
        {SettingsCategory::privacy, "privacy"},
        {SettingsCategory::about, "about"}}};
};

// The two legal texts; the raw value is the title's key and the row's title.
enum class LegalContent { eula, privacy };

template <> struct EnumTable<LegalContent> {
    static constexpr std::array<EnumCase<LegalContent>, 2> cases{{
        {LegalContent::eula, "Lizenz & EULA"}, {LegalContent::privacy, "Datenschutzerklärung"}}};
};

// What the settings screens show, as plain values: which panels a category holds, the language
// choices, the rows of the privacy and about panels and the background-scan panel.
namespace SettingsModel {

// The panels in their fixed order. Full Disk Access and the beta channel do not exist on this
// platform and are never listed.
enum class Panel { appInfo, appearance, language, profile, menuBar, backgroundScan, searchIndex, analysisCache,
                   protection, protocols, onboarding, legal };

QString categoryKey(SettingsCategory category);
// The menu-bar panel only where the desktop shows tray items.
std::vector<Panel> visiblePanels(SettingsCategory category, bool trayAvailable);

struct LanguageOption {
    QString code; // "" follows the system
    QString label;
};
// "Systemsprache" first, then each code in the given order, named in `nameLocale` with every
// word capitalised, or the code in upper case when no name is known.
std::vector<LanguageOption> languageOptions(const QStringList& codes, const QLocale& nameLocale);

struct NavRow {
    QString icon;
    QString titleKey;
    QString subtitle; // in words
    AppSection section;
};
std::vector<NavRow> protectionRows(qint64 protectedPaths);
std::vector<NavRow> protocolRows(qint64 cleanupRecords, qint64 diagnosticEvents);

struct InfoRow {
    QString labelKey;
    QString value;
};
// Version, build, what this build needs to run, and the variant.
std::vector<InfoRow> appInfoRows(const QString& version, const QString& build, bool isDirectBuild);
QString systemRequirements();

// The analysis-cache row: the button is off while a deletion runs; the note appears once a
// deletion this screen saw has finished, and names what could not be deleted.
struct CacheRow {
    bool buttonEnabled = true;
    enum class Note { none, deleted, failed } note = Note::none;
    QString noteText;
};
CacheRow cacheRow(bool isDeleting, bool sawDeletionFinish, const QStringList& failures);

// The background-scan panel.
struct BackgroundScan {
    bool showsDetails = false; // everything below the main switch
    std::optional<QString> loginHint; // in words
    enum class Folder { none, reachable, unreachable } folder = Folder::none;
    QString folderPath;
    QString lastRun;                 // a date in the window language's format, or "never"
    std::optional<QString> skipKey;  // "scanskip.<reason>"
};
// `folderPath` is the stored choice as read without side effects; `locale` formats dates.
BackgroundScan backgroundScan(const ScanSchedule& schedule, const std::optional<QString>& loginItemStatusHint,
                              const std::optional<QString>& folderPath, const QLocale& locale);
// Reads what the panel needs from the state (and the stored folder, without changing it).
BackgroundScan backgroundScan(const AppState& state);

} // namespace SettingsModel
} // namespace drovenkel
