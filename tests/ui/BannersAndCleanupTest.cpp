/*
 * Checks what banners, clean-up buttons, list rows and outcome views tell the user, using an
 * AppState made by StateFixture. A test first replaces the fixture's services (scan, clean-up,
 * protection) with lambdas where it needs them, and then calls make(), so the state works with the
 * replacements. Texts are compared word for word, which is why a LanguageScope fixes the language.
 * Questions, the folder panel, the clock and the opening of URLs go through static hooks that
 * outlive a test, so they are cleared with an empty function afterwards. Clean-ups finish later
 * than the press that starts them, so tests wait for their result with waitUntil.
 */
#include "ScopedVariable.h"
#include "UiTestSupport.h"
#include "platform/DefaultApplication.h"
#include "state/AppStateTestSupport.h"
#include "ui/components/FileNodeRow.h"
#include "ui/design/BannerModels.h"
#include "ui/design/BannerStrip.h"
#include "ui/design/Banners.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/CleanupActionModel.h"
#include "ui/design/CleanupOutcomeView.h"
#include "ui/design/FolderChooser.h"
#include "ui/design/ScreenCleanupOutcome.h"
#include "ui/backups/IOSBackupScreens.h"
#include "ui/backups/IOSBackupsView.h"
#include "ui/browser/BrowserView.h"
#include "ui/developer/DeveloperScreens.h"
#include "ui/developer/DeveloperView.h"
#include "ui/files/DownloadsView.h"
#include "ui/files/DuplicatesView.h"
#include "ui/settings/ExclusionListView.h"
#include "scan/ExclusionList.h"
#include "platform/PathNormalization.h"
#include "platform/UuidText.h"

#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Gives each record a fresh id, so that records with the same reason stay distinct. The error
// fields are the same for every reason (13 is the POSIX code for "Permission denied"); only the
// reason and the path vary, and the expected counts follow from the reason.
SkippedDirectory skipped(SkipReason reason, const char* path)
{
    SkippedDirectory d;
    d.id = QUuid::createUuid();
    d.url = QUrl::fromLocalFile(QString::fromUtf8(path));
    d.reason = reason;
    d.errorDomain = QStringLiteral("NSPOSIXErrorDomain");
    d.errorCode = 13;
    d.posixCode = 13;
    d.localizedDescription = QStringLiteral("Permission denied");
    return d;
}

// Builds clean-up items from pairs of path and size. The sizes matter where a total is shown in a
// dialog or a summary; where only the path counts, callers pass a placeholder such as 0 or 1.
std::vector<CleanupItem> items(std::initializer_list<std::pair<const char*, qint64>> list)
{
    std::vector<CleanupItem> out;
    for (const auto& [path, size] : list)
        out.emplace_back(QUrl::fromLocalFile(QString::fromUtf8(path)), size);
    return out;
}

} // namespace

// The age is checked on both sides of the hour: the banner is built at 59 minutes and then ticked
// to 60, where the wording must change from minutes to hours. The second half starts a scan and
// counts how often the folder panel is asked for.
TEST(CacheResultsBanner, AgeFollowsTheMinuteTimerAndRescanWaitsForARunningScan)
{
    StateFixture f;
    // This scan neither reports anything nor calls its completion function, so the state keeps
    // scanning until the test ends.
    f.services.runScan = [](AppState&, const QUrl&, QUuid, TaskHandle, std::function<void()>) {};
    AppState& s = f.make();
    LanguageScope de("de");
    const Date cached = Date::fromSecondsSinceReference(800000000);
    s.setCacheDate(cached);
    // The lambda holds a reference to the local date, so the hook has to be cleared before this
    // test returns; a later banner would otherwise read a variable that is gone.
    CacheResultsBanner::setClock([&] { return Date::fromSecondsSinceReference(cached.secondsSinceReferenceDate() + 59 * 60); });
    CacheResultsBanner banner(s);
    EXPECT_TRUE(banner.text().contains(QStringLiteral("59 Minuten"))) << banner.text().toStdString();
    // The new time is handed to tick directly while the clock hook still says 59 minutes. 3600
    // seconds must read as one hour, in the singular.
    banner.tick(Date::fromSecondsSinceReference(cached.secondsSinceReferenceDate() + 60 * 60));
    EXPECT_TRUE(banner.text().contains(QStringLiteral("1 Stunde"))) << banner.text().toStdString();
    CacheResultsBanner::setClock({});

    int panels = 0;
    // Returns no folder, as a cancelled choice would, and counts the call, so a click that gets
    // through shows up as a number above 0.
    FolderChooser::setPanel([&](const AppState&, QWidget*) {
        ++panels;
        return std::optional<QUrl>();
    });
    EXPECT_TRUE(banner.rescanButton()->isEnabled());
    s.startScan(QUrl::fromLocalFile(QStringLiteral("/tmp")));
    ASSERT_TRUE(s.isScanning());
    EXPECT_FALSE(banner.rescanButton()->isEnabled());
    // Qt ignores click() on a disabled button, so the disabled state is what keeps the panel from
    // being asked for.
    banner.rescanButton()->click();
    EXPECT_EQ(panels, 0);
    FolderChooser::setPanel({});
}

// While a scan runs, the banner says whose results are on screen: the earlier results of the
// same folder as saved results; those of another folder by that folder's name (its path in the
// tool tip), until the new folder's first results replace them and the banner goes.
TEST(CacheResultsBanner, WhileAnotherFolderIsScannedItNamesTheFolderWhoseResultsAreShown)
{
    const Date scanned = Date::fromSecondsSinceReference(800000000);
    // One minute after the earlier scan, so the ages in the table read "1 Minute" and "1 minute
    // ago".
    CacheResultsBanner::setClock([&] { return Date::fromSecondsSinceReference(scanned.secondsSinceReferenceDate() + 60); });
    const QString photos = QStringLiteral("/home/anna/Fotos");
    const struct {
        const char* language;
        QString scanning;
        QString text;
        QString toolTip;
    } cases[] = {
        {"de", photos, QStringLiteral("Gespeicherte Ergebnisse von vor 1 Minute · Es werden gespeicherte Ergebnisse angezeigt"), {}},
        {"en", photos, QStringLiteral("Saved results from 1 minute ago · Showing saved results"), {}},
        {"de", QStringLiteral("/home/anna/Musik"),
         QStringLiteral("Bis der neue Ordner Ergebnisse hat, siehst du die von „Fotos“ (vor 1 Minute)"), photos},
        {"en", QStringLiteral("/home/anna/Musik"),
         QStringLiteral("Until the new folder has results, you see those of “Fotos” (1 minute ago)"), photos},
    };
    // Each pass starts a scan on top of a completed one of the folder Fotos. Scanning Fotos again
    // must give the wording for saved results, while scanning Musik must give the sentence that
    // names Fotos, in both languages.
    for (const auto& c : cases) {
        LanguageScope language(c.language);
        StateFixture f;
        f.services.runScan = [](AppState&, const QUrl&, QUuid, TaskHandle, std::function<void()>) {};
        AppState& s = f.make();
        // Date, root and the complete phase together make up the earlier run. They are set before
        // startScan, so that the new scan finds results it can go on showing.
        s.setLastScanDate(scanned);
        s.setLastScanRoot(QUrl::fromLocalFile(photos));
        s.setScanPhase(ScanPhase::Kind::complete);
        s.startScan(QUrl::fromLocalFile(c.scanning));
        ASSERT_TRUE(s.isShowingCachedResults());
        CacheResultsBanner banner(s);
        EXPECT_EQ(banner.text(), c.text) << c.language << " " << c.scanning.toStdString();
        // An empty tool tip in the table means that the tool tip repeats the banner's text. The
        // two Musik cases expect the full path instead, because their text has just the folder's
        // name.
        EXPECT_EQ(banner.textToolTip(), c.toolTip.isEmpty() ? c.text : c.toolTip) << c.language;

        // The new folder's first results: its lists are on screen now, no saved ones.
        s.setLastScanRoot(QUrl::fromLocalFile(c.scanning));
        // The second run gets a later date than the first. The scan itself has not ended yet: a
        // matching root and the complete phase are enough for the lists to count as its own.
        s.setLastScanDate(Date::fromSecondsSinceReference(scanned.secondsSinceReferenceDate() + 60));
        s.setScanPhase(ScanPhase::Kind::complete);
        EXPECT_FALSE(s.isShowingCachedResults()) << c.language;
        // The second condition limits the check to the Musik cases; where Fotos itself is scanned,
        // its name on screen would be no mistake.
        EXPECT_FALSE(banner.text().contains(QStringLiteral("Fotos")) && c.scanning != photos) << banner.text().toStdString();
        // The replaced runScan does not call its completion function, so the run is ended by hand,
        // under the id the state gave it.
        s.finishScanRun(s.activeScanRunID(), std::nullopt);
        EXPECT_FALSE(s.activeScanRoot()) << "no folder is scanned between runs";
    }
    CacheResultsBanner::setClock({});
}

