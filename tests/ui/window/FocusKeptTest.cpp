#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/backups/BackupsView.h"
#include "ui/components/FileNodeRow.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/FocusRing.h"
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
#include <QGuiApplication>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <QToolBar>
#include <atomic>
#include <gtest/gtest.h>
#include <memory>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// The bounds are generous for a busy machine; a sound run meets them at once.
constexpr int kSettleMs = 10000;

bool underWindowManager()
{
    return QGuiApplication::platformName() == QLatin1String("xcb") && !qEnvironmentVariableIsEmpty("DISPLAY");
}

QString describe(const QWidget* w)
{
    if (!w)
        return QStringLiteral("nothing");
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->accessibleName().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(w->accessibleName());
    else if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(b->text());
    return text;
}

// Waits until `holds` says yes about the focused control; the message names where the focus is.
::testing::AssertionResult focusSettlesOn(const std::function<bool(QWidget*)>& holds)
{
    if (QTest::qWaitFor([&] { return holds(QApplication::focusWidget()); }, kSettleMs)) {
        // And stays there once the rebuilds of this turn are done.
        QTest::qWait(150);
        if (holds(QApplication::focusWidget()))
            return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "the focus is on " << describe(QApplication::focusWidget()).toStdString();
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
