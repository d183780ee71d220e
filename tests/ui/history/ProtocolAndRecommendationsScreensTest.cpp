/*
 * Drives the cleanup history and the recommendations screen over an AppState made by StateFixture.
 * A test puts data into the state, acts on the view and then reads both the widgets and the state.
 * The confirmation question gets a fixed answer, so nothing waits for a user. In the deletion test
 * the store's functions fail or succeed by a shared flag, which lets one view show first the
 * failure and then the recovery.
 */
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/SharedViews.h"
#include "ui/history/CleanupHistoryView.h"
#include "ui/history/FittedListView.h"
#include "ui/history/HistoryWidgets.h"
#include "ui/shared/RecommendationRow.h"
#include "ui/history/RecommendationsView.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

CleanupRecord run(const char* name, qint64 bytes)
{
    CleanupRecord r;
    r.id = QUuid::createUuid();
    r.displayName = QString::fromLatin1(name);
    r.bytesFreed = bytes;
    r.itemCount = 2;
    return r;
}

// Answers every deletion question with `answer` while it lives.
struct ConfirmerScope {
    explicit ConfirmerScope(bool answer)
    {
        // The stored lambda counts through `this`, so the destructor has to take it back before
        // the counter is gone.
        HistoryWidgets::setConfirmer([this, answer](const QString&, const QString&, QWidget*) {
            ++asked;
            return answer;
        });
    }
    ~ConfirmerScope() { HistoryWidgets::setConfirmer({}); }
    int asked = 0;
};

} // namespace

// A deletion the store could not write is reported and the entries stay on screen; a written
// one empties the list. Nothing happens without the confirmation.
TEST(CleanupProtocolScreen, DeletionsAreConfirmedAndFailuresReported)
{
    StateFixture f;
    // Both lambdas hold a copy of this pointer, so the test can switch the failure off later
    // without replacing the services.
    auto failing = std::make_shared<bool>(true);
    f.services.deleteCleanupRecord = [failing](const QUuid&) {
        if (*failing)
            throw std::runtime_error("read-only");
    };
    f.services.clearCleanupRecords = [failing] {
        if (*failing)
            throw std::runtime_error("read-only");
    };
    AppState& s = f.make();
    LanguageScope de("de"); // after the state, which applies its own language choice
    s.setCleanupHistory({run("npm-Cache", 3'000'000), run("Downloads", 0)});
    CleanupHistoryView view(s);
    ASSERT_NE(view.list(), nullptr);
    EXPECT_EQ(view.list()->model()->rowCount(), 2);

    {
        ConfirmerScope no(false);
        view.deleteEntry(0);
        view.clearAll();
        EXPECT_EQ(no.asked, 2);
        // Pending work gets the chance to finish first, so a late removal would be seen in the
        // size below.
        ASSERT_TRUE(settle());
        EXPECT_EQ(s.cleanupHistory().size(), 2u);
    }
    ConfirmerScope yes(true);
    view.deleteEntry(0);
    // The outcome arrives some time after the call, so the test waits for the text instead of
    // reading it at once.
    ASSERT_TRUE(waitUntil([&] { return !view.failureText().isEmpty(); }));
    EXPECT_EQ(view.failureText(), QStringLiteral("Der Eintrag konnte nicht gelöscht werden und bleibt im Protokoll."));
    ASSERT_NE(view.list(), nullptr);
    EXPECT_EQ(view.list()->model()->rowCount(), 2);

    *failing = false;
    view.clearAllButton()->click();
    ASSERT_TRUE(waitUntil([&] { return s.cleanupHistory().empty(); }));
    ASSERT_TRUE(waitUntil([&] { return view.failureText().isEmpty(); }));
    // With no entries left the list widget is gone and the empty state stands in its place.
    EXPECT_EQ(view.list(), nullptr);
    EXPECT_NE(view.findChild<EmptyStateView*>(), nullptr);
}

TEST(RecommendationsScreen, EmptyStateWithoutRecommendationsAndPanelsOtherwise)
{
    StateFixture f;
    AppState& s = f.make();
    LanguageScope de("de");
    RecommendationsView view(s);
    EXPECT_TRUE(view.showsEmptyState());
    auto* empty = view.findChild<EmptyStateView*>();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->titleText(), QStringLiteral("Keine Empfehlungen"));

    StorageSource source;
    source.id = QStringLiteral("npm");
    source.categories.push_back(SourceCategory::restored(QStringLiteral("npm.cache"), QStringLiteral("npm"), 5'000, std::nullopt,
                                                         RiskLevel::low, TrustLevel::verified, BenefitLevel::high));
    KnowledgeObject object;
    object.displayName = QStringLiteral("npm-Cache");
    Recommendation high(QUuid::createUuid(), source, source.categories[0], object);
    high.setPriority(RecommendationPriority::high);
    // The copy shares the id and content of `high`, so just the priority can make the two rows
    // differ.
    Recommendation low = high;
    low.setPriority(RecommendationPriority::low);
    s.setRecommendations({high, low});
    // Gives the view a round of the event loop to follow the state before its rows are read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(view.showsEmptyState());
    const auto rows = view.rows();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0]->isProminent());
    EXPECT_FALSE(rows[1]->isProminent());
}