// A folder's name is shown as it is: a line break in it cannot break the banner's line, and
// markup in its path is no markup in the tool tip.
TEST(BannerModels, APreviousFolderIsNamedAsPlainTextOnOneLine)
{
    LanguageScope en("en");
    const Date now = Date::fromSecondsSinceReference(1e9);
    // The first URL is the folder whose results are shown, the second the one being scanned. The
    // path holds a real line break, while the expected text holds a backslash followed by the
    // letter n, so the character is made visible and not dropped.
    const auto banner = BannerModels::cacheBanner(now, now, QUrl::fromLocalFile(QStringLiteral("/data/<i>a\nb")),
                                                  QUrl::fromLocalFile(QStringLiteral("/data/other")));
    EXPECT_TRUE(banner.text.contains(QStringLiteral("“<i>a\\nb”"))) << banner.text.toStdString();
    EXPECT_EQ(banner.toolTip, QStringLiteral("/data/<i>a\\nb"));
    // The model returns plain text and the strip does the escaping. Qt renders a tool tip as rich
    // text when it looks like markup, so the angle brackets have to reach it as entities.
    BannerStrip strip;
    strip.setText(banner.text);
    strip.setTextToolTip(banner.toolTip);
    EXPECT_FALSE(strip.textToolTip().contains(QStringLiteral("<i>a"))) << strip.textToolTip().toStdString();
    EXPECT_TRUE(strip.textToolTip().contains(QStringLiteral("&lt;i&gt;a"))) << strip.textToolTip().toStdString();
    // The root folder has no last component: its path stands for it.
    EXPECT_TRUE(BannerModels::cacheBanner(now, now, QUrl::fromLocalFile(QStringLiteral("/")), QUrl::fromLocalFile(QStringLiteral("/x")))
                    .text.contains(QStringLiteral("“/”")));
}

// The banner counts from the state, while the sheet is given the visible folders as a list; both
// have to arrive at the same summary line.
TEST(SkippedPathsBanner, SheetExplainsByReasonAndTheBannerCanBeDismissed)
{
    StateFixture f;
    AppState& s = f.make();
    LanguageScope en("en");
    // Six folders go in and five are counted: the system-protected /d is left out. That leaves
    // three without permission (/a, /c, /e) and two that cannot be reached (/b, /f).
    s.setSkippedDirectories({skipped(SkipReason::permissionDenied, "/a"), skipped(SkipReason::fileUnavailable, "/b"),
                             skipped(SkipReason::permissionDenied, "/c"), skipped(SkipReason::systemProtected, "/d"),
                             skipped(SkipReason::permissionDenied, "/e"), skipped(SkipReason::fileUnavailable, "/f")});
    SkippedPathsBanner banner(s);
    EXPECT_EQ(banner.text(), QStringLiteral("5 folders skipped, 3 of them without permission"));

    SkippedPathsSheet sheet(s.visibleSkippedDirectories());
    const QStringList lines = sheet.lines();
    // Stops the test here if the number of lines is wrong, since the checks below index into the
    // list. After the summary come the explanations by reason and then the counts by reason, with
    // permission ahead of reachability in both.
    ASSERT_EQ(lines.size(), 6);
    EXPECT_EQ(lines[0], QStringLiteral("5 folders skipped, 3 of them without permission"));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("permission")));
    EXPECT_TRUE(lines[3].contains(QStringLiteral("unreachable")));
    EXPECT_EQ(lines[4], QStringLiteral("No permission (3)"));
    EXPECT_EQ(lines[5], QStringLiteral("Not reachable (2)"));
    EXPECT_FALSE(sheet.showsDetails());
    sheet.detailsButton()->click();
    EXPECT_TRUE(sheet.showsDetails());
    EXPECT_EQ(sheet.detailsButton()->text(), QStringLiteral("Hide details"));
    // A new sheet starts with the details hidden.
    EXPECT_FALSE(SkippedPathsSheet(s.visibleSkippedDirectories()).showsDetails());

    // The dismissal is kept in the state, so it is checked there and not on the banner widget.
    banner.ignoreButton()->click();
    EXPECT_TRUE(s.isSkippedDirectoriesBannerDismissed());
}

