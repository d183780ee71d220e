/*
 * Checks the settings screen, the exclusion editor, the privacy report and the times in the
 * diagnostic log, partly through plain model functions and partly through widgets over a test
 * state. The model tests pass values in and compare the rows, texts and notes that come back. The
 * widget tests click or type, then read the outcome from the state, the store or the view itself.
 * Language, confirmation answers, the folder panel and tray availability are set through scope
 * objects or static calls, so they must be in place before the view or click that reads them.
 */
#include "UiTestSupport.h"
#include "l10n/GermanAddress.h"
#include "l10n/L10n.h"
#include "platform/PathNormalization.h"
#include "platform/SettingsStore.h"
#include "scan/ExclusionList.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/DKResponsivePicker.h"
#include "ui/design/BannerStrip.h"
#include "ui/design/FolderChooser.h"
#include "ui/registry/Fixtures.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/settings/BackgroundScanSettingsView.h"
#include "ui/settings/DiagnosticLogModel.h"
#include "ui/settings/DiagnosticLogView.h"
#include "ui/settings/ExclusionListModel.h"
#include "ui/settings/ExclusionListView.h"
#include "ui/settings/PrivacyReportModel.h"
#include "ui/settings/PrivacyReportView.h"
#include "ui/settings/SettingsConfirmation.h"
#include "ui/settings/SettingsModel.h"
#include "ui/settings/SettingsRows.h"
#include "ui/settings/SettingsView.h"
#include "ui/shared/SystemTray.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using Panel = SettingsModel::Panel;

namespace {

// Answers every settings confirmation for the test's length.
struct Answer {
    explicit Answer(bool yes)
    {
        // The handler captures this, so the object has to stay where it is while a confirmation
        // may come up; a copy would go on recording into the first object's list.
        SettingsConfirmation::setAnswerer([this, yes](const QString& title) {
            asked << title;
            return yes;
        });
    }
    // Clears the handler instead of putting an earlier one back, so two of these must not overlap:
    // the end of the inner one would leave the outer one without effect.
    ~Answer() { SettingsConfirmation::setAnswerer({}); }
    // The titles in the order they were asked. Tests compare the whole list, so a missing question
    // fails as well as a second one.
    QStringList asked;
};

} // namespace

// ---------------------------------------------------------------- settings screen model

