/*
 * Checks the searches, storage history, favourites, observed folders and background services of
 * AppState against fake services. Many tests follow one pattern: an older request waits at a gate,
 * something newer happens, the gate opens, and the late answer must change nothing. The changes
 * helper counts how often one field is announced while a block runs, which separates a silent
 * return from a write of an equal value. Favourites and observed folders are kept in the fixture's
 * defaults, and a test removes the key first to see whether a call writes it again.
 */
#include "AppStateTestSupport.h"

#include "core/CancellationError.h"
#include "platform/PathNormalization.h"
#include "platform/UuidText.h"

#include <QDeadlineTimer>
#include <algorithm>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using Field = AppState::Field;

namespace {

FSNodePtr searchedFileNode(const QString& path)
{
    return FSNode::create(QUrl::fromLocalFile(path), path.section(QLatin1Char('/'), -1), false, 1, {}, {});
}

// Carries a text and no rules. An empty text therefore makes a query with nothing to look for,
// which the state treats as a request to clear.
FileSearchQuery query(const QString& text)
{
    FileSearchQuery q;
    q.text = text;
    return q;
}

// A tree search that returns one node named after the query, each query waiting at its own
// gate when the test gave it one.
struct TreeSearch {
    // Guards the list of queries and the gates against searches that run at the same time. Tests
    // put their gates in before the first search starts.
    std::mutex mutex;
    std::map<QString, std::shared_ptr<Gate>> gates;
    std::vector<QString> seen;
};

// Like the real search, the fake can end in three ways: a hit under "/hit/", the search's own
// error for "[bad", and a general exception for "crash". The hit carries the query text, so a
// result shows which search it came from.
std::shared_ptr<TreeSearch> fakeTreeSearch(StateFixture& f)
{
    auto search = std::make_shared<TreeSearch>();
    f.services.searchTree = [search](const FSNodePtr&, const FileSearchQuery& q, int limit, const std::stop_token&) {
        EXPECT_EQ(limit, 500);
        // Copied out under the lock and waited at after the lock is released. Waiting inside would
        // hold up every other query at the mutex, and a newer search could not overtake the older
        // one.
        std::shared_ptr<Gate> gate;
        {
            std::lock_guard lock(search->mutex);
            search->seen.push_back(q.text);
            if (search->gates.count(q.text))
                gate = search->gates[q.text];
        }
        if (gate)
            gate->pass();
        if (q.text == QStringLiteral("[bad"))
            throw FileSearchError::invalidRegularExpression(q.text);
        if (q.text == QStringLiteral("crash"))
            throw std::runtime_error("engine");
        return std::vector<FSNodePtr>{searchedFileNode(QStringLiteral("/hit/") + q.text)};
    };
    return search;
}

// Gets a fresh id at each call, so whether two folders count as the same is decided by volume and
// path and not by the id.
ObservedFolder folder(std::optional<VolumeIdentity> volume, std::optional<QString> path)
{
    ObservedFolder o;
    o.id = newUuid();
    o.volumeIdentity = std::move(volume);
    o.lastKnownPath = std::move(path);
    o.displayName = QStringLiteral("f");
    return o;
}

} // namespace

// ---------------------------------------------------------------- file search

TEST(AppStateSearch, OnlyTheLatestSearchIsShown)
{
    StateFixture f;
    auto search = fakeTreeSearch(f);
    auto first = f.gate();
    // The first query alone has a gate; the second runs through and finishes ahead of it.
    search->gates[QStringLiteral("first")] = first;
    AppState& s = f.make();
    // The tree search is used when a root node is present. Without one the state would turn to the
    // search index and the fake would not be called.
    s.setScanRootNode(searchedFileNode(QStringLiteral("/")));

    s.runFileSearch(query(QStringLiteral("first")));
    EXPECT_TRUE(s.isComputingSearch());
    s.runFileSearch(query(QStringLiteral("second")));
    ASSERT_TRUE(waitUntil([&] { return !s.searchResults().empty(); }));
    EXPECT_FALSE(s.isComputingSearch());
    first->open();
    // Gives the late answer of the first search time to arrive. Without this wait the checks could
    // pass just because it had not come in yet.
    ASSERT_TRUE(settle());
    ASSERT_EQ(s.searchResults().size(), 1u);
    EXPECT_EQ(s.searchResults()[0]->path(), QStringLiteral("/hit/second"));
    EXPECT_FALSE(s.isComputingSearch());
}

// A newer search stops the one still running instead of letting it run to its end.
TEST(AppStateSearch, ANewSearchStopsTheRunningOne)
{
    StateFixture f;
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    auto started = f.gate();
    f.services.searchTree = [stopped, started](const FSNodePtr&, const FileSearchQuery& q, int,
                                               const std::stop_token& stop) -> std::vector<FSNodePtr> {
        if (q.text == QStringLiteral("slow")) {
            // Used the other way round from most gates: the search opens it and the test waits, to
            // learn that the search has begun.
            started->open();
            // Bounds the loop at 20 seconds. If the stop does not arrive, the search ends by
            // itself with stopped left false, and the test fails instead of hanging.
            QDeadlineTimer deadline(20000);
            while (!stop.stop_requested() && !deadline.hasExpired())
                std::this_thread::yield();
            *stopped = stop.stop_requested();
            // A stopped search ends with this exception. The state has to tell it from a real
            // failure, or the user would see an error each time a new search replaces an old one.
            throw CancellationError();
        }
        return {searchedFileNode(QStringLiteral("/hit/") + q.text)};
    };
    AppState& s = f.make();
    s.setScanRootNode(searchedFileNode(QStringLiteral("/")));
    s.runFileSearch(query(QStringLiteral("slow")));
    // Waits until the slow search is inside its loop, so the next call stops one that is running
    // and not one that had yet to begin.
    started->pass();
    s.runFileSearch(query(QStringLiteral("fast")));
    ASSERT_TRUE(waitUntil([&] { return !s.isComputingSearch(); }));
    // The busy flag belongs to the fast search and can drop while the slow one is still leaving
    // its loop. The wait lets that one finish before its result is read.
    ASSERT_TRUE(settle());
    EXPECT_TRUE(*stopped);
    ASSERT_EQ(s.searchResults().size(), 1u);
    EXPECT_EQ(s.searchResults()[0]->path(), QStringLiteral("/hit/fast"));
    EXPECT_FALSE(s.searchError()) << "the stopped search reported its stop as an error";
}