// Without a program for the Trash or for folders a click on "Open Trash" would change nothing:
// the window says why, and where the moved items are.
TEST(TrashInfoBanner, SaysWhyTheTrashDoesNotOpen)
{
    LanguageScope en("en");
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // The expected path of the Trash is derived from this variable, so a temporary folder makes it
    // known in advance and keeps the test independent of the user's own Trash.
    qputenv("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const QString files = QDir(data.path()).filePath(QStringLiteral("Trash/files"));
    ASSERT_TRUE(QDir().mkpath(files));
    // The hook's answer decides the case. With true the request ends at the trash URL; with false
    // the banner goes on to the folder that holds the trashed files, and after that fails too it
    // opens a message box.
    for (const bool opens : {true, false}) {
        QStringList asked;
        setDefaultApplicationHook([&](const QUrl& url) {
            asked << url.toString();
            return opens;
        });
        StateFixture f;
        AppState& s = f.make();
        s.setTrashSize(4096);
        QWidget window;
        // The window is the banner's parent and deletes it at the end of each pass. The message
        // box is searched for among the window's children as well, so a box without that parent
        // would not be found.
        auto* banner = new TrashInfoBanner(s, &window);
        window.show();
        auto buttons = banner->findChildren<QPushButton*>();
        ASSERT_EQ(buttons.size(), 1);
        buttons.front()->click();
        // Handles whatever the click has queued before the hook is cleared, so a request that
        // comes a little late still reaches the lambda and is recorded.
        QCoreApplication::processEvents();
        setDefaultApplicationHook({});
        const auto boxes = window.findChildren<QMessageBox*>();
        if (opens) {
            EXPECT_EQ(asked, QStringList{QStringLiteral("trash:///")});
            EXPECT_TRUE(boxes.isEmpty());
            continue;
        }
        EXPECT_EQ(asked, (QStringList{QStringLiteral("trash:///"), QUrl::fromLocalFile(files).toString()})) << "the folder is tried too";
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes.front()->isVisible());
        // The box is modal to its window, yet the click above has already returned, so it must
        // have been opened without a nested event loop that waits for the answer.
        EXPECT_EQ(boxes.front()->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(boxes.front()->text().contains(files)) << boxes.front()->text().toStdString();
        boxes.front()->accept();
    }
    qputenv("XDG_DATA_HOME", previous);
}

// The banner has to stay hidden whichever way the flag is set, and it must not ask a layout for
// space either.
TEST(FullDiskAccessBanner, RendersNothingOnThisPlatform)
{
    for (const bool showsGranted : {false, true}) {
        FullDiskAccessBanner banner(showsGranted);
        EXPECT_TRUE(banner.isHidden());
        // An invalid size is Qt's way of giving no hint. It is treated as 0 by 0 here, so both
        // forms of "no space" pass and a real size fails.
        EXPECT_EQ(banner.sizeHint().isValid() ? banner.sizeHint() : QSize(0, 0), QSize(0, 0));
    }
}

// Keeps copies of the arguments of one call to the clean-up service, so a test can look at them
// after the call has returned.
struct CleanupCall {
    std::vector<CleanupItem> items;
    QString source, category, name;
};

// Calls press() directly and not through the widget, where a disabled button would swallow the
// click. The count of 0 therefore shows that press() itself stops at an empty selection.
TEST(CleanupActionButton, EmptySelectionIsDisabledWithAHint)
{
    StateFixture f;
    AppState& s = f.make();
    LanguageScope de("de");
    int asked = 0;
    // The comma expression raises the counter first and then answers yes, so a question that
    // should not have been asked is noticed.
    CleanupActionButton::setConfirmer([&](const QString&, const QString&, QWidget*) { return ++asked, true; });
    CleanupActionButton button(s, {QStringLiteral("Auswahl entfernen"), {}, QStringLiteral("s"), QStringLiteral("c"),
                                   QStringLiteral("n"), std::nullopt, false});
    EXPECT_FALSE(button.button()->isEnabled());
    EXPECT_EQ(button.button()->accessibleDescription(), QStringLiteral("Keine Objekte ausgewählt"));
    button.press();
    EXPECT_EQ(asked, 0);
    CleanupActionButton::setConfirmer({});
}

TEST(CleanupActionButton, DialogCountsTheItemsAndTheWarningComesFirst)
{
    StateFixture f;
    AppState& s = f.make();
    LanguageScope de("de");
    QStringList titles, messages;
    // Answers no after noting the texts. Nothing is moved, so the next button can use /tmp/a again
    // without finding it in progress.
    CleanupActionButton::setConfirmer([&](const QString& t, const QString& m, QWidget*) {
        titles << t;
        messages << m;
        return false;
    });
    CleanupActionButton one(s, {QStringLiteral("x"), items({{"/tmp/a", 1200000}}), {}, {}, {}, std::nullopt, false});
    one.press();
    // 1 + 1 + 998 bytes make 1000, which must read "1,00 KB": sizes are shown in decimal units,
    // and the German text has a comma. The warning is set here to check its place in the message.
    CleanupActionButton three(s, {QStringLiteral("x"), items({{"/tmp/a", 1}, {"/tmp/b", 1}, {"/tmp/c", 998}}), {}, {}, {},
                                  QStringLiteral("Achtung: Projektordner"), true});
    three.press();
    ASSERT_EQ(titles.size(), 2);
    EXPECT_EQ(titles[0], QStringLiteral("1 Objekt (1,20 MB) wird in den Papierkorb verschoben."));
    EXPECT_EQ(titles[1], QStringLiteral("3 Objekte (1,00 KB) werden in den Papierkorb verschoben."));
    const QString standard = QStringLiteral("Alles bleibt im Papierkorb wiederherstellbar. Drovenkel löscht nie endgültig.");
    EXPECT_EQ(messages[0], standard);
    EXPECT_EQ(messages[1], QStringLiteral("Achtung: Projektordner\n\n") + standard);
    // Saturating total: two huge items do not wrap into a negative size.
    CleanupActionButton huge(s, {QStringLiteral("x"), items({{"/tmp/a", std::numeric_limits<qint64>::max()}, {"/tmp/b", 10}}), {}, {}, {},
                                 std::nullopt, false});
    huge.press();
    EXPECT_FALSE(titles[2].contains(QLatin1Char('-'))) << titles[2].toStdString();
    CleanupActionButton::setConfirmer({});
}

// Holds the clean-up at a gate to look at the time in between: the button that asked is destroyed,
// others for the same paths are built, and the engine must still get a single call with the items
// that were on offer when the question was asked.
TEST(CleanupActionButton, RemovesTheCountedItemsOnceAndShowsTheRealOutcome)
{
    StateFixture f;
    // Shared with the service lambda, so the list exists for as long as the service that writes to
    // it, whichever of the two goes first.
    auto calls = std::make_shared<std::vector<CleanupCall>>();
    auto gate = f.gate();
    f.services.cleanup = [calls, gate](const std::vector<CleanupItem>& list, const QString& source, const QString& category,
                                       const QString& name) {
        // The call is noted after the gate, so an entry stands for a clean-up that was let
        // through. The test reads the list once the paths are no longer in progress.
        gate->pass();
        calls->push_back({list, source, category, name});
        CleanupOutcome out;
        // The first item succeeds and each later one fails, which gives a mixed outcome from a
        // single call: of 3000 and 1 bytes, 3000 are freed and one failure is reported.
        out.trashed.push_back(list.front().url);
        out.bytesFreed = list.front().size;
        for (size_t i = 1; i < list.size(); ++i)
            out.failed.push_back({list[i].url, QStringLiteral("Keine Berechtigung")});
        return out;
    };
    AppState& s = f.make();
    LanguageScope en("en");
    // The screen's selection changes while the dialog is open: the dialog's items are moved.
    auto button = std::make_unique<CleanupActionButton>(
        s, CleanupActionButton::Config{QStringLiteral("Remove"), items({{"/tmp/a", 2000}, {"/tmp/b", 5}}),
                                       QStringLiteral("junk"), QStringLiteral("caches"), QStringLiteral("Caches"), std::nullopt, false});
    // The confirmer uses this pointer during press(). It is replaced by one without the pointer
    // before the button is destroyed, so the pointer is not used afterwards.
    CleanupActionButton* raw = button.get();
    CleanupActionButton::setConfirmer([&](const QString&, const QString&, QWidget*) {
        // Swaps the button's list while its question is open. The engine must still get /tmp/a and
        // /tmp/b, so the list has to be fixed before the question is asked.
        raw->setItems(items({{"/tmp/zzz", 1}}));
        return true;
    });
    button->press();
    CleanupActionButton::setConfirmer([](const QString&, const QString&, QWidget*) { return true; });
    // The same items cannot be removed a second time meanwhile, not even by a rebuilt button.
    CleanupActionButton other(s, {QStringLiteral("Remove"), items({{"/tmp/b", 5}}), {}, {}, {}, std::nullopt, false});
    // This button shares just one path, /tmp/b, with the run in progress. A partial overlap is
    // enough to make it busy.
    EXPECT_TRUE(other.isWorking());
    EXPECT_FALSE(other.button()->isEnabled());
    other.press();
    button.reset(); // the screen was rebuilt while the removal runs
    CleanupActionButton rebuilt(s, {QStringLiteral("Remove"), items({{"/tmp/a", 2000}, {"/tmp/b", 5}}), {}, {}, {}, std::nullopt, false});
    EXPECT_TRUE(rebuilt.isWorking());
    EXPECT_EQ(static_cast<QAbstractButton*>(rebuilt.button())->text(), QStringLiteral("Moving …"));
    rebuilt.press();
    // From here the held clean-up goes on. The button that started it is gone, so the end of the
    // run is read from the state, by path.
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return !s.isCleanupInProgress(items({{"/tmp/a", 0}})); }));
    // press() was called on three buttons, but the two that were built during the run must not
    // have started one of their own.
    ASSERT_EQ(calls->size(), 1u);
    ASSERT_EQ(calls->front().items.size(), 2u);
    EXPECT_EQ(calls->front().items[0].url, QUrl::fromLocalFile(QStringLiteral("/tmp/a")));
    EXPECT_EQ(calls->front().source, QStringLiteral("junk"));
    EXPECT_EQ(calls->front().name, QStringLiteral("Caches"));
    // The rebuilt button becomes usable again when the run ends, although it did not start that
    // run itself.
    EXPECT_TRUE(rebuilt.button()->isEnabled());

    // A run from this button reports what really happened, the failure included.
    CleanupActionButton reporter(s, {QStringLiteral("Remove"), items({{"/tmp/c", 3000}, {"/tmp/d", 1}}), {}, {}, {}, std::nullopt, false});
    // The gate stays open, so this run is not held. Its first item is moved and frees 3000 bytes,
    // and /tmp/d fails.
    reporter.press();
    ASSERT_TRUE(waitUntil([&] { return !reporter.outcomeText().isEmpty(); }));
    EXPECT_EQ(reporter.outcomeText(), QStringLiteral("1 item moved to the Trash (3.00 KB) · 1 could not be moved"));
    // And why the item stayed, shown beside the summary rather than only in a tooltip.
    EXPECT_EQ(reporter.outcomeReasons(), QStringLiteral("d: Keine Berechtigung"));
    CleanupActionButton::setConfirmer({});
}

