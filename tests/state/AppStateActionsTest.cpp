/*
 * Checks how AppState delivers the answers of actions that run in the background: which callbacks
 * are called, with what, and which late answers are dropped. Each test puts its own functions into
 * the services of a StateFixture and then makes the state from it. Gates hold a service call
 * halfway, so that a second action can overtake it before the gate is opened. Flags written by
 * service functions and read by the test are atomic.
 */
#include "AppStateTestSupport.h"

#include <atomic>

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

AppUsageInfo app(const QString& name)
{
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(QStringLiteral("/Applications/") + name + QStringLiteral(".app"));
    init.name = name;
    init.bundleID = QStringLiteral("org.example.") + name;
    return AppUsageInfo(init);
}

AppDataLocation location(const QString& path, qint64 size)
{
    return AppDataLocation(std::nullopt, QStringLiteral("Library/Caches"), QUrl::fromLocalFile(path), size,
                           AppDataAssociationQuality::exactBundleIdentifier);
}

} // namespace

TEST(AppStateActions, ALateFootprintAnswerOfAnOlderRunIsDropped)
{
    StateFixture fx;
    auto slow = fx.gate();
    std::atomic<int> calls{0};
    std::atomic<bool> olderSawStop{false};
    fx.services.appDataFootprint = [&, slow](const AppUsageInfo&, const std::stop_token& stop) {
        // The first call alone waits at the gate. Later calls, including the two at the end of the
        // test, return "/new" at once.
        if (calls.fetch_add(1) == 0) {
            slow->pass(); // the first search is still under way when the second starts
            olderSawStop = stop.stop_requested();
            return std::pair(std::vector{location(QStringLiteral("/old"), 1)}, SourceStatus{});
        }
        return std::pair(std::vector{location(QStringLiteral("/new"), 2)}, SourceStatus{});
    };
    AppState& state = fx.make();
    const AppUsageInfo editor = app(QStringLiteral("Editor"));

    std::vector<QString> answers;
    const auto record = [&answers](std::optional<AppState::AppDataFootprint> f) {
        answers.push_back(f ? f->locations.front().path.toLocalFile() : QStringLiteral("none"));
    };
    const QUuid older = state.appDataFootprint(editor, record);
    // The second search must not start before the first has taken call number 0; otherwise the
    // newer one could end up waiting at the gate.
    ASSERT_TRUE(waitUntil([&] { return calls.load() == 1; }));
    const QUuid newer = state.appDataFootprint(editor, record);
    EXPECT_NE(older, newer);
    EXPECT_FALSE(state.isCurrentActionRun(older));
    EXPECT_TRUE(state.isCurrentActionRun(newer));
    // The newer answer arrives while the older search is still held, so opening the gate
    // afterwards makes "/old" the late one.
    ASSERT_TRUE(waitUntil([&] { return answers.size() == 1; }));
    slow->open();
    ASSERT_TRUE(settle());
    EXPECT_EQ(answers, std::vector<QString>{QStringLiteral("/new")});
    EXPECT_TRUE(olderSawStop.load());
    EXPECT_FALSE(state.isCurrentActionRun(newer)); // answered

    // Another application's search is a subject of its own and does not replace this one.
    int otherAnswers = 0;
    state.appDataFootprint(app(QStringLiteral("Viewer")), [&](auto) { ++otherAnswers; });
    state.appDataFootprint(editor, [&](auto) { ++otherAnswers; });
    ASSERT_TRUE(settle());
    // Had one search replaced the other, only one callback would have been called.
    EXPECT_EQ(otherAnswers, 2);
}

