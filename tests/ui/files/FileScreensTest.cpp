/*
 * Builds the duplicates and category screens on a state with replaced services, operates their
 * controls and checks what they show. Data enters through the setters of the state; a screen reads
 * it when built, and a living one catches up once events are processed. Work that finishes later
 * is awaited with waitUntil or settle before the result is read. Services are replaced before the
 * state is made, and the confirmer and save panel answers are cleared again after use because they
 * are not tied to one screen.
 */
#include "UiTestSupport.h"
#include "export/ExportError.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/ExportSavePanel.h"
#include "ui/files/CategoryView.h"
#include "ui/files/DownloadsView.h"
#include "ui/files/DuplicatesView.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

constexpr qint64 kMebibyte = 1024 * 1024;

// The date counts seconds since the reference date, not since 1970.
FSNodePtr screenFile(const QString& path, qint64 size, std::optional<double> modified = std::nullopt)
{
    std::optional<Date> date;
    if (modified)
        date = Date::fromSecondsSinceReference(*modified);
    return FSNode::create(QUrl::fromLocalFile(path), path.section(QLatin1Char('/'), -1), false, size, std::nullopt, date);
}

// Copy c0 is the newest, and each further one is a second older. All groups share the same hash
// text, so only the id tells them apart. The result of make is used unchecked, so callers must ask
// for enough copies to form a group; here that is 2 or 3.
DuplicateGroup duplicateGroup(qint64 size, int copies, const QString& folder)
{
    std::vector<FSNodePtr> members;
    for (int i = 0; i < copies; ++i)
        members.push_back(screenFile(folder + QStringLiteral("/c%1").arg(i), size, 100 - i));
    return *DuplicateGroup::make(QUuid::createUuid(), size, std::move(members), QStringLiteral("h"));
}

// Triples come first because each wastes two spare copies, 100 MiB, against 1 MiB for a pair. This
// matches the largest-first order on screen, so the first cards are the triples.
std::vector<DuplicateGroup> groups(int pairs, int triples = 0)
{
    std::vector<DuplicateGroup> out;
    for (int i = 0; i < triples; ++i)
        out.push_back(duplicateGroup(50 * kMebibyte, 3, QStringLiteral("/home/u/t%1").arg(i)));
    for (int i = 0; i < pairs; ++i)
        out.push_back(duplicateGroup(kMebibyte, 2, QStringLiteral("/home/u/p%1").arg(i)));
    return out;
}

} // namespace

TEST(DuplicatesView, PlaceholderEmptyStateAndTheNearDuplicateOffer)
{
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    // Neither groups nor candidates exist yet, and only then does the placeholder appear.
    DuplicatesView empty(s);
    EXPECT_TRUE(empty.showsPlaceholder());

    // Candidates only: zero groups and bytes, the offer, and no matches below.
    s.setFuzzySearchCandidates({screenFile(QStringLiteral("/h/a.txt"), 10), screenFile(QStringLiteral("/h/a (1).txt"), 10)});
    DuplicatesView v(s);
    EXPECT_FALSE(v.showsPlaceholder());
    EXPECT_EQ(v.summaryText(), QStringLiteral("0 groups · 0 KB wasted"));
    EXPECT_TRUE(v.showsEmptyState());
    ASSERT_NE(v.fuzzySearchButton(), nullptr);
    EXPECT_TRUE(v.capText().isEmpty());
}

