#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/backups/BackupsView.h"
#include "ui/components/FileNodeRow.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/FocusRing.h"
#include "ui/files/JunkView.h"
#include "ui/files/LargeFilesView.h"
#include "ui/map/AnalyzeModel.h"
#include "ui/map/MapWidgets.h"
#include "ui/map/SunburstView.h"
#include "ui/map/TreemapCanvas.h"
#include "ui/map/TreemapView.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolBar>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// The bounds are generous for a busy machine; a sound run meets them at once.
constexpr int kSettleMs = 10000;

// Waits until `holds` says yes about the focused control and still does once the rebuilds of
// that turn are done; the message names where the focus is. A rebuild that ends meanwhile may
// park the focus for a turn or two before the control that took its place gets it back (slowly
// on a busy machine), so a yes taken away is waited for again.
::testing::AssertionResult focusSettlesOn(const std::function<bool(QWidget*)>& holds)
{
    const QDeadlineTimer deadline(kSettleMs);
    while (QTest::qWaitFor([&] { return holds(QApplication::focusWidget()); }, int(deadline.remainingTime()))) {
        QTest::qWait(150);
        if (holds(QApplication::focusWidget()))
            return ::testing::AssertionSuccess();
        if (deadline.hasExpired())
            break;
    }
    return ::testing::AssertionFailure() << "the focus is on " << focusDescription(QApplication::focusWidget()).toStdString();
}

StorageSource mapSource(const QString& id, qint64 bytes)
{
    StorageSource s;
    s.id = id;
    s.displayName = id;
    s.categories.emplace_back(id + QStringLiteral(".c"), id, RiskLevel::low, TrustLevel::verified, BenefitLevel::high,
                              std::vector<FSNodePtr>{FSNode::create(QUrl::fromLocalFile(QStringLiteral("/t/") + id), id, false,
                                                                    bytes, std::nullopt, std::nullopt)},
                              std::nullopt);
    return s;
}

FSNodePtr bigFile(const QString& name, qint64 size)
{
    return FSNode::create(QUrl::fromLocalFile(QStringLiteral("/h/") + name), name, false, size, std::nullopt, std::nullopt);
}

// The real window past the first run, after a scan of /h as far as the screens read it, with a
// clean-up that moves whatever it is given.
struct FocusWindow {
    explicit FocusWindow(const std::function<void(AppServices&)>& adjust = {})
    {
        f.services.cleanup = [](const std::vector<CleanupItem>& items, const QString&, const QString&, const QString&) {
            CleanupOutcome out;
            for (const auto& i : items)
                out.trashed.push_back(i.url);
            return out;
        };
        if (adjust)
            adjust(f.services);
        f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
        s = &f.make();
        s->setHasCompletedOnboarding(true);
        s->setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/h")));
        s->setLastScanDate(Date::now());
        w = std::make_unique<MainWindow>(*s);
        w->resize(1200, 800);
        w->show();
        w->activateWindow();
        active = QTest::qWaitForWindowActive(w.get(), kSettleMs);
    }
    template <typename T>
    T* open(AppSection section)
    {
        s->navigate(NavigationTarget::fromSection(section), NavigationSource::sidebar);
        T* screen = nullptr;
        if (!QTest::qWaitFor([&] { return (screen = w->detail()->findChild<T*>()) != nullptr; }, kSettleMs))
            return nullptr;
        // The title takes the focus on arrival; the test puts it where the user goes next.
        QTest::qWait(100);
        return screen;
    }
    static bool onToolbar(const QWidget* focus) { return focus && qobject_cast<QToolBar*>(focus->parentWidget()); }

    StateFixture f;
    AppState* s = nullptr;
    std::unique_ptr<MainWindow> w;
    bool active = false;
};

struct ConfirmEverything {
    ConfirmEverything() { CleanupActionButton::setConfirmer([](const QString&, const QString&, QWidget*) { return true; }); }
    ~ConfirmEverything() { CleanupActionButton::setConfirmer({}); }
};

} // namespace

