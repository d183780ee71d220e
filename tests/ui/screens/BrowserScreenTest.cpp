/*
 * Checks the browser clean-up from the bottom up: the functions of BrowserScreenModel on entries
 * made by hand, then AppState with replaced services, then the widgets over that state. A clean-up
 * started in the view goes from the clean button through the confirmer to the cleanup service and
 * a rescan, and what stayed behind comes back as a report apart from the rows. Services are set on
 * the StateFixture before make() creates the state. The confirmer belongs to the BrowserView
 * class, not to one view, so tests that set it put an empty one back.
 */
#include "UiTestSupport.h"
#include "analysis/cleanup/BrowserScanner.h"
#include "l10n/L10n.h"
#include "state/AppStateTestSupport.h"
#include "ui/browser/BrowserInlineDetails.h"
#include "ui/browser/BrowserScreenModel.h"
#include "ui/browser/BrowserView.h"
#include "ui/design/UiText.h"
#include "ui/design/Typography.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/FilterChipRow.h"
#include "ui/shell/MainWindow.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Makes a Chromium entry whose data consists of the two given sizes; profiles, extensions and
// categories stay empty. The ID comes from the name in lower case, so "A" gives org.example.a, and
// names that differ only in case would share one ID.
BrowserEntry browser(const QString& name, qint64 http = 0, qint64 cookies = 0)
{
    BrowserEntry e;
    e.name = name;
    e.bundleID = QStringLiteral("org.example.") + name.toLower();
    e.vendor = QStringLiteral("Example");
    e.engineType = BrowserEntry::EngineType::chromium;
    e.storageBreakdown.httpCache = http;
    e.storageBreakdown.cookies = cookies;
    return e;
}

// The paths end in their index, such as /home/u/cookies/0, so an item's file name is a bare number
// in the reports below. With paths = 0 the category has a size but nothing to move.
BrowserCleanupCategory category(const QString& key, qint64 size, bool safe, int paths = 1)
{
    BrowserCleanupCategory c;
    c.key = key;
    c.localizationKey = QStringLiteral("browser.cleanup.") + key;
    c.estimatedSize = size;
    c.isSafe = safe;
    for (int i = 0; i < paths; ++i)
        c.paths.push_back(QUrl::fromLocalFile(QStringLiteral("/home/u/%1/%2").arg(key).arg(i)));
    return c;
}

// A clean-up that moves item i where reasons[i] is empty and refuses it with that reason
// otherwise; the items past the list take its last reason.
std::function<CleanupOutcome(const std::vector<CleanupItem>&, const QString&, const QString&, const QString&)>
cleanupWithReasons(const QStringList& reasons)
{
    // The list is captured by value because the function runs long after the caller's temporary
    // list is gone.
    return [reasons](const std::vector<CleanupItem>& items, const QString&, const QString&, const QString&) {
        CleanupOutcome o;
        for (size_t i = 0; i < items.size(); ++i) {
            // With one reason and three items, the indexes 0, 1 and 2 all become 0, so the three
            // share it. An empty list gives index -1, for which value() returns an empty string,
            // and everything moves.
            const QString reason = reasons.value(std::min<qsizetype>(qsizetype(i), reasons.size() - 1));
            if (reason.isEmpty())
                o.trashed.push_back(items[i].url);
            else
                o.failed.push_back({items[i].url, reason});
        }
        return o;
    };
}

// Sets the ID and the name, which is all that the counting and sorting checks need.
BrowserExtension extension(const QString& name)
{
    BrowserExtension x;
    x.extensionID = name + QStringLiteral("-id");
    x.name = name;
    return x;
}

} // namespace

TEST(BrowserScreenModel, ContentByBuildEntriesScanAndStatus)
{
    const std::vector<BrowserEntry> none;
    const std::vector<BrowserEntry> one{browser(QStringLiteral("A"))};
    const Date date = Date::now();
    const auto missing = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.noBrowserData"));
    // The build kind is decided first: entries and a scan date are present, and the answer is
    // still the sandbox.
    EXPECT_EQ(BrowserScreenModel::content(false, one, date, std::nullopt), BrowserScreenModel::Content::sandbox);
    // Without entries the scan date decides next: none means empty, and with one the source's
    // status tells noResults from unavailable.
    EXPECT_EQ(BrowserScreenModel::content(true, none, std::nullopt, std::nullopt), BrowserScreenModel::Content::empty);
    EXPECT_EQ(BrowserScreenModel::content(true, none, date, SourceStatus::available()), BrowserScreenModel::Content::noResults);
    EXPECT_EQ(BrowserScreenModel::content(true, none, date, missing), BrowserScreenModel::Content::unavailable);
    // Entries win over a status that reports the source as missing.
    EXPECT_EQ(BrowserScreenModel::content(true, one, date, missing), BrowserScreenModel::Content::entries);
}