TEST(DuplicatesView, FiltersCountAllGroupsShowFiftyAndReopenPairs)
{
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    s.setDuplicateGroups(groups(118, 2));
    DuplicatesView v(s);
    // The 50 cards are the 2 triples and 48 of the 118 pairs.
    EXPECT_EQ(v.cards().size(), 50);
    EXPECT_EQ(v.capText(), QStringLiteral("Showing 50 of 120 groups, largest first"));
    EXPECT_TRUE(v.summaryText().startsWith(QStringLiteral("120 groups · ")));
    EXPECT_EQ(v.expandedGroupIDs().size(), 118) << "every pair opens, shown or not";
    EXPECT_FALSE(v.cards()[0]->isExpanded()) << "three copies start closed";
    EXPECT_FALSE(v.resetButton()->isVisibleTo(&v));

    // The context keeps what is open; a later screen for the same entry opens the same cards.
    const QUuid triple = v.cards()[0]->group().id();
    QTest::keyClick(v.cards()[0]->header(), Qt::Key_Return); // Enter opens a card as a click does
    EXPECT_TRUE(v.cards()[0]->isExpanded());
    // The context stores ids as upper-case text without braces; a lookup in another form would
    // miss them.
    EXPECT_TRUE(s.navigation().current().context.expandedIDs.contains(triple.toString(QUuid::WithoutBraces).toUpper()));
    // Opening a card updates the current history entry and is not a navigation step of its own.
    EXPECT_EQ(s.navigation().lastTransition(), NavigationTransition::contextUpdate);
    // The second triple is still closed, so the toggle opens instead of closing. It also replaces
    // the whole set: 118 pairs and one triple were open before, and afterwards only the 50 shown
    // cards are.
    v.toggleExpandAll();
    for (DuplicateGroupCard* c : v.cards())
        EXPECT_TRUE(c->isExpanded());
    EXPECT_EQ(v.expandedGroupIDs().size(), 50);
    // Cards 0 and 1 are the triples, so index 5 is a pair.
    v.cards()[5]->header()->click(); // a pair, closed by hand
    EXPECT_FALSE(v.cards()[5]->isExpanded());
    {
        DuplicatesView again(s);
        EXPECT_EQ(again.expandedGroupIDs(), v.expandedGroupIDs());
    }

    // A filter change re-opens the pair the user closed; 3+ leaves the two triples.
    v.setMinWasted(DuplicateFilter::MinWasted::mb10);
    EXPECT_TRUE(v.resetButton()->isVisibleTo(&v));
    EXPECT_EQ(v.cards().size(), 2) << "only the triples waste 10 MiB";
    v.resetFilters();
    EXPECT_TRUE(v.cards()[5]->isExpanded());
    EXPECT_FALSE(v.resetButton()->isVisibleTo(&v));

    // The system toggle is no filter and survives a reset.
    s.setDuplicateGroups({duplicateGroup(kMebibyte, 2, QStringLiteral("/home/u/.cache/x"))});
    QCoreApplication::processEvents();
    EXPECT_TRUE(v.showsEmptyState());
    v.systemToggle()->click();
    EXPECT_EQ(v.cards().size(), 1);
    EXPECT_FALSE(v.resetButton()->isVisibleTo(&v));
    ASSERT_NE(v.cards()[0]->warningBox(), nullptr);
    v.resetFilters();
    EXPECT_TRUE(v.systemToggle()->isChecked());
    EXPECT_EQ(v.cards().size(), 1);
}

TEST(DuplicatesView, NearDuplicateSearchRunsInTheStateAndShowsItsGroups)
{
    LanguageScope en("en");
    StateFixture f;
    auto gate = f.gate();
    // The search blocks in pass() until the test opens the gate, which keeps it running for as
    // long as the checks in between need. Without open() it would never deliver.
    f.services.findFuzzyDuplicates = [gate](const std::vector<FSNodePtr>& candidates, const std::stop_token&) {
        gate->pass();
        std::vector<FuzzyDuplicateGroup> out;
        // All 45 groups hold the same two candidates and differ only by id, which is enough to
        // exceed the number of cards shown.
        for (int i = 0; i < 45; ++i)
            out.push_back(*FuzzyDuplicateGroup::make(QUuid::createUuid(), candidates, FuzzyConfidence::high, 0.999, 1));
        return out;
    };
    AppState& s = f.make();
    s.setFuzzySearchCandidates({screenFile(QStringLiteral("/h/a.txt"), 10), screenFile(QStringLiteral("/h/a (1).txt"), 11)});
    DuplicatesView v(s);
    ASSERT_NE(v.fuzzySearchButton(), nullptr);
    v.fuzzySearchButton()->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(v.fuzzySearchButton(), nullptr) << "the offer turns into progress at once";
    EXPECT_TRUE(s.isFindingFuzzyDuplicates());
    {
        // A screen built meanwhile shows the same running search, and offers no second one.
        DuplicatesView other(s);
        EXPECT_EQ(other.fuzzySearchButton(), nullptr);
        EXPECT_EQ(other.fuzzySection(), nullptr);
    }
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return v.fuzzySection() != nullptr; }));
    // The header counts all groups found, while only the first 30 get a card.
    EXPECT_EQ(v.fuzzySection()->headerCountText(), QStringLiteral("(45)"));
    EXPECT_EQ(v.fuzzySection()->cardCount(), 30);
    EXPECT_TRUE(v.fuzzySection()->isExpanded());
    v.fuzzySection()->header()->click();
    EXPECT_FALSE(v.fuzzySection()->isExpanded());
}

