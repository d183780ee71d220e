#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/Banners.h"
#include "ui/design/Design.h"
#include "ui/design/DrovenkelAnimatedGlyph.h"
#include "ui/design/FolderChooser.h"
#include "ui/scan/ScanMetricsModel.h"
#include "ui/scan/ScanMetricsView.h"
#include "ui/shared/ScanProgressModel.h"
#include "ui/scan/ScanStartView.h"
#include "ui/scan/ScheduledScanBanner.h"
#include "ui/settings/DiagnosticLogView.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"

#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <chrono>
#include <algorithm>
#include <gtest/gtest.h>
#include <limits>

using namespace drovenkel;
using namespace drovenkel::testing;
using PhaseKind = ScanPhase::Kind;

TEST(ScanProgressModel, RunningStepFollowsThePhaseAndWhileCancellingTheLastReportedOne)
{
    struct Case {
        PhaseKind phase, reported;
        int index;
    };
    const Case cases[] = {{PhaseKind::idle, PhaseKind::idle, 0},          {PhaseKind::scanning, PhaseKind::scanning, 0}, {PhaseKind::mapping, PhaseKind::scanning, 1},
                          {PhaseKind::analyzing, PhaseKind::mapping, 2},  {PhaseKind::complete, PhaseKind::complete, 2}, {PhaseKind::cancelling, PhaseKind::scanning, 0},
                          {PhaseKind::cancelling, PhaseKind::mapping, 1}, {PhaseKind::cancelling, PhaseKind::analyzing, 2}, {PhaseKind::cancelling, PhaseKind::idle, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(ScanProgressModel::currentPhaseIndex(c.phase, c.reported), c.index)
            << ScanPhase(c.phase).description().toStdString() << " / " << ScanPhase(c.reported).description().toStdString();
    using S = ScanProgressModel::StepState;
    EXPECT_EQ(ScanProgressModel::stepState(0, 1), S::done);
    EXPECT_EQ(ScanProgressModel::stepState(1, 1), S::running);
    EXPECT_EQ(ScanProgressModel::stepState(2, 1), S::pending);
}

TEST(ScanProgressModel, FiguresShowSkippedFoldersOnlyWhenThereAreAny)
{
    LanguageScope en("en");
    ScanProgress p;
    p.filesScanned = 184233;
    p.bytesScanned = 1'500'000;
    auto figures = ScanProgressModel::figures(p);
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(figures[0].text, QStringLiteral("184233 files")); // plain digits, no grouping
    p.skipped = 1;
    p.filesScanned = 1;
    figures = ScanProgressModel::figures(p);
    ASSERT_EQ(figures.size(), 3u);
    EXPECT_EQ(figures[0].text, QStringLiteral("1 file"));
    EXPECT_EQ(figures[2].text, QStringLiteral("1 skipped"));

    EXPECT_EQ(ScanProgressModel::pathText(ScanProgress{}), QStringLiteral("Preparing …"));
    const auto cancel = ScanProgressModel::cancelButton(ScanPhase(PhaseKind::cancelling));
    EXPECT_FALSE(cancel.enabled);
    EXPECT_EQ(cancel.icon, QStringLiteral("hourglass"));
    EXPECT_TRUE(ScanProgressModel::cancelButton(ScanPhase(PhaseKind::scanning)).enabled);
}

// Durations are fixed patterns with a decimal point in every language, the window's and the
// process's, in the tiles and the phase rows alike; digits are never grouped.
TEST(ScanMetricsModel, DurationsKeepTheirPointInEveryLanguage)
{
    const std::pair<qint64, const char*> cases[] = {{0, "0 ms"},           {850, "850 ms"},       {999, "999 ms"},
                                                    {1000, "1.00 s"},      {1500, "1.50 s"},      {59'999, "60.00 s"},
                                                    {60'000, "1.0 min"},   {150'000, "2.5 min"},  {90'000'000, "1500.0 min"}};
    for (const char* language : {"de", "en"}) {
        LanguageScope scope(language);
        const QLocale locale{QString::fromLatin1(language)};
        for (const auto& [ms, text] : cases) {
            EXPECT_EQ(ScanMetricsModel::formatDuration(ms), QString::fromLatin1(text)) << language << ' ' << ms;
            ScanRunMetrics m;
            m.totalDurationMs = ms;
            m.phases = {{QStringLiteral("Traversal"), ms, 3, {}, {}, {}}};
            EXPECT_EQ(ScanMetricsModel::tiles(m, locale).front().value, QString::fromLatin1(text)) << language << ' ' << ms;
            EXPECT_EQ(ScanMetricsModel::phaseRows(m, locale).front().duration, QString::fromLatin1(text)) << language << ' ' << ms;
        }
    }
}

TEST(ScanMetricsModel, BarsAreShareOfTheRunCappedAndRowsStripedFromTheSecond)
{
    EXPECT_EQ(ScanMetricsModel::phaseShare(500, 0), 0.0);
    EXPECT_EQ(ScanMetricsModel::phaseShare(500, 1000), 0.5);
    EXPECT_EQ(ScanMetricsModel::phaseShare(5000, 1000), 1.0);
    EXPECT_EQ(ScanMetricsModel::phaseShare(std::numeric_limits<qint64>::max(), 1), 1.0);

    ScanRunMetrics m;
    m.totalDurationMs = 2000;
    m.phases = {{QStringLiteral("Traversal"), 1000, 1234, {}, {}, {}}, {QStringLiteral("Snapshot"), 10, std::nullopt, {}, {}, {}},
                {QStringLiteral("Quellen"), 10, 0, {}, {}, {}}};
    const auto rows = ScanMetricsModel::phaseRows(m, QLocale(QStringLiteral("de")));
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].items, QStringLiteral("1.234"));
    EXPECT_EQ(rows[1].items, QStringLiteral("–")); // absent, not zero
    EXPECT_EQ(rows[2].items, QStringLiteral("0"));
    EXPECT_FALSE(rows[0].striped);
    EXPECT_TRUE(rows[1].striped);
    EXPECT_FALSE(rows[2].striped);
}

TEST(ScanMetricsModel, StartLineNamesTheTwoLargestUnitsInTheChosenLanguage)
{
    const Date start = Date::fromSecondsSince1970(1'700'000'000);
    const QLocale de(QStringLiteral("de")), en(QStringLiteral("en"));
    EXPECT_EQ(ScanMetricsModel::startedText(start, start.addingSeconds(3 * 3600 + 17 * 60 + 5), en), QStringLiteral("3 hours, 17 minutes ago"));
    EXPECT_EQ(ScanMetricsModel::startedText(start, start.addingSeconds(86400 + 60), de), QStringLiteral("1 Tag her"));
    EXPECT_EQ(ScanMetricsModel::startedText(start, start.addingSeconds(-50), en), QStringLiteral("0 seconds ago")); // a start in the future
}

TEST(ScanStartView, TheNoticeShowsExactlyWhileThereIsAnErrorAndACancelledPanelChangesNothing)
{
    StateFixture f;
    std::vector<QUrl> scanned;
    f.services.runScan = [&](AppState&, const QUrl& folder, QUuid, TaskHandle, std::function<void()> done) {
        scanned.push_back(folder);
        done();
    };
    AppState& s = f.make();
    ScanStartView view(s);
    EXPECT_TRUE(view.errorText().isEmpty());
    s.setLastError(DrovenkelError::accessDenied(QUrl::fromLocalFile(QStringLiteral("/srv/archiv"))));
    EXPECT_FALSE(view.errorText().isEmpty());
    s.setLastError(std::nullopt);
    EXPECT_TRUE(view.errorText().isEmpty());

    int asked = 0;
    FolderChooser::setPanel([&](const AppState&, QWidget*) -> std::optional<QUrl> {
        ++asked;
        return std::nullopt;
    });
    FolderChooser::chooseFolderAndScan(s, &view);
    FolderChooser::setPanel({});
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(scanned.empty());
    EXPECT_FALSE(s.isScanning());
    EXPECT_FALSE(s.lastScanBookmarkURL());
}

// On the start screen no results are shown, so the error's own message is the notice: it names
// the folder itself. Over earlier results the notice first says that this run of the folder
// failed, as the results shown are not its own.
TEST(ScanStartView, TheNoticeIsTheErrorsOwnMessageAndOnlyTheOneOverEarlierResultsSaysTheRunFailed)
{
    struct Case {
        const char* language;
        QString folder;
        DrovenkelError error;
        QString startScreen;
        QString overResults;
    };
    const QUrl privat = QUrl::fromLocalFile(QStringLiteral("/home/anna/Privat"));
    const QUrl archiv = QUrl::fromLocalFile(QStringLiteral("/media/anna/Archiv"));
    const std::vector<Case> cases{
        {"de", privat.toLocalFile(), DrovenkelError::accessDenied(privat),
         QStringLiteral("Kein Zugriff auf \"Privat\". Bitte überprüfe die Berechtigungen des Ordners und der Ordner darüber."),
         QStringLiteral("Die Analyse von \"Privat\" ist fehlgeschlagen. Kein Zugriff auf \"Privat\". Bitte überprüfe die "
                        "Berechtigungen des Ordners und der Ordner darüber.")},
        {"en", privat.toLocalFile(), DrovenkelError::accessDenied(privat),
         QStringLiteral("No access to \"Privat\". Please check the permissions of the folder and the folders above it."),
         QStringLiteral("The analysis of \"Privat\" failed. No access to \"Privat\". Please check the permissions of the folder "
                        "and the folders above it.")},
        {"en", archiv.toLocalFile(), DrovenkelError::pathNotFound(archiv), QStringLiteral("The path \"Archiv\" no longer exists."),
         QStringLiteral("The analysis of \"Archiv\" failed. The path \"Archiv\" no longer exists.")},
        // A message that does not name the folder stays as it is on the start screen too.
        {"de", QStringLiteral("/home/anna"), DrovenkelError::insufficientStorage(),
         QStringLiteral("Nicht genug freier Speicher für temporäre Dateien."),
         QStringLiteral("Die Analyse von \"anna\" ist fehlgeschlagen. Nicht genug freier Speicher für temporäre Dateien.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.language) + " " + c.startScreen.toStdString());
        LanguageScope language(c.language);
        StateFixture f;
        AppState& s = f.make();
        ScanStartView start(s);
        s.setLastError(c.error);
        s.setFailedScan(FailedScan{QUrl::fromLocalFile(c.folder), false});
        s.setScanPhase(ScanPhase::failed(c.error));
        EXPECT_EQ(start.errorText(), c.startScreen);
        EXPECT_EQ(ScanFailureBanner(s).text(), c.overResults);
    }
}

// The start screen may be left open for hours: its logo holds still (no timer, no repaint)
// after a minute without input to its window, and moves again at the next key press, pointer
// move or click there. The idle time is read from a clock the test moves.
TEST(ScanStartView, TheLogoRestsAfterAMinuteWithoutInputAndMovesAgainAtTheNextInput)
{
    using namespace std::chrono_literals;
    Design::setReduceMotion(false);
    StateFixture f;
    AppState& s = f.make();
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* view = new ScanStartView(s, &window);
    column->addWidget(view);
    window.resize(700, 600);
    auto* glyph = view->glyphButton()->findChild<DrovenkelAnimatedGlyph*>();
    ASSERT_NE(glyph, nullptr);
    EXPECT_EQ(glyph->restsAfter(), std::chrono::milliseconds(60s));
    std::chrono::milliseconds now = 1000h;
    glyph->setClock([&] { return now; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    ASSERT_TRUE(glyph->isAnimating());
    QWindow* handle = window.windowHandle();
    // Frames go on painting until the minute is up.
    const auto framePainted = [&] {
        int paints = 0;
        struct Counter : QObject {
            int* count;
            explicit Counter(int* c) : count(c) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                *count += e->type() == QEvent::Paint;
                return false;
            }
        } counter(&paints);
        glyph->installEventFilter(&counter);
        const bool painted = QTest::qWaitFor([&] { return paints > 0; }, 5000);
        glyph->removeEventFilter(&counter);
        return painted;
    };

    struct Input {
        const char* what;
        std::function<void()> send;
    };
    const Input inputs[] = {
        {"a key press", [&] { QTest::keyClick(handle, Qt::Key_Shift); }},
        {"a pointer move", [&] { QTest::mouseMove(handle, QPoint(3, 3)); }},
        {"a click beside the controls", [&] { QTest::mouseClick(handle, Qt::LeftButton, {}, QPoint(2, 2)); }},
    };
    for (const Input& input : inputs) {
        now += 59s;
        EXPECT_TRUE(framePainted()) << input.what;
        EXPECT_TRUE(glyph->isAnimating()) << input.what;
        now += 1s;
        EXPECT_TRUE(QTest::qWaitFor([&] { return !glyph->isAnimating(); }, 5000)) << input.what;
        EXPECT_TRUE(glyph->isResting()) << input.what;
        input.send();
        EXPECT_TRUE(glyph->isAnimating()) << input.what;
        EXPECT_FALSE(glyph->isResting()) << input.what;
    }
    // Under reduced motion the next input does not set it going.
    now += 60s;
    ASSERT_TRUE(QTest::qWaitFor([&] { return glyph->isResting(); }, 5000));
    Design::setReduceMotion(true);
    QTest::keyClick(handle, Qt::Key_Shift);
    EXPECT_FALSE(glyph->isAnimating());
    Design::setReduceMotion(false);
}

TEST(ScheduledScanBanner, StartAndDismissClearTheOfferAndAnUnresolvableFolderStartsNoScan)
{
    StateFixture f;
    int scans = 0;
    f.services.runScan = [&](AppState&, const QUrl&, QUuid, TaskHandle, std::function<void()> done) {
        ++scans;
        done();
    };
    AppState& s = f.make();
    s.setPendingBackgroundScan(true);
    ScheduledScanBanner banner(s);
    banner.dismissButton()->click();
    EXPECT_FALSE(s.pendingBackgroundScan());
    EXPECT_EQ(scans, 0);

    // No folder scanned before: the offer goes away and nothing starts.
    s.setPendingBackgroundScan(true);
    banner.startButton()->click();
    EXPECT_FALSE(s.pendingBackgroundScan());
    EXPECT_EQ(scans, 0);
    EXPECT_FALSE(s.isScanning());

    // A folder that is gone: its stored key is removed, nothing starts.
    AppState::saveScanBookmark(QUrl::fromLocalFile(QStringLiteral("/nonexistent/drovenkel-test")), f.defaults.operator*());
    s.setPendingBackgroundScan(true);
    banner.startButton()->click();
    EXPECT_EQ(scans, 0);
    EXPECT_FALSE(s.lastScanBookmarkURL());
}

// A real run's many phases keep their rows' height and scroll in the table, also where the
// screen around has little room; a short run shows all its rows without scrolling.
TEST(ScanMetricsView, ALongRunsPhaseRowsKeepTheirHeightAndScroll)
{
    LanguageScope de("de");
    for (const int phases : {17, 4}) {
        ScanRunMetrics m;
        m.totalDurationMs = 60000;
        for (int i = 0; i < phases; ++i)
            m.phases.push_back({QStringLiteral("Phase %1").arg(i), 1000 + i, i, {}, {}, {}});
        QWidget host;
        auto* column = new QVBoxLayout(&host);
        auto* view = new ScanMetricsView(m, &host);
        column->addWidget(view);
        auto* list = new QWidget(&host); // what shares the screen below it
        list->setMinimumHeight(40);
        column->addWidget(list, 1);
        host.resize(960, 360);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QCoreApplication::processEvents();
        EXPECT_EQ(view->phaseRowCount(), phases);
        QScrollArea* table = view->phaseTable();
        ASSERT_NE(table, nullptr);
        const auto rows = table->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_EQ(rows.size(), static_cast<qsizetype>(phases));
        for (QWidget* row : rows) {
            EXPECT_EQ(row->height(), row->sizeHint().height()) << phases;
            for (auto* label : row->findChildren<QLabel*>())
                EXPECT_GE(label->height(), label->sizeHint().height()) << label->text().toStdString();
        }
        if (phases > 8) {
            EXPECT_GT(table->verticalScrollBar()->maximum(), 0);
        } else {
            EXPECT_EQ(table->verticalScrollBar()->maximum(), 0);
        }
    }
}

// The start time keeps itself current: while it counts seconds it moves on with them, so a page
// shown at the end of a scan does not say "0 seconds ago" for a minute.
TEST(ScanMetricsView, TheStartTimeKeepsItselfCurrent)
{
    LanguageScope en("en");
    ScanRunMetrics m;
    m.startedAt = Date::now().addingSeconds(-61);
    ScanMetricsView view(m);
    const QString first = view.startedText();
    EXPECT_TRUE(first.startsWith(QStringLiteral("1 minute, "))) << first.toStdString();
    EXPECT_TRUE(waitUntil([&] { return view.startedText() != first; }, 3000)) << first.toStdString();
}

// The summary of a run reads whole in the smallest window at the largest text size, in German with
// long figures and a long start time: no tile and no start time passes the card's edge or is cut,
// and the start time stays on one line.
TEST(ScanMetricsView, TheSummaryReadsWholeInTheSmallestWindowAtTheLargestText)
{
    ScreenRegistry::registerBuiltScreens();
    LanguageScope de("de");
    StateFixture f;
    f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
    AppState& s = f.make();
    s.setTextSize(DKTextSize::extraLarge);
    ScanRunMetrics m;
    m.startedAt = Date::now().addingSeconds(-(2 * 86400 + 23 * 3600 + 30));
    m.totalDurationMs = 59'990;
    m.filesScanned = 12'345'678;
    m.bytesScanned = 987'654'321'000;
    m.skippedCount = 12'345;
    m.phases = {{QStringLiteral("Traversal"), 41'440, 12'345'678, {}, {}, {}}, {QStringLiteral("Empfehlungen"), 1'440, 9, {}, {}, {}}};
    s.setLastScanMetrics(m);
    MainWindow w(s);
    w.resize(MainWindow::kMinimumSize);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    s.navigate(NavigationTarget::fromSection(AppSection::diagnostics), NavigationSource::sidebar);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    auto* log = shownScreen<DiagnosticLogView>(w);
    ASSERT_NE(log, nullptr);
    auto* view = log->findChild<ScanMetricsView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->startedText(), QStringLiteral("2 Tage, 23 Stunden her"));
    EXPECT_EQ(view->tileValues().front(), QStringLiteral("59.99 s"));
    int checked = 0;
    for (auto* label : view->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(view) || view->phaseTable()->isAncestorOf(label))
            continue;
        const std::string text = label->text().toStdString();
        const QRect at(label->mapTo(view, QPoint()), label->size());
        EXPECT_GE(at.left(), 0) << text;
        EXPECT_LE(at.right(), view->width()) << text;
        EXPECT_GE(label->width(), QFontMetrics(label->font()).horizontalAdvance(label->text())) << text << ": on one line, whole";
        EXPECT_GE(label->height(), label->sizeHint().height()) << text;
        ++checked;
    }
    EXPECT_GE(checked, 9) << "four tiles of two lines and the start time";
}

// In the smallest window, in German at the largest text size, the diagnostics log's card of a real
// run (the gallery's picture) is shown whole: nothing passes its right edge, it is not squeezed
// below what it needs, and its phase rows keep their height and scroll.
TEST(ScanMetricsView, ARealRunFitsTheSmallestWindowAtTheLargestText)
{
    ScreenRegistry::registerBuiltScreens();
    const auto& shots = ScreenRegistry::screenshots();
    const auto shot = std::find_if(shots.begin(), shots.end(), [](const auto& s) { return s.name == QLatin1String("diagnostics-largest-text"); });
    ASSERT_NE(shot, shots.end());
    LanguageScope de("de");
    StateFixture f;
    f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
    AppState& s = f.make();
    shot->fixture(s);
    ASSERT_TRUE(s.lastScanMetrics());
    const auto phases = static_cast<qsizetype>(s.lastScanMetrics()->phases.size());
    EXPECT_GE(phases, 17);
    MainWindow w(s);
    w.resize(960, 640);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    s.navigate(*shot->target, NavigationSource::sidebar);
    QCoreApplication::processEvents();
    auto* log = shownScreen<DiagnosticLogView>(w);
    ASSERT_NE(log, nullptr);
    auto* view = log->findChild<ScanMetricsView*>();
    ASSERT_NE(view, nullptr);
    QCoreApplication::processEvents();
    EXPECT_GE(view->height(), view->minimumSizeHint().height());
    for (auto* label : view->findChildren<QLabel*>()) {
        if (!label->isVisibleTo(view) || view->phaseTable()->isAncestorOf(label))
            continue;
        const QRect at(label->mapTo(view, QPoint()), label->size());
        EXPECT_LE(at.right(), view->width()) << label->text().toStdString();
        EXPECT_GE(label->width(), label->minimumSizeHint().width()) << label->text().toStdString();
    }
    QScrollArea* table = view->phaseTable();
    const auto rows = table->widget()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
    ASSERT_EQ(rows.size(), phases);
    EXPECT_GE(table->viewport()->height(), 3 * rows.front()->height());
    EXPECT_GT(table->verticalScrollBar()->maximum(), 0);
    for (QWidget* row : rows) {
        EXPECT_EQ(row->height(), row->sizeHint().height());
        // The columns leave room for the widest value at this size.
        for (auto* label : row->findChildren<QLabel*>())
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
    }
}