// Runs on an X server with a window manager (scripts/with-window-manager). Move to Trash on a
// row of the large files from the keyboard: the row goes, and the keyboard stays on the list's
// Move to Trash of the row that took its place, never on the toolbar; Down moves on from there.
TEST(FocusUnderWindowManager, MoveToTrashInLargeFilesKeepsTheKeyboardOnTheNextRow)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager";
    LanguageScope en("en");
    ConfirmEverything confirm;
    FocusWindow fw;
    ASSERT_TRUE(fw.active);
    fw.s->setLargeFiles({bigFile(QStringLiteral("a.iso"), 3'000'000'000), bigFile(QStringLiteral("b.iso"), 2'000'000'000),
                         bigFile(QStringLiteral("c.iso"), 1'000'000'000)});
    auto* view = fw.open<LargeFilesView>(AppSection::largeFiles);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->largestList(), nullptr);
    FileNodeListView* list = view->largestList();
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(0, 0));
    const int trash = int(FileNodeRow::Part::trash);
    for (int i = 0; i < 4 && list->focusedPart() != trash; ++i) {
        ASSERT_TRUE(pressKeyInX(QStringLiteral("Tab")));
        ASSERT_TRUE(focusSettlesOn([&](QWidget* f) { return f == list; })) << "Tab " << i;
    }
    ASSERT_EQ(list->focusedPart(), trash);

    ASSERT_TRUE(pressKeyInX(QStringLiteral("Return")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fw.s->largeFiles().size() == 2; }, kSettleMs));
    EXPECT_TRUE(focusSettlesOn([&](QWidget* f) {
        auto* now = view->largestList();
        return now && f == now && now->currentIndex().row() == 0 && now->focusedPart() == trash;
    }));
    EXPECT_FALSE(fw.onToolbar(QApplication::focusWidget()));
    auto* now = view->largestList();
    ASSERT_NE(now, nullptr);
    EXPECT_TRUE(now->showsFocusOn(0, trash)) << "the keyboard's ring went with it";

    ASSERT_TRUE(pressKeyInX(QStringLiteral("Down")));
    EXPECT_TRUE(focusSettlesOn([&](QWidget* f) { return f == now && now->currentIndex().row() == 1; }));
}

// "Analyse backups" pressed from the keyboard: the button becomes Cancel while the analysis
// runs and the analysis button again afterwards; the keyboard stays on it throughout.
TEST(FocusUnderWindowManager, AnalyseBackupsKeepsTheKeyboardOnItsButton)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager";
    auto release = std::make_shared<std::atomic<bool>>(false);
    for (const char* language : {"en", "de"}) {
        LanguageScope scope(language);
        release->store(false);
        FocusWindow fw([release](AppServices& services) {
            services.isDirectBuild = true;
            services.backupScan = [release](const TaskHandle&) {
                while (!release->load())
                    QThread::msleep(5);
                return BackupScanResults{};
            };
        });
        ASSERT_TRUE(fw.active);
        auto* view = fw.open<BackupsView>(AppSection::backups);
        ASSERT_NE(view, nullptr);
        ASSERT_NE(view->headerButton(), nullptr) << language;
        view->headerButton()->setFocus(Qt::TabFocusReason);
        const auto onItsButton = [&](QWidget* f) { return f && f == view->headerButton(); };
        ASSERT_TRUE(focusSettlesOn(onItsButton));

        ASSERT_TRUE(pressKeyInX(QStringLiteral("space")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return fw.s->backupScanInProgress(); }, kSettleMs)) << language;
        EXPECT_TRUE(focusSettlesOn(onItsButton)) << language << ", while it runs";
        release->store(true);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !fw.s->backupScanInProgress(); }, kSettleMs)) << language;
        EXPECT_TRUE(focusSettlesOn(onItsButton)) << language << ", after it ran";
        EXPECT_FALSE(fw.onToolbar(QApplication::focusWidget())) << language;
    }
}

