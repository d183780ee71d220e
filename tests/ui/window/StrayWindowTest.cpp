#include "state/AppStateTestSupport.h"
#include "ui/gallery/ScreenGalleries.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Records every widget that is shown as a window of its own, apart from pop-ups and tool tips.
class WindowSpy : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto* w = static_cast<QWidget*>(watched);
            const Qt::WindowType type = w->windowType();
            if (w->isWindow() && type != Qt::Popup && type != Qt::ToolTip)
                shown << QString::fromLatin1(w->metaObject()->className());
        }
        return false;
    }
    QStringList shown;
};

} // namespace

// Opening a screen opens no window beside the main one: a widget shown before it has a parent
// appears as a window for a moment and takes the keyboard's focus from the main window.
TEST(StrayWindows, NoScreenOpensAWindowOfItsOwn)
{
    ScreenRegistry::registerBuiltScreens();
    StateFixture f;
    f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
    AppState& s = f.make();
    ScreenGalleries::scannedHome(s);
    MainWindow w(s);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    WindowSpy spy;
    qApp->installEventFilter(&spy);
    for (const AppSection section : allCases<AppSection>()) {
        spy.shown.clear();
        s.navigate(NavigationTarget::fromSection(section), NavigationSource::sidebar);
        QTest::qWait(10);
        EXPECT_TRUE(spy.shown.isEmpty()) << rawValue(section).toStdString() << ": " << spy.shown.join(u", ").toStdString();
        EXPECT_EQ(QApplication::activeWindow(), &w) << rawValue(section).toStdString();
    }
    qApp->removeEventFilter(&spy);
}