TEST(BrowserScreenModel, DashboardFiguresTiesAndTints)
{
    LanguageScope en("en");
    // The sizes add up to 100 + 300 + 100 = 500. B's 300 are cookies, so the cache figure is 100 +
    // 100 = 200.
    auto a = browser(QStringLiteral("A"), 100);
    auto b = browser(QStringLiteral("B"), 0, 300);
    auto c = browser(QStringLiteral("C"), 100);
    // Two entries claim to be the default browser; the one earlier in the list, B, is reported.
    b.isDefaultBrowser = c.isDefaultBrowser = true;
    // A and C have two extensions each, which sets up the tie for the browser with the most.
    a.extensions = {extension(QStringLiteral("x")), extension(QStringLiteral("y"))};
    c.extensions = {extension(QStringLiteral("z")), extension(QStringLiteral("w"))};
    // A and C have no profiles and count as one each, so the total is 1 + 2 + 1 = 4.
    b.profiles.resize(2);
    const std::vector<BrowserEntry> entries{a, b, c};
    // The set also holds an ID that belongs to no entry. The running figure counts entries found
    // in the set, not the size of the set, so it is 1 and not 2.
    const auto f = BrowserScreenModel::figures(entries, QSet<QString>{c.bundleID, QStringLiteral("other")});
    EXPECT_EQ(f.installed, 3);
    EXPECT_EQ(f.defaultBrowser->name, QStringLiteral("B"));
    EXPECT_EQ(f.totalData, 500);
    EXPECT_EQ(f.totalCache, 200);
    EXPECT_EQ(f.running, 1);
    EXPECT_EQ(f.totalProfiles, 4); // none counts as one
    EXPECT_EQ(f.largest->name, QStringLiteral("B"));
    EXPECT_EQ(f.mostExtensions->name, QStringLiteral("A")); // the earlier one on a tie
    // Equal totals keep their order.
    ASSERT_EQ(f.sorted.size(), 3u);
    EXPECT_EQ(f.sorted[0]->name, QStringLiteral("B"));
    EXPECT_EQ(f.sorted[1]->name, QStringLiteral("A"));
    EXPECT_EQ(f.sorted[2]->name, QStringLiteral("C"));

    // The checks go by position: the default browser stands on card 0, the byte figures on cards 1
    // and 2, and the running browsers on card 3.
    const auto overview = BrowserScreenModel::overviewCards(f);
    ASSERT_EQ(overview.size(), 4u);
    EXPECT_EQ(overview[0].sublabel, QStringLiteral("Default: B"));
    EXPECT_TRUE(overview[1].opensCleanup && overview[2].opensCleanup);
    EXPECT_FALSE(overview[0].opensCleanup || overview[3].opensCleanup);
    EXPECT_EQ(overview[3].tint, DKColorRole::warning);
    // Four profiles give the second card the accent tint; the single one of the idle case below
    // leaves it muted.
    const auto details = BrowserScreenModel::detailCards(f);
    EXPECT_EQ(details[0].sublabel, QStringLiteral("Most: A (2)"));
    EXPECT_EQ(details[1].tint, DKColorRole::accent);

    // Nothing stored, nobody running, one profile in all: muted figures, the zero text.
    const std::vector<BrowserEntry> idle{browser(QStringLiteral("Z"))};
    // An empty set means it is known that nothing runs, which gives the text "No browser open".
    // The std::nullopt further down means nobody has looked yet, and that shows a dash.
    const auto z = BrowserScreenModel::figures(idle, QSet<QString>{});
    const auto zc = BrowserScreenModel::overviewCards(z);
    EXPECT_EQ(zc[1].tint, DKColorRole::muted);
    EXPECT_EQ(zc[2].tint, DKColorRole::muted);
    EXPECT_EQ(zc[1].value, UiText::bytes(0));
    EXPECT_EQ(zc[3].sublabel, QStringLiteral("No browser open"));
    EXPECT_EQ(BrowserScreenModel::detailCards(z)[1].tint, DKColorRole::muted);
    EXPECT_EQ(BrowserScreenModel::detailCards(z)[0].sublabel, QStringLiteral("Most: Z (0)"));
    // Not yet known who runs: no figure claimed.
    EXPECT_EQ(BrowserScreenModel::overviewCards(BrowserScreenModel::figures(idle, std::nullopt))[3].value, QStringLiteral("—"));
}

TEST(BrowserScreenModel, RowCellsShowDashesForNothing)
{
    // With 4096 bytes of cookies the data cell has a figure while the cache cell has nothing to
    // show, so the two must not be derived from the same number.
    auto cookiesOnly = browser(QStringLiteral("A"), 0, 4096);
    const auto cells = BrowserScreenModel::rowCells(cookiesOnly);
    EXPECT_FALSE(cells.data.muted);
    EXPECT_EQ(cells.cache.text, QStringLiteral("—"));
    EXPECT_TRUE(cells.cache.muted);
    EXPECT_EQ(cells.extensions.text, QStringLiteral("—"));
    // The entry has no profiles, but the cell shows 1, by the same rule as in the dashboard's
    // total.
    EXPECT_EQ(cells.profiles.text, QStringLiteral("1"));
    EXPECT_EQ(BrowserScreenModel::engineText(BrowserEntry::EngineType::unknown), QStringLiteral("—"));
    EXPECT_EQ(BrowserScreenModel::engineTone(BrowserEntry::EngineType::unknown), DKBadgeTone::neutral);
    EXPECT_EQ(BrowserScreenModel::engineTone(BrowserEntry::EngineType::gecko), DKBadgeTone::accent);
}

TEST(BrowserScreenModel, InlineDetailsFactsExtensionsAndStorage)
{
    LanguageScope en("en");
    auto e = browser(QStringLiteral("A"));
    // Neither a version nor an app location is set yet. Each adds one fact when present, so the
    // count goes from 5 here to 7 below.
    EXPECT_EQ(BrowserScreenModel::generalFacts(e, false).size(), 5u);
    e.version = QStringLiteral("131.0");
    e.appURL = QUrl::fromLocalFile(QStringLiteral("/opt/a b/A.app"));
    // The second argument, false above and true here, ends up as the "Yes" of the last fact.
    const auto facts = BrowserScreenModel::generalFacts(e, true);
    ASSERT_EQ(facts.size(), 7u);
    // The path is shown as a local path with its space, not in the encoded form of a URL.
    EXPECT_EQ(facts[4].value, QStringLiteral("/opt/a b/A.app"));
    EXPECT_EQ(facts[6].value, QStringLiteral("Yes"));

    // The order goes by character code, so capitals come before small letters: "Adblock", "Zoom",
    // "adblock". Ignoring case would put both ad blockers ahead of "Zoom".
    e.extensions = {extension(QStringLiteral("Zoom")), extension(QStringLiteral("adblock")), extension(QStringLiteral("Adblock"))};
    QStringList names;
    for (const auto& x : BrowserScreenModel::sortedExtensions(e))
        names << x.name;
    EXPECT_EQ(names, (QStringList{QStringLiteral("Adblock"), QStringLiteral("Zoom"), QStringLiteral("adblock")}));

    // Both checks use an entry without extensions, so the engine alone decides: Chromium gets no
    // note that extensions were not scanned, WebKit does.
    auto none = browser(QStringLiteral("B"));
    EXPECT_FALSE(BrowserScreenModel::showsExtensionsNotScanned(none));
    none.engineType = BrowserEntry::EngineType::webkit;
    EXPECT_TRUE(BrowserScreenModel::showsExtensionsNotScanned(none));

    BrowserStorageBreakdown b;
    EXPECT_TRUE(BrowserScreenModel::storageRows(b).empty());
    // The summary keeps its two lines for a browser without data, whereas the list of rows is
    // empty.
    EXPECT_EQ(BrowserScreenModel::storageSummary(none).size(), 2u);
    // Only sizes above zero become rows: of 5 and -3, and the zeros in the other fields, the 5
    // alone is left.
    b.other = 5;
    b.sessions = -3;
    const auto rows = BrowserScreenModel::storageRows(b);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].labelKey, QStringLiteral("browser.detail.storage.other"));
    EXPECT_FALSE(rows[0].warning);
}