// The map's picker of the rendering, from the keyboard: each choice rebuilds the map, and the
// keyboard stays on the picker's button just pressed; Tab and Shift+Tab move between them.
TEST(FocusUnderWindowManager, TheMapPickerKeepsTheKeyboardOnTheChosenRendering)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager";
    for (const char* language : {"en", "de"}) {
        LanguageScope scope(language);
        FocusWindow fw;
        ASSERT_TRUE(fw.active);
        fw.s->defaults().setString(QString::fromLatin1(AnalyzeModel::kModeKey), QStringLiteral("treemap"));
        fw.s->setStorageSources({mapSource(QStringLiteral("a"), 500), mapSource(QStringLiteral("b"), 300)});
        auto* map = fw.open<TreemapView>(AppSection::analyze);
        ASSERT_NE(map, nullptr);
        ASSERT_NE(map->header(), nullptr);
        map->header()->picker()->button(AnalyzeViewMode::treemap)->setFocus(Qt::TabFocusReason);
        // The button of a mode on whichever picker the map shows now.
        const auto pickerButton = [&](AnalyzeViewMode mode) -> QAbstractButton* {
            MapHeader* header = map->sunburst() ? map->sunburst()->header() : map->header();
            return header && header->picker() ? header->picker()->button(mode) : nullptr;
        };
        const auto on = [&](AnalyzeViewMode mode) {
            return [&, mode](QWidget* f) { return f && f == pickerButton(mode); };
        };
        ASSERT_TRUE(focusSettlesOn(on(AnalyzeViewMode::treemap))) << language;

        ASSERT_TRUE(pressKeyInX(QStringLiteral("Tab")));
        ASSERT_TRUE(focusSettlesOn(on(AnalyzeViewMode::sunburst))) << language;
        ASSERT_TRUE(pressKeyInX(QStringLiteral("space")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return map->sunburst() != nullptr; }, kSettleMs)) << language;
        EXPECT_TRUE(focusSettlesOn(on(AnalyzeViewMode::sunburst))) << language << ", after choosing the sunburst";
        EXPECT_NE(FocusRing::ringAround(QApplication::focusWidget()), nullptr) << language;

        ASSERT_TRUE(pressKeyInX(QStringLiteral("shift+Tab")));
        ASSERT_TRUE(focusSettlesOn(on(AnalyzeViewMode::treemap))) << language;
        ASSERT_TRUE(pressKeyInX(QStringLiteral("space")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return map->sunburst() == nullptr && map->canvas() != nullptr; }, kSettleMs)) << language;
        EXPECT_TRUE(focusSettlesOn(on(AnalyzeViewMode::treemap))) << language << ", after choosing the treemap";
    }
}

namespace {

// Where the keyboard is, by row: a list's current row, or the screen row (with an accessible
// name) around a control; `onRemove` says whether the focused control is what moves that row
// (the list itself, or a Move to Trash button).
struct FocusedRow {
    QString name;
    bool onRemove = false;
};
FocusedRow focusedRow()
{
    QWidget* f = QApplication::focusWidget();
    if (auto* list = qobject_cast<FileNodeListView*>(f)) {
        const auto node = list->currentIndex().data(FileNodeRow::NodeRole).value<FSNodePtr>();
        return {node ? node->name() : QStringLiteral("no row"), true};
    }
    const bool onButton = f && qobject_cast<CleanupActionButton*>(f->parentWidget());
    for (QWidget* w = f ? f->parentWidget() : nullptr; w; w = w->parentWidget())
        if (!w->accessibleName().isEmpty() && !qobject_cast<CleanupActionButton*>(w))
            return {w->accessibleName().section(QLatin1Char(','), 0, 0), onButton};
    return {focusDescription(f), false};
}

// Answers the confirmation from the keyboard, as a user does: the dialog runs a loop of its own,
// so its keys are typed from a timer inside that loop. Tab until "Move to Trash" has the focus,
// then Space; `focusAfterEachKey` lists which button had the focus before each key.
struct ConfirmByKeys {
    QStringList focusAfterEachKey;
    QTimer driver;
    QPointer<QWidget> pressedOn; // where the focus was when the last key went
    int waited = 0;
    ConfirmByKeys()
    {
        driver.setInterval(250);
        QObject::connect(&driver, &QTimer::timeout, [this] {
            // As a user, it types once the sheet is up and holds the keyboard: on a busy machine
            // the window manager hands the focus over a little later.
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || !box->isActiveWindow() || !box->isAncestorOf(QApplication::focusWidget()))
                return;
            // The next key once the last one has moved the focus (or after a while, when it did not).
            if (QApplication::focusWidget() == pressedOn && ++waited < 8)
                return;
            waited = 0;
            pressedOn = QApplication::focusWidget();
            auto* button = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
            focusAfterEachKey << (button ? button->text() : focusDescription(QApplication::focusWidget()));
            const bool onMove = button && button->text() == QStringLiteral("Move to Trash");
            pressKeyInX(onMove ? QStringLiteral("space") : QStringLiteral("Tab"));
            if (onMove || focusAfterEachKey.size() > 6)
                driver.stop();
        });
        driver.start();
    }
};

} // namespace

