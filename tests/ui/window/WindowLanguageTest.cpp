#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/gallery/ScreenGalleries.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/shell/SidebarView.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {
QString overviewRow(MainWindow& w)
{
    const auto& rows = w.sidebar()->rows();
    return rows.empty() ? QString() : rows.front()->text();
}

bool showsLabel(MainWindow& w, const QString& text)
{
    QCoreApplication::processEvents();
    for (const QLabel* label : w.detail()->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}
} // namespace

// The window speaks the language chosen before it was built: the stored choice of an earlier
// run, whatever the locale was before the state was made, and the language a test runs in.
TEST(WindowLanguage, AWindowBuiltAfterTheChoiceSpeaksTheChosenLanguage)
{
    struct Case {
        const char* stored;
        const char* before;
        const char* expected;
    };
    const Case cases[] = {{"de", "en", "Übersicht"}, {"en", "de", "Overview"}};
    for (const auto& c : cases) {
        LanguageScope outer(c.before);
        StateFixture f;
        f.defaults->setString(QStringLiteral("drovenkel.language"), QString::fromLatin1(c.stored));
        f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
        AppState& s = f.make();
        MainWindow w(s);
        EXPECT_EQ(overviewRow(w), QString::fromUtf8(c.expected)) << c.stored;
    }
    for (const char* scoped : {"de", "en"}) {
        LanguageScope scope(scoped);
        StateFixture f;
        f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
        AppState& s = f.make();
        MainWindow w(s);
        EXPECT_EQ(overviewRow(w), QString::fromUtf8(scoped == std::string("de") ? "Übersicht" : "Overview")) << scoped;
        EXPECT_EQ(s.languageCode(), QString::fromLatin1(scoped));
    }
}

// Recommendations and changes made in German follow a switch to English at once, without a new
// scan: on screen and in the state that exports read.
TEST(WindowLanguage, ComputedResultsFollowASwitchOfTheLanguage)
{
    LanguageScope de("de");
    ScreenRegistry::registerBuiltScreens();
    StateFixture f;
    f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
    AppState& s = f.make();
    ScreenGalleries::scannedHome(s);
    MainWindow w(s);
    w.resize(MainWindow::kDefaultSize);
    w.show();
    s.navigate(NavigationTarget::fromSection(AppSection::recommendations), NavigationSource::sidebar);
    ASSERT_TRUE(waitUntil([&] { return showsLabel(w, QStringLiteral("npm-Cache")); }));

    s.setLanguageCode(QStringLiteral("en"));
    ASSERT_TRUE(waitUntil([&] { return showsLabel(w, QStringLiteral("npm cache")); }));
    EXPECT_FALSE(showsLabel(w, QStringLiteral("npm-Cache")));
    ASSERT_TRUE(s.currentChangeSummary());
    EXPECT_EQ(s.currentChangeSummary()->records[0].objectDisplayName, QStringLiteral("Docker images & volumes"));

    s.setLanguageCode(QStringLiteral("de"));
    ASSERT_TRUE(waitUntil([&] { return showsLabel(w, QStringLiteral("npm-Cache")); }));
}
