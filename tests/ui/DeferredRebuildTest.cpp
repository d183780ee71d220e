#include "state/AppStateTestSupport.h"
#include "ui/design/DeferredRebuild.h"

#include <QWidget>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

// A burst of changes to watched fields costs one rebuild, other fields none; a rebuild done
// directly drops the one asked for; a gone screen is never rebuilt.
TEST(DeferredRebuild, OneRebuildPerBurstAndNoneAfterTheScreenIsGone)
{
    StateFixture f;
    AppState& s = f.make();
    int rebuilds = 0;
    auto screen = std::make_unique<QWidget>();
    auto* rebuild = new DeferredRebuild(s, {AppState::Field::vmEntries, AppState::Field::mailEntries}, screen.get(), [&] { ++rebuilds; });
    s.setVmEntries({});
    s.setMailEntries({});
    s.setVmEntries({});
    s.setDuplicateGroups({});
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilds, 1);

    s.setDuplicateGroups({});
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilds, 1) << "a field the screen does not show";

    s.setVmEntries({});
    EXPECT_TRUE(rebuild->isPending());
    rebuild->settle();
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilds, 1);

    s.setVmEntries({});
    screen.reset();
    QCoreApplication::processEvents();
    EXPECT_EQ(rebuilds, 1);
}