// Runs on an X server with a window manager (scripts/with-window-manager). A row chosen with the
// keyboard whose item changed after the scan: the user presses its remove key, confirms from the
// keyboard, the engine refuses the move, and the keyboard is on that row again, not on another.
TEST(FocusUnderWindowManager, ARefusedMoveLeavesTheKeyboardOnTheRowThatStayed)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager";
    LanguageScope en("en");
    struct Case {
        const char* screen;
        AppSection section;
        QStringList items; // created in the home folder, largest first
        QString nextRowKey;
        QString removeKey;
    };
    const Case cases[] = {
        {"large files", AppSection::largeFiles,
         {QStringLiteral("Downloads/a.iso"), QStringLiteral("Downloads/b.iso"), QStringLiteral("Downloads/c.iso"),
          QStringLiteral("Downloads/d.iso")},
         QStringLiteral("Down"), QStringLiteral("Delete")},
        {"system and app caches", AppSection::junk,
         {QStringLiteral("Library/Caches/com.example.alpha"), QStringLiteral("Library/Caches/com.example.beta"),
          QStringLiteral("Library/Caches/com.example.gamma"), QStringLiteral("Library/Caches/com.example.delta")},
         QStringLiteral("Tab"), QStringLiteral("space")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        const bool files = c.section == AppSection::largeFiles;
        FixtureHome home;
        const auto write = [&](int i, char fill) {
            const QString path = home.home + QLatin1Char('/') + c.items[i];
            FixtureHome::writeFile(files ? path : path + QStringLiteral("/cache.bin"), QByteArray((4 - i) * 512 * 1024, fill));
        };
        for (int i = 0; i < c.items.size(); ++i)
            write(i, 'x');
        ScannedWindow sw(home.home);
        ASSERT_TRUE(sw.scanned);
        MainWindow& w = *sw.window;
        w.resize(1100, 700);
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w, kSettleMs));
        sw.state().navigate(NavigationTarget::fromSection(c.section), NavigationSource::sidebar);
        LargeFilesView* largeFiles = nullptr;
        JunkView* junk = nullptr;
        QWidget* first = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] {
            if (files && (largeFiles = shownScreen<LargeFilesView>(w)) && largeFiles->largestList())
                first = largeFiles->largestList();
            if (!files && (junk = shownScreen<JunkView>(w)) && junk->cleanupButtons().size() == 4)
                first = junk->cleanupButtons().front()->button();
            return first != nullptr;
        }, kSettleMs));
        QTest::qWait(100); // the title takes the focus on arrival; the user goes on from the first row
        if (largeFiles)
            largeFiles->largestList()->setCurrentIndex(largeFiles->largestList()->model()->index(0, 0));
        first->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(focusSettlesOn([&](QWidget* f) { return f == first; }));

        // Key by key to the remove control of the row of the third item, the keyboard in the window
        // after each key.
        const QString target = QFileInfo(c.items[2]).fileName();
        for (int key = 0; key < 12 && !(focusedRow().name == target && focusedRow().onRemove); ++key) {
            ASSERT_TRUE(pressKeyInX(c.nextRowKey));
            ASSERT_TRUE(focusSettlesOn([&](QWidget* f) { return f && f->window() == &w; })) << "key " << key;
        }
        ASSERT_EQ(focusedRow().name, target);
        ASSERT_TRUE(focusedRow().onRemove);

        // Changed after the scan: another item now stands at its path.
        const QString path = home.home + QLatin1Char('/') + c.items[2];
        if (files)
            ASSERT_TRUE(QFile::remove(path));
        else
            ASSERT_TRUE(QDir().rename(path, path + QStringLiteral(".kept")));
        write(2, 'y');

        ConfirmByKeys confirm;
        ASSERT_TRUE(pressKeyInX(c.removeKey));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !confirm.driver.isActive(); }, kSettleMs));
        EXPECT_EQ(confirm.focusAfterEachKey, (QStringList{QStringLiteral("Cancel"), QStringLiteral("Move to Trash")}));
        // The row says why it stayed.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            if (files) {
                const auto* list = largeFiles->largestList();
                const auto& nodes = largeFiles->largestModel()->nodes();
                const auto at = std::find_if(nodes.begin(), nodes.end(), [&](const FSNodePtr& n) { return n->name() == target; });
                return list && at != nodes.end() && list->rowDelegate()->outcomeText((*at)->id()).has_value();
            }
            const auto buttons = junk->cleanupButtons();
            return buttons.size() == 4 && !buttons[2]->outcomeText().isEmpty();
        }, 20000));
        EXPECT_TRUE(focusSettlesOn([&](QWidget* f) { return f && f->window() == &w && focusedRow().name == target && focusedRow().onRemove; }))
            << "the keyboard is on " << focusedRow().name.toStdString();
        EXPECT_TRUE(QFile::exists(path)) << "refused, so still there";
    }
}