TEST(BrowserScreenModel, CleanupItemsIdentifiersMessagesAndErrors)
{
    LanguageScope en("en");
    auto safari = browser(QStringLiteral("Safari"));
    safari.bundleID = QStringLiteral("com.apple.Safari");
    // The five categories cover the sizes that matter: above zero, zero and below zero, on both
    // sides of the safe flag. One safe category (100) and two cautious ones (40 and 7) hold data
    // and are counted.
    safari.cleanupCategories = {category(QStringLiteral("httpCache"), 100, true, 3), category(QStringLiteral("gpuCache"), 0, true),
                                category(QStringLiteral("cookies"), 40, false), category(QStringLiteral("sessions"), -1, false),
                                category(QStringLiteral("localStorage"), 7, false)};
    EXPECT_EQ(BrowserScreenModel::safeCategories(safari).size(), 1u);
    EXPECT_EQ(BrowserScreenModel::cautionCategories(safari).size(), 2u);

    // The category's size is shared out by whole-number division: 100 over 3 paths gives 33 each,
    // so the items add up to 99.
    const auto items = BrowserScreenModel::makeItems(safari.cleanupCategories[0]);
    ASSERT_EQ(items.size(), 3u);
    for (const auto& i : items)
        EXPECT_EQ(i.size, 33);
    // Without paths there is nothing to share the 9 bytes among, so no item is made.
    EXPECT_TRUE(BrowserScreenModel::makeItems(category(QStringLiteral("x"), 9, true, 0)).empty());

    // The source ID names browser and category together. The category ID leaves the browser out,
    // so it is the same for the cookies of another browser.
    const auto ids = BrowserScreenModel::cleanupIdentifiers(safari, safari.cleanupCategories[2]);
    EXPECT_EQ(ids.sourceID, QStringLiteral("browser.com.apple.Safari.cookies"));
    EXPECT_EQ(ids.categoryID, QStringLiteral("browser.cookies"));
    EXPECT_EQ(ids.displayName, QStringLiteral("Safari – Cookies"));

    // Alone and safe: one line. Cautious on a running browser with two others: four.
    auto lone = browser(QStringLiteral("Lone"));
    // The second category holds no data and does not count as another one, so the message stays a
    // single paragraph.
    lone.cleanupCategories = {category(QStringLiteral("httpCache"), 100, true), category(QStringLiteral("codeCache"), 0, true)};
    EXPECT_EQ(BrowserScreenModel::confirmationMessage(lone, lone.cleanupCategories[0], false).count(QStringLiteral("\n\n")), 0);
    // The paragraphs are separated by blank lines, and the second ends in a list of the other
    // categories with data. Cookies itself is left out, as are gpuCache with 0 and sessions with
    // -1.
    const QString four = BrowserScreenModel::confirmationMessage(safari, safari.cleanupCategories[2], true);
    const QStringList lines = four.split(QStringLiteral("\n\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[1].endsWith(QStringLiteral(": ") + UiText::t("browser.cleanup.httpCache") + QStringLiteral(", ")
                                  + UiText::t("browser.cleanup.localStorage")))
        << lines[1].toStdString();
    EXPECT_TRUE(BrowserScreenModel::confirmationTitle(safari, safari.cleanupCategories[2]).contains(QStringLiteral("Safari")));
    // Cautious cookies are held back while the browser runs; the safe cache is not.
    EXPECT_TRUE(BrowserScreenModel::isHeldWhileRunning(safari.cleanupCategories[2]));
    EXPECT_FALSE(BrowserScreenModel::isHeldWhileRunning(safari.cleanupCategories[0]));

}

// A card's header takes its total from the storage breakdown alone, as the dashboard does, and
// the rows from the categories: a breakdown of nothing reads "No browser data" above rows that
// hold data. The note in place of the rows tells no data from data that no category takes in.
TEST(BrowserScreenModel, ACardsHeaderReadsTheBreakdownAndItsRowsTheCategories)
{
    LanguageScope en("en");
    const QString none = UiText::t("browser.data.empty");
    const QString notHere = UiText::t("browser.data.nothingToClean");
    const auto size = [](qint64 bytes) { return L10n::format(UiText::t("browser.data.size"), {UiText::bytes(bytes)}); };
    auto empty = browser(QStringLiteral("Empty"));
    empty.isInstalled = true;
    // Breakdown and categories agree here: 3000 + 2000 = 5000 in both.
    auto rows = browser(QStringLiteral("Rows"), 3000, 2000);
    rows.cleanupCategories = {category(QStringLiteral("httpCache"), 3000, true), category(QStringLiteral("cookies"), 2000, false)};
    // The 5000 bytes sit in a part of the breakdown for which the entry has no category, and its
    // one category is empty. The header shows the total, and the note has to explain why there is
    // nothing to clean.
    auto elsewhere = browser(QStringLiteral("Elsewhere"));
    elsewhere.storageBreakdown.other = 5000;
    elsewhere.cleanupCategories = {category(QStringLiteral("cookies"), 0, false)};
    auto unmeasured = browser(QStringLiteral("Unmeasured"));
    unmeasured.cleanupCategories = {category(QStringLiteral("httpCache"), 700, true), category(QStringLiteral("gpuCache"), -5, true)};
    // The category claims 3000 while the breakdown knows 1000; the header must follow the
    // breakdown.
    auto smaller = browser(QStringLiteral("Smaller"), 1000);
    smaller.cleanupCategories = {category(QStringLiteral("httpCache"), 3000, true)};
    // For each entry, line is the header's text and note is the text meant for a card without
    // rows. Both depend on the breakdown: where it is empty they are the same "no data" text.
    const struct {
        BrowserEntry entry;
        QString line;
        QString note;
    } cases[] = {
        {empty, none, none},
        {rows, size(5000), notHere},
        {elsewhere, size(5000), notHere},
        // Categories hold data the breakdown does not: the header still reads the breakdown.
        {unmeasured, none, none},
        {smaller, size(1000), notHere},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry.name.toStdString());
        EXPECT_EQ(BrowserScreenModel::dataLine(c.entry), c.line);
        EXPECT_EQ(BrowserScreenModel::emptyNote(c.entry), c.note);
    }
    // Of the sizes 700 and -5 only the first counts as data.
    EXPECT_EQ(BrowserScreenModel::safeCategories(unmeasured).size(), 1u) << "its rows still list the category with data";
}

