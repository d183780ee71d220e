#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "ui/design/SharedViews.h"
#include "ui/system/SystemMaintenanceModel.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// The empty state the detail pane shows now, or nullptr.
EmptyStateView* shownEmptyState(MainWindow& w)
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    for (EmptyStateView* view : w.detail()->findChildren<EmptyStateView*>())
        if (view->isVisible())
            return view;
    return nullptr;
}

} // namespace

// A home as it is here, without application folders, Homebrew or snapshots, scanned whole:
// every screen of an area says what the scan published about it, as the maintenance tiles and
// the overview do, never "nothing found" or "no results yet" for what was not looked at.
TEST(HonestStates, AScannedLinuxHomeSaysWhatCouldNotBeLookedAt)
{
    LanguageScope en("en");
    FixtureHome home;
    FixtureHome::writeFile(home.home + QStringLiteral("/.cache/pip/http-v2/a/b/c"), QByteArray(200'000, 'p'));
    FixtureHome::writeFile(home.home + QStringLiteral("/Dokumente/brief.txt"), QByteArray(2'000, 'd'));
    ScannedWindow run(home.home);
    ASSERT_TRUE(run.scanned);
    AppState& s = run.state();
    MainWindow& w = *run.window;
    ASSERT_TRUE(s.hasScanResult());
    // On a machine with a Homebrew prefix the apps overview lists its packages beside the reason
    // instead (the dashboard model's test covers that); the other screens say the same either way.
    const bool packagesHere = !s.homebrewPackages().empty();

    // Where the area has a maintenance tile, the screen says what the tile says.
    const QString notHere = QStringLiteral("Not available on this system");
    const struct {
        AppSection section;
        const char* tile;
        QString title; // what the tile and the screen say
    } cases[] = {
        {AppSection::appsDashboard, nullptr, notHere},
        {AppSection::updates, nullptr, notHere},
        {AppSection::appRemnants, "appRemnants", notHere},
        // Read by the backup analysis, which has not run.
        {AppSection::apfsSnapshots, "apfsSnapshots", QStringLiteral("Not checked yet")},
        {AppSection::softwareUpdates, "softwareUpdates", {}},
    };
    const auto tiles = SystemMaintenanceModel::tiles(s, true);
    for (const auto& c : cases) {
        if (packagesHere && c.section == AppSection::appsDashboard)
            continue;
        const std::string name = rawValue(c.section).toStdString();
        QString expected = c.title;
        if (c.tile) {
            const auto tile = std::find_if(tiles.begin(), tiles.end(), [&](const auto& t) { return t.id == QLatin1String(c.tile); });
            ASSERT_NE(tile, tiles.end()) << c.tile;
            const QString tileText = SystemMaintenanceModel::valueText(*tile, QLocale(QStringLiteral("en")));
            if (expected.isEmpty())
                expected = tileText;
            EXPECT_EQ(tileText, expected) << c.tile;
        }
        s.navigate(NavigationTarget::fromSection(c.section), NavigationSource::sidebar);
        EmptyStateView* empty = shownEmptyState(w);
        ASSERT_NE(empty, nullptr) << name;
        EXPECT_EQ(empty->titleText(), expected) << name;
        EXPECT_FALSE(empty->subtitleText().isEmpty()) << "says why: " << name;
    }
}