// Why each item stayed, one line each, in the engine's words: a reason that names its item
// stands alone, one that does not is preceded by the name; control characters are shown, and
// a long list ends in how many more stayed. A row whose one item stayed says why, not the count.
TEST(CleanupActionModel, EachItemThatStayedSaysWhy)
{
    LanguageScope en("en");
    const auto url = [](const char* path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); };
    // The second case also shows that a trailing slash is ignored: /home/a/cache/ is named
    // "cache". In the last case three failures meet a limit of 1, which gives one reason and then
    // the line for the other 2, so the result can be one line longer than the limit.
    const struct {
        std::vector<CleanupFailure> failed;
        int maxLines;
        QStringList lines;
    } cases[] = {
        {{{url("/home/a/debian.iso"), QStringLiteral("The path \"debian.iso\" no longer exists.")}}, 8,
         {QStringLiteral("The path \"debian.iso\" no longer exists.")}},
        {{{url("/home/a/cache/"), QStringLiteral("Changed since the scan.")}}, 8, {QStringLiteral("cache: Changed since the scan.")}},
        {{{url("/home/a/two\nlines"), QStringLiteral("Held.")}}, 8, {QStringLiteral("two\\nlines: Held.")}},
        {{{url("/a"), QStringLiteral("x")}, {url("/b"), QStringLiteral("y")}, {url("/c"), QStringLiteral("z")}}, 1,
         {QStringLiteral("a: x"), QStringLiteral("and 2 more items")}},
    };
    for (const auto& c : cases) {
        CleanupOutcome outcome;
        outcome.failed = c.failed;
        EXPECT_EQ(CleanupActionModel::failureLines(outcome, c.maxLines), c.lines) << c.lines.join(QLatin1Char('|')).toStdString();
    }

    CleanupOutcome one;
    one.failed = {{url("/home/a/debian.iso"), QStringLiteral("The path \"debian.iso\" no longer exists.")}};
    // The reason names its item already, so the row shows it bare, where the general summary would
    // give a count.
    EXPECT_EQ(CleanupActionModel::rowOutcomeText(one), QStringLiteral("The path \"debian.iso\" no longer exists."));
    CleanupOutcome moved;
    moved.trashed = {url("/home/a/debian.iso")};
    moved.bytesFreed = 3000;
    // Without a failure there is no reason to show, and the row uses the same summary as
    // everywhere else.
    EXPECT_EQ(CleanupActionModel::rowOutcomeText(moved), CleanupActionModel::outcomeText(moved));
    // Where everything stayed, the summary says so rather than counting nothing moved.
    CleanupOutcome stayed;
    stayed.failed = {{url("/a"), QStringLiteral("x")}, {url("/b"), QStringLiteral("y")}};
    EXPECT_EQ(CleanupActionModel::outcomeText(stayed), QStringLiteral("Nothing moved to the Trash · 2 could not be moved"));
}

// A file row hands the clean-up the file it shows (inode and allocated size), so a path that
// names another file by now is refused; a second link and a folder carry what they can.
TEST(FileNodeRow, CleanupItemNamesTheScannedFile)
{
    // Makes a node with the same path each time and varies what the clean-up item is built from:
    // folder or file, allocated size, an inode that may be unknown, and whether the node is a
    // further link to a file.
    const auto node = [](bool directory, qint64 size, std::optional<qint64> inode, bool secondLink = false) {
        FSNodePtr n = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/home/anna/x")), QStringLiteral("x"), directory,
                                     size, std::nullopt, std::nullopt);
        n->setDocumentIdentifier(inode);
        n->setHardlinkDuplicate(secondLink);
        return n;
    };
    const CleanupItem file = FileNodeRow::cleanupItem(*node(false, 8192, 4711));
    EXPECT_EQ(file.url, QUrl::fromLocalFile(QStringLiteral("/home/anna/x")));
    EXPECT_EQ(file.size, 8192);
    // The expectation is optional. The test stops here if it is absent, because the checks below
    // dereference it.
    ASSERT_TRUE(file.expected);
    EXPECT_EQ(file.expected->type, ExpectedFile::Type::file);
    EXPECT_EQ(file.expected->identity.inode, 4711u);
    EXPECT_EQ(file.expected->allocatedSize, 8192);

    // The second link has size 0 here, which says nothing about what the file itself takes up. Its
    // size is therefore left out of the expectation, and inode 4711 alone identifies the file.
    const CleanupItem link = FileNodeRow::cleanupItem(*node(false, 0, 4711, true));
    ASSERT_TRUE(link.expected);
    EXPECT_EQ(link.expected->identity.inode, 4711u);
    EXPECT_FALSE(link.expected->allocatedSize);

    // Restored, or another device: the inode is not known and so not compared.
    const CleanupItem restored = FileNodeRow::cleanupItem(*node(false, 8192, std::nullopt));
    ASSERT_TRUE(restored.expected);
    // 0 stands for "not known" in this field and must not be taken for a real inode number.
    EXPECT_EQ(restored.expected->identity.inode, 0u);
    const CleanupItem folder = FileNodeRow::cleanupItem(*node(true, 8192, std::nullopt));
    ASSERT_TRUE(folder.expected);
    EXPECT_EQ(folder.expected->type, ExpectedFile::Type::folder);
    // The folder's 8192 bytes are not handed on as an expected size, unlike those of the file
    // above.
    EXPECT_FALSE(folder.expected->allocatedSize);
}