// The rescan after a clean-up: a stale one (started before a newer one) never overwrites it,
// and a cautious category of a running browser is refused when confirmed.
TEST(BrowserCleanupState, StaleRescanLosesAndRunningBrowserKeepsItsSiteData)
{
    StateFixture f;
    // The gate holds the first scan inside its worker until the test opens it. Gate and counter
    // are shared pointers because the scan function keeps its own hold on them.
    auto first = std::make_shared<Gate>();
    auto calls = std::make_shared<std::atomic<int>>(0);
    f.services.browserScan = [first, calls](const TaskHandle&) {
        // The number is taken before the gate, so the test can see that the first scan has begun
        // while it is still held. It also names the result, which shows later whose list won.
        const int n = ++*calls;
        if (n == 1)
            first->pass();
        BrowserScanResults r;
        r.entries = {browser(QStringLiteral("Scan%1").arg(n))};
        r.status = SourceStatus::available();
        return r;
    };
    f.services.isBrowserRunning = [](const BrowserEntry&) { return true; };
    std::vector<std::vector<CleanupItem>> moved;
    // Records what reaches the service, so that a refusal can be told from a clean-up that ran and
    // failed.
    f.services.cleanup = [&moved](const std::vector<CleanupItem>& items, const QString&, const QString&, const QString&) {
        moved.push_back(items);
        CleanupOutcome o;
        for (const auto& i : items)
            o.trashed.push_back(i.url);
        return o;
    };
    AppState& s = f.make();
    s.rescanBrowsers();
    // The second rescan must not start until the first has taken number 1. Otherwise the newer one
    // could be the one held at the gate.
    ASSERT_TRUE(waitUntil([&] { return calls->load() == 1; }));
    bool secondDone = false;
    s.rescanBrowsers([&] { secondDone = true; });
    ASSERT_TRUE(waitUntil([&] { return secondDone; }));
    ASSERT_EQ(s.browserEntries().size(), 1u);
    EXPECT_EQ(s.browserEntries()[0].name, QStringLiteral("Scan2"));
    // The first finishes last and is dropped.
    first->open();
    // Gives the late result time to arrive before the list is checked again; checking at once
    // would prove nothing.
    ASSERT_TRUE(settle());
    EXPECT_EQ(s.browserEntries()[0].name, QStringLiteral("Scan2"));
    // The generation counts the rescans that were started, including the one whose result was
    // dropped.
    EXPECT_EQ(s.browserRescanGeneration(), 2u);

    auto chrome = browser(QStringLiteral("Chrome"));
    std::optional<CleanupOutcome> outcome;
    // The browser counts as running and the category is cautious, so the state refuses it before
    // the service is called: moved stays empty. The item still comes back as failed, with a reason
    // that names the browser.
    s.cleanBrowserCategory(chrome, category(QStringLiteral("cookies"), 10, false), true,
                           {CleanupItem(QUrl::fromLocalFile(QStringLiteral("/c/Cookies")), 10)}, QStringLiteral("s"),
                           QStringLiteral("c"), QStringLiteral("d"), [&](const CleanupOutcome& o) { outcome = o; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(moved.empty());
    ASSERT_EQ(outcome->failed.size(), 1u);
    EXPECT_TRUE(outcome->failed[0].reason.contains(QStringLiteral("Chrome")));
    EXPECT_EQ(calls->load(), 3); // rescanned all the same

    outcome.reset();
    // The same running browser, but a safe category: this one does reach the service, and its
    // single item is moved.
    s.cleanBrowserCategory(chrome, category(QStringLiteral("httpCache"), 10, true), false,
                           {CleanupItem(QUrl::fromLocalFile(QStringLiteral("/c/Cache")), 10)}, QStringLiteral("s"),
                           QStringLiteral("c"), QStringLiteral("d"), [&](const CleanupOutcome& o) { outcome = o; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }));
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_EQ(outcome->trashed.size(), 1u);
}

// A clean-up's outcome stays beside the browser list, also when the rescan no longer lists what
// stayed: one per browser and category, newest first, the last run of a category replacing the
// one before (a run that moved everything leaves none); a new scan starts without them.
TEST(BrowserCleanupState, OutcomesStayBesideTheListUntilTheNextScan)
{
    StateFixture f;
    // Shared with the scan function, so the test can choose what a later rescan finds after the
    // state has been made.
    auto scanned = std::make_shared<std::vector<BrowserEntry>>();
    f.services.browserScan = [scanned](const TaskHandle&) {
        BrowserScanResults r;
        r.entries = *scanned;
        r.status = SourceStatus::available();
        return r;
    };
    f.services.isBrowserRunning = [](const BrowserEntry&) { return false; };
    // Switches the same service from refusing to moving between two runs.
    auto refuse = std::make_shared<bool>(true);
    f.services.cleanup = [refuse](const std::vector<CleanupItem>& items, const QString&, const QString&, const QString&) {
        CleanupOutcome o;
        for (const auto& i : items) {
            if (*refuse)
                o.failed.push_back({i.url, QStringLiteral("Symbolic link")});
            else
                o.trashed.push_back(i.url);
        }
        return o;
    };
    AppState& s = f.make();
    auto chrome = browser(QStringLiteral("Chrome"), 50, 10);
    chrome.cleanupCategories = {category(QStringLiteral("httpCache"), 50, true), category(QStringLiteral("cookies"), 10, false)};
    s.setBrowserEntries({chrome});
    // The rescan finds nothing it counts: the categories are gone from the list.
    auto rescanned = browser(QStringLiteral("Chrome"));
    *scanned = {rescanned};

    int finished = 0;
    // Starts one clean-up and waits for its own callback. Comparing with before + 1 keeps the
    // callback of an earlier run from ending the wait.
    const auto clean = [&](const BrowserCleanupCategory& c) {
        const int before = finished;
        s.cleanBrowserCategory(chrome, c, !c.isSafe, BrowserScreenModel::makeItems(c), QStringLiteral("s"), QStringLiteral("c"),
                               QStringLiteral("d"), [&](const CleanupOutcome&) { ++finished; });
        return waitUntil([&] { return finished == before + 1; });
    };
    // Writes each outcome as key:moved/failed, so "cookies:0/1" means nothing moved and one item
    // refused. The order of the list is kept, because it is part of what is checked.
    const auto shown = [&] {
        QStringList out;
        for (const auto& r : s.browserCleanupResults())
            out << r.categoryKey + QLatin1Char(':') + QString::number(r.outcome.trashed.size()) + QLatin1Char('/')
                       + QString::number(r.outcome.failed.size());
        return out;
    };

    ASSERT_TRUE(clean(chrome.cleanupCategories[1]));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("cookies:0/1")});
    ASSERT_EQ(s.browserCleanupResults().size(), 1u);
    const BrowserCleanupResult& refused = s.browserCleanupResults()[0];
    // The outcome carries the browser's ID and name and the category's text key itself, so it can
    // be shown when the list no longer has that category.
    EXPECT_EQ(refused.bundleID, chrome.bundleID);
    EXPECT_EQ(refused.browserName, QStringLiteral("Chrome"));
    EXPECT_EQ(refused.categoryLocalizationKey, QStringLiteral("browser.cleanup.cookies"));
    EXPECT_EQ(refused.outcome.failed[0].reason, QStringLiteral("Symbolic link"));
    EXPECT_TRUE(s.browserEntries()[0].cleanupCategories.empty()) << "the rescan's list, without the category";

    ASSERT_TRUE(clean(chrome.cleanupCategories[0]));
    // The later run stands first, although httpCache comes first in the entry as well; the cookies
    // were cleaned before it.
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("httpCache:0/1"), QStringLiteral("cookies:0/1")}));
    // The same category again, moving everything now: the old outcome goes as it starts, and
    // no new one takes its place.
    *refuse = false;
    bool ran = false;
    // Called directly instead of through clean(), which would wait for the end and hide the moment
    // in between.
    s.cleanBrowserCategory(chrome, chrome.cleanupCategories[1], true, BrowserScreenModel::makeItems(chrome.cleanupCategories[1]),
                           QStringLiteral("s"), QStringLiteral("c"), QStringLiteral("d"), [&](const CleanupOutcome&) { ran = true; });
    // Nothing is waited for since the call, so the old cookies outcome has to be gone as soon as
    // the call returns.
    EXPECT_EQ(shown(), QStringList{QStringLiteral("httpCache:0/1")});
    ASSERT_TRUE(waitUntil([&] { return ran; }));
    EXPECT_EQ(shown(), QStringList{QStringLiteral("httpCache:0/1")});

    // The outcomes are checked right after the call, so starting the scan clears them, not its
    // end.
    s.startScan(QUrl::fromLocalFile(QStringLiteral("/home/u")));
    EXPECT_TRUE(s.browserCleanupResults().empty());
}

