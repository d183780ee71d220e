#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SidebarView.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {
QString overviewRow(MainWindow& w)
{
    const auto& rows = w.sidebar()->rows();
    return rows.empty() ? QString() : rows.front()->text();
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
