#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "ui/apps/PackageManagerView.h"
#include "ui/design/DKResponsivePicker.h"
#include "ui/design/SharedViews.h"
#include "ui/design/UiText.h"
#include "ui/history/StorageForecastView.h"
#include "ui/history/StorageHistoryView.h"
#include "ui/history/StorageTimelineView.h"
#include "ui/map/AnalyzeModel.h"
#include "ui/map/MapWidgets.h"
#include "ui/map/TreemapCanvas.h"
#include "ui/map/TreemapView.h"
#include "ui/scan/ScanMetricsView.h"
#include "ui/settings/DiagnosticLogView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

constexpr int kFiguresSettleMs = 10000;

// Tab through the X server until `reached` holds for the focused control. After each key the
// focus is checked: it is on a control inside the window.
::testing::AssertionResult tabUntilFocused(QWidget* window, const std::function<bool(QWidget*)>& reached, int maxKeys = 80)
{
    for (int i = 0; i < maxKeys; ++i) {
        if (reached(QApplication::focusWidget()))
            return ::testing::AssertionSuccess();
        QWidget* before = QApplication::focusWidget();
        if (!pressKeyInX(QStringLiteral("Tab")))
            return ::testing::AssertionFailure() << "xdotool failed";
        // A control that keeps Tab for a part of its own keeps the focus; wait for a move a while.
        (void)QTest::qWaitFor([&] { return QApplication::focusWidget() != before; }, 2000);
        QWidget* now = QApplication::focusWidget();
        if (!now || !window->isAncestorOf(now))
            return ::testing::AssertionFailure() << "Tab " << i << " took the focus to " << focusDescription(now).toStdString() << " from "
                                                 << focusDescription(before).toStdString();
    }
    return ::testing::AssertionFailure() << "not reached after " << maxKeys << " presses of Tab; the focus is on "
                                         << focusDescription(QApplication::focusWidget()).toStdString();
}

QStringList labelTexts(const QWidget* root)
{
    QStringList out;
    for (const QLabel* label : root->findChildren<QLabel*>())
        if (label->isVisibleTo(root))
            out << label->text();
    return out;
}

StorageSource figuresSource(const QString& id, const std::vector<qint64>& categorySizes)
{
    StorageSource s;
    s.id = id;
    s.displayName = id;
    for (size_t i = 0; i < categorySizes.size(); ++i) {
        const QString cid = id + QStringLiteral(".c%1").arg(int(i) + 1, 2, 10, QLatin1Char('0'));
        s.categories.emplace_back(cid, cid, RiskLevel::low, TrustLevel::verified, BenefitLevel::high,
                                  std::vector<FSNodePtr>{FSNode::create(QUrl::fromLocalFile(QStringLiteral("/h/") + cid), cid, false,
                                                                        categorySizes[i], std::nullopt, std::nullopt)},
                                  std::nullopt);
    }
    return s;
}