// The clean-up screen keeps each card's state across a new list, shows only categories with
// data, and says why a refused category stayed even when the rescan no longer lists it.
TEST(BrowserView, CardsKeepTheirStateAndRefusalsAreShownApartFromTheRows)
{
    LanguageScope de("de");
    StateFixture f;
    f.services.isBrowserRunning = [](const BrowserEntry&) { return false; };
    // The rescan after a clean-up returns no entries, which empties the browser list while the
    // outcome has to stay.
    f.services.browserScan = [](const TaskHandle&) { return BrowserScanResults{}; };
    f.services.cleanup = cleanupWithReasons({QStringLiteral("Pfad nicht gefunden")});
    AppState& s = f.make();
    auto a = browser(QStringLiteral("A"), 100);
    // codeCache has no data and gets no row. cookies has 5 bytes but no paths, so it gets a row
    // whose button is disabled.
    a.cleanupCategories = {category(QStringLiteral("httpCache"), 100, true), category(QStringLiteral("codeCache"), 0, true),
                           category(QStringLiteral("cookies"), 5, false, 0)};
    auto b = browser(QStringLiteral("B"));
    b.cleanupCategories = {category(QStringLiteral("cookies"), 5, false)};
    s.setLastScanDate(Date::now());
    s.setBrowserEntries({a, b});
    BrowserView view(s);
    ASSERT_EQ(view.content(), BrowserScreenModel::Content::entries);
    EXPECT_EQ(view.shownCategories(a.bundleID), (QStringList{QStringLiteral("httpCache"), QStringLiteral("cookies")}));
    EXPECT_FALSE(view.cleanButton(a.bundleID, QStringLiteral("cookies"))->isEnabled()); // no paths
    // Caution only: no safe group.
    EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("group:") + b.bundleID + QStringLiteral(":safe")), nullptr);
    // B's breakdown holds nothing: its header says so above the row its cookies category gives.
    QWidget* cardB = view.findChild<QWidget*>(QStringLiteral("card:") + b.bundleID);
    ASSERT_NE(cardB, nullptr);
    ASSERT_NE(cardB->findChild<QLabel*>(QStringLiteral("dataLine")), nullptr);
    EXPECT_EQ(cardB->findChild<QLabel*>(QStringLiteral("dataLine"))->text(), UiText::t("browser.data.empty"));
    EXPECT_EQ(view.shownCategories(b.bundleID), QStringList{QStringLiteral("cookies")});

    // Cards start out expanded, so this one click closes A and leaves B open.
    view.expandButton(a.bundleID)->click();
    view.rebuild();
    EXPECT_FALSE(view.isCardExpanded(a.bundleID));
    // The entries come back in the opposite order. A stays closed and B open, which holds only if
    // the state goes by browser ID and not by position.
    s.setBrowserEntries({b, a});
    view.rebuild();
    EXPECT_FALSE(view.isCardExpanded(a.bundleID));
    EXPECT_TRUE(view.isCardExpanded(b.bundleID));

    // The browser's ID travels as the detail of the navigation target.
    view.detailsButton(a.bundleID)->click();
    ASSERT_TRUE(s.currentNavigationTarget().detail.has_value());
    EXPECT_EQ(s.currentNavigationTarget().detail->text, a.bundleID);

    QString asked;
    // Stands in for the question to the user: it keeps the title for the check below and agrees.
    BrowserView::setConfirmer([&](const QString& title, const QString&, QWidget*) {
        asked = title;
        return true;
    });
    // The question is asked inside click(), so the confirmer, which refers to a local variable,
    // can be removed on the next line. The row already counts as working when click() returns.
    view.cleanButton(b.bundleID, QStringLiteral("cookies"))->click();
    BrowserView::setConfirmer({});
    EXPECT_TRUE(asked.contains(QStringLiteral("B")));
    EXPECT_TRUE(view.isRowWorking(b.bundleID, QStringLiteral("cookies")));
    ASSERT_TRUE(waitUntil([&] { return !view.isRowWorking(b.bundleID, QStringLiteral("cookies")); }));
    // The fake rescan found no browser at all; what the clean-up did is still said, apart from
    // the rows, and says why the item stayed.
    EXPECT_TRUE(s.browserEntries().empty());
    view.rebuild();
    QWidget* report = view.cleanupReport(b.bundleID, QStringLiteral("cookies"));
    ASSERT_NE(report, nullptr);
    // A missing label gives an empty string, so the comparison fails instead of the test crashing
    // on a null pointer.
    const auto text = [&](const char* name) {
        auto* label = report->findChild<QLabel*>(QString::fromLatin1(name));
        return label ? label->text() : QString();
    };
    EXPECT_EQ(text("title"), QStringLiteral("B – Cookies"));
    EXPECT_EQ(text("summary"), UiText::t("browser.clean.failed"));
    // The reason does not name its item (/home/u/cookies/0), so the item's name comes first.
    EXPECT_EQ(text("reasons"), QStringLiteral("0: Pfad nicht gefunden"));
    for (auto* label : report->findChildren<QLabel*>())
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
    // With B listed again, its report and its cookies row stand side by side.
    s.setBrowserEntries({b});
    view.rebuild();
    ASSERT_NE(view.cleanupReport(b.bundleID, QStringLiteral("cookies")), nullptr);
    EXPECT_EQ(view.shownCategories(b.bundleID), QStringList{QStringLiteral("cookies")});
    EXPECT_EQ(view.findChildren<QLabel*>(QStringLiteral("error")).size(), 0) << "the row itself carries no outcome";
}