TEST(SettingsModel, PanelsPerCategoryWithoutFullDiskAccessOrBetaAndTheTrayOnlyWhereItExists)
{
    // The panels are compared as a vector, so their order on the screen counts and not just their
    // presence.
    struct Case {
        SettingsCategory category;
        bool tray;
        std::vector<Panel> panels;
    };
    // Only the general category is tried with and without a tray: the two rows differ by the
    // menuBar panel alone, five panels against four.
    const Case cases[] = {
        {SettingsCategory::general, true, {Panel::appearance, Panel::language, Panel::profile, Panel::menuBar, Panel::onboarding}},
        {SettingsCategory::general, false, {Panel::appearance, Panel::language, Panel::profile, Panel::onboarding}},
        {SettingsCategory::analysis, true, {Panel::backgroundScan, Panel::searchIndex, Panel::analysisCache}},
        {SettingsCategory::privacy, true, {Panel::protection, Panel::protocols}},
        {SettingsCategory::about, true, {Panel::appInfo, Panel::legal}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SettingsModel::visiblePanels(c.category, c.tray), c.panels) << rawValue(c.category).toStdString() << c.tray;
}

TEST(SettingsModel, LanguageChoicesStartWithTheSystemAndNameUnknownCodesInCapitals)
{
    // Four codes go in and four options come out, but not the same four: "Base" is no language and
    // is dropped, and the system entry is put in front.
    const auto options = SettingsModel::languageOptions({QStringLiteral("Base"), QStringLiteral("de"), QStringLiteral("en"),
                                                         QStringLiteral("qq")},
                                                        QLocale(QStringLiteral("en")));
    // Stops here on a wrong size, because the lines below index up to 3.
    ASSERT_EQ(options.size(), 4u);
    EXPECT_EQ(options[0].code, QString());
    EXPECT_EQ(options[0].label, QStringLiteral("Systemsprache"));
    EXPECT_EQ(options[1].code, QStringLiteral("de"));
    // A language goes by its own name, so German stays "Deutsch" although the locale passed in is
    // English.
    EXPECT_EQ(options[1].label, QStringLiteral("Deutsch"));
    EXPECT_EQ(options[2].label, QStringLiteral("English"));
    EXPECT_EQ(options[3].label, QStringLiteral("QQ"));
}

TEST(SettingsModel, RowSubtitlesCountInTheChosenLanguage)
{
    struct Case {
        const char* language;
        qint64 count;
        const char* paths;
        const char* events;
    };
    // German zero takes the plural ("0 geschützte Pfade") and only 1 the singular; the English
    // rows cover 1 and a larger count.
    const Case cases[] = {{"de", 0, "0 geschützte Pfade", "0 Ereignisse"},
                          {"de", 1, "1 geschützter Pfad", "1 Ereignis"},
                          {"en", 1, "1 protected path", "1 event"},
                          {"en", 12, "12 protected paths", "12 events"}};
    for (const Case& c : cases) {
        // Lives for one round, so each case is worded in its own language.
        LanguageScope scope(c.language);
        EXPECT_EQ(SettingsModel::protectionRows(c.count)[0].subtitle, QString::fromUtf8(c.paths));
        // The event count is the second argument and shows in the second row, so the first
        // argument can stay 0 here.
        EXPECT_EQ(SettingsModel::protocolRows(0, c.count)[1].subtitle, QString::fromUtf8(c.events));
    }
    LanguageScope en("en");
    const auto rows = SettingsModel::protocolRows(3, 4);
    EXPECT_EQ(rows[0].section, AppSection::cleanupHistory);
    EXPECT_EQ(rows[1].section, AppSection::diagnostics);
    EXPECT_EQ(rows[2].section, AppSection::exportReport);
    const auto about = SettingsModel::appInfoRows(QStringLiteral("1.16.11"), QStringLiteral("abc"), true);
    ASSERT_EQ(about.size(), 4u);
    // Looks only for the major version, so the test does not depend on which Qt 6 release it is
    // built with.
    EXPECT_TRUE(about[2].value.contains(QStringLiteral("Qt 6"))) << about[2].value.toStdString();
}

TEST(SettingsModel, CacheNoteShowsDeletedOnlyWhenEverythingWasDeleted)
{
    LanguageScope en("en");
    using N = SettingsModel::CacheRow::Note;
    // The arguments are, in order, whether a deletion is running, whether one has ended, and the
    // failures it left. While it runs the button is off and no note is shown.
    auto row = SettingsModel::cacheRow(true, false, {});
    EXPECT_FALSE(row.buttonEnabled);
    EXPECT_EQ(row.note, N::none);
    EXPECT_EQ(SettingsModel::cacheRow(false, false, {}).note, N::none); // nothing deleted on this screen yet
    row = SettingsModel::cacheRow(false, true, {});
    EXPECT_TRUE(row.buttonEnabled);
    EXPECT_EQ(row.note, N::deleted);
    EXPECT_EQ(row.noteText, QStringLiteral("Analysis cache deleted."));
    // One failure is enough to turn the note from deleted to failed, and the text has to name the
    // file concerned.
    row = SettingsModel::cacheRow(false, true, {QStringLiteral("/data/hash-cache.json: Permission denied")});
    EXPECT_EQ(row.note, N::failed);
    EXPECT_TRUE(row.noteText.contains(QStringLiteral("hash-cache.json"))) << row.noteText.toStdString();
}

TEST(SettingsModel, BackgroundScanPanelReadsTheFolderWithoutSideEffects)
{
    LanguageScope de("de");
    QTemporaryDir dir;
    ScanSchedule off;
    // The locale passed in shapes only the date and time; the words come from the chosen language,
    // which is why German texts stand beside an en_US date below.
    auto panel = SettingsModel::backgroundScan(off, std::nullopt, std::nullopt, QLocale(QStringLiteral("en_US")));
    EXPECT_FALSE(panel.showsDetails);

    ScanSchedule on;
    on.isEnabled = true;
    panel = SettingsModel::backgroundScan(on, std::nullopt, std::nullopt, QLocale(QStringLiteral("en_US")));
    EXPECT_TRUE(panel.showsDetails);
    EXPECT_EQ(panel.lastRun, QStringLiteral("Noch nie")); // the chosen language, not the system's
    EXPECT_FALSE(panel.skipKey);
    EXPECT_EQ(panel.folder, SettingsModel::BackgroundScan::Folder::none);

    // Built from local time and written out in local time again, so the expected 9:05 holds in
    // whatever time zone the test runs.
    on.lastBackgroundScanDate = Date::fromSecondsSince1970(QDateTime(QDate(2026, 3, 4), QTime(9, 5)).toSecsSinceEpoch());
    on.lastSkipReason = ScanSkipReason::onBattery;
    // This hint is a known key and gets translated, so the German text is searched for one word;
    // the folder exists, so it counts as reachable.
    panel = SettingsModel::backgroundScan(on, QStringLiteral("loginItem.requiresApproval"), dir.path(), QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(panel.lastRun, QStringLiteral("3/4/26 9:05 AM")); // the locale's short style
    EXPECT_EQ(panel.skipKey, QStringLiteral("scanskip.onBattery"));
    EXPECT_TRUE(panel.loginHint && panel.loginHint->contains(QStringLiteral("Freigabe")));
    EXPECT_EQ(panel.folder, SettingsModel::BackgroundScan::Folder::reachable);

    // "gone" is never created inside the temporary folder. The panel must report it as unreachable
    // and still hand back its path, so that the user can see which folder is meant.
    panel = SettingsModel::backgroundScan(on, QStringLiteral("Permission denied"), dir.filePath(QStringLiteral("gone")), QLocale());
    EXPECT_EQ(panel.loginHint, QStringLiteral("Permission denied")); // an error text stays as it is
    EXPECT_EQ(panel.folder, SettingsModel::BackgroundScan::Folder::unreachable);
    EXPECT_EQ(panel.folderPath, dir.filePath(QStringLiteral("gone")));

    // A folder whose name is not UTF-8, as the state hands it over (its stored form).
    const QByteArray odd = QFile::encodeName(dir.path()) + "/odd\xff";
    // Made with the system call and raw bytes, because the byte 0xff cannot occur in UTF-8 and the
    // name would not survive an ordinary conversion to QString.
    ASSERT_EQ(::mkdir(odd.constData(), 0755), 0);
    // Reachable is the proof that the stored form leads back to the same bytes on disk; a lossy
    // conversion would look for another name and find nothing.
    panel = SettingsModel::backgroundScan(on, std::nullopt, storedPath(odd), QLocale());
    EXPECT_EQ(panel.folder, SettingsModel::BackgroundScan::Folder::reachable);
}

// ---------------------------------------------------------------- settings screen widgets

TEST(SettingsScreens, BackgroundScanPanelWritesTheScheduleAndKeepsAnUnreachableFolder)
{
    LanguageScope de("de");
    StateFixture f;
    AppState& s = f.make();
    const QString unplugged = QStringLiteral("/media/nobody/unplugged/Fotos");
    // Saved before the view is made, and to a path that does not exist, as with a drive that is
    // not plugged in.
    AppState::saveScanBookmark(QUrl::fromLocalFile(unplugged), *f.defaults);
    BackgroundScanSettingsView view(s);
    view.show();
    // isHidden asks for the widget's own flag, so the answer does not depend on whether its window
    // is on the screen yet.
    EXPECT_TRUE(view.details()->isHidden());
    view.mainSwitch()->click();
    EXPECT_TRUE(s.scanSchedule().isEnabled);
    EXPECT_FALSE(view.details()->isHidden());
    view.intervalPicker()->setCurrentIndex(0);
    EXPECT_EQ(s.scanSchedule().interval, ScanScheduleInterval::daily);
    view.powerSwitch()->click();
    EXPECT_FALSE(s.scanSchedule().onlyOnPower);
    EXPECT_EQ(loadScanSchedule(*f.defaults), s.scanSchedule()); // stored as a whole record
    view.quitAlertSwitch()->click();
    EXPECT_FALSE(s.agentQuitAlertEnabled());

    EXPECT_EQ(view.folderText(), unplugged);
    EXPECT_EQ(AppState::storedScanBookmarkPath(*f.defaults), unplugged); // drawing removed nothing

    // Set while the view already stands, so the text can only appear if the view follows the
    // state's changes.
    s.setLoginItemStatusHint(QStringLiteral("denied by the desktop"));
    EXPECT_EQ(view.loginHintText(), QStringLiteral("denied by the desktop"));
    view.loginItemSwitch()->click();
    EXPECT_TRUE(view.loginHintText().isEmpty()); // a change of the switch clears the old hint

    QTemporaryDir chosen;
    // The panel answers at once without a dialog. It refers to the local folder object, so it is
    // taken away again right after the click.
    FolderChooser::setPanel([&](const AppState&, QWidget*) { return std::optional<QUrl>(QUrl::fromLocalFile(chosen.path())); });
    view.folderButton()->click();
    FolderChooser::setPanel({});
    EXPECT_EQ(view.folderText(), chosen.path()); // shown at once
    EXPECT_FALSE(s.isScanning());                // choosing starts no scan
}

// Dates and times on the settings screens are written as the chosen language writes them, never
// as the system's locale does: the background scan's last run, the privacy report's last scan and
// the diagnostic log's event times.
TEST(SettingsScreens, DatesAndTimesFollowTheChosenLanguageNotTheSystem)
{
    // A language whose formats differ from the system's, so that the system's would show.
    const char* chosen = QLocale::system().language() == QLocale::German ? "en" : "de";
    const QLocale locale{QString::fromLatin1(chosen)};
    LanguageScope scope(chosen);
    StateFixture f;
    AppState& s = f.make();
    // An evening hour, so that the two languages differ in the time as well as the date: 21:05 in
    // German, 9:05 PM in English.
    const QDateTime when(QDate::currentDate().addDays(-3), QTime(21, 5, 7));
    const Date date = Date::fromSecondsSince1970(double(when.toSecsSinceEpoch()));

    ScanSchedule schedule;
    schedule.isEnabled = true;
    schedule.lastBackgroundScanDate = date;
    s.setScanSchedule(schedule);
    BackgroundScanSettingsView background(s);
    const QString lastRun = locale.toString(when, QLocale::ShortFormat);
    // A guard for the test itself: if both locales wrote the moment alike, the comparison below
    // would pass without proving anything. The log's time has the same guard further down.
    ASSERT_NE(lastRun, QLocale::system().toString(when, QLocale::ShortFormat));
    EXPECT_EQ(background.lastRunText(), lastRun);

    s.setLastScanDate(date);
    SettingsStore store{QString()};
    ExclusionList list(store);
    PrivacyReportView privacy(s, list, PrivacyReport(std::nullopt, {}));
    const QString scanned = L10n::mediumDate(date, locale) + QLatin1Char(' ') + locale.toString(when.time(), QLocale::ShortFormat);
    // Looks for one whole text of the view, not a part of one, so date and time must stand
    // together in exactly this form.
    EXPECT_TRUE(privacy.texts().contains(scanned)) << privacy.texts().join(QStringLiteral(" | ")).toStdString();

    DiagnosticEvent event;
    event.id = QUuid::createUuid();
    event.message = QStringLiteral("Scan abgeschlossen");
    event.component = QStringLiteral("Scan");
    event.timestamp = date;
    s.setDiagnosticEvents({event});
    DiagnosticLogView log(s);
    auto* events = log.findChild<QListView*>();
    ASSERT_TRUE(events && events->model()->rowCount() == 1);
    const QString time = DiagnosticLogModel::timeText(date, Date::now(), locale);
    ASSERT_NE(time, DiagnosticLogModel::timeText(date, Date::now(), QLocale::system()));
    EXPECT_EQ(events->model()->index(0, 0).data(DiagnosticEventListModel::TimeTextRole).toString(), time);
    // The text for screen readers carries the time too, and must take it from the same language as
    // the visible column.
    EXPECT_TRUE(events->model()->index(0, 0).data(Qt::AccessibleTextRole).toString().endsWith(time));
}

// The banner over the settings (restored results here) shows its whole sentence in the smallest
// window, at every text size and in both languages: it wraps rather than cutting the text off.
TEST(SettingsScreens, TheBannerAboveShowsItsWholeTextInTheSmallestWindow)
{
    // Comes before the first window, whose detail pane needs the registered screens to show the
    // settings.
    ScreenRegistry::registerBuiltScreens();
    for (const char* language : {"de", "en"})
        for (const DKTextSize size : allCases<DKTextSize>()) {
            const std::string where = std::string(language) + " " + rawValue(size).toStdString();
            LanguageScope scope(language);
            StateFixture f;
            // Set before the state is made, so that the window opens on the settings and not on
            // the onboarding.
            f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
            AppState& s = f.make();
            Fixtures::cached(s);
            s.setTextSize(size);
            s.navigate(NavigationTarget::fromSection(AppSection::settings), NavigationSource::sidebar);
            MainWindow w(s);
            w.resize(MainWindow::kMinimumSize);
            w.show();
            // Sizes are only settled once the window is on the screen; measured earlier, the label
            // and buttons could still have their sizes from before the layout.
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
            QCoreApplication::processEvents();
            auto* banner = w.detail()->findChild<BannerStrip*>();
            ASSERT_NE(banner, nullptr) << where;
            ASSERT_FALSE(banner->text().isEmpty()) << where;
            QLabel* text = nullptr;
            for (auto* label : banner->findChildren<QLabel*>())
                if (label->isVisible() && label->text() == banner->text())
                    text = label;
            ASSERT_NE(text, nullptr) << where << ": the sentence is shown as it is, not shortened";
            const QRect room = text->contentsRect();
            // Wraps the text at the label's own width with practically no limit on height. If the
            // label has room for two lines and the sentence needs three, the height check fails; a
            // single word wider than the label fails the width check.
            const QRect needed = QFontMetrics(text->font()).boundingRect(QRect(0, 0, room.width(), 100000), Qt::TextWordWrap, text->text());
            EXPECT_LE(needed.width(), room.width()) << where;
            EXPECT_LE(needed.height(), room.height()) << where << ": " << text->text().toStdString();
            // The label may be large enough and still stick out, so its rectangle is moved into
            // the banner's coordinates and must lie wholly inside.
            EXPECT_TRUE(banner->rect().contains(QRect(text->mapTo(banner, QPoint()), text->size()))) << where;
            for (auto* button : banner->findChildren<QPushButton*>()) {
                // A button narrower than its size hint would cut off its caption.
                EXPECT_GE(button->width(), button->sizeHint().width()) << where << ": " << button->text().toStdString();
                EXPECT_TRUE(banner->rect().contains(QRect(button->mapTo(banner, QPoint()), button->size()))) << where;
            }
        }
}

TEST(SettingsScreens, CacheDeletionAsksFirstAndNotesTheOutcome)
{
    LanguageScope en("en");
    StateFixture f;
    auto gate = f.gate();
    // Holds the deletion open until the gate is opened, which gives the test time to look at the
    // screens while it runs. The other two deletions finish at once.
    f.services.deleteScanCache = [gate] { gate->pass(); };
    f.services.deleteHashCache = [] {};
    f.services.deleteSearchIndex = [] {};
    AppState& s = f.make();
    SettingsView view(s);
    view.show();
    EXPECT_EQ(view.category(), SettingsCategory::general);
    view.selectCategory(SettingsCategory::analysis);
    {
        // In a block of its own: the destructor clears the shared handler, so this answer must be
        // gone before the next one is set.
        Answer no(false);
        view.deleteCacheButton()->click();
        EXPECT_EQ(no.asked, QStringList{QStringLiteral("settings.analysisCache.confirm.title")});
        EXPECT_FALSE(s.isDeletingAnalysisCache());
    }
    Answer yes(true);
    view.deleteCacheButton()->click();
    EXPECT_FALSE(view.deleteCacheButton()->isEnabled());
    EXPECT_TRUE(view.cacheNote().isEmpty());
    // The screen is built anew meanwhile (an appearance change): the new one still shows the end.
    SettingsView rebuilt(s);
    rebuilt.show();
    rebuilt.selectCategory(SettingsCategory::analysis);
    // This view never saw the click, so it can know of the running deletion only through the
    // state.
    EXPECT_FALSE(rebuilt.deleteCacheButton()->isEnabled());
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !s.isDeletingAnalysisCache(); }));
    EXPECT_EQ(view.cacheNote(), QStringLiteral("Analysis cache deleted."));
    EXPECT_EQ(rebuilt.cacheNote(), QStringLiteral("Analysis cache deleted."));
    view.selectCategory(SettingsCategory::general);
    view.selectCategory(SettingsCategory::analysis);
    EXPECT_EQ(view.cacheNote(), QStringLiteral("Analysis cache deleted.")); // kept across categories
    // Unlike the rebuilt view, which was made while the deletion was running, this one is made
    // after its end and so has nothing to report.
    EXPECT_TRUE(SettingsView(s).cacheNote().isEmpty());                      // a new visit starts without it
}