// ---------------------------------------------------------------- near duplicates

TEST(AppStateFuzzy, GroupsReplaceTheListAndAStaleSearchChangesNothing)
{
    StateFixture f;
    // Filled on entry, while the stop flags are noted after the gate. The two lists can therefore
    // be in different orders when searches overlap.
    auto seen = std::make_shared<std::vector<size_t>>();
    auto stops = std::make_shared<std::vector<bool>>();
    auto gate = f.gate();
    std::mutex mutex;
    f.services.findFuzzyDuplicates = [&, seen, stops, gate](const std::vector<FSNodePtr>& candidates,
                                                            const std::stop_token& stop) {
        {
            std::lock_guard lock(mutex);
            seen->push_back(candidates.size());
        }
        // The number of candidates tells the searches apart: three wait at the gate, two run
        // through, and one gives an empty answer.
        if (candidates.size() == 3)
            gate->pass();
        {
            std::lock_guard lock(mutex);
            stops->push_back(stop.stop_requested());
        }
        std::vector<FuzzyDuplicateGroup> groups;
        groups.push_back(*FuzzyDuplicateGroup::make(newUuid(), {searchedFileNode(QStringLiteral("/a")), searchedFileNode(QStringLiteral("/b"))},
                                                    FuzzyConfidence::high, 1.0, 1.0));
        if (candidates.size() == 1)
            groups.clear();
        return groups;
    };
    AppState& s = f.make();

    // A search stopped by a newer one leaves the groups to the newer one.
    s.setFuzzySearchCandidates({searchedFileNode(QStringLiteral("/1")), searchedFileNode(QStringLiteral("/2")), searchedFileNode(QStringLiteral("/3"))});
    // Counts both searches, because a stopped one calls its callback as well. A caller that waits
    // for the end is thus not left hanging when a newer search takes over.
    int done = 0;
    s.findFuzzyDuplicates([&] { ++done; });
    s.setFuzzySearchCandidates({searchedFileNode(QStringLiteral("/1")), searchedFileNode(QStringLiteral("/2"))});
    s.findFuzzyDuplicates([&] { ++done; });
    ASSERT_TRUE(waitUntil([&] { return done == 1; }));
    EXPECT_EQ(s.fuzzyDuplicateGroups().size(), 1u);
    // The fake makes a new group id at each call, so an unchanged id proves that the list still
    // comes from the two-candidate search, although both answers look alike otherwise.
    const QUuid kept = s.fuzzyDuplicateGroups()[0].id();
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return done == 2; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(s.fuzzyDuplicateGroups()[0].id(), kept) << "the stopped search replaced the newer result";
    std::sort(seen->begin(), seen->end()); // the two searches ran side by side
    EXPECT_EQ(*seen, (std::vector<size_t>{2, 3}));
    // The two-candidate search passes this point first and was not stopped, which gives false. The
    // one at the gate follows after the newer search has stopped it, which gives true.
    EXPECT_EQ(*stops, (std::vector<bool>{false, true}));

    // An empty result replaces the list and is announced.
    s.setFuzzySearchCandidates({searchedFileNode(QStringLiteral("/1"))});
    done = 0;
    // One announcement for the whole search: the old list stays on screen until the answer arrives
    // and is not emptied at the start.
    EXPECT_EQ(f.changes(Field::fuzzyDuplicateGroups, [&] {
        s.findFuzzyDuplicates([&] { ++done; });
        ASSERT_TRUE(waitUntil([&] { return done == 1; }));
    }), 1);
    EXPECT_TRUE(s.fuzzyDuplicateGroups().empty());
}