// After a clean-up the screen says only what stayed, and why: nothing when everything moved (and
// what an earlier run of the category said goes too), each item's reason when some or all stayed.
TEST(BrowserView, ACleanUpSaysOnlyWhatStayedAndWhy)
{
    LanguageScope en("en");
    // The category has two items, named 0 and 1 after their paths. If one of two stays, the
    // summary counts it; if both stay, it says that nothing was removed. A reason gets its item's
    // name in front unless it already names it: "Symbolic link" becomes "0: Symbolic link", while
    // the sentence that mentions "1" is left as it is.
    const struct {
        const char* what;
        QStringList reasons; // one per item; empty: the item moves
        QString summary;     // empty: no outcome is shown
        QStringList lines;
    } cases[] = {
        {"all moved", {QString(), QString()}, {}, {}},
        {"some refused", {QString(), QStringLiteral("Symbolic link")}, QStringLiteral("1 item was not moved."),
         {QStringLiteral("1: Symbolic link")}},
        {"all refused", {QStringLiteral("Symbolic link"), QStringLiteral("The path \"1\" no longer exists.")},
         QStringLiteral("Nothing was removed."), {QStringLiteral("0: Symbolic link"), QStringLiteral("The path \"1\" no longer exists.")}},
    };
    // Agrees to each question for the whole loop; the empty confirmer is put back after the last
    // case.
    BrowserView::setConfirmer([](const QString&, const QString&, QWidget*) { return true; });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        StateFixture f;
        f.services.isBrowserRunning = [](const BrowserEntry&) { return false; };
        auto chrome = browser(QStringLiteral("Chrome"), 100);
        chrome.cleanupCategories = {category(QStringLiteral("httpCache"), 100, true, 2)};
        // The rescan returns the entry unchanged, so the row stays in all three cases and the
        // report is what differs.
        f.services.browserScan = [chrome](const TaskHandle&) {
            BrowserScanResults r;
            r.entries = {chrome};
            r.status = SourceStatus::available();
            return r;
        };
        f.services.cleanup = cleanupWithReasons(c.reasons);
        AppState& s = f.make();
        s.setLastScanDate(Date::now());
        s.setBrowserEntries({chrome});
        // Plants the outcome of an earlier run, and the check after the view is built confirms
        // that it shows. Only then does a missing report in the "all moved" case prove that the
        // run removed it.
        CleanupOutcome earlier;
        earlier.failed = {{chrome.cleanupCategories[0].paths[0], QStringLiteral("Earlier reason")}};
        s.setBrowserCleanupResults({{chrome.bundleID, chrome.name, QStringLiteral("httpCache"), QStringLiteral("browser.cleanup.httpCache"), earlier}});
        BrowserView view(s);
        ASSERT_NE(view.cleanupReport(chrome.bundleID, QStringLiteral("httpCache")), nullptr);

        view.cleanButton(chrome.bundleID, QStringLiteral("httpCache"))->click();
        ASSERT_TRUE(waitUntil([&] { return !view.isRowWorking(chrome.bundleID, QStringLiteral("httpCache")); }));
        view.rebuild();
        QWidget* report = view.cleanupReport(chrome.bundleID, QStringLiteral("httpCache"));
        // An empty summary in the table means that no report may exist, so the two sides must
        // agree. The rest of the loop needs a report and is skipped without one.
        ASSERT_EQ(report != nullptr, !c.summary.isEmpty());
        if (!report)
            continue;
        const auto text = [&](const char* name) {
            auto* label = report->findChild<QLabel*>(QString::fromLatin1(name));
            return label ? label->text() : QString();
        };
        EXPECT_EQ(text("title"), QStringLiteral("Chrome – ") + UiText::t("browser.cleanup.httpCache"));
        EXPECT_EQ(text("summary"), c.summary);
        // One line for each refused item, in the order of the items; an item that moved leaves no
        // line.
        EXPECT_EQ(text("reasons"), c.lines.join(QLatin1Char('\n')));
        EXPECT_TRUE(report->focusPolicy() & Qt::TabFocus) << "the keyboard reaches the reasons";
    }
    BrowserView::setConfirmer({});
}

