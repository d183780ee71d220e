#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/FolderChooser.h"
#include "ui/shared/RecommendationRow.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shared/KnowledgeObjectSheet.h"
#include "ui/overview/OverviewView.h"
#include "ui/scan/ScanStartView.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

void writeSizedFile(const QString& path, qint64 size) { FixtureHome::writeFile(path, QByteArray(static_cast<int>(size), 'x')); }

} // namespace

// A new user's way through the real window: the first run, a scan of a fixture home with the
// program's own services, the overview, and the explanation of its top recommendation.
TEST(FirstStart, FromTheFirstRunThroughAScanToAnExplainedOverview)
{
    FixtureHome fx; // the program's data, caches and settings stay in the fixture
    const QString home = fx.home;
    for (int i = 0; i < 8; ++i)
        writeSizedFile(home + QStringLiteral("/.npm/_cacache/content-v2/sha512/%1/blob").arg(i), 300'000);
    writeSizedFile(home + QStringLiteral("/Projekte/site/node_modules/pkg/index.js"), 40'000);
    writeSizedFile(home + QStringLiteral("/Dokumente/brief.txt"), 2'000);

    LanguageScope de("de");
    ScreenRegistry::registerBuiltScreens();
    StateFixture f;
    f.services = standardAppServices();
    AppState& s = f.make();
    MainWindow w(s);
    w.show();

    // The first run: six pages forward, then "Los geht's".
    // It opens once the window is shown.
    ASSERT_TRUE(waitUntil([&] { return w.findChild<OnboardingView*>() != nullptr; }));
    auto* onboarding = w.findChild<OnboardingView*>();
    for (int i = 0; i < 6; ++i)
        onboarding->forwardButton()->click();
    EXPECT_TRUE(s.hasCompletedOnboarding());
    ASSERT_TRUE(waitUntil([&] { return w.findChild<OnboardingView*>() == nullptr; }));

    // Before a scan the overview is the start screen; its button asks for the folder.
    auto* start = qobject_cast<ScanStartView*>(w.detail()->body());
    ASSERT_NE(start, nullptr);
    FolderChooser::setPanel([&](const AppState&, QWidget*) { return std::optional<QUrl>(QUrl::fromLocalFile(home)); });
    start->findChild<QPushButton*>()->click();
    FolderChooser::setPanel({});
    EXPECT_TRUE(s.isScanning());
    ASSERT_TRUE(waitUntil([&] { return !s.isScanning(); }, 120000));
    ASSERT_TRUE(s.hasScanResult()) << (s.lastError() ? s.lastError()->errorDescription().toStdString() : std::string());

    QCoreApplication::processEvents();
    auto* overview = w.detail()->findChild<OverviewView*>();
    ASSERT_NE(overview, nullptr);
    RecommendationRow* row = overview->topRecommendationRow();
    ASSERT_NE(row, nullptr);
    row->click();
    ASSERT_TRUE(row->showsDetail());
    KnowledgeObjectSheet* sheet = row->detailSheet();
    EXPECT_EQ(sheet->presentation().displayName, row->recommendation().knowledgeObject().displayName);
    EXPECT_FALSE(sheet->presentation().isFallback);
    sheet->reject();
    ASSERT_TRUE(waitUntil([&] { return !row->showsDetail(); }));
}