// An item that already lies in a Trash is shown as being there and never offered: a button
// whose items all are says so and asks nothing, a mixed selection counts and moves only the
// others, and a file row has no Trash button (nor does Delete ask).
TEST(CleanupActionButton, ItemsInTheTrashAreShownThereAndNotOffered)
{
    // A null value means that the variable was not set. The last line of the test relies on this
    // to unset it again instead of leaving it empty.
    const QByteArray savedData = qgetenv("XDG_DATA_HOME");
    // Puts the home Trash at a fixed place. The files named below need not exist, since the
    // replaced engine just records what it is given.
    qputenv("XDG_DATA_HOME", "/home/anna/.local/share");
    StateFixture f;
    auto calls = std::make_shared<std::vector<CleanupCall>>();
    f.services.cleanup = [calls](const std::vector<CleanupItem>& list, const QString& source, const QString& category,
                                 const QString& name) {
        calls->push_back({list, source, category, name});
        CleanupOutcome out;
        for (const auto& i : list)
            out.trashed.push_back(i.url);
        return out;
    };
    AppState& s = f.make();
    LanguageScope en("en");
    int asked = 0;
    CleanupActionButton::setConfirmer([&](const QString&, const QString&, QWidget*) { return ++asked, true; });

    // One item lies in the home Trash below XDG_DATA_HOME, the other in a drive's own Trash, whose
    // folder name ends in a user id. Both kinds have to be recognised from the path.
    const char* inHomeTrash = "/home/anna/.local/share/Trash/files/film.mkv";
    const char* onDrive = "/media/usb/.Trash-1000/files/old.iso";
    CleanupActionButton only(s, {QStringLiteral("Move to Trash"), items({{inHomeTrash, 900}, {onDrive, 5}}), {}, {}, {},
                                 std::nullopt, false});
    EXPECT_FALSE(only.button()->isEnabled());
    EXPECT_EQ(only.button()->accessibleName(), QStringLiteral("In the Trash"));
    EXPECT_FALSE(only.button()->toolTip().isEmpty());
    only.press();
    EXPECT_EQ(asked, 0);

    // Of the two items, 900 and 100 bytes, just the second counts. The hint must equal that of a
    // selection holding the 100-byte file alone, and the engine must get that one item.
    CleanupActionButton mixed(s, {QStringLiteral("Move to Trash"), items({{inHomeTrash, 900}, {"/home/anna/film.mkv", 100}}), {},
                                  {}, {}, std::nullopt, false});
    EXPECT_TRUE(mixed.button()->isEnabled());
    EXPECT_EQ(mixed.button()->accessibleDescription(), CleanupActionModel::accessibilityHint(items({{"/home/anna/film.mkv", 100}})));
    mixed.press();
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(waitUntil([&] { return calls->size() == 1; }));
    ASSERT_EQ(calls->front().items.size(), 1u);
    EXPECT_EQ(calls->front().items[0].url, QUrl::fromLocalFile(QStringLiteral("/home/anna/film.mkv")));

    FileNodeListModel model;
    model.setRows({FSNode::create(QUrl::fromLocalFile(QString::fromUtf8(inHomeTrash)), QStringLiteral("film.mkv"), false, 900, {}, {}),
                   FSNode::create(QUrl::fromLocalFile(QStringLiteral("/home/anna/disk.iso")), QStringLiteral("disk.iso"), false, 800, {}, {})},
                  QStringLiteral("largeFiles"), QStringLiteral("largeFiles"), 0);
    FileNodeListView list(s, 400);
    list.setModel(&model);
    // The list is not shown in this test, so it is given a size by hand; the rows need a rectangle
    // for the geometry and the hit test below.
    list.resize(700, 300);
    FileNodeRow* row = list.rowDelegate();
    // Row 0 lies in the Trash, row 1 does not. The point tested is the centre of the place meant
    // for the button, so Part::none says that there is no button, not that the click has missed
    // it.
    for (int r = 0; r < 2; ++r) {
        const QModelIndex index = model.index(r, 0);
        const QRect rect = list.visualRect(index);
        const auto g = row->geometry(rect, index);
        EXPECT_EQ(row->partAt(rect, index, g.trash.center()), r == 0 ? FileNodeRow::Part::none : FileNodeRow::Part::trash) << r;
        EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral(", In the Trash")), r == 0) << r;
    }
    // Two ways around the missing button: the row's own move, and the Delete key on the current
    // row. The count must stay at the 1 that came from the mixed selection.
    row->moveToTrash(model.index(0, 0), &list);
    list.setCurrentIndex(model.index(0, 0));
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(calls->size(), 1u);
    CleanupActionButton::setConfirmer({});
    savedData.isNull() ? qunsetenv("XDG_DATA_HOME") : qputenv("XDG_DATA_HOME", savedData);
}