// The move of a row runs while the user goes on down the list; when the engine refuses it, the
// keyboard and the current row come back to the row that stayed.
TEST(FocusUnderWindowManager, TheKeyboardComesBackToARefusedRowItLeftWhileTheMoveRan)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager";
    LanguageScope en("en");
    ConfirmEverything confirm;
    // The engine answers once the test lets it (and at the latest when the test ends).
    auto release = std::make_shared<std::atomic<bool>>(false);
    const std::shared_ptr<void> releaseAtEnd(nullptr, [release](void*) { release->store(true); });
    FocusWindow fw([release](AppServices& services) {
        services.cleanup = [release](const std::vector<CleanupItem>& items, const QString&, const QString&, const QString&) {
            for (int waited = 0; !release->load() && waited < 60'000; waited += 10)
                QThread::msleep(10);
            CleanupOutcome out;
            for (const auto& i : items)
                out.failed.push_back({i.url, QStringLiteral("Changed since the scan")});
            return out;
        };
    });
    ASSERT_TRUE(fw.active);
    fw.s->setLargeFiles({bigFile(QStringLiteral("a.iso"), 3'000'000'000), bigFile(QStringLiteral("b.iso"), 2'000'000'000),
                         bigFile(QStringLiteral("c.iso"), 1'000'000'000)});
    auto* view = fw.open<LargeFilesView>(AppSection::largeFiles);
    ASSERT_NE(view, nullptr);
    FileNodeListView* list = view->largestList();
    ASSERT_NE(list, nullptr);
    list->setFocus(Qt::TabFocusReason);
    list->setCurrentIndex(list->model()->index(0, 0));
    ASSERT_TRUE(pressKeyInX(QStringLiteral("Down")));
    ASSERT_TRUE(focusSettlesOn([&](QWidget* f) { return f == list && list->currentIndex().row() == 1; }));
    ASSERT_TRUE(pressKeyInX(QStringLiteral("Delete")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return fw.s->isCleanupInProgress({CleanupItem(QUrl::fromLocalFile(QStringLiteral("/h/b.iso")), 0)}); }, kSettleMs));
    ASSERT_TRUE(pressKeyInX(QStringLiteral("Down")));
    ASSERT_TRUE(focusSettlesOn([&](QWidget* f) { return f == list && list->currentIndex().row() == 2; }));
    ASSERT_TRUE(pressKeyInX(QStringLiteral("Tab")));
    ASSERT_TRUE(focusSettlesOn([&](QWidget* f) { return f == list && list->focusedPart() != ActionRowListView::kRowPart; }));

    release->store(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->rowDelegate()->outcomeText(view->largestModel()->nodes()[1]->id()).has_value(); }, kSettleMs));
    EXPECT_TRUE(focusSettlesOn([&](QWidget* f) { return f == list && list->currentIndex().row() == 1; }))
        << "the current row is " << list->currentIndex().row();
    EXPECT_TRUE(list->showsFocusOn(1, ActionRowListView::kRowPart));
}