TEST(SettingsScreens, SwitchesLanguageAndNavigationRowsReachTheState)
{
    LanguageScope de("de");
    // Must come before the view is made, since the tray switch is only built where a tray exists.
    SystemTray::setAvailabilityOverride(true);
    StateFixture f;
    AppState& s = f.make();
    SettingsView view(s);
    view.show();
    ASSERT_NE(view.menuBarSwitch(), nullptr);
    view.menuBarSwitch()->click();
    EXPECT_TRUE(s.menuBarEnabled());
    view.languagePicker()->setSelection(QStringLiteral("en"));
    Q_EMIT view.languagePicker()->selectionChanged(QStringLiteral("en"));
    EXPECT_EQ(s.languageCode(), QStringLiteral("en"));
    // Only the signal is sent, the picker's selection stays at "en": the state takes the value
    // that the signal carries.
    Q_EMIT view.languagePicker()->selectionChanged(QString());
    EXPECT_EQ(s.languageCode(), QString());
    // Accepts both a missing entry and an empty one as the system's language.
    EXPECT_FALSE(f.defaults->stringValue(QStringLiteral("drovenkel.language")).value_or(QString()).size() > 0);
    // Back to German, because the row text below is expected in German.
    s.setLanguageCode(QStringLiteral("de"));

    view.selectCategory(SettingsCategory::analysis);
    view.searchIndexSwitch()->click();
    EXPECT_FALSE(s.isPersistentSearchIndexEnabled());

    view.selectCategory(SettingsCategory::privacy);
    const auto rows = view.navRows();
    // The protocol rows run history, diagnostics, export and come last. Of five rows they take 2
    // to 4, which makes index 3 the diagnostics row.
    ASSERT_EQ(rows.size(), 5);
    rows[3]->click();
    EXPECT_EQ(s.selectedSection(), AppSection::diagnostics);
    // The row fetched earlier is read again afterwards, so the view has to update it in place and
    // not replace it.
    s.setDiagnosticEvents({DiagnosticEvent{}});
    EXPECT_EQ(rows[3]->subtitleText(), QStringLiteral("1 Ereignis"));
    // Affects views made from now on, hence the fresh one below; the override is then lifted so
    // that later tests see the real tray state.
    SystemTray::setAvailabilityOverride(false);
    EXPECT_EQ(SettingsView(s).menuBarSwitch(), nullptr);
    SystemTray::setAvailabilityOverride(std::nullopt);
}