// A Trash folder itself, shown as a row (the large files list folders where a scan holds few
// files), reads "In the Trash" as what lies in it does: a drive's .Trash-<uid> and its shared .Trash,
// the home Trash where it lies by default and where XDG_DATA_HOME puts it. Its file row has no Trash
// button (neither the row's move nor Delete asks), a button of it says so and asks nothing, and a
// download row of it has none either. A folder that holds a Trash, or one only named like one, keeps
// its button.
TEST(CleanupActionButton, ATrashFolderItselfIsShownInTheTrashAndNotOffered)
{
    // Declared ahead of the fixture, so it is destroyed last, and the state and the widgets see
    // the same value for as long as they exist.
    ScopedVariable data("XDG_DATA_HOME", "/home/anna/data");
    StateFixture f;
    AppState& s = f.make();
    LanguageScope en("en");
    int asked = 0;
    // Answers no, so nothing is moved and the same path can be asked about again by the next
    // control; the counter tells how many requests got as far as the question.
    CleanupActionButton::setConfirmer([&](const QString&, const QString&, QWidget*) { return ++asked, false; });
    struct Case {
        const char* path;
        bool isTrash;
    };
    // With XDG_DATA_HOME at /home/anna/data, both data/Trash and the default .local/share/Trash
    // count as a Trash. The folders around them do not, nor does /home/anna/Trash, which lies
    // directly in no data folder, nor .Trash-old, whose ending is not a user id.
    const std::vector<Case> cases{
        {"/media/usb/.Trash-1000", true},
        {"/media/usb/.Trash", true},
        {"/home/anna/.local/share/Trash", true},
        {"/home/anna/data/Trash", true},
        {"/media/usb", false},
        {"/home/anna/.local/share", false},
        {"/home/anna/data", false},
        {"/home/anna/Trash", false},
        {"/media/usb/.Trash-old", false},
    };
    std::vector<FSNodePtr> nodes;
    for (const Case& c : cases) {
        const QString path = QString::fromUtf8(c.path);
        nodes.push_back(FSNode::create(QUrl::fromLocalFile(path), path.section(QLatin1Char('/'), -1), true, 4096, {}, {}));
    }
    FileNodeListModel model;
    model.setRows(nodes, QStringLiteral("largeFiles"), QStringLiteral("largeFiles"), 0);
    FileNodeListView list(s, 4000);
    list.setModel(&model);
    list.resize(700, 1200);
    FileNodeRow* row = list.rowDelegate();
    DownloadListView downloads(s);
    for (size_t r = 0; r < cases.size(); ++r) {
        const Case& c = cases[r];
        SCOPED_TRACE(c.path);
        const QUrl url = nodes[r]->url();
        // The explicit std::optional gives both branches of the conditional a common type; a bare
        // enum value and std::nullopt have none.
        const std::optional<CleanupActionModel::NotOffered> expected =
            c.isTrash ? std::optional(CleanupActionModel::NotOffered::inTrash) : std::nullopt;
        EXPECT_EQ(CleanupActionModel::notOffered(url, {}), expected);

        const QModelIndex index = model.index(int(r), 0);
        const QRect rect = list.visualRect(index);
        EXPECT_EQ(row->notOffered(nodes[r]), expected);
        EXPECT_EQ(row->partAt(rect, index, row->geometry(rect, index).trash.center()),
                  c.isTrash ? FileNodeRow::Part::none : FileNodeRow::Part::trash);
        EXPECT_EQ(index.data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral(", In the Trash")), c.isTrash);
        // The counter runs on through all cases, so each one compares with its value at this
        // point. For an ordinary folder the row's move and Delete ask once each, which makes 2,
        // and the button makes it 3; for a Trash it stays at 0.
        const int before = asked;
        row->moveToTrash(index, &list);
        list.setCurrentIndex(index);
        QTest::keyClick(&list, Qt::Key_Delete);
        EXPECT_EQ(asked - before, c.isTrash ? 0 : 2);

        CleanupActionButton button(s, {QStringLiteral("Move to Trash"), items({{c.path, 4096}}), {}, {}, {}, std::nullopt, false});
        EXPECT_EQ(button.button()->isEnabled(), !c.isTrash);
        EXPECT_EQ(button.button()->accessibleName() == QStringLiteral("In the Trash"), c.isTrash);
        button.press();
        EXPECT_EQ(asked - before, c.isTrash ? 0 : 3);

        // Download rows have a delegate of their own, so the same folder is put to it separately
        // and must give the same answer as the file row.
        const DownloadEntry download(url, nodes[r]->name(), 4096, std::nullopt, DownloadEntry::FileType::other);
        EXPECT_EQ(downloads.rowDelegate()->notOffered(download), expected);
    }
    CleanupActionButton::setConfirmer({});
}

// A folder added to the protected list takes the Trash buttons of what lies in it away at once,
// without a new scan: a button whose items all lie there says so and asks nothing, a file row and
// a download row show it in the button's place (neither a click nor Delete asks), and a folder
// whose name only begins the same way keeps its buttons. Taking the protection back gives them
// back.
TEST(CleanupActionButton, ItemsInAFolderJustProtectedLoseTheirButtonsAtOnce)
{
    LanguageScope en("en");
    // The braces matter: with round brackets the compiler would read this line as the declaration
    // of a function.
    SettingsStore settings{QString()};
    ExclusionList protectedFolders(settings);
    StateFixture f;
    // Looks into the list at each call, through a reference, so a folder added later counts
    // without the state being told. The path is standardized first, because the lookup works on
    // normalized paths.
    f.services.isProtected = [&](const QUrl& url) {
        return protectedFolders.isExcludedOrInsideNormalizedPath(standardizedPath(url.toLocalFile()));
    };
    AppState& s = f.make();
    s.setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/home/anna")));
    int asked = 0;
    CleanupActionButton::setConfirmer([&](const QString&, const QString&, QWidget*) { return ++asked, true; });

    // The second folder's name starts with the whole of the first one's. A plain comparison of
    // beginnings would protect "Reise 2" along with "Reise", so the match has to end at a folder
    // boundary.
    const QString inside = QStringLiteral("/home/anna/Projekte/Reise/film.mkv");
    const QString beside = QStringLiteral("/home/anna/Projekte/Reise 2/film.mkv");
    CleanupActionButton button(s, {QStringLiteral("Move to Trash"), items({{"/home/anna/Projekte/Reise/film.mkv", 900}}), {}, {}, {},
                                   std::nullopt, false});
    FileNodeListModel model;
    model.setRows({FSNode::create(QUrl::fromLocalFile(inside), QStringLiteral("film.mkv"), false, 900, {}, {}),
                   FSNode::create(QUrl::fromLocalFile(beside), QStringLiteral("film.mkv"), false, 800, {}, {})},
                  QStringLiteral("largeFiles"), QStringLiteral("largeFiles"), 0);
    FileNodeListView list(s, 400);
    list.setModel(&model);
    list.resize(700, 300);
    FileNodeRow* row = list.rowDelegate();
    DownloadListView downloads(s);
    const DownloadEntry download(QUrl::fromLocalFile(QStringLiteral("/home/anna/Projekte/Reise/setup.zip")), QStringLiteral("setup.zip"), 10,
                                 std::nullopt, DownloadEntry::FileType::archive);
    // A browser's cache, kept in that folder.
    BrowserEntry browser;
    browser.name = QStringLiteral("Chromium");
    browser.bundleID = QStringLiteral("org.chromium.Chromium");
    BrowserCleanupCategory cache;
    cache.key = QStringLiteral("httpCache");
    cache.localizationKey = QStringLiteral("browser.cleanup.httpCache");
    cache.estimatedSize = 100;
    cache.isSafe = true;
    cache.paths = {QUrl::fromLocalFile(QStringLiteral("/home/anna/Projekte/Reise/Cache"))};
    browser.cleanupCategories = {cache};
    // Equal to the category's estimated size, so the two figures for the cache agree.
    browser.storageBreakdown.httpCache = 100;
    s.setLastScanDate(Date::now());
    s.setBrowserEntries({browser});
    BrowserView browsers(s);
    // Looks the button up anew at each call, because the view may replace it when its content
    // changes; a pointer kept from earlier could then be invalid.
    const auto browserClean = [&] { return browsers.cleanButton(browser.bundleID, cache.key); };
    ASSERT_TRUE(browserClean() && browserClean()->isEnabled());
    // Tells which part a click at the place of the row's Trash button would hit. The geometry is
    // worked out again each time, so the result reflects the protection at that moment.
    const auto trashPart = [&](int r) {
        const QModelIndex index = model.index(r, 0);
        const QRect rect = list.visualRect(index);
        return row->partAt(rect, index, row->geometry(rect, index).trash.center());
    };
    // The buttons have to be on offer first; otherwise their absence after the folder is protected
    // would prove nothing.
    ASSERT_TRUE(button.button()->isEnabled());
    ASSERT_EQ(trashPart(0), FileNodeRow::Part::trash);
    ASSERT_FALSE(downloads.rowDelegate()->notOffered(download));

    // Typed into the protected list's field, as the user adds a folder.
    ExclusionListView editor(s, protectedFolders);
    editor.pathField()->setText(QStringLiteral("/home/anna/Projekte/Reise"));
    QTest::keyClick(editor.pathField(), Qt::Key_Return);
    // Makes sure that Return has really added the folder. If it had not, the checks below would
    // fail for a reason that has nothing to do with the buttons.
    ASSERT_EQ(editor.shownPaths(), QStringList{QStringLiteral("/home/anna/Projekte/Reise")});

    // There is no wait between the key press and these checks: the button, the file rows and the
    // download row must follow at once. The browser view alone is given time, with waitUntil
    // below.
    EXPECT_FALSE(button.button()->isEnabled());
    EXPECT_EQ(button.button()->accessibleName(), QStringLiteral("Protected"));
    EXPECT_EQ(button.button()->toolTip(), CleanupActionModel::notOfferedHint(CleanupActionModel::NotOffered::protectedFolder));
    button.press();
    EXPECT_EQ(trashPart(0), FileNodeRow::Part::none);
    EXPECT_EQ(row->notOffered(model.nodes()[0]), CleanupActionModel::NotOffered::protectedFolder);
    EXPECT_EQ(trashPart(1), FileNodeRow::Part::trash);
    row->moveToTrash(model.index(0, 0), &list);
    list.setCurrentIndex(model.index(0, 0));
    QTest::keyClick(&list, Qt::Key_Delete);
    EXPECT_EQ(downloads.rowDelegate()->notOffered(download), CleanupActionModel::NotOffered::protectedFolder);
    downloads.rowDelegate()->moveToTrash(download, &downloads);
    // One counter covers the button, the file row's move, the Delete key and the download row. The
    // confirmer would have said yes, so a single slip would also have started a clean-up.
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(waitUntil([&] { return browserClean() && !browserClean()->isEnabled(); }));

    // The same widgets have to offer their items again; none of them is built anew by the test,
    // and no scan runs.
    editor.removePath(QStringLiteral("/home/anna/Projekte/Reise"));
    EXPECT_TRUE(button.button()->isEnabled());
    EXPECT_EQ(trashPart(0), FileNodeRow::Part::trash);
    EXPECT_FALSE(downloads.rowDelegate()->notOffered(download));
    EXPECT_TRUE(waitUntil([&] { return browserClean() && browserClean()->isEnabled(); }));
    CleanupActionButton::setConfirmer({});
}