// A card's header and what stands below it agree after a refused clean-up: Chrome's cookies
// file became a link to a file beside it, which the rescan counts in the profile but in no
// category. The header keeps the total, and the note below says none of it can be cleaned here.
TEST(BrowserView, ACardAndItsRowsAgreeAfterARefusal)
{
    LanguageScope en("en");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The scanner's places all lie in the temporary directory, so it works on the files made here.
    BrowserScanner::Environment env;
    env.root = dir.filePath(QStringLiteral("root"));
    env.home = dir.filePath(QStringLiteral("home"));
    env.configHome = dir.filePath(QStringLiteral("home/.config"));
    env.cacheHome = dir.filePath(QStringLiteral("home/.cache"));
    env.dataHome = dir.filePath(QStringLiteral("home/.local/share"));
    env.isRunning = [](const BrowserEntry&) { return false; };
    const QString profile = env.configHome + QStringLiteral("/google-chrome/Default");
    ASSERT_TRUE(QDir().mkpath(profile));
    {
        // The block ends the file object's life, which writes out and closes the 5000 bytes before
        // the scan measures them.
        QFile cookies(profile + QStringLiteral("/Cookies"));
        ASSERT_TRUE(cookies.open(QIODevice::WriteOnly));
        cookies.write(QByteArray(5000, 'c'));
    }
    StateFixture f;
    f.services.isBrowserRunning = env.isRunning;
    // The scanner itself runs here instead of a fixed result, because the test is about how it
    // counts a link.
    f.services.browserScan = [env](const TaskHandle&) {
        auto r = BrowserScanner(env).scan();
        return BrowserScanResults{std::move(r.entries), std::move(r.status)};
    };
    f.services.cleanup = cleanupWithReasons({QStringLiteral("Symbolic link")});
    AppState& s = f.make();
    s.setLastScanDate(Date::now());
    bool scanned = false;
    // The first list also comes from the scanner, and the ID is read from its result rather than
    // written into the test.
    s.rescanBrowsers([&] { scanned = true; });
    ASSERT_TRUE(waitUntil([&] { return scanned; }));
    ASSERT_EQ(s.browserEntries().size(), 1u);
    const QString id = s.browserEntries()[0].bundleID;
    BrowserView view(s);
    // In the card on screen, not in one of a body replaced but not yet deleted.
    const auto shown = [&](const char* name) {
        // isVisibleTo() asks whether the card would show if the view did; the view itself is never
        // shown, so isVisible() would be false throughout.
        for (auto* card : view.findChildren<QWidget*>(QStringLiteral("card:") + id))
            if (card->isVisibleTo(&view))
                if (auto* label = card->findChild<QLabel*>(QString::fromLatin1(name)))
                    return label->text();
        return QString();
    };
    const QString total = L10n::format(UiText::t("browser.data.size"), {UiText::bytes(5000)});
    EXPECT_EQ(shown("dataLine"), total);
    EXPECT_EQ(view.shownCategories(id), QStringList{QStringLiteral("cookies")});

    // The file has to give up its name before the link can take it. The link's target is relative,
    // so it resolves to the moved file in the same directory. The 5000 bytes are still in the
    // profile, but Cookies is now a link.
    ASSERT_TRUE(QFile::rename(profile + QStringLiteral("/Cookies"), profile + QStringLiteral("/Cookies-moved")));
    ASSERT_TRUE(QFile::link(QStringLiteral("Cookies-moved"), profile + QStringLiteral("/Cookies")));
    BrowserView::setConfirmer([](const QString&, const QString&, QWidget*) { return true; });
    view.cleanButton(id, QStringLiteral("cookies"))->click();
    BrowserView::setConfirmer({});
    // Waits for the report as well as for the end of the row's work, as both are needed before the
    // card is read.
    ASSERT_TRUE(waitUntil([&] { return !view.isRowWorking(id, QStringLiteral("cookies")) && view.cleanupReport(id, QStringLiteral("cookies")); }));
    view.rebuild();
    // The total is unchanged because the moved file still counts, while the cookies row is gone
    // and the note takes its place.
    EXPECT_EQ(shown("dataLine"), total);
    EXPECT_TRUE(view.shownCategories(id).isEmpty());
    EXPECT_EQ(shown("emptyNote"), UiText::t("browser.data.nothingToClean"));
}