TEST(SettingsScreens, LegalSheetHasAnEnglishTitleOverTheGermanTextAndNamesEveryLicence)
{
    LanguageScope en("en");
    LegalTextView licence(LegalContent::eula);
    EXPECT_EQ(licence.titleText(), QStringLiteral("Licence"));
    for (const char* needle : {"GPL-3.0-or-later", "SIL Open Font License", "Archivo", "Space Grotesk", "Space Mono",
                               "MIT License", "GEWÄHRLEISTUNG"})
        EXPECT_TRUE(licence.bodyText().contains(QString::fromUtf8(needle))) << needle;
    EXPECT_GE(licence.minimumWidth(), 560);
    EXPECT_GE(licence.minimumHeight(), 400);
    LegalTextView privacy(LegalContent::privacy);
    EXPECT_EQ(privacy.titleText(), QStringLiteral("Privacy statement"));
    // The title is translated but the body stays German, so German phrases are looked for under an
    // English scope.
    for (const char* needle : {"Scan-Cache, Hash-Cache und Suchindex", "Pfade aller gescannten", "App-Updates"})
        EXPECT_TRUE(privacy.bodyText().contains(QString::fromUtf8(needle))) << needle;
    EXPECT_FALSE(privacy.bodyText().contains(QStringLiteral("@"))); // no support address exists
    // German as everywhere in the program: "du", not "Sie".
    EXPECT_EQ(drovenkel::testing::formalAddressIn(licence.bodyText()), QStringList());
    EXPECT_EQ(drovenkel::testing::formalAddressIn(privacy.bodyText()), QStringList());
}