namespace {

// The name is whatever follows the last slash, and the 1000 bytes match the size that outcomePair
// gives its group.
FSNodePtr outcomeFile(const QString& path)
{
    return FSNode::create(QUrl::fromLocalFile(path), path.section(QLatin1Char('/'), -1), false, 1000, {}, {});
}

// Two copies, a.raw and b.raw, in the given folder. The id is new at each call, so a second call
// for the same folder gives a new group and not the earlier one again.
DuplicateGroup outcomePair(const QString& folder)
{
    return *DuplicateGroup::make(newUuid(), 1000, {outcomeFile(folder + QStringLiteral("/a.raw")), outcomeFile(folder + QStringLiteral("/b.raw"))},
                                 QStringLiteral("h"));
}

// An engine that moves what lies under /moved/ and keeps everything else, saying why.
void movesOnlyWhatLiesUnderMoved(StateFixture& f, std::shared_ptr<Gate> gate = {})
{
    // The path alone decides: /home/u/moved/b.raw is moved, /home/u/kept/b.raw is refused. The
    // gate is captured by value and so lives as long as the service; without a gate the engine
    // answers right away. Both tests call this before make().
    f.services.cleanup = [gate](const std::vector<CleanupItem>& items, const QString&, const QString&, const QString&) {
        if (gate)
            gate->pass();
        CleanupOutcome out;
        for (const auto& item : items) {
            if (item.url.path().contains(QStringLiteral("/moved/")))
                out.trashed.push_back(item.url);
            else
                out.failed.push_back({item.url, QStringLiteral("Held by the test.")});
        }
        return out;
    };
}

// Says yes to every question during its lifetime. The destructor clears the hook, so a test that
// ends early at a failed ASSERT leaves no confirmer behind for the next one.
struct OutcomeConfirmsAll {
    OutcomeConfirmsAll() { CleanupActionButton::setConfirmer([](const QString&, const QString&, QWidget*) { return true; }); }
    ~OutcomeConfirmsAll() { CleanupActionButton::setConfirmer({}); }
};

// Every outcome the screen shows: the summary and the reasons of each outcome view in sight.
QStringList shownOutcomes(const QWidget& screen)
{
    QStringList out;
    // isVisibleTo asks whether a view would be seen if the screen were shown, so hidden parents in
    // between count. A view without a summary has nothing to tell and is skipped.
    for (const CleanupOutcomeView* v : screen.findChildren<CleanupOutcomeView*>())
        if (v->isVisibleTo(&screen) && !v->summaryText().isEmpty())
            out << v->summaryText() + QLatin1Char('\n') + v->reasonsText();
    return out;
}

// How many labels in sight say `text`.
int labelsSaying(const QWidget& screen, const QString& text)
{
    int n = 0;
    // Looks for part of a label, because a reason may follow an item's name, as in "b.raw: Held by
    // the test." A label counts once, however often the text occurs in it.
    for (const QLabel* l : screen.findChildren<QLabel*>())
        n += l->isVisibleTo(&screen) && l->text().contains(text) ? 1 : 0;
    return n;
}

} // namespace