TEST(DuplicatesView, APartlyFailedRemovalIsShownAfterTheCardsAreRebuilt)
{
    LanguageScope en("en");
    StateFixture f;
    // Moves the first item and refuses the others. With three copies two are offered for removal,
    // so one goes and one fails.
    f.services.cleanup = [](const std::vector<CleanupItem>& items, const QString&, const QString&, const QString&) {
        CleanupOutcome out;
        out.trashed.push_back(items[0].url);
        out.bytesFreed = items[0].size;
        for (size_t i = 1; i < items.size(); ++i)
            out.failed.push_back({items[i].url, QStringLiteral("Permission denied")});
        return out;
    };
    AppState& s = f.make();
    s.setDuplicateGroups({duplicateGroup(kMebibyte, 3, QStringLiteral("/home/u/x"))});
    DuplicatesView v(s);
    DuplicateGroupCard* card = v.cards()[0];
    card->header()->click();
    ASSERT_EQ(card->cleanupButton()->items().size(), 2u);
    CleanupActionButton::setConfirmer([](const QString&, const QString&, QWidget*) { return true; });
    card->cleanupButton()->button()->click();
    CleanupActionButton::setConfirmer({});
    // The message is read from the view, not from the card, because the card that started the
    // removal is replaced.
    ASSERT_TRUE(waitUntil([&] { return !v.outcomeText().isEmpty(); }));
    ASSERT_TRUE(settle());
    // Three copies minus one leaves two, still a group, so a card remains to be rebuilt.
    EXPECT_EQ(s.duplicateGroups()[0].members().size(), 2u);
    EXPECT_EQ(v.cards().size(), 1);
    // The old card may be destroyed by now, so its pointer is only compared and never followed.
    EXPECT_NE(v.cards()[0], card) << "the group was rebuilt";
    EXPECT_TRUE(v.outcomeText().contains(QStringLiteral("could not be moved"))) << v.outcomeText().toStdString();
}

TEST(CategoryView, RowsOpenTheirSheetsAndTheArchiveExportReportsAFailure)
{
    LanguageScope en("en");
    QTemporaryDir dir;
    StateFixture f;
    // The file name decides whether the write fails, so one test can cover both results. Failure
    // is reported by throwing, and a short write counts as one too.
    f.services.writeExportFile = [](const QString& path, const QByteArray& data) {
        if (path.endsWith(QStringLiteral("fail.csv")))
            throw ExportError(ExportError::Kind::writeFailed, QStringLiteral("disk full"));
        QFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size())
            throw ExportError(ExportError::Kind::writeFailed, path);
    };
    AppState& s = f.make();
    auto top = std::vector<FSNodePtr>{screenFile(QStringLiteral("/h/=cmd.zip"), 300), screenFile(QStringLiteral("/h/b.iso"), 200)};
    s.setCategoryResults({{FileCategory::video, 700, 3, {screenFile(QStringLiteral("/h/v.mkv"), 700)}},
                          {FileCategory::archive, 500, 2, top},
                          {FileCategory::photo, 0, 0, {}}});
    // Declared after the fixture and so destroyed before it: the window takes its child view down
    // while the state still exists.
    QWidget window;
    auto* v = new CategoryView(s, &window);
    // 700 + 500 + 0 = 1200 bytes, shown in decimal units.
    EXPECT_EQ(v->headerText(), QStringLiteral("1.20 KB analysed"));
    ASSERT_EQ(v->rows().size(), 3);

    v->rows()[0]->click();
    // The cast gives null for any other sheet, so the check that follows also proves which type
    // was opened; archives have a sheet of their own.
    auto* detail = qobject_cast<CategoryDetailSheet*>(v->openedSheet());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->rowCount(), 1);
    detail->reject();
    // The photo category lists no files, yet its row still opens a sheet, which then shows the
    // hint.
    v->rows()[2]->click();
    auto* hint = qobject_cast<CategoryDetailSheet*>(v->openedSheet());
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->showsRescanHint());
    hint->reject();

    v->rows()[1]->click();
    auto* archive = qobject_cast<ArchiveDetailSheet*>(v->openedSheet());
    ASSERT_NE(archive, nullptr);
    archive->searchField()->setText(QStringLiteral("nothing"));
    EXPECT_EQ(archive->footerText(), QStringLiteral("0 files"));

    // The export writes every file of the category whatever the search; a failed write says so.
    QString answer = dir.filePath(QStringLiteral("fail.csv"));
    // The answer is captured by reference, so assigning a new path below redirects the second
    // export without setting the hook again.
    setExportSavePanelAnswer([&](const QString&) { return std::optional<QString>(answer); });
    archive->exportButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !archive->exportMessage().isEmpty(); }));
    EXPECT_TRUE(archive->exportMessage().startsWith(QStringLiteral("Export failed: "))) << archive->exportMessage().toStdString();
    answer = dir.filePath(QStringLiteral("ok.csv"));
    archive->exportButton()->click();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(answer); }));
    setExportSavePanelAnswer({});
    // The file exists as soon as it is opened, before its content and the message are final, so
    // pending work has to finish first. The success then clears the earlier failure message.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(archive->exportMessage().isEmpty());
    QFile written(answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = written.readAll().split('\n');
    // The header and both archives, although the search field still holds a text that matches
    // neither.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_TRUE(lines[1].startsWith("\"'=cmd.zip\"")) << lines[1].toStdString();
}