// ---------------------------------------------------------------- exclusion editor

TEST(ExclusionListModel, TypedPathsAreTrimmedExpandedAndRefusedWhenUnclear)
{
    const QString home = QStringLiteral("/home/anna");
    struct Case {
        const char* input;
        const char* path;  // empty: refused
        const char* error; // when refused
        bool confirm;
    };
    // For "/a/./b/../c/" the dot falls away, ".." takes b with it and the last slash goes, leaving
    // /a/c. "#" and "%20" are ordinary characters of a path here, not parts of a URL.
    const Case cases[] = {
        {"~/Projects", "/home/anna/Projects", "", false},
        {"~", "/home/anna", "", true}, // the scan root itself
        {"  /srv/data\t\n", "/srv/data", "", false},
        {"/a/./b/../c/", "/a/c", "", false},
        {"/a#b", "/a#b", "", false},
        {"/a%20b", "/a%20b", "", false},
        {"Projects", "", "exclusions.error.relative", false},
        {"./x", "", "exclusions.error.relative", false},
        {"~bob/x", "", "exclusions.error.otherHome", false},
        {"/a\nb", "", "exclusions.error.control", false},
        {"   ", "", "exclusions.error.empty", false},
        {"/", "/", "", true},
        {"/home", "/home", "", true},       // holds the scan root
        {"/home/anna/Musik", "/home/anna/Musik", "", false},
    };
    for (const Case& c : cases) {
        // The scan root is passed with a trailing slash on purpose: "~" expands to /home/anna
        // without one and must still be recognised as the root.
        const auto parsed = ExclusionListModel::parse(QString::fromUtf8(c.input), home, QStringLiteral("/home/anna/"));
        if (*c.path) {
            ASSERT_TRUE(parsed.url) << c.input;
            EXPECT_EQ(parsed.url->toLocalFile(), QString::fromUtf8(c.path)) << c.input;
            EXPECT_EQ(parsed.needsConfirmation, c.confirm) << c.input;
        } else {
            EXPECT_FALSE(parsed.url) << c.input;
            EXPECT_EQ(parsed.errorKey, QString::fromUtf8(c.error)) << c.input;
        }
    }
    EXPECT_TRUE(ExclusionListModel::coversScanRoot(QStringLiteral("/"), std::nullopt));
    // Without a known scan root only "/" is sure to cover it; any other folder is let through
    // without a question.
    EXPECT_FALSE(ExclusionListModel::coversScanRoot(QStringLiteral("/home"), std::nullopt));
}

