#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/components/FileNodeRow.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/FilterChipRow.h"
#include "ui/files/LargeFilesModel.h"
#include "ui/files/LargeFilesView.h"

#include <QAbstractButton>
#include <QLabel>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using namespace LargeFileFilter;

namespace {

const Date kNow = Date::now();

FSNodePtr largeFile(const QString& name, qint64 size, std::optional<double> accessedDaysAgo = std::nullopt)
{
    std::optional<Date> accessed;
    if (accessedDaysAgo)
        accessed = Date::fromSecondsSinceReference(kNow.secondsSinceReferenceDate() - *accessedDaysAgo * 86400);
    return FSNode::create(QUrl::fromLocalFile(QStringLiteral("/h/") + name), name, false, size, accessed, std::nullopt);
}

} // namespace

// 40 forgotten files and 50 largest, 30 of them the same nodes: 60 candidates, 40 forgotten
// rows and 20 largest; a node with a forgotten file's path that is another object is not
// forgotten; the bars of both sections share one maximum.
TEST(LargeFilesModel, SectionsFromTheTwoLists)
{
    std::vector<FSNodePtr> forgotten, largest;
    for (int i = 0; i < 40; ++i)
        forgotten.push_back(largeFile(QStringLiteral("f%1.mkv").arg(i), 1'000'000'000 - i, 400));
    for (int i = 0; i < 30; ++i)
        largest.push_back(forgotten[size_t(i)]);
    for (int i = 0; i < 20; ++i)
        largest.push_back(largeFile(QStringLiteral("l%1.zip").arg(i), 2'000'000'000 + i, 2));
    const auto all = LargeFilesModel::make(forgotten, largest, {}, kNow);
    EXPECT_EQ(all.candidateCount, 60u);
    EXPECT_EQ(all.forgottenMatches.size(), 40u);
    EXPECT_EQ(all.largestMatches.size(), 20u);
    EXPECT_EQ(all.maxSize, 2'000'000'019);

    // Same path, another object: identity decides.
    const auto twin = largeFile(QStringLiteral("f0.mkv"), 5, 400);
    const auto identity = LargeFilesModel::make({forgotten[0]}, {twin}, {}, kNow);
    EXPECT_EQ(identity.forgottenMatches.size(), 1u);
    EXPECT_EQ(identity.largestMatches.size(), 1u);

    struct Case {
        LargeFilesModel::Filters filters;
        size_t forgottenRows, largestRows;
        int active;
    };
    const std::vector<Case> cases{
        {{MinSize::gb1, FileType::all, MinAge::all}, 0, 20, 1},
        {{MinSize::all, FileType::video, MinAge::all}, 40, 0, 1},
        {{MinSize::all, FileType::archive, MinAge::days365}, 0, 0, 2},
        {{MinSize::all, FileType::all, MinAge::days365}, 40, 0, 1},
        {{MinSize::mb500, FileType::other, MinAge::days30}, 0, 0, 3},
    };
    for (const Case& c : cases) {
        const auto l = LargeFilesModel::make(forgotten, largest, c.filters, kNow);
        EXPECT_EQ(l.forgottenMatches.size(), c.forgottenRows);
        EXPECT_EQ(l.largestMatches.size(), c.largestRows);
        EXPECT_EQ(c.filters.activeCount(), c.active);
    }

    // Only the first 50 of the largest are listed; files of size 0 draw no bar.
    std::vector<FSNodePtr> many;
    for (int i = 0; i < 70; ++i)
        many.push_back(largeFile(QStringLiteral("z%1").arg(i), 0));
    const auto capped = LargeFilesModel::make({}, many, {}, kNow);
    EXPECT_EQ(capped.largestMatches.size(), 50u);
    EXPECT_EQ(capped.maxSize, 0);

}

// The screen in English: chips in the chosen language, the count and reset only while a filter
// is active, and the filter the user chose stays when the last file of its type went to the
// Trash: only the chips and the reset change it.
TEST(LargeFilesView, FiltersCountResetAndTheLastFileOfAType)
{
    LanguageScope en("en");
    StateFixture f;
    f.services.cleanup = [](const std::vector<CleanupItem>& items, const QString&, const QString&, const QString&) {
        CleanupOutcome out;
        for (const auto& i : items)
            out.trashed.push_back(i.url);
        return out;
    };
    AppState& s = f.make();
    const auto video = largeFile(QStringLiteral("film.mkv"), 3'000'000'000, 500);
    s.setForgottenFiles({video});
    s.setLargeFiles({video, largeFile(QStringLiteral("disk.iso"), 2'000'000'000, 1), largeFile(QStringLiteral("notes.txt"), 1'000, 1)});
    LargeFilesView view(s);
    ASSERT_FALSE(view.showsPlaceholder());
    const auto rows = view.chipRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->labelText(), "Minimum size");
    EXPECT_EQ(rows[1]->chips().front()->text(), "All");
    EXPECT_EQ(rows[1]->chips()[4]->text(), "Images");
    EXPECT_TRUE(view.countLabel()->parentWidget()->isHidden());
    EXPECT_EQ(view.forgottenModel()->rowCount(), 1);
    EXPECT_EQ(view.largestModel()->rowCount(), 2);

    rows[1]->chips()[2]->click(); // video
    EXPECT_EQ(view.filters().fileType, FileType::video);
    EXPECT_FALSE(view.countLabel()->parentWidget()->isHidden());
    EXPECT_EQ(view.countLabel()->text(), "1 of 3 files");
    EXPECT_EQ(view.largestList(), nullptr);

    rows[0]->chips()[4]->click(); // ≥ 5 GB: nothing passes
    ASSERT_NE(view.noMatches(), nullptr);
    view.resetButton()->click();
    EXPECT_EQ(view.filters(), LargeFilesModel::Filters{});
    EXPECT_EQ(view.lists().filtered.size(), 3u);

    // Back to videos, then the only video goes to the Trash from its row.
    view.chipRows()[1]->chips()[2]->click();
    CleanupActionButton::setConfirmer([](const QString&, const QString&, QWidget*) { return true; });
    view.forgottenList()->rowDelegate()->moveToTrash(view.forgottenModel()->index(0, 0), &view);
    CleanupActionButton::setConfirmer({});
    ASSERT_TRUE(waitUntil([&] { return s.forgottenFiles().empty() && !view.forgottenList(); }));
    EXPECT_EQ(view.filters().fileType, FileType::video);
    EXPECT_EQ(view.chipRows()[1]->selectedIndex(), 2);
    EXPECT_NE(view.noMatches(), nullptr);
    EXPECT_EQ(view.countLabel()->text(), "0 of 2 files");
    // Another state change rebuilds the lists again; the choice still holds.
    s.setLargeFiles({largeFile(QStringLiteral("disk.iso"), 2'000'000'000, 1)});
    ASSERT_TRUE(waitUntil([&] { return view.lists().candidateCount == 1; }));
    EXPECT_EQ(view.chipRows()[1]->selectedIndex(), 2);
    view.resetButton()->click();
    EXPECT_EQ(view.filters(), LargeFilesModel::Filters{});
    EXPECT_EQ(view.lists().filtered.size(), 1u);
}