// The real window at 1100×700 past the first run, over the gallery's scanned home with its
// history, with the figures of these tests: a run of 2.5 minutes, a fit of 0.8, Homebrew read
// and nothing found, and a largest source of twelve categories whose eleventh is the largest.
// The keyboard starts on the sidebar.
struct FiguresWindow {
    FiguresWindow()
    {
        ScreenRegistry::registerBuiltScreens();
        f.services.diagnosticLogText = [](const std::optional<Date>&) { return QStringLiteral("2026-12-14 scan finished"); };
        f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
        f.defaults->setString(QString::fromLatin1(AnalyzeModel::kModeKey), QStringLiteral("treemap"));
        s = &f.make();
        s->setHasCompletedOnboarding(true);
        const auto& shots = ScreenRegistry::screenshots();
        const auto history = std::find_if(shots.begin(), shots.end(), [](const auto& shot) { return shot.name == QLatin1String("history"); });
        EXPECT_NE(history, shots.end());
        if (history != shots.end())
            history->fixture(*s);

        ScanRunMetrics m;
        m.startedAt = Date::now().addingSeconds(-300);
        m.totalDurationMs = 150'000;
        m.filesScanned = 12'345;
        m.bytesScanned = 4'000'000'000;
        m.phases = {{QStringLiteral("Traversal"), 850, 12'345, {}, {}, {}},
                    {QStringLiteral("Quellen"), 1000, 12, {}, {}, {}},
                    {QStringLiteral("Duplikate"), 59'999, 3, {}, {}, {}},
                    {QStringLiteral("Empfehlungen"), 60'000, std::nullopt, {}, {}, {}}};
        s->setLastScanMetrics(m);
        DiagnosticEvent event;
        event.id = QUuid::createUuid();
        event.timestamp = Date::now();
        event.component = QStringLiteral("Scan");
        event.message = QStringLiteral("Scan abgeschlossen");
        s->setDiagnosticEvents({event});

        if (const auto& result = s->currentForecast(); result && result->forecast()) {
            StorageForecast forecast = *result->forecast();
            forecast.rSquared = 0.8;
            s->setCurrentForecast(StorageForecastResult(forecast));
        }

        s->setHomebrewPackages({});
        s->setHomebrewStatus(SourceStatus::available());

        std::vector<qint64> twelve;
        for (int i = 1; i <= 12; ++i)
            twelve.push_back(i == 11 ? 60'000'000'000 : 2'000'000'000 - i * 100'000'000);
        s->setStorageSources({figuresSource(QStringLiteral("big"), twelve), figuresSource(QStringLiteral("small"), {3'000'000'000}),
                              figuresSource(QStringLiteral("tiny"), {1'000'000'000})});

        w = std::make_unique<MainWindow>(*s);
        w->resize(1100, 700);
        w->show();
        w->activateWindow();
        active = QTest::qWaitForWindowActive(w.get(), kFiguresSettleMs);
        if (QWidget* start = w->sidebar()->tabStop()) {
            start->setFocus(Qt::TabFocusReason);
            onSidebar = QTest::qWaitFor([&] { return QApplication::focusWidget() == start; }, kFiguresSettleMs);
        }
    }

    template <typename T>
    T* open(AppSection section)
    {
        openFromSidebar(*w, *s, section);
        T* screen = nullptr;
        if (!QTest::qWaitFor([&] { return (screen = shownScreen<T>(*w)) != nullptr; }, kFiguresSettleMs))
            return nullptr;
        QTest::qWait(100); // the title takes the focus on arrival
        return screen;
    }

    StateFixture f;
    AppState* s = nullptr;
    std::unique_ptr<MainWindow> w;
    bool active = false;
    bool onSidebar = false;
};

} // namespace

// Runs on an X server with a window manager (scripts/with-window-manager). The diagnostics log,
// reached from the sidebar by keys: the run's durations keep their point in German as in
// English, the counts beside them are grouped as the language does, and Export pressed from the
// keyboard shows the log's text.
TEST(FiguresUnderWindowManager, RunDurationsKeepTheirPointAndTheLogExportsFromTheKeyboard)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager";
    for (const char* language : {"de", "en"}) {
        LanguageScope scope(language);
        FiguresWindow fw;
        ASSERT_TRUE(fw.active && fw.onSidebar) << language;
        auto* log = fw.open<DiagnosticLogView>(AppSection::diagnostics);
        ASSERT_NE(log, nullptr) << language;
        auto* metrics = log->findChild<ScanMetricsView*>();
        ASSERT_NE(metrics, nullptr) << language;
        const QStringList tiles = metrics->tileValues();
        ASSERT_EQ(tiles.size(), 4) << language;
        EXPECT_EQ(tiles[0], QStringLiteral("2.5 min")) << language;
        EXPECT_EQ(tiles[1], QLatin1String(language) == QLatin1String("de") ? QStringLiteral("12.345") : QStringLiteral("12,345"))
            << language;
        const QStringList shown = labelTexts(metrics);
        for (const char* duration : {"850 ms", "1.00 s", "60.00 s", "1.0 min"})
            EXPECT_TRUE(shown.contains(QString::fromLatin1(duration))) << language << ": " << duration << " in "
                                                                       << shown.join(QStringLiteral(" | ")).toStdString();

        ASSERT_TRUE(tabUntilFocused(fw.w.get(), [&](QWidget* f) { return f == log->exportButton(); })) << language;
        ASSERT_TRUE(pressKeyInX(QStringLiteral("space")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return log->exportSheet() && log->exportSheet()->isVisible(); }, kFiguresSettleMs)) << language;
        EXPECT_EQ(log->exportSheet()->text(), QStringLiteral("2026-12-14 scan finished"));
        ASSERT_TRUE(QTest::qWaitFor([&] { return log->exportSheet()->isAncestorOf(QApplication::focusWidget()); }, kFiguresSettleMs))
            << language << ": the focus is on " << focusDescription(QApplication::focusWidget()).toStdString();
        ASSERT_TRUE(pressKeyInX(QStringLiteral("Escape")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return !log->exportSheet(); }, kFiguresSettleMs)) << language;
    }
}

// The storage history, reached from the sidebar by keys: the forecast's fit reads 0.80 under
// "R²" in both languages, and a range chosen in the timeline's picker from the keyboard is taken.
TEST(FiguresUnderWindowManager, TheForecastsFitKeepsItsPointAndTheTimelineTakesARangeFromTheKeyboard)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager";
    for (const char* language : {"de", "en"}) {
        LanguageScope scope(language);
        FiguresWindow fw;
        ASSERT_TRUE(fw.active && fw.onSidebar) << language;
        auto* history = fw.open<StorageHistoryView>(AppSection::storageHistory);
        ASSERT_NE(history, nullptr) << language;
        ASSERT_NE(history->forecast(), nullptr) << language;
        const QStringList shown = labelTexts(history->forecast());
        EXPECT_TRUE(shown.contains(QStringLiteral("0.80"))) << language << ": " << shown.join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(shown.contains(QStringLiteral("R²"))) << language;
        EXPECT_FALSE(shown.contains(QStringLiteral("0,80"))) << language;

        ASSERT_NE(history->timeline(), nullptr) << language;
        DKResponsivePicker* picker = history->timeline()->rangePicker();
        const auto range = history->timeline()->range();
        // A segment of another range than the one shown (or the picker's menu, where it is narrow).
        const auto onOtherRange = [&](QWidget* f) {
            if (!f || !picker->isAncestorOf(f))
                return false;
            auto* segment = qobject_cast<QAbstractButton*>(f);
            return !segment || !segment->isChecked();
        };
        ASSERT_TRUE(tabUntilFocused(fw.w.get(), onOtherRange)) << language;
        const bool menu = qobject_cast<QComboBox*>(QApplication::focusWidget()) != nullptr;
        ASSERT_TRUE(pressKeyInX(menu ? QStringLiteral("Down") : QStringLiteral("space")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return history->timeline() && history->timeline()->range() != range; }, kFiguresSettleMs))
            << language;
    }
}

// The package manager's screen after a scan that read Homebrew and found nothing, reached from
// the sidebar by keys: "No Homebrew found" under the counts 0, 0, 0 and the sort order, which
// takes a choice from the keyboard.
TEST(FiguresUnderWindowManager, PackagesFoundNothingStandUnderZeroCountsAndTheSortOrder)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager";
    for (const char* language : {"de", "en"}) {
        LanguageScope scope(language);
        const bool de = QLatin1String(language) == QLatin1String("de");
        FiguresWindow fw;
        ASSERT_TRUE(fw.active && fw.onSidebar) << language;
        auto* packages = fw.open<PackageManagerView>(AppSection::packageManager);
        ASSERT_NE(packages, nullptr) << language;
        ASSERT_EQ(packages->body(), PackageManagerModel::Body::empty) << language;
        EXPECT_EQ(packages->headerText(), de ? QStringLiteral("0 Pakete · 0 Formulae · 0 Casks") : QStringLiteral("0 packages · 0 formulae · 0 casks"));
        ASSERT_TRUE(packages->showsSortOrder()) << language;
        ASSERT_TRUE(packages->sortMenu()->isVisible()) << language;
        const auto empties = packages->findChildren<EmptyStateView*>();
        ASSERT_EQ(empties.size(), 1) << language;
        EXPECT_EQ(empties.front()->titleText(), UiText::t("Kein Homebrew gefunden")) << language;

        ASSERT_TRUE(tabUntilFocused(fw.w.get(), [&](QWidget* f) { return f == packages->sortMenu(); })) << language;
        ASSERT_TRUE(pressKeyInX(QStringLiteral("Down")));
        EXPECT_TRUE(QTest::qWaitFor([&] { return packages->sortMenu()->currentIndex() == 1; }, kFiguresSettleMs)) << language;
        EXPECT_EQ(packages->sortMenu()->currentText(), UiText::t("Name")) << language;
        EXPECT_EQ(QApplication::focusWidget(), packages->sortMenu()) << language;
        EXPECT_EQ(packages->body(), PackageManagerModel::Body::empty) << language;
    }
}

// The storage map, reached from the sidebar by keys: Return on the largest source's tile drills
// into it, and the legend then names the first eight of its twelve categories in their order,
// not the eleventh, which is the largest.
TEST(FiguresUnderWindowManager, TheMapDrillsFromTheKeyboardAndItsLegendNamesTheFirstEight)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager";
    for (const char* language : {"de", "en"}) {
        LanguageScope scope(language);
        FiguresWindow fw;
        ASSERT_TRUE(fw.active && fw.onSidebar) << language;
        auto* map = fw.open<TreemapView>(AppSection::analyze);
        ASSERT_NE(map, nullptr) << language;
        ASSERT_NE(map->legend(), nullptr) << language;
        EXPECT_EQ(map->legend()->entries().size(), 3u) << language;

        ASSERT_TRUE(tabUntilFocused(fw.w.get(), [&](QWidget* f) { return f && f == map->canvas(); })) << language;
        ASSERT_EQ(map->canvas()->hoveredID(), QStringLiteral("big")) << language << ": the largest tile is current first";
        ASSERT_TRUE(pressKeyInX(QStringLiteral("Return")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return map->shownLevel() == AnalyzeModel::Level::source; }, kFiguresSettleMs)) << language;
        ASSERT_TRUE(QTest::qWaitFor([&] { return map->canvas() && QApplication::focusWidget() == map->canvas(); }, kFiguresSettleMs))
            << language << ": the keyboard stays on the map, not on " << focusDescription(QApplication::focusWidget()).toStdString();
        EXPECT_EQ(map->canvas()->scene().items.size(), 12u) << language;
        ASSERT_NE(map->legend(), nullptr) << language;
        const auto& entries = map->legend()->entries();
        ASSERT_EQ(entries.size(), 8u) << language;
        for (size_t i = 0; i < entries.size(); ++i)
            EXPECT_EQ(entries[i].label, QStringLiteral("big.c%1").arg(int(i) + 1, 2, 10, QLatin1Char('0'))) << language << ' ' << i;
    }
}