TEST(ExclusionListEditor, AddsRemovesAndRestoresAndReportsWhatItCouldNotDo)
{
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    // The root decides which paths need a confirmation: /srv/home/a/c lies inside it and is added
    // directly, while /srv holds it and is asked about.
    s.setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/srv/home")));
    SettingsStore store{QString()};
    store.setStringMap(QStringLiteral("drovenkel.updateExclusionList"), {{QStringLiteral("org.example.Old"), QStringLiteral("Old")}});
    ExclusionList list(store);
    ExclusionListView view(s, list);
    EXPECT_TRUE(view.showsEmptyState() == false); // the legacy update exclusion is listed
    EXPECT_FALSE(view.addButton()->isEnabled());

    QTest::keyClick(view.pathField(), Qt::Key_Return); // an empty field adds nothing and says nothing
    EXPECT_TRUE(view.message().isEmpty());
    view.pathField()->setText(QStringLiteral(" /srv/home/a/./b/../c/ "));
    EXPECT_TRUE(view.addButton()->isEnabled());
    QTest::keyClick(view.pathField(), Qt::Key_Return); // Return in the field adds as the button does
    EXPECT_EQ(view.shownPaths(), QStringList{QStringLiteral("/srv/home/a/c")});
    EXPECT_TRUE(view.pathField()->text().isEmpty());
    // What is stored is the cleaned path, the same as shown, and not the text that was typed.
    EXPECT_EQ(store.stringListValue(QStringLiteral("drovenkel.exclusionList")), QStringList{QStringLiteral("/srv/home/a/c")});

    view.pathField()->setText(QStringLiteral("relative/path"));
    view.addButton()->click();
    EXPECT_FALSE(view.message().isEmpty());
    EXPECT_EQ(view.pathField()->text(), QStringLiteral("relative/path")); // kept for correction
    EXPECT_EQ(view.shownPaths().size(), 1);

    {
        Answer no(false);
        view.pathField()->setText(QStringLiteral("/srv"));
        view.addButton()->click();
        EXPECT_EQ(no.asked, QStringList{QStringLiteral("exclusions.confirm.root.title")});
        EXPECT_EQ(view.shownPaths().size(), 1);
    }

    view.removePath(QStringLiteral("/srv/home/a/c"));
    EXPECT_TRUE(view.shownPaths().isEmpty());
    ASSERT_EQ(view.shownUpdateExclusions().size(), 1u);
    view.restore(view.shownUpdateExclusions().front());
    EXPECT_TRUE(view.shownUpdateExclusions().empty());
    EXPECT_TRUE(view.showsEmptyState());

    // A store that cannot be written: the folder is listed, and the failure said.
    QTemporaryDir dir;
    // A plain file named config makes it impossible to create config/settings.json. Unlike a
    // read-only folder, this also stops a test run as root.
    QFile blocker(dir.filePath(QStringLiteral("config")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    SettingsStore unwritable(dir.filePath(QStringLiteral("config/settings.json")));
    ExclusionList failing(unwritable);
    ExclusionListView failingView(s, failing);
    // Goes in as a folder from a chooser would, past the text field and its parsing.
    failingView.addFolder(QUrl::fromLocalFile(QStringLiteral("/srv/other")));
    EXPECT_EQ(failingView.shownPaths(), QStringList{QStringLiteral("/srv/other")});
    EXPECT_TRUE(failingView.message().contains(QStringLiteral("could not be saved"))) << failingView.message().toStdString();
}

// ---------------------------------------------------------------- privacy report

TEST(PrivacyReport, PanelsFollowTheLastScanAndLocalStorageNamesTheCaches)
{
    LanguageScope en("en");
    const PrivacyReport report(std::nullopt, {});
    auto panels = PrivacyReportModel::panels(report, {}, QLocale(QStringLiteral("en_US")));
    // Without a scan date there is no panel for the last scan, so storage stands at index 2; once
    // there is one, that panel takes index 2 and the total is five.
    ASSERT_EQ(panels.size(), 4u); // with the protection panel of the screen: five
    EXPECT_EQ(panels[2].titleKey, QStringLiteral("Was lokal gespeichert wird"));
    const auto& storage = panels[2].rows;
    EXPECT_EQ(storage[0].title, QStringLiteral("privacy.storage.caches.title"));
    EXPECT_TRUE(storage[0].detail.contains(QStringLiteral("paths of every scanned file"))) << storage[0].detail.toStdString();
    EXPECT_EQ(storage[1].detail, QStringLiteral("Events of the last 7 days · no file names, no paths in the home folder"));

    PrivacyReportModel::LastScan scan{Date::fromSecondsSince1970(QDateTime(QDate(2026, 3, 4), QTime(9, 5)).toSecsSinceEpoch()),
                                      std::nullopt, 12, 3};
    panels = PrivacyReportModel::panels(report, scan, QLocale(QStringLiteral("en_US")));
    ASSERT_EQ(panels.size(), 5u);
    ASSERT_EQ(panels[2].titleKey, QStringLiteral("Letzter Scan"));
    ASSERT_EQ(panels[2].rows.size(), 3u); // no folder row without a root
    EXPECT_TRUE(panels[2].rows[0].detail.endsWith(QStringLiteral("9:05 AM"))) << panels[2].rows[0].detail.toStdString();
    EXPECT_EQ(panels[2].rows[1].detail, QStringLiteral("12"));
    // With a root the folder row moves in at index 1, where the count 12 stood before. The "#"
    // must come through unchanged, as the row shows a path and not a URL.
    scan.root = QUrl::fromLocalFile(QStringLiteral("/home/anna/Ordner mit #"));
    panels = PrivacyReportModel::panels(report, scan, QLocale(QStringLiteral("en_US")));
    EXPECT_EQ(panels[2].rows[1].detail, QStringLiteral("/home/anna/Ordner mit #"));
    EXPECT_EQ(PrivacyReportModel::protectedPathsText(0), QStringLiteral("0 entries"));
}

TEST(PrivacyReport, ManageOpensTheEditorAndTheCountIsReadWhenShown)
{
    LanguageScope de("de");
    StateFixture f;
    f.defaults->setString(QStringLiteral("drovenkel.language"), QStringLiteral("de"));
    AppState& s = f.make();
    SettingsStore store{QString()};
    ExclusionList list(store);
    PrivacyReportView view(s, list, PrivacyReport(std::nullopt, {}));
    // The four panels of the model without a scan, plus the protection panel that the screen adds
    // itself.
    EXPECT_EQ(view.panelTitles().size(), 5);
    EXPECT_EQ(view.protectedCountText(), QStringLiteral("0 Einträge"));
    // Added behind the view's back and before it is shown; the new count may only appear because
    // showing reads the list again.
    list.add(QUrl::fromLocalFile(QStringLiteral("/srv/a")));
    view.show();
    EXPECT_EQ(view.protectedCountText(), QStringLiteral("1 Eintrag"));
    s.setLastScanDate(Date::now());
    // The scan date brings in the last scan's panel while the view is open: four, plus protection,
    // plus this one.
    EXPECT_EQ(view.panelTitles().size(), 6);
    view.manageButton()->click();
    EXPECT_EQ(s.selectedSection(), AppSection::exclusionList);
}