TEST(AppStateFuzzy, AScanStartStopsTheSearchAndAMissingFinderChangesNothing)
{
    StateFixture f;
    auto gate = f.gate();
    auto stopped = std::make_shared<std::atomic<bool>>(false);
    f.services.findFuzzyDuplicates = [gate, stopped](const std::vector<FSNodePtr>&, const std::stop_token& stop) {
        gate->pass();
        *stopped = stop.stop_requested();
        return std::vector<FuzzyDuplicateGroup>{*FuzzyDuplicateGroup::make(
            newUuid(), {searchedFileNode(QStringLiteral("/a")), searchedFileNode(QStringLiteral("/b"))}, FuzzyConfidence::low, 0.5, 0.8)};
    };
    // Does nothing, but has to be there: without a pipeline the scan would fail at once instead of
    // staying under way.
    f.services.runScan = [](AppState&, const QUrl&, QUuid, TaskHandle, std::function<void()>) {};
    AppState& s = f.make();
    bool done = false;
    s.findFuzzyDuplicates([&] { done = true; });
    EXPECT_TRUE(s.isFindingFuzzyDuplicates());
    // The flag drops within this call, while the finder is still held at the gate. Its one group
    // comes later, finds the search stopped and is dropped, yet the callback runs all the same.
    s.startScan(QUrl::fromLocalFile(QStringLiteral("/home/u")));
    EXPECT_FALSE(s.isFindingFuzzyDuplicates()) << "a screen would show a search that no longer runs";
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_TRUE(*stopped);
    EXPECT_TRUE(s.fuzzyDuplicateGroups().empty());

    // Candidates replaced without a scan start (results restored meanwhile): the answer for the
    // old candidates is dropped, and the search no longer counts as running.
    s.setFuzzySearchCandidates({searchedFileNode(QStringLiteral("/1")), searchedFileNode(QStringLiteral("/2"))});
    done = false;
    *stopped = false;
    s.findFuzzyDuplicates([&] { done = true; });
    s.setFuzzySearchCandidates({searchedFileNode(QStringLiteral("/3")), searchedFileNode(QStringLiteral("/4"))});
    ASSERT_TRUE(waitUntil([&] { return done; }));
    // No stop was asked for here, so what turned the answer away is the change of candidates.
    // Cancellation alone would not cover this case.
    EXPECT_FALSE(*stopped);
    EXPECT_TRUE(s.fuzzyDuplicateGroups().empty()) << "groups of another scan's files replaced the list";
    EXPECT_FALSE(s.isFindingFuzzyDuplicates());

    // This fixture has no finder. The caller is still told that the search is over, and the list
    // is not announced, since an empty list would say that a search had run and found nothing.
    StateFixture g;
    AppState& t = g.make();
    done = false;
    EXPECT_EQ(g.changes(Field::fuzzyDuplicateGroups, [&] {
        t.findFuzzyDuplicates([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }), 0);
}

// A query of blanks clears at once, starts nothing and cancels what runs.
TEST(AppStateSearch, AnEmptyQueryClearsAndCancels)
{
    StateFixture f;
    auto search = fakeTreeSearch(f);
    auto gate = f.gate();
    search->gates[QStringLiteral("slow")] = gate;
    AppState& s = f.make();
    s.setScanRootNode(searchedFileNode(QStringLiteral("/")));
    // Planted to show that a new search clears the old error at its start, before any answer is
    // there.
    s.setSearchError(FileSearchError::indexUnavailable());
    s.runFileSearch(query(QStringLiteral("slow")));
    EXPECT_FALSE(s.searchError()) << "a new search clears the old error";

    FileSearchQuery blank = query(QStringLiteral("  \n\t"));
    // A rule whose value is blank asks for nothing either. The query counts as empty when both the
    // text and the rules are; a rule with a real value would make it a search.
    blank.rules.push_back({newUuid(), FileSearchField::name, FileSearchOperation::contains, QStringLiteral("   ")});
    // One announcement although the list was empty already: clearing is published without
    // comparing it with what was there.
    EXPECT_EQ(f.changes(Field::searchResults, [&] { s.runFileSearch(blank); }), 1);
    EXPECT_FALSE(s.isComputingSearch());
    EXPECT_FALSE(s.searchError());
    gate->open();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(s.searchResults().empty()) << "the cancelled search showed its result";
    // The blank query did not get as far as the search service; the slow one is the single entry.
    EXPECT_EQ(search->seen, std::vector<QString>{QStringLiteral("slow")});
}

// The text on record is that of the search whose hits are listed, so a screen built again shows
// the two together; forgetting the search takes both, and the answer of one still running never
// arrives.
TEST(AppStateSearch, TheTextOnRecordGoesWithTheHits)
{
    StateFixture f;
    auto search = fakeTreeSearch(f);
    auto gate = f.gate();
    search->gates[QStringLiteral("late")] = gate;
    // Returns one hit for any text, so the check after clearSearch can tell an emptied list from
    // one that was empty all along.
    f.services.globalSearch = [](const QString&, const std::vector<StorageSource>&, const std::vector<AppUsageInfo>&,
                                 const std::vector<KnowledgeObject>&) { return std::vector<GlobalSearchResult>(1); };
    AppState& s = f.make();
    s.setScanRootNode(searchedFileNode(QStringLiteral("/")));

    s.runFileSearch(query(QStringLiteral("iso")));
    // The text is taken over when the search starts, before its hits are in, so this needs no
    // wait.
    EXPECT_EQ(s.searchText(), QStringLiteral("iso"));
    ASSERT_TRUE(waitUntil([&] { return !s.isComputingSearch(); }));
    ASSERT_EQ(s.searchResults().size(), 1u);

    // An empty query clears the hits and the text with them.
    s.runFileSearch(query(QString()));
    EXPECT_EQ(s.searchText(), QString());
    EXPECT_TRUE(s.searchResults().empty());

    s.setSearchError(FileSearchError::indexUnavailable());
    // Finishes within the call and leaves a hit behind, while the file search for the same text
    // waits at its gate. clearSearch has to deal with both states, a finished result and a running
    // task.
    s.updateGlobalSearch(QStringLiteral("late"));
    s.runFileSearch(query(QStringLiteral("late")));
    ASSERT_TRUE(s.isComputingSearch());
    s.clearSearch();
    EXPECT_FALSE(s.isComputingSearch());
    EXPECT_FALSE(s.searchTask());
    EXPECT_FALSE(s.searchError());
    // An empty list has two meanings, no search yet or a search without hits, and this flag
    // separates them. Forgetting the search has to take it back as well.
    EXPECT_FALSE(s.fileSearchHasRun()) << "the screen would say that nothing was found";
    EXPECT_EQ(s.searchText(), QString());
    EXPECT_TRUE(s.globalSearchResults().empty());
    gate->open();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(s.searchResults().empty()) << "the stopped search showed its hits";
}

TEST(AppStateSearch, WhereResultsComeFromAndHowSearchesFail)
{
    // Filled by the fake index, so a case can check whether the index was asked and with which
    // scan.
    struct IndexCall {
        std::optional<Date> date;
        std::optional<QUrl> root;
        int calls = 0;
    };
    struct Case {
        const char* name;
        bool tree;
        bool indexEnabled;
        QString text;
        std::optional<FileSearchError> error;
        int indexCalls;
    };
    // The index is a substitute for a missing tree, not a second try: with a tree it gets 0 calls,
    // even when the tree search fails. With neither tree nor index the answer is indexUnavailable.
    // An invalid pattern keeps its own error, while the general exception from "crash" becomes
    // indexUnavailable too.
    const Case cases[] = {
        {"tree", true, true, QStringLiteral("a"), std::nullopt, 0},
        {"index without a tree", false, true, QStringLiteral("a"), std::nullopt, 1},
        {"index switched off", false, false, QStringLiteral("a"), FileSearchError::indexUnavailable(), 0},
        {"invalid pattern", true, true, QStringLiteral("[bad"), FileSearchError::invalidRegularExpression(QStringLiteral("[bad")), 0},
        {"other engine error", true, true, QStringLiteral("crash"), FileSearchError::indexUnavailable(), 0},
    };
    for (const auto& c : cases) {
        auto index = std::make_shared<IndexCall>();
        StateFixture f;
        fakeTreeSearch(f);
        f.services.searchIndex = [index](const std::optional<Date>& date, const std::optional<QUrl>& root,
                                         const FileSearchQuery&, int limit, const std::stop_token&) {
            EXPECT_EQ(limit, 500);
            index->date = date;
            index->root = root;
            ++index->calls;
            return std::vector<FSNodePtr>{searchedFileNode(QStringLiteral("/indexed"))};
        };
        // Set before the state is built, so that the state starts out with the switch in this
        // position.
        f.defaults->setBool(QStringLiteral("drovenkel.persistentSearchIndex"), c.indexEnabled);
        AppState& s = f.make();
        if (c.tree)
            s.setScanRootNode(searchedFileNode(QStringLiteral("/")));
        // The date and root of the last scan go to the index along with the query, and the checks
        // at the end expect them unchanged.
        s.setLastScanDate(Date(1000));
        s.setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/home/u")));
        // A hit of an earlier search. A failing search has to remove it, since it does not belong
        // to the new text.
        s.setSearchResults({searchedFileNode(QStringLiteral("/old"))});
        s.runFileSearch(query(c.text));
        ASSERT_TRUE(waitUntil([&] { return !s.isComputingSearch(); })) << c.name;
        EXPECT_EQ(s.searchError(), c.error) << c.name;
        // Either hits or an error, not both: for "a" there is a hit and no error, and for "[bad"
        // an error and an empty list, although "/old" was listed before.
        EXPECT_EQ(s.searchResults().empty(), c.error.has_value()) << c.name;
        EXPECT_EQ(index->calls, c.indexCalls) << c.name;
        if (index->calls) {
            EXPECT_EQ(index->date, Date(1000));
            EXPECT_EQ(index->root, QUrl::fromLocalFile(QStringLiteral("/home/u")));
        }
    }
}

TEST(AppStateSearch, SearchTextShortcutAndGlobalSearch)
{
    StateFixture f;
    auto search = fakeTreeSearch(f);
    struct GlobalCall {
        QString query;
        size_t sources = 0, apps = 0, objects = 0;
    };
    auto global = std::make_shared<GlobalCall>();
    f.services.globalSearch = [global](const QString& q, const std::vector<StorageSource>& sources,
                                       const std::vector<AppUsageInfo>& apps, const std::vector<KnowledgeObject>& objects) {
        *global = {q, sources.size(), apps.size(), objects.size()};
        return std::vector<GlobalSearchResult>(1);
    };
    AppState& s = f.make();
    s.setScanRootNode(searchedFileNode(QStringLiteral("/")));
    // Setting the text starts nothing. The search comes from the call below, and the fake then has
    // seen one query with this text.
    s.setSearchText(QStringLiteral("report"));
    s.searchForSearchText();
    ASSERT_TRUE(waitUntil([&] { return !s.isComputingSearch(); }));
    EXPECT_EQ(search->seen, std::vector<QString>{QStringLiteral("report")});

    // One source, two apps and three objects: different sizes, so lists passed in the wrong place
    // would show up in the counts.
    s.setStorageSources({StorageSource{}});
    s.setInstalledApps({AppUsageInfo{}, AppUsageInfo{}});
    s.setCurrentKnowledgeObjects({KnowledgeObject{}, KnowledgeObject{}, KnowledgeObject{}});
    s.updateGlobalSearch(QStringLiteral("xc"));
    // Read right after the call without a wait, so the global search runs within
    // updateGlobalSearch and not as a task of its own.
    EXPECT_EQ(global->query, QStringLiteral("xc"));
    EXPECT_EQ(global->sources, 1u);
    EXPECT_EQ(global->apps, 2u);
    EXPECT_EQ(global->objects, 3u);
    // The same text once more is searched and announced again; equal queries are not skipped. The
    // lists behind the search may have changed in between.
    EXPECT_EQ(f.changes(Field::globalSearchResults, [&] { s.updateGlobalSearch(QStringLiteral("xc")); }), 1);
    EXPECT_EQ(f.changes(Field::globalSearchResults, [&] { s.clearGlobalSearch(); }), 1);
    EXPECT_TRUE(s.globalSearchResults().empty());
}

// ---------------------------------------------------------------- storage history

// Clearing the history takes the series and everything computed from it off the screen once
// both files are written; a failed write is reported and the history stays as it is on disk.
TEST(AppStateHistory, ClearingTheHistoryClearsItsDerivedRecordsOnceWritten)
{
    StateFixture f;
    // Shared with the service so that the test can turn the failing store into a working one
    // without building a new state.
    auto failing = std::make_shared<bool>(true);
    f.services.clearSnapshots = [failing] {
        if (*failing)
            throw std::runtime_error("read-only");
    };
    AppState& s = f.make();
    StorageSnapshot legacy;
    legacy.id = newUuid();
    // From here the two snapshot series and the records computed from them are filled, so that
    // nothing is empty before the first attempt. A new derived record belongs in this list and in
    // both sets of checks.
    s.setStorageSnapshots({legacy});
    StorageSnapshot2 latest;
    latest.id = newUuid();
    s.setLatestSnapshot2(latest);
    s.setHistoricalSnapshots2({latest});
    s.setCurrentGrowthRecords({GrowthRecord{}});
    ScanChangeSummary summary;
    summary.records = {GrowthRecord{}};
    s.setCurrentChangeSummary(summary);
    s.setChangeSummaryUnavailableReason(ScanChangeSummary::Unavailability::noData);
    s.setCurrentInsights({Insight{}});
    s.setCurrentHotspots({StorageHotspot{}});
    s.setCurrentForecast(StorageForecastResult(ForecastUnavailableReason::missingCoverage()));
    s.setPersonalInsights({PersonalInsight{}});
    // Covers all fields filled above in one answer, so a failed clearing that had already emptied
    // one of them would be noticed.
    const auto everythingKept = [&] {
        return s.storageSnapshots().size() == 1 && s.latestSnapshot2() && s.historicalSnapshots2().size() == 1
               && s.currentGrowthRecords().size() == 1 && s.currentChangeSummary() && s.changeSummaryUnavailableReason()
               && s.currentInsights().size() == 1 && s.currentHotspots().size() == 1 && s.currentForecast()
               && s.personalInsights().size() == 1;
    };

    // Two levels with different meanings: the outer one says whether the callback has run, the
    // inner one whether it brought a failure. An outer value that holds nothing inside means
    // success.
    std::optional<std::optional<ErrorInfo>> result;
    s.clearStorageHistory([&](const std::optional<ErrorInfo>& failure) { result = failure; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->has_value()) << "the failed write was reported as done";
    EXPECT_TRUE(everythingKept());

    *failing = false;
    // A single snapshot goes the same way: only once the store removed it.
    f.state->setStorageSnapshots({legacy, StorageSnapshot{newUuid(), {}, {}, {}}});
    // Turns true just for a callback without a failure, so a failed deletion makes the wait run
    // out and the test fail there.
    bool deleted = false;
    s.deleteStorageSnapshot(legacy.id, [&](const std::optional<ErrorInfo>& failure) { deleted = !failure; });
    ASSERT_TRUE(waitUntil([&] { return deleted; }));
    ASSERT_EQ(s.storageSnapshots().size(), 1u);
    EXPECT_NE(s.storageSnapshots()[0].id, legacy.id);

    // Needed before the second attempt: the failure of the first one is still in place, and the
    // wait would be over at once with the old answer.
    result.reset();
    s.clearStorageHistory([&](const std::optional<ErrorInfo>& failure) { result = failure; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_FALSE(result->has_value());
    EXPECT_TRUE(s.storageSnapshots().empty());
    EXPECT_FALSE(s.latestSnapshot2());
    EXPECT_TRUE(s.historicalSnapshots2().empty());
    EXPECT_TRUE(s.currentGrowthRecords().empty());
    EXPECT_FALSE(s.currentChangeSummary());
    EXPECT_FALSE(s.changeSummaryUnavailableReason());
    EXPECT_TRUE(s.currentInsights().empty());
    EXPECT_TRUE(s.currentHotspots().empty());
    EXPECT_FALSE(s.currentForecast());
    EXPECT_TRUE(s.personalInsights().empty());
}

TEST(AppStateHistory, SnapshotSeriesIsLoadedOnlyWhileEmpty)
{
    // Keeps the limit of each read, which gives both the value asked for, 90, and the number of
    // times the store was read.
    auto limits = std::make_shared<std::vector<int>>();
    StateFixture f;
    f.services.loadSnapshots2 = [limits](int limit) {
        limits->push_back(limit);
        StorageSnapshot2 s;
        s.id = newUuid();
        return std::vector<StorageSnapshot2>{s, s};
    };
    AppState& s = f.make();
    bool done = false;
    s.loadHistoricalSnapshotsIfNeeded([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(s.historicalSnapshots2().size(), 2u);
    EXPECT_EQ(*limits, std::vector<int>{90});

    // The series now holds two entries, so this call returns without reading, and the callback
    // runs before it does.
    done = false;
    s.loadHistoricalSnapshotsIfNeeded([&] { done = true; });
    EXPECT_TRUE(done) << "a caller waiting for the load is told at once";
    ASSERT_TRUE(settle());
    EXPECT_EQ(limits->size(), 1u) << "the store was read again";

    // A series written while the store was read (by a scan, or by clearing the history) is
    // newer than what the load found and stays.
    for (bool clearing : {false, true}) {
        StateFixture h;
        auto gate = h.gate();
        h.services.loadSnapshots2 = [gate](int) {
            gate->pass();
            // Three entries, a size that occurs neither in the series written meanwhile, 1, nor in
            // the cleared one, 0. Had the load won, the check would show 3.
            return std::vector<StorageSnapshot2>(3);
        };
        AppState& u = h.make();
        done = false;
        u.loadHistoricalSnapshotsIfNeeded([&] { done = true; });
        bool cleared = false;
        if (clearing)
            u.clearStorageHistory([&](const std::optional<ErrorInfo>&) { cleared = true; });
        else
            u.setHistoricalSnapshots2(std::vector<StorageSnapshot2>(1));
        // When clearing, this waits until the empty series is in place, so the load that follows
        // is the older of the two. In the other case the condition is true at once. An empty
        // series left by clearing must not be taken for one that is still to be loaded.
        ASSERT_TRUE(waitUntil([&] { return cleared || !clearing; }));
        gate->open();
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(u.historicalSnapshots2().size(), clearing ? 0u : 1u) << "clearing " << clearing;
    }

    // An unreadable store gives an empty series.
    StateFixture g;
    g.services.loadSnapshots2 = [](int) -> std::vector<StorageSnapshot2> { throw std::runtime_error("bad file"); };
    AppState& t = g.make();
    done = false;
    // The failure is published once as an empty series and the callback still runs, so a screen
    // can stop waiting.
    EXPECT_EQ(g.changes(Field::historicalSnapshots2, [&] {
        t.loadHistoricalSnapshotsIfNeeded([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }), 1);
    EXPECT_TRUE(t.historicalSnapshots2().empty());
}

// ---------------------------------------------------------------- favourites

TEST(AppStateFavourites, AddPinRemoveAndWrite)
{
    StateFixture f;
    AppState& s = f.make();
    const QString key = QStringLiteral("drovenkel.favorites");
    // The target decides whether something is a favourite, and the id is what pinning and removing
    // go by. favoriteID leads from the one to the other.
    const FavoriteItem xcode{newUuid(), FavoriteTarget::storageSource(QStringLiteral("xcode")), QStringLiteral("Xcode"), {}, false};
    EXPECT_EQ(f.changes(Field::favorites, [&] { s.addFavorite(xcode); }), 1);
    EXPECT_TRUE(f.defaults->contains(key));
    EXPECT_TRUE(s.isFavorite(xcode.target));
    EXPECT_EQ(s.favoriteID(xcode.target), xcode.id);

    // Another item with an equal target: nothing happens, nothing is written.
    f.defaults->remove(key);
    // Id, name and pin flag differ from the first item, and the target alone makes it a duplicate.
    // The existing entry is kept as it is, so the pin of the second one is lost.
    EXPECT_EQ(f.changes(Field::favorites, [&] {
        s.addFavorite({newUuid(), FavoriteTarget::storageSource(QStringLiteral("xcode")), QStringLiteral("other"), {}, true});
    }), 0);
    EXPECT_EQ(s.favorites().size(), 1u);
    // The key was removed beforehand, so its absence proves that the call did not write.
    EXPECT_FALSE(f.defaults->contains(key));

    EXPECT_EQ(f.changes(Field::favorites, [&] { s.toggleFavoritePin(newUuid()); }), 0);
    EXPECT_FALSE(f.defaults->contains(key));
    EXPECT_EQ(f.changes(Field::favorites, [&] { s.toggleFavoritePin(xcode.id); }), 1);
    EXPECT_EQ(s.pinnedFavorites().size(), 1u);
    // Reads the list back from the defaults, which shows that the pin was written and not just
    // changed in memory.
    EXPECT_EQ(AppState::loadFavorites(*f.defaults), s.favorites());

    f.defaults->remove(key);
    // Unlike pinning, removing does not check whether the id was found: the unchanged list is
    // announced and written. Callers can thus see an announcement without a difference.
    EXPECT_EQ(f.changes(Field::favorites, [&] { s.removeFavorite(newUuid()); }), 1);
    EXPECT_TRUE(f.defaults->contains(key)) << "an unknown id still writes the list";
    s.removeFavorite(xcode.id);
    EXPECT_TRUE(s.favorites().empty());
    EXPECT_FALSE(s.favoriteID(xcode.target));
}

TEST(AppStateFavourites, UnavailableOnlyWhenTheTargetIsKnownToBeGone)
{
    StateFixture f;
    AppState& s = f.make();
    const FavoriteItem source{newUuid(), FavoriteTarget::storageSource(QStringLiteral("xcode")), {}, {}, false};
    const FavoriteItem object{newUuid(), FavoriteTarget::knowledgeObject(QStringLiteral("docker")), {}, {}, false};
    // The source and object lists are empty at this point. Taking that for proof would mark every
    // favourite as gone before the first scan has finished.
    EXPECT_FALSE(s.isFavoriteUnavailable(source)) << "before the first scan nothing is known";
    EXPECT_FALSE(s.isFavoriteUnavailable(object));
    // With an entry in the list that is not "xcode", the absence means something, and the
    // favourite turns unavailable. The object list is judged the same way on its own.
    s.setStorageSources({StorageSource{QStringLiteral("npm"), {}, {}, {}, {}}});
    KnowledgeObject other;
    other.id = QStringLiteral("npm");
    s.setCurrentKnowledgeObjects({other});
    EXPECT_TRUE(s.isFavoriteUnavailable(source));
    EXPECT_TRUE(s.isFavoriteUnavailable(object));
    // Adding the missing source makes the favourite available again, so the answer is worked out
    // from the current lists and is not stored with the item.
    s.modifyStorageSources([](AppState::SourceList& l) { l.push_back(StorageSource{QStringLiteral("xcode"), {}, {}, {}, {}}); });
    EXPECT_FALSE(s.isFavoriteUnavailable(source));

    // A section is looked up by its title, so this needs no scan: a title that exists is
    // available, and an unknown one is not.
    EXPECT_FALSE(s.isFavoriteUnavailable({newUuid(), FavoriteTarget::section(QStringLiteral("Duplikate")), {}, {}, false}));
    EXPECT_TRUE(s.isFavoriteUnavailable({newUuid(), FavoriteTarget::section(QStringLiteral("Gibt es nicht")), {}, {}, false}));
    EXPECT_FALSE(s.isFavoriteUnavailable(
        {newUuid(), FavoriteTarget::navigation(NavigationTarget::fromSection(AppSection::duplicates)), {}, {}, false}));
}

// ---------------------------------------------------------------- observed folders

TEST(AppStateObservedFolders, OneFolderPerKnownVolume)
{
    StateFixture f;
    AppState& s = f.make();
    const QString key = QStringLiteral("drovenkel.observedFolders");
    // These two helpers identify a volume in one way at a time, by UUID or by mount point, so a
    // test sees which of them served as the key.
    const auto onVolume = [](const char* uuid) { return VolumeIdentity(QString::fromLatin1(uuid), std::nullopt, std::nullopt, true); };
    const auto atMount = [](const char* mount) {
        return VolumeIdentity(std::nullopt, std::nullopt, QUrl::fromLocalFile(QString::fromLatin1(mount)), true);
    };

    const auto a = folder(onVolume("UUID-1"), QStringLiteral("/Volumes/A/x"));
    s.addObservedFolder(a);
    // Same UUID but another path. The volume outranks the path as a key, so this folder takes the
    // place of the first one.
    const auto b = folder(onVolume("UUID-1"), QStringLiteral("/Volumes/A/y"));
    EXPECT_EQ(f.changes(Field::observedFolders, [&] { s.addObservedFolder(b); }), 2) << "removal and append, each announced";
    ASSERT_EQ(s.observedFolders().size(), 1u);
    EXPECT_EQ(s.observedFolders()[0].id, b.id);

    // Keys from the mount point and from the path; folders with no key at all are all kept.
    s.addObservedFolder(folder(atMount("/mnt/share"), std::nullopt));
    s.addObservedFolder(folder(atMount("/mnt/share"), QStringLiteral("/elsewhere")));
    s.addObservedFolder(folder(std::nullopt, QStringLiteral("/home/u/p")));
    s.addObservedFolder(folder(std::nullopt, QStringLiteral("/home/u/p")));
    s.addObservedFolder(folder(std::nullopt, std::nullopt));
    s.addObservedFolder(folder(std::nullopt, std::nullopt));
    s.addObservedFolder(folder(VolumeIdentity(), std::nullopt)); // a volume without UUID or mount point
    // Counted by key: one for UUID-1, one for /mnt/share, one for /home/u/p, and three without a
    // key, as a volume without UUID or mount point gives none. Treating a missing key as equal to
    // another would leave 4.
    EXPECT_EQ(s.observedFolders().size(), 6u);
    EXPECT_EQ(AppState::loadObservedFolders(*f.defaults), s.observedFolders());
    // A record that cannot be read (a number, a record without its id) is left out alone.
    {
        // The stored value is a JSON array. Cutting off the closing bracket leaves room to append
        // two bad records after the six good ones, and the loader has to return just those six.
        QByteArray stored = *f.defaults->dataValue(key);
        ASSERT_TRUE(stored.endsWith(']'));
        stored.chop(1);
        f.defaults->setData(key, stored + R"(,5,{"displayName":"no id"}])");
        EXPECT_EQ(AppState::loadObservedFolders(*f.defaults), s.observedFolders());
    }

    // Update edits the first match only; unknown ids change nothing; remove always writes.
    f.defaults->remove(key);
    // An unknown id leaves early: no announcement and, as the next check shows, no write.
    EXPECT_EQ(f.changes(Field::observedFolders, [&] { s.updateObservedFolder(newUuid(), [](ObservedFolder& o) { o.displayName = QStringLiteral("x"); }); }), 0);
    EXPECT_FALSE(f.defaults->contains(key));
    s.updateObservedFolder(b.id, [](ObservedFolder& o) { o.scanInterval = FolderScanInterval::daily; });
    EXPECT_EQ(s.observedFolders()[0].scanInterval, FolderScanInterval::daily);
    EXPECT_TRUE(f.defaults->contains(key));
    f.defaults->remove(key);
    // Removing announces and writes even when the id matches nothing, the same as with favourites.
    EXPECT_EQ(f.changes(Field::observedFolders, [&] { s.removeObservedFolder(newUuid()); }), 1);
    EXPECT_TRUE(f.defaults->contains(key));
    s.removeObservedFolder(b.id);
    EXPECT_EQ(s.observedFolders().size(), 5u);
}

// ---------------------------------------------------------------- background services

TEST(AppStateServices, OneCollectionAtATimeWithTheOwnLoginItemFirst)
{
    auto collections = std::make_shared<std::atomic<int>>(0);
    StateFixture f;
    auto gate = f.gate();
    f.services.collectSystemServices = [collections, gate](const std::vector<AppUsageInfo>& apps, bool) {
        // Counted before the wait, so a second collection would show up even while it was held at
        // the gate.
        ++*collections;
        gate->pass();
        SystemServicesResult r;
        r.loginItems.emplace_back(QStringLiteral("Helper"), std::nullopt, QStringLiteral("App"), false,
                                  LoginItem::Source::bundledHelper, false);
        r.systemExtensions.emplace_back(QStringLiteral("com.x.ext"), QStringLiteral("X"), QStringLiteral("T"),
                                        QUrl::fromLocalFile(QStringLiteral("/x")), SystemExtensionItem::Category::other);
        EXPECT_EQ(apps.size(), 1u) << "the copy taken at the start";
        return r;
    };
    AppState& s = f.make();
    // The "/./" is there to show that the path is tidied before it becomes the id of the own login
    // item.
    s.applicationLocation = QUrl::fromLocalFile(QStringLiteral("/opt/drovenkel/./bin/drovenkel"));
    s.setLoginItemEnabled(true);
    s.setInstalledApps({AppUsageInfo{}});
    bool firstDone = false, secondDone = false;
    s.loadSystemServices([&] { firstDone = true; });
    EXPECT_TRUE(s.isLoadingSystemServices());
    // Changed while the collector is still held. It expects one app, so the list has to be copied
    // when the load starts and not read when the work gets going.
    s.setInstalledApps({AppUsageInfo{}, AppUsageInfo{}});
    // A load is under way, so this call starts nothing and runs its callback before it returns.
    // That callback means the call is over, not that the services are there.
    s.loadSystemServices([&] { secondDone = true; });
    EXPECT_TRUE(secondDone) << "the second call returns at once";
    gate->open();
    ASSERT_TRUE(waitUntil([&] { return firstDone; }));
    ASSERT_TRUE(settle());
    EXPECT_EQ(*collections, 1);
    EXPECT_FALSE(s.isLoadingSystemServices());
    ASSERT_TRUE(s.systemServices());
    // The state puts its own entry in front of the one the collector found, which makes two. It
    // takes part only because the login item was enabled above.
    ASSERT_EQ(s.systemServices()->loginItems.size(), 2u);
    const LoginItem& own = s.systemServices()->loginItems[0];
    EXPECT_EQ(own.name(), QStringLiteral("Drovenkel"));
    EXPECT_EQ(own.source(), LoginItem::Source::smAppService);
    EXPECT_EQ(own.lifecycleState(), ServiceLifecycleState::registered);
    EXPECT_EQ(own.id(), QStringLiteral("/opt/drovenkel/bin/drovenkel"));
    EXPECT_FALSE(own.isHidden());
    EXPECT_EQ(s.systemServices()->systemExtensions.size(), 1u);
}

TEST(AppStateServices, StoreBuildListsNoExtensionsAndAMissingCollectorLeavesTheListAbsent)
{
    {
        StateFixture f;
        // The collector still reports an extension, so the empty list below shows that the state
        // itself drops extensions in the store build and does not rely on the collector to do so.
        f.services.isDirectBuild = false;
        f.services.collectSystemServices = [](const std::vector<AppUsageInfo>&, bool) {
            SystemServicesResult r;
            r.systemExtensions.emplace_back(QStringLiteral("com.x.ext"), QStringLiteral("X"), QStringLiteral("T"),
                                            QUrl::fromLocalFile(QStringLiteral("/x")), SystemExtensionItem::Category::other);
            return r;
        };
        AppState& s = f.make();
        bool done = false;
        s.loadSystemServices([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_TRUE(s.systemServices());
        EXPECT_TRUE(s.systemServices()->systemExtensions.empty());
        EXPECT_TRUE(s.systemServices()->loginItems.empty()) << "no own item while the login item is off";
    }
    {
        // No collector is set here. The result stays absent and a log line gives the reason, while
        // the flag drops and the callback runs, so the screen does not wait forever.
        StateFixture f;
        f.recordLogs();
        AppState& s = f.make();
        bool done = false;
        s.loadSystemServices([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_FALSE(s.systemServices()) << "an empty list would claim there are no services";
        EXPECT_FALSE(s.isLoadingSystemServices());
        EXPECT_EQ(f.logsWith(QStringLiteral("Hintergrunddienste konnten nicht gesammelt werden")).size(), 1u);
    }
}

// Without a location set by the shell, the own login item names the running program.
TEST(AppStateServices, OwnLoginItemDefaultsToTheRunningProgram)
{
    StateFixture f;
    f.services.collectSystemServices = [](const std::vector<AppUsageInfo>&, bool) { return SystemServicesResult{}; };
    AppState& s = f.make();
    // The own entry is added for an enabled login item, and with an empty collector result it is
    // the single one in the list.
    s.setLoginItemEnabled(true);
    bool done = false;
    s.loadSystemServices([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    ASSERT_EQ(s.systemServices()->loginItems.size(), 1u);
    // Computed from the running test program in the same way, because its path differs from one
    // build folder to another.
    EXPECT_EQ(s.systemServices()->loginItems[0].id(), standardizedPath(QCoreApplication::applicationFilePath()));
}

// The profiles go to the screen that asked, computed from the applications as they were at
// the call; without a way to compute them the screen is told so instead of getting no apps.
TEST(AppStateServices, SecurityProfilesAreHandedToTheCallerOrReportedMissing)
{
    {
        StateFixture f;
        f.services.isDirectBuild = false;
        f.services.buildSecurityProfiles = [](const std::vector<AppUsageInfo>& apps, bool direct) {
            // The store build was set above, and this checks that the state passes the setting on
            // to the service.
            EXPECT_FALSE(direct);
            AppSecurityProfiles::Report r;
            for (const AppUsageInfo& app : apps)
                r.profiles.emplace_back(app, EvidenceState::unavailable, EvidenceState::unavailable,
                                        std::vector<AppPermissionEntry>{}, false);
            return r;
        };
        AppState& s = f.make();
        AppUsageInfo::Init init;
        // The URL comes back as the id of the profile, which ties the profile to the app that was
        // installed at the call.
        init.url = QUrl::fromLocalFile(QStringLiteral("/Applications/Tool.app"));
        init.name = QStringLiteral("Tool");
        s.setInstalledApps({AppUsageInfo(init)});
        // The outer level says that the callback has run, the inner one whether there is a report.
        // An empty inner value is how the state tells that profiles could not be computed.
        std::optional<std::optional<AppSecurityProfiles::Report>> got;
        s.loadSecurityProfiles([&](std::optional<AppSecurityProfiles::Report> r) { got = std::move(r); });
        // Emptied before the answer is in. The report still has one profile, so it was built from
        // the copy and not from the list as it is now.
        s.setInstalledApps({});
        ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
        ASSERT_TRUE(*got);
        ASSERT_EQ((*got)->profiles.size(), 1u) << "the copy taken at the call";
        EXPECT_EQ((*got)->profiles[0].id(), QUrl::fromLocalFile(QStringLiteral("/Applications/Tool.app")));
    }
    {
        // No way to compute profiles is set in this fixture. The caller gets an empty answer
        // instead of a report with 0 apps, and one log line records the reason.
        StateFixture f;
        f.recordLogs();
        AppState& s = f.make();
        std::optional<std::optional<AppSecurityProfiles::Report>> got;
        s.loadSecurityProfiles([&](std::optional<AppSecurityProfiles::Report> r) { got = std::move(r); });
        ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
        EXPECT_FALSE(*got);
        EXPECT_EQ(f.logsWith(QStringLiteral("Sicherheitsprofile konnten nicht ermittelt werden")).size(), 1u);
    }
}
