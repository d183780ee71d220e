/*
 * Works out what the settings screens display, as plain values without any widgets. Most functions
 * are pure translations from arguments to rows: they pick panels, attach icons and target
 * sections, and look up words in the default QLocale. The background-scan part reaches further,
 * since it tests the stored folder on disk, and its short overload gathers the arguments from the
 * application state.
 */
#include "ui/settings/SettingsModel.h"

#include "l10n/L10n.h"
#include "platform/PathNormalization.h"
#include "state/AppState.h"

#include <QDateTime>
#include <QSysInfo>
#include <sys/stat.h>

namespace drovenkel::SettingsModel {

QString categoryKey(SettingsCategory category)
{
    // The raw value becomes part of the key, so `general` gives "settings.category.general";
    // renaming a raw value means renaming the key.
    return QStringLiteral("settings.category.") + rawValue(category);
}

std::vector<Panel> visiblePanels(SettingsCategory category, bool trayAvailable)
{
    switch (category) {
    case SettingsCategory::general: {
        std::vector<Panel> panels{Panel::appearance, Panel::language, Panel::profile};
        // The optional panel goes in before onboarding is appended, which keeps the order the same
        // with and without a tray.
        if (trayAvailable)
            panels.push_back(Panel::menuBar);
        panels.push_back(Panel::onboarding);
        return panels;
    }
    case SettingsCategory::analysis: return {Panel::backgroundScan, Panel::searchIndex, Panel::analysisCache};
    case SettingsCategory::privacy: return {Panel::protection, Panel::protocols};
    case SettingsCategory::about: return {Panel::appInfo, Panel::legal};
    }
    // Reached only by a value outside the enumeration; the screen then gets no panels.
    return {};
}

namespace {

QString capitalizedWords(const QString& text, const QLocale& locale)
{
    QStringList words = text.split(QLatin1Char(' '));
    for (QString& w : words)
        if (!w.isEmpty())
            w = locale.toUpper(w.left(1)) + w.mid(1);
    return words.join(QLatin1Char(' '));
}

} // namespace

std::vector<LanguageOption> languageOptions(const QStringList& codes, const QLocale& nameLocale)
{
    std::vector<LanguageOption> out{{QString(), QStringLiteral("Systemsprache")}};
    for (const QString& code : codes) {
        // "Base" names no language, so it gets no choice of its own.
        if (code == QLatin1String("Base"))
            continue;
        const QLocale locale(code);
        QString name;
        // Qt answers an unknown code with a fallback locale. The checks reject the C locale and
        // any result whose name does not begin with the first two letters of the code: "de-AT"
        // passes as "de_AT", while a code resolved to another language stays without a name.
        if (locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage
            && locale.name().startsWith(code.left(2), Qt::CaseInsensitive)) {
            // Qt names a language only in itself; the plain language name wins over a regional
            // one ("English", not "American English").
            const QString plain = QLocale::languageToString(locale.language());
            name = locale.nativeLanguageName();
            // "American English" ends with "English" and is shortened to it. "Deutsch" does not
            // end with "German", the English name Qt gives, and so stays as it is.
            if (name.endsWith(plain, Qt::CaseInsensitive))
                name = plain;
        }
        // A nameless code such as "xx" is listed as "XX", so no entry is left without a label.
        out.push_back({code, name.isEmpty() ? code.toUpper() : capitalizedWords(name, nameLocale)});
    }
    return out;
}

// The first subtitle varies with the count and goes through the plural lookup; the second is a
// fixed text.
std::vector<NavRow> protectionRows(qint64 protectedPaths)
{
    return {{QStringLiteral("shield.lefthalf.filled"), QStringLiteral("Schutzliste"),
             L10n::plural(QStringLiteral("settings.nav.protectedPaths"), protectedPaths, QLocale()), AppSection::exclusionList},
            {QStringLiteral("lock.shield"), QStringLiteral("Datenschutzbericht"),
             L10n::text(QStringLiteral("settings.nav.privacy.subtitle"), L10n::bundle(QLocale())), AppSection::privacy}};
}

std::vector<NavRow> protocolRows(qint64 cleanupRecords, qint64 diagnosticEvents)
{
    return {{QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Bereinigungsprotokoll"),
             L10n::plural(QStringLiteral("settings.nav.cleanupEntries"), cleanupRecords, QLocale()), AppSection::cleanupHistory},
            {QStringLiteral("list.bullet.clipboard"), QStringLiteral("Diagnose-Protokoll"),
             L10n::plural(QStringLiteral("settings.nav.diagnosticEvents"), diagnosticEvents, QLocale()), AppSection::diagnostics},
            {QStringLiteral("square.and.arrow.up"), QStringLiteral("Bericht exportieren"),
             L10n::text(QStringLiteral("settings.nav.export.subtitle"), L10n::bundle(QLocale())), AppSection::exportReport}};
}

QString systemRequirements()
{
    // What this very build needs: its kernel, its processor and the Qt release it was built with.
    QString kernel = QSysInfo::kernelType();
    // "linux" becomes "Linux". The guard is needed because an empty string has no character 0.
    if (!kernel.isEmpty())
        kernel[0] = kernel[0].toUpper();
    // Only the part of the Qt version before the first dot is shown, followed by a plus sign.
    return QStringLiteral("%1 · %2 · Qt %3+").arg(kernel, QSysInfo::buildCpuArchitecture(),
                                                   QStringLiteral(QT_VERSION_STR).section(QLatin1Char('.'), 0, 1));
}

std::vector<InfoRow> appInfoRows(const QString& version, const QString& build, bool isDirectBuild)
{
    const L10nBundle b = L10n::bundle(QLocale());
    return {{QStringLiteral("Version"), version},
            {QStringLiteral("Build"), build},
            {QStringLiteral("settings.about.requirements"), systemRequirements()},
            {QStringLiteral("Variante"),
             L10n::text(isDirectBuild ? QStringLiteral("settings.variant.direct") : QStringLiteral("settings.variant.appstore"), b)}};
}

CacheRow cacheRow(bool isDeleting, bool sawDeletionFinish, const QStringList& failures)
{
    CacheRow row;
    row.buttonEnabled = !isDeleting;
    // A running deletion hides the note of an earlier one, and without a finish seen by this
    // screen there is nothing to report, so old failures passed in are ignored too.
    if (isDeleting || !sawDeletionFinish)
        return row;
    const L10nBundle b = L10n::bundle(QLocale());
    if (failures.isEmpty()) {
        row.note = CacheRow::Note::deleted;
        row.noteText = L10n::text(QStringLiteral("settings.analysisCache.deleted"), b);
    } else {
        row.note = CacheRow::Note::failed;
        // Several failures share one note, as in "a; b".
        row.noteText = L10n::text(QStringLiteral("settings.analysisCache.failed"), b, {failures.join(QStringLiteral("; "))});
    }
    return row;
}

BackgroundScan backgroundScan(const ScanSchedule& schedule, const std::optional<QString>& loginItemStatusHint,
                              const std::optional<QString>& folderPath, const QLocale& locale)
{
    BackgroundScan out;
    // This flag only controls visibility; the remaining fields are filled in even when the
    // schedule is off.
    out.showsDetails = schedule.isEnabled;
    // A missing hint and an empty one both mean that no hint is shown.
    if (loginItemStatusHint && !loginItemStatusHint->isEmpty())
        out.loginHint = L10n::text(*loginItemStatusHint, L10n::bundle(QLocale()));
    if (folderPath) {
        out.folderPath = *folderPath;
        // The stored form keeps a name that is not UTF-8 byte for byte; test that very folder.
        struct stat st {};
        // stat() follows symbolic links, so a link to a folder counts as reachable. A plain file,
        // a missing path and a failed call all give unreachable; `none` remains for the case that
        // no folder was chosen.
        const bool isFolder = ::stat(nativePathFromStored(*folderPath).constData(), &st) == 0 && S_ISDIR(st.st_mode);
        out.folder = isFolder ? BackgroundScan::Folder::reachable : BackgroundScan::Folder::unreachable;
    }
    if (schedule.lastBackgroundScanDate) {
        const auto when = QDateTime::fromMSecsSinceEpoch(qint64(schedule.lastBackgroundScanDate->secondsSince1970() * 1000));
        out.lastRun = locale.toString(when, QLocale::ShortFormat);
    } else {
        out.lastRun = L10n::text(QStringLiteral("settings.bgScan.never"), L10n::bundle(QLocale()));
    }
    // The skip reason is passed on as a key, unlike the login hint, so the caller has to translate
    // it.
    if (schedule.lastSkipReason)
        out.skipKey = localizationKey(*schedule.lastSkipReason);
    return out;
}

BackgroundScan backgroundScan(const AppState& state)
{
    // The default QLocale formats the date here, in line with the language of the looked-up texts.
    return backgroundScan(state.scanSchedule(), state.loginItemStatusHint(), AppState::storedScanBookmarkPath(state.defaults()),
                          QLocale());
}

} // namespace drovenkel::SettingsModel
