#include "state/AppStateTestSupport.h"

#include <QUuid>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

// "Saved results" is said only of results older than the running scan: an earlier run's while
// this one walks, or restored ones; never of what this run has just published.
TEST(AppState, SavedResultsAreOnlyThoseOfAnEarlierRun)
{
    using Kind = ScanPhase::Kind;
    const struct {
        const char* what;
        bool running;
        Kind phase;
        bool lastScan;
        bool restored;
        bool saved;
    } cases[] = {
        {"first scan walking", true, Kind::scanning, false, false, false},
        {"first scan published, tail running", true, Kind::complete, true, false, false},
        {"rescan walking over an earlier run", true, Kind::scanning, true, false, true},
        {"rescan analysing over an earlier run", true, Kind::analyzing, true, false, true},
        {"rescan published, tail running", true, Kind::complete, true, false, false},
        {"idle after a scan", false, Kind::complete, true, false, false},
        {"restored at start", false, Kind::idle, true, true, true},
    };
    for (const auto& c : cases) {
        StateFixture f;
        AppState& s = f.make();
        if (c.running)
            s.setActiveScanRunID(QUuid::createUuid());
        s.setScanPhase(c.phase);
        if (c.lastScan)
            s.setLastScanDate(Date::now());
        if (c.restored)
            s.setCacheDate(Date::now());
        EXPECT_EQ(s.isShowingCachedResults(), c.saved) << c.what;
    }
}