TEST(AppStateActions, AnActionThatCannotAnswerGivesNothingRatherThanAnEmptyList)
{
    StateFixture fx;
    fx.services.isBrowserRunning = [](const BrowserEntry&) -> bool { throw std::runtime_error("no process list"); };
    // An empty function stands for a service that is not there, next to one that throws. Both must
    // reach the callback as an empty optional.
    fx.services.homebrewFootprint = {};
    AppState& state = fx.make();
    // The outer optional tells whether the callback was called, the inner one whether it got an
    // answer. A single optional could not tell "not called" from "no answer".
    std::optional<std::optional<bool>> running;
    BrowserEntry browser;
    browser.bundleID = QStringLiteral("org.example.browser");
    state.queryBrowserRunning(browser, [&](std::optional<bool> r) { running = r; });
    std::optional<std::optional<std::vector<HomebrewFootprintItem>>> footprint;
    HomebrewPackage package;
    package.name = QStringLiteral("wget");
    state.homebrewFootprint(package, [&](auto f) { footprint = std::move(f); });
    ASSERT_TRUE(settle());
    ASSERT_TRUE(running.has_value());
    EXPECT_FALSE(running->has_value());
    ASSERT_TRUE(footprint.has_value());
    EXPECT_FALSE(footprint->has_value());
}

TEST(AppStateActions, ClearingTheLogEmptiesItAndDropsATextReadBeforeTheClear)
{
    StateFixture fx;
    auto reading = fx.gate();
    std::atomic<bool> cleared{false};
    std::atomic<bool> readStarted{false};
    fx.services.diagnosticLogText = [&, reading](const std::optional<Date>&) {
        readStarted = true;
        reading->pass();
        return QStringLiteral("old events");
    };
    fx.services.clearDiagnosticLog = [&] { cleared = true; };
    AppState& state = fx.make();
    DiagnosticEvent event;
    event.message = QStringLiteral("scan finished");
    state.setDiagnosticEvents({event});

    std::vector<std::optional<QString>> texts;
    state.diagnosticLogText(std::nullopt, [&](std::optional<QString> t) { texts.push_back(t); });
    // The read has to be under way before the clear is asked for, so that its text belongs to the
    // old log.
    ASSERT_TRUE(waitUntil([&] { return readStarted.load(); }));
    std::optional<bool> result;
    state.clearDiagnosticLog([&](bool ok) { result = ok; });
    // The clear finishes while the read is still held, so it does not wait for it.
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    reading->open();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(*result);
    EXPECT_TRUE(cleared.load());
    EXPECT_TRUE(state.diagnosticEvents().empty());
    // The reader's callback is not called at all, not even with an empty optional.
    EXPECT_TRUE(texts.empty());

    // The events a start-up load read before the clear do not come back after it.
    StateFixture loading;
    auto held = loading.gate();
    loading.services.diagnosticEvents = [held, event] {
        held->pass();
        return std::vector<DiagnosticEvent>{event};
    };
    // Returning normally counts as a successful clear; throwing, as in the last case below, counts
    // as a failed one.
    loading.services.clearDiagnosticLog = [] {};
    AppState& starting = loading.make();
    bool loaded = false;
    starting.loadPersistedData([&loaded] { loaded = true; });
    std::optional<bool> clearedWhileLoading;
    starting.clearDiagnosticLog([&](bool ok) { clearedWhileLoading = ok; });
    ASSERT_TRUE(waitUntil([&] { return clearedWhileLoading.has_value(); }));
    held->open();
    // The load still reports that it is done; just the events it brought along are discarded.
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    EXPECT_TRUE(starting.diagnosticEvents().empty());

    // A clear that fails says so and keeps the list.
    StateFixture failing;
    failing.services.clearDiagnosticLog = [] { throw std::runtime_error("disk gone"); };
    AppState& other = failing.make();
    other.setDiagnosticEvents({event});
    std::optional<bool> failed;
    other.clearDiagnosticLog([&](bool ok) { failed = ok; });
    ASSERT_TRUE(settle());
    ASSERT_TRUE(failed.has_value());
    // Failure arrives as false through the same callback, and the one event set above is still
    // listed because the log was not emptied.
    EXPECT_FALSE(*failed);
    EXPECT_EQ(other.diagnosticEvents().size(), 1u);
}