// The larger text sizes make the filter chips and the clean buttons grow with their words, as
// every other text does, instead of keeping the standard size.
TEST(BrowserView, ChipsAndCleanButtonsGrowWithTheTextSize)
{
    LanguageScope en("en");
    // Keeps plain sizes rather than widgets, since the widgets measured are gone when measure()
    // returns. The body height serves as the yardstick.
    struct Sizes {
        QSize chip, rowClean, trash;
        int body = 0;
    };
    // Builds a fresh state, window and set of controls for one text size. The controls come after
    // the window, so they are made with that size already in force.
    const auto measure = [](DKTextSize size) {
        StateFixture f;
        f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
        AppState& s = f.make();
        s.setTextSize(size);
        MainWindow w(s); // applies the chosen text size to the design system
        auto a = browser(QStringLiteral("A"), 100);
        a.cleanupCategories = {category(QStringLiteral("httpCache"), 100, true)};
        s.setLastScanDate(Date::now());
        s.setBrowserEntries({a});
        BrowserView view(s);
        FilterChip chip(QStringLiteral("Audio"));
        Sizes out;
        out.chip = chip.sizeHint();
        out.rowClean = view.cleanButton(a.bundleID, QStringLiteral("httpCache"))->sizeHint();
        out.trash = CleanupActionButton::buttonSize(QStringLiteral("Move to Trash"), false);
        out.body = QFontMetrics(Typography::brandBody(12)).height();
        return out;
    };
    const Sizes standard = measure(DKTextSize::standard);
    const Sizes largest = measure(DKTextSize::extraLarge);
    // If the body text did not grow, the text size never took effect and the comparisons below
    // would say nothing about the controls, so the test stops here.
    ASSERT_GT(largest.body, standard.body) << "the body text grows";
    const std::pair<const char*, std::pair<QSize, QSize>> controls[] = {
        {"filter chip", {standard.chip, largest.chip}},
        {"browser row's Clean", {standard.rowClean, largest.rowClean}},
        {"Move to Trash", {standard.trash, largest.trash}},
    };
    for (const auto& [what, sizes] : controls) {
        // Both directions have to grow: a control that only got taller could still cut off its
        // words.
        EXPECT_GT(sizes.second.height(), sizes.first.height()) << what;
        EXPECT_GT(sizes.second.width(), sizes.first.width()) << what;
    }
}

TEST(BrowserInlineDetails, TabsShowTheirContent)
{
    LanguageScope en("en");
    auto e = browser(QStringLiteral("<b>A</b>"));
    BrowserInlineDetails details(e, false);
    EXPECT_EQ(details.selectedTab(), BrowserScreenModel::Tab::overview);
    // Without a version and an app location the entry has the five basic facts, as in the model's
    // own test.
    EXPECT_EQ(details.generalFactLabels().size(), 5);
    details.tabButton(BrowserScreenModel::Tab::extensions)->click();
    EXPECT_EQ(details.selectedTab(), BrowserScreenModel::Tab::extensions);
    EXPECT_EQ(details.tabContent()->findChildren<QLabel*>().size(), 1); // Chromium: only "none found"
    // The breakdown holds only zeros, so the tab must not contain a widget for storage rows.
    details.tabButton(BrowserScreenModel::Tab::storage)->click();
    EXPECT_TRUE(details.tabContent()->findChildren<QWidget*>(QStringLiteral("storage")).isEmpty());
}

// Without the browsers' places the screen says so and why, not "no browsers found".
TEST(BrowserView, MissingPlacesAreNotAvailableWithTheReason)
{
    LanguageScope en("en");
    StateFixture f;
    f.defaults->setString(QStringLiteral("drovenkel.language"), QStringLiteral("en"));
    AppState& s = f.make();
    // With a scan date set, the state differs from one that was never scanned, whose content would
    // be empty instead of unavailable.
    s.setLastScanDate(Date::now());
    const auto status = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.noBrowserData"));
    s.setBrowserStatus(status);
    BrowserView view(s);
    ASSERT_EQ(view.content(), BrowserScreenModel::Content::unavailable);
    QStringList shown;
    // Only labels that would show are collected, so a hidden one with the "no results" title
    // cannot upset the last check.
    for (auto* label : view.findChildren<QLabel*>())
        if (label->isVisibleTo(&view))
            shown << label->text();
    EXPECT_TRUE(shown.contains(UiText::t(status.kindKey())));
    EXPECT_TRUE(shown.contains(UiText::t(status.reasonKey)));
    EXPECT_FALSE(shown.contains(UiText::t("browser.noResults.title")));
}

// Cookies refused while their browser runs: the rescan still lists the category, held, with the
// reason on its row before anything is confirmed, and it cannot be chosen until the browser quits.
TEST(BrowserView, AHeldCategoryKeepsItsReasonAfterTheRescan)
{
    LanguageScope de("de");
    StateFixture f;
    f.services.isBrowserRunning = [](const BrowserEntry&) { return true; };
    auto chromium = browser(QStringLiteral("Chromium"), 0, 300 * 1024);
    chromium.cleanupCategories = {category(QStringLiteral("cookies"), 300 * 1024, false)};
    // Returns the same browser with its category marked as held. The list set by hand below lacks
    // that mark, so finding it later proves that the rescan's list was taken over.
    f.services.browserScan = [chromium](const TaskHandle&) {
        BrowserEntry rescanned = chromium;
        rescanned.cleanupCategories[0].heldWhileRunning = true;
        BrowserScanResults r;
        r.entries = {rescanned};
        r.status = SourceStatus::available();
        return r;
    };
    AppState& s = f.make();
    s.setLastScanDate(Date::now());
    s.setBrowserEntries({chromium});
    const QString id = chromium.bundleID;
    // The rescan that follows the refusal (see above) finds the browser still running.
    bool rescanned = false;
    s.rescanBrowsers([&] { rescanned = true; });
    ASSERT_TRUE(waitUntil([&] { return rescanned; }));
    ASSERT_EQ(s.browserEntries().size(), 1u);
    ASSERT_EQ(s.browserEntries()[0].cleanupCategories.size(), 1u);
    EXPECT_TRUE(s.browserEntries()[0].cleanupCategories[0].heldWhileRunning);
    BrowserView view(s);
    // The button toggles the card, so it is clicked only if the card is closed; otherwise the
    // click would hide the row.
    if (!view.isCardExpanded(id))
        view.expandButton(id)->click();
    auto* held = view.findChild<QLabel*>(QStringLiteral("held"));
    ASSERT_NE(held, nullptr);
    // The expected sentence is built from the German texts with the browser's name put in, so the
    // check covers the language and the name together.
    EXPECT_EQ(held->text(), L10n::text(QStringLiteral("browser.cleanup.heldWhileRunning"), L10n::bundle(QLocale(QStringLiteral("de"))),
                                       {L10nArg(QStringLiteral("Chromium"))}));
    // The held category stays in the list with its size and its reason; just its button is
    // disabled.
    EXPECT_FALSE(view.cleanButton(id, QStringLiteral("cookies"))->isEnabled());
    EXPECT_EQ(view.shownCategories(id), QStringList{QStringLiteral("cookies")});
}