// A screen's outcome reaches it also when the control that asked was rebuilt away meanwhile; the
// control then shows none of its own. It stays while clean-ups take what they moved out of the
// screen's lists and while other lists change, and goes once a list of the screen is replaced.
TEST(ScreenCleanupOutcome, ReachesTheScreenStaysWhileMovedItemsLeaveAndGoesWithANewList)
{
    LanguageScope en("en");
    StateFixture f;
    auto gate = f.gate();
    movesOnlyWhatLiesUnderMoved(f, gate);
    AppState& s = f.make();
    s.setDuplicateGroups({outcomePair(QStringLiteral("/home/u/moved")), outcomePair(QStringLiteral("/home/u/kept"))});
    QWidget screen;
    // Tied to the duplicate groups alone. This is why replacing the large files further down must
    // leave the outcome in place.
    ScreenCleanupOutcome last(s, {AppState::Field::duplicateGroups}, &screen);
    // Expected are three signals in all: one for each of the two outcomes and one when the outcome
    // is cleared. Taking the moved copy out of the list must not add another.
    QSignalSpy changes(&last, &ScreenCleanupOutcome::changed);
    OutcomeConfirmsAll confirm;

    const auto button = [&](const char* path) {
        auto b = std::make_unique<CleanupActionButton>(
            s, CleanupActionButton::Config{QStringLiteral("Remove"), {CleanupItem(QUrl::fromLocalFile(QString::fromUtf8(path)), 1000, {})},
                                           QStringLiteral("duplicates"), QStringLiteral("duplicates"), QStringLiteral("a.raw"),
                                           std::nullopt, false},
            &screen);
        // Set before press(), so that the outcome goes to the screen's object and still arrives
        // there after the button has been destroyed.
        b->reportTo(&last);
        return b;
    };
    auto moving = button("/home/u/moved/b.raw");
    moving->press();
    moving.reset(); // its card is rebuilt while the move runs
    // Opened only after the button is gone, so the clean-up cannot have finished while the button
    // still existed.
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return last.outcome().has_value(); }));
    EXPECT_EQ(last.outcome()->trashed.size(), 1u);
    // The group had two copies. With b.raw moved just one is left, which is no duplicate any more,
    // so the whole group goes and the kept one remains.
    ASSERT_EQ(s.duplicateGroups().size(), 1u) << "the group whose copy moved left the list";
    EXPECT_TRUE(last.outcome().has_value()) << "taking the moved copy out replaced nothing";

    auto refused = button("/home/u/kept/b.raw");
    refused->press();
    // The first outcome is still held when this run starts, so waiting for just any outcome would
    // end too early. The wait looks for one with a failure, which only the second run produces.
    ASSERT_TRUE(waitUntil([&] { return last.outcome() && !last.outcome()->failed.empty(); }));
    EXPECT_TRUE(refused->outcomeText().isEmpty()) << "the screen shows it, not the button too";
    EXPECT_TRUE(refused->outcomeReasons().isEmpty());
    EXPECT_EQ(changes.count(), 2);

    s.setLargeFiles({outcomeFile(QStringLiteral("/home/u/big.iso"))});
    EXPECT_TRUE(last.outcome().has_value()) << "a list of another screen";
    // The new list names the same two files as the one already shown. Publishing it is what ends
    // the outcome, not a difference in its paths.
    s.setDuplicateGroups({outcomePair(QStringLiteral("/home/u/kept"))});
    EXPECT_FALSE(last.outcome().has_value()) << "a new analysis replaced the groups";
    EXPECT_EQ(changes.count(), 3);
}

// Each screen that shows its clean-ups' outcome above its lists shows a refused clean-up once, with
// its reason once, and not after the next analysis published its lists (over which it still shows
// those lists).
TEST(ScreenCleanupOutcome, EachScreenShowsItOnceUntilTheNextAnalysis)
{
    LanguageScope en("en");
    const auto download = [](const char* name) {
        const QString path = QStringLiteral("/home/u/Downloads/") + QString::fromUtf8(name);
        return DownloadEntry(QUrl::fromLocalFile(path), QString::fromUtf8(name), 5000, Date::now(), DownloadEntry::FileType::archive);
    };
    // Describes one screen: analyse publishes its lists and runs twice, before the clean-up and
    // after it; make builds the widget; cleanUp asks for one removal; showsLists tells whether the
    // lists are on screen, so an empty screen cannot pass for one without an outcome.
    struct Screen {
        const char* name;
        std::function<void(AppState&)> analyse;
        std::function<QWidget*(AppState&)> make;
        std::function<void(QWidget*)> cleanUp;
        std::function<bool(QWidget*)> showsLists;
    };
    const Screen screens[] = {
        {"duplicates", [](AppState& s) { s.setDuplicateGroups({outcomePair(QStringLiteral("/home/u/a")), outcomePair(QStringLiteral("/home/u/b"))}); },
         [](AppState& s) -> QWidget* { return new DuplicatesView(s); },
         [](QWidget* w) { static_cast<DuplicatesView*>(w)->cards().front()->cleanupButton()->press(); },
         [](QWidget* w) { return static_cast<DuplicatesView*>(w)->cards().size() == 2; }},
        {"downloads", [&](AppState& s) { s.setDownloadEntries({download("setup.iso"), download("old.zip")}); },
         [](AppState& s) -> QWidget* { return new DownloadsView(s); },
         [](QWidget* w) {
             // The list model also has rows without a download behind them. They are passed over,
             // and the return after the first real entry keeps this to one clean-up.
             auto* v = static_cast<DownloadsView*>(w);
             for (const auto& row : v->list()->listModel()->rows())
                 if (row.entry) {
                     v->list()->rowDelegate()->moveToTrash(*row.entry, v);
                     return;
                 }
         },
         [](QWidget* w) { return static_cast<DownloadsView*>(w)->countText() == QStringLiteral("2"); }},
        {"developer", [](AppState& s) { DeveloperScreens::scannedDeveloperHome(s); },
         [](AppState& s) -> QWidget* { return new DeveloperView(s); },
         [](QWidget* w) { static_cast<DeveloperView*>(w)->categoryRemoveButton(QStringLiteral("npm.npm.cache"))->press(); },
         [](QWidget* w) { return static_cast<DeveloperView*>(w)->categoryRemoveButton(QStringLiteral("npm.npm.cache")) != nullptr; }},
        {"device backups", [](AppState& s) { IOSBackupScreens::analysedDevices(s); },
         [](AppState& s) -> QWidget* { return new IOSBackupsView(s); },
         [](QWidget* w) {
             auto* v = static_cast<IOSBackupsView*>(w);
             v->removeButton(v->cardURLs().front())->press();
         },
         [](QWidget* w) { return static_cast<IOSBackupsView*>(w)->cardURLs().size() == 3; }},
    };
    for (const Screen& c : screens) {
        SCOPED_TRACE(c.name);
        StateFixture f;
        // No gate is given, so the engine answers at once. The duplicate and download paths above
        // hold no /moved/ and are refused, and the checks below expect a refusal from every
        // screen.
        movesOnlyWhatLiesUnderMoved(f);
        AppState& s = f.make();
        c.analyse(s);
        // Declared after the fixture, so the widget is destroyed before the state it works with.
        std::unique_ptr<QWidget> screen(c.make(s));
        screen->resize(1000, 800);
        screen->show();
        ASSERT_TRUE(c.showsLists(screen.get()));
        {
            // Consent is needed just while the removal is asked for. The block ends the object's
            // life, and with it the hook, before the result is awaited.
            OutcomeConfirmsAll confirm;
            c.cleanUp(screen.get());
        }
        // Both conditions are needed: the paths must be released, and the screen must have taken
        // the outcome up, which need not happen at the same moment.
        ASSERT_TRUE(waitUntil([&] { return s.cleanupPathsInProgress().isEmpty() && !shownOutcomes(*screen).isEmpty(); }));
        // Gives a second copy of the outcome time to appear, so that the count of 1 below does not
        // pass merely because it was taken too early.
        ASSERT_TRUE(settle());
        QCoreApplication::processEvents();
        const QStringList shown = shownOutcomes(*screen);
        ASSERT_EQ(shown.size(), 1) << shown.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(shown.front().contains(QStringLiteral("could not be moved"))) << shown.front().toStdString();
        // The reason may stand in one label of the whole screen; a second one would mean that the
        // control which asked shows it as well.
        EXPECT_EQ(labelsSaying(*screen, QStringLiteral("Held by the test.")), 1);

        // Publishes the same content again. The lists must still be there afterwards, while the
        // summary and its reason must both be gone, so the new analysis alone has cleared them.
        c.analyse(s);
        ASSERT_TRUE(settle());
        QCoreApplication::processEvents();
        EXPECT_TRUE(c.showsLists(screen.get()));
        EXPECT_EQ(shownOutcomes(*screen), QStringList{});
        EXPECT_EQ(labelsSaying(*screen, QStringLiteral("Held by the test.")), 0);
    }
}
