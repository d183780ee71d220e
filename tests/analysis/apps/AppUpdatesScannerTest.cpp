/*
 * Checks how the newest version of each application is looked up and compared, against a fake
 * server on this machine. An application from the store leads to a lookup by bundle identifier,
 * one with a Sparkle source to the feed named in its bundle's information list; the server's
 * answer then becomes the status, version and page of an entry. Entries come back in input order,
 * whatever order the answers arrive in. Further tests cover exclusions, timeouts, the limit of
 * five at once, cancelling, and the texts shown for failures.
 */
#include "analysis/apps/AppFixtures.h"
#include "analysis/apps/AppUpdatesScanner.h"
#include "analysis/apps/FakeHttpServer.h"
#include "l10n/L10n.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QUrlQuery>
#include <QtConcurrent/QtConcurrent>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using namespace std::chrono_literals;
using Kind = AppUpdateEntry::UpdateStatus::Kind;

namespace {

// An environment whose lookups go to the fake server, with a fixed region and system version so
// that the machine's own settings do not matter. The server has to outlive each scan made with it.
AppUpdatesScanner::Environment against(const FakeHttpServer& server)
{
    AppUpdatesScanner::Environment env;
    env.lookupScheme = QStringLiteral("http");
    env.lookupHost = QStringLiteral("127.0.0.1");
    env.lookupPort = server.port();
    env.regionCode = [] { return QStringLiteral("de"); };
    env.systemVersion = [] { return QStringLiteral("14.5.0"); };
    env.allowPlainHttpToLoopback = true;
    return env;
}

// Nothing is written to disk: the store path needs just the identifier and version given here.
// Tests that want an unknown source assign updateSource afterwards.
AppUsageInfo storeApp(const char* name, std::optional<QString> bundleID, std::optional<QString> version)
{
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(QStringLiteral("/Applications/") + QLatin1String(name) + QStringLiteral(".app"));
    init.name = QLatin1String(name);
    init.bundleID = std::move(bundleID);
    init.version = std::move(version);
    init.origin = AppOrigin::appStore;
    return AppUsageInfo(init);
}

// Writes a real bundle, because the scanner reads the feed address from the information list and
// not from AppUsageInfo. The key is passed as raw XML so that a row can leave it out or give it
// the wrong type, as NoKey and NumberKey do.
AppUsageInfo feedApp(const AppFixture& t, const char* name, const QByteArray& feedKey, std::optional<QString> version)
{
    const QString path = t.bundle(QStringLiteral("Applications/") + QLatin1String(name) + QStringLiteral(".app"),
                                  AppFixture::info("<key>CFBundleIdentifier</key><string>com.example." + QByteArray(name)
                                                   + "</string>" + feedKey));
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(path);
    init.name = QLatin1String(name);
    init.bundleID = QStringLiteral("com.example.") + QLatin1String(name);
    init.version = std::move(version);
    init.updateSource = AppUpdateSource::sparkle;
    return AppUsageInfo(init);
}

// The address goes into the XML unescaped, so it must not contain characters such as & or <.
QByteArray feedKey(const QString& url)
{
    return "<key>SUFeedURL</key><string>" + url.toUtf8() + "</string>";
}

// Declares the sparkle prefix that the items use; without the declaration their names would not
// resolve.
QByteArray appcast(const QByteArray& items)
{
    return "<?xml version=\"1.0\"?><rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\"><channel>"
        + items + "</channel></rss>";
}

} // namespace

TEST(AppUpdatesScanner, AnswerTable)
{
    FakeHttpServer server;
    // Feeds are told apart by path and lookups by bundleId; whatever matches neither, such as
    // com.404, falls through to the 404 at the end.
    server.answer = [](const QUrl& url) -> FakeHttpServer::Answer {
        const QString id = QUrlQuery(url).queryItemValue(QStringLiteral("bundleId"));
        const QString path = url.path();
        if (path == QLatin1String("/feed/new"))
            return {200, appcast("<item><enclosure sparkle:version=\"2.5\"/></item>"), 0, false, "application/xml"};
        // Version 9 is above the installed 2.0, but the item belongs to a channel and is passed
        // over. That leaves no usable item, hence appcastInvalid.
        if (path == QLatin1String("/feed/beta"))
            return {200, appcast("<item><sparkle:channel>beta</sparkle:channel><enclosure sparkle:version=\"9\"/></item>"), 0,
                    false, "application/xml"};
        // The 5000 spaces exceed the limit of 2000 bytes set below. The feed has no item either,
        // so the expected network error, rather than appcastInvalid, shows that the size was what
        // stopped it.
        if (path == QLatin1String("/feed/huge"))
            return {200, appcast(QByteArray(5000, ' ')), 0, false, "application/xml"};
        // Versions compare number by number: 1.2.10 is newer than the installed 1.2.3, although as
        // text it would sort before it.
        if (id == QLatin1String("com.newer"))
            return {200, R"({"resultCount":1,"results":[{"version":"1.2.10","trackViewUrl":"https://store.example/app/1"}]})"};
        if (id == QLatin1String("com.older"))
            return {200, R"({"resultCount":1,"results":[{"version":"1.9","trackViewUrl":"https://store.example/app/2"}]})"};
        if (id == QLatin1String("com.nolocal"))
            return {200, R"({"resultCount":1,"results":[{"version":"3.1"}]})"};
        if (id == QLatin1String("com.noversion"))
            return {200, R"({"resultCount":1,"results":[{"trackViewUrl":"notaurl"},{"version":"5"}]})"};
        // A count of 0 is a proper answer and means the application is not in the store. The next
        // answer lacks the count, so it is malformed and ends as a network error.
        if (id == QLatin1String("com.none"))
            return {200, R"({"resultCount": 0, "results": []})"};
        if (id == QLatin1String("com.onlyresults"))
            return {200, R"({"results": []})"};
        if (id == QLatin1String("com.wrongtype"))
            return {200, R"({"resultCount":1,"results":[{"version":3}]})"};
        if (id == QLatin1String("com.deep"))
            return {200, QByteArray(100000, '[')};
        // This answer is well-formed JSON, so it is the length of two mebibytes that makes it
        // fail.
        if (id == QLatin1String("com.huge"))
            return {200, "{\"resultCount\":1,\"results\":[{\"version\":\"" + QByteArray(2 * 1024 * 1024, '1') + "\"}]}"};
        return {404, "missing", 0, false, "text/plain"};
    };
    AppFixture t;
    auto env = against(server);
    env.maxFeedBytes = 2000;
    const AppUpdatesScanner scanner(env);

    struct Row {
        AppUsageInfo app;
        Kind kind;
        QString failure;
        std::optional<QString> latest;
        std::optional<QUrl> page;
    };
    // A null QString equals an empty one, so rows with this value expect no failure message.
    const QString none;
    // Building the table already writes the feed bundles into the fixture and puts the server's
    // address into them, so both must exist before this point.
    const std::vector<Row> rows{
        {storeApp("Newer", QStringLiteral("com.newer"), QStringLiteral("1.2.3")), Kind::updateAvailable, none,
         QStringLiteral("1.2.10"), QUrl(QStringLiteral("https://store.example/app/1"))},
        {storeApp("Older", QStringLiteral("com.older"), QStringLiteral("2.0")), Kind::upToDate, none,
         QStringLiteral("1.9"), QUrl(QStringLiteral("https://store.example/app/2"))},
        {storeApp("NoLocal", QStringLiteral("com.nolocal"), std::nullopt), Kind::installedVersionUnavailable, none,
         QStringLiteral("3.1"), std::nullopt},
        // Only the first result counts, and an address that is none gives no page.
        {storeApp("NoVersion", QStringLiteral("com.noversion"), QStringLiteral("1")), Kind::latestVersionUnavailable,
         none, std::nullopt, std::nullopt},
        {storeApp("None", QStringLiteral("com.none"), QStringLiteral("1")), Kind::failed,
         QStringLiteral("updates.error.notInAppStore"), std::nullopt, std::nullopt},
        {storeApp("OnlyResults", QStringLiteral("com.onlyresults"), QStringLiteral("1")), Kind::failed,
         QStringLiteral("updates.error.network"), std::nullopt, std::nullopt},
        {storeApp("WrongType", QStringLiteral("com.wrongtype"), QStringLiteral("1")), Kind::failed,
         QStringLiteral("updates.error.network"), std::nullopt, std::nullopt},
        {storeApp("Deep", QStringLiteral("com.deep"), QStringLiteral("1")), Kind::failed,
         QStringLiteral("updates.error.network"), std::nullopt, std::nullopt},
        {storeApp("Huge", QStringLiteral("com.huge"), QStringLiteral("1")), Kind::failed,
         QStringLiteral("updates.error.network"), std::nullopt, std::nullopt},
        {storeApp("Missing", QStringLiteral("com.404"), QStringLiteral("1")), Kind::failed,
         QStringLiteral("updates.error.network"), std::nullopt, std::nullopt},
        {storeApp("Empty", QString(), QStringLiteral("1")), Kind::failed, QStringLiteral("updates.error.noBundleID"),
         std::nullopt, std::nullopt},
        {feedApp(t, "Feed", feedKey(server.base() + QStringLiteral("/feed/new")), QStringLiteral("2.0")),
         Kind::updateAvailable, none, QStringLiteral("2.5"), std::nullopt},
        {feedApp(t, "Beta", feedKey(server.base() + QStringLiteral("/feed/beta")), QStringLiteral("2.0")), Kind::failed,
         QStringLiteral("updates.error.appcastInvalid"), std::nullopt, std::nullopt},
        {feedApp(t, "HugeFeed", feedKey(server.base() + QStringLiteral("/feed/huge")), QStringLiteral("2.0")),
         Kind::failed, QStringLiteral("updates.error.network"), std::nullopt, std::nullopt},
        {feedApp(t, "NoKey", {}, QStringLiteral("2.0")), Kind::unknownSource, none, std::nullopt, std::nullopt},
        {feedApp(t, "NumberKey", "<key>SUFeedURL</key><integer>4</integer>", QStringLiteral("2.0")),
         Kind::unknownSource, none, std::nullopt, std::nullopt},
        // Only https leaves this machine: a local file or plain http is never fetched.
        {feedApp(t, "FileFeed", feedKey(QStringLiteral("file:///etc/passwd")), QStringLiteral("2.0")), Kind::failed,
         QStringLiteral("updates.error.url"), std::nullopt, std::nullopt},
        {feedApp(t, "PlainFeed", feedKey(QStringLiteral("http://example.com/feed.xml")), QStringLiteral("2.0")),
         Kind::failed, QStringLiteral("updates.error.url"), std::nullopt, std::nullopt},
    };
    std::vector<AppUsageInfo> apps;
    for (const Row& r : rows)
        apps.push_back(r.app);
    const auto entries = scanner.checkUpdates(apps, {}, {});
    ASSERT_EQ(entries.size(), rows.size());
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        const AppUpdateEntry& e = entries[i];
        SCOPED_TRACE(r.app.name.toStdString());
        EXPECT_EQ(e.app.id, r.app.id);
        EXPECT_EQ(e.status.kind(), r.kind);
        EXPECT_EQ(e.status.message(), r.failure);
        EXPECT_EQ(e.latestVersion, r.latest);
        EXPECT_EQ(e.updateActionURL, r.page);
    }
    // The empty identifier and the refused feeds sent nothing; the region went along.
    for (const QUrl& url : server.paths()) {
        EXPECT_NE(url.path(), QStringLiteral("/etc/passwd"));
        if (url.path() == QLatin1String("/lookup")) {
            EXPECT_EQ(QUrlQuery(url).queryItemValue(QStringLiteral("country")), QStringLiteral("de"));
            EXPECT_FALSE(QUrlQuery(url).queryItemValue(QStringLiteral("bundleId")).isEmpty());
        }
    }
    // Ten store rows and three feed rows send one request each. The other five, Empty, NoKey,
    // NumberKey, FileFeed and PlainFeed, are settled without one, so a retry or a stray fetch
    // would change the count.
    EXPECT_EQ(server.requests(), 13);
}

TEST(AppUpdatesScanner, ExclusionsAndSourcesWithoutRequests)
{
    FakeHttpServer server;
    const AppUpdatesScanner scanner(against(server));
    AppUsageInfo unknown = storeApp("Unknown", QStringLiteral("com.unknown"), QStringLiteral("1"));
    unknown.updateSource = AppUpdateSource::unknown;
    const AppUsageInfo byBundle = storeApp("ByBundle", QStringLiteral("com.skip"), QStringLiteral("1"));
    AppUsageInfo noID = storeApp("NoID", std::nullopt, QStringLiteral("1"));
    noID.updateSource = AppUpdateSource::unknown;
    // The first set excludes by bundle identifier, the second by installation. The empty string in
    // the first must not catch noID, whose identifier is missing rather than empty.
    const auto entries = scanner.checkUpdates({unknown, byBundle, noID}, {QStringLiteral("com.skip"), QString()},
                                              {unknown.id.rawValue});
    ASSERT_EQ(entries.size(), 3u);
    // An excluded installation wins over an unknown source; no identifier is never excluded by one.
    EXPECT_EQ(entries[0].status.kind(), Kind::excluded);
    EXPECT_EQ(entries[1].status.kind(), Kind::excluded);
    EXPECT_EQ(entries[2].status.kind(), Kind::unknownSource);
    EXPECT_EQ(server.requests(), 0);
}

TEST(AppUpdatesScanner, AddressesAndErrorKeys)
{
    AppUpdatesScanner::Environment env;
    env.regionCode = [] { return QString(); };
    const AppUpdatesScanner scanner(env);
    // The identifier carries characters with a meaning in a query. Left unencoded, the & would end
    // the value and start a separate item x, and the + could be read as a space.
    const QUrl url = scanner.lookupURL(QStringLiteral("com.example&x=1 +y"));
    EXPECT_EQ(url.scheme(), QStringLiteral("https"));
    EXPECT_EQ(url.path(), QStringLiteral("/lookup"));
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("bundleId"), QUrl::FullyDecoded), QStringLiteral("com.example&x=1 +y"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("country")), QStringLiteral("us"));
    EXPECT_FALSE(query.hasQueryItem(QStringLiteral("x")));

    EXPECT_TRUE(scanner.isFetchable(QUrl(QStringLiteral("https://example.com/a.xml"))));
    EXPECT_FALSE(scanner.isFetchable(QUrl(QStringLiteral("http://127.0.0.1/a.xml")))) << "only tests may use http";
    EXPECT_FALSE(scanner.isFetchable(QUrl(QStringLiteral("ftp://example.com/a.xml"))));

    using E = QNetworkReply::NetworkError;
    // The same network error stands for a user's stop and for a timeout, so the two flags after it
    // decide which text is shown.
    EXPECT_EQ(AppUpdatesScanner::updateErrorKey(E::OperationCanceledError, true, false, true),
              QStringLiteral("updates.error.cancelled"));
    EXPECT_EQ(AppUpdatesScanner::updateErrorKey(E::OperationCanceledError, false, true, true),
              QStringLiteral("updates.error.timeout"));
    EXPECT_EQ(AppUpdatesScanner::updateErrorKey(E::TemporaryNetworkFailureError, false, false, true),
              QStringLiteral("updates.error.offline"));
    // A host that is not found means offline when the last argument is false; when it is true, the
    // fault counts as a network error.
    EXPECT_EQ(AppUpdatesScanner::updateErrorKey(E::HostNotFoundError, false, false, false),
              QStringLiteral("updates.error.offline"));
    EXPECT_EQ(AppUpdatesScanner::updateErrorKey(E::HostNotFoundError, false, false, true),
              QStringLiteral("updates.error.network"));
    EXPECT_EQ(AppUpdatesScanner::updateErrorKey(E::ConnectionRefusedError, false, false, true),
              QStringLiteral("updates.error.network"));
}

TEST(AppUpdatesScanner, SilentServerTimesOut)
{
    FakeHttpServer server;
    // The last value makes the server accept the request and stay silent, so just the 300 ms
    // request timeout can end the check.
    server.answer = [](const QUrl&) { return FakeHttpServer::Answer{200, {}, 0, true}; };
    auto env = against(server);
    env.requestTimeout = 300ms;
    QElapsedTimer clock;
    clock.start();
    const auto entries = AppUpdatesScanner(env).checkUpdates({storeApp("A", QStringLiteral("com.a"), QStringLiteral("1"))}, {}, {});
    EXPECT_LT(clock.elapsed(), 5000);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].status.message(), QStringLiteral("updates.error.timeout"));
}

TEST(AppUpdatesScanner, AtMostFiveAtOnceAndInputOrder)
{
    FakeHttpServer server;
    // Later applications answer sooner.
    server.answer = [](const QUrl& url) {
        // The number at the end of the identifier sets the delay: com.app.0 waits 300 ms,
        // com.app.11 only 80 ms. Answers thus tend to arrive against the input order.
        const int n = QUrlQuery(url).queryItemValue(QStringLiteral("bundleId")).section(QLatin1Char('.'), -1).toInt();
        return FakeHttpServer::Answer{200, R"({"resultCount":1,"results":[{"version":"2"}]})", 300 - n * 20};
    };
    std::vector<AppUsageInfo> apps;
    for (int i = 0; i < 12; ++i)
        apps.push_back(storeApp(QByteArray("App") .append(QByteArray::number(i)).constData(),
                                QStringLiteral("com.app.%1").arg(i), QStringLiteral("1")));
    // Off the main thread, as the state runs it.
    QFuture<std::vector<AppUpdateEntry>> running = QtConcurrent::run([&] {
        return AppUpdatesScanner(against(server)).checkUpdates(apps, {}, {});
    });
    // Calling result() at once would block this thread; the loop keeps its events moving while the
    // scan runs elsewhere.
    while (!running.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    const auto entries = running.result();
    ASSERT_EQ(entries.size(), 12u);
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].app.id, apps[i].id);
        EXPECT_EQ(entries[i].status.kind(), Kind::updateAvailable);
    }
    EXPECT_EQ(server.requests(), 12);
    EXPECT_LE(server.maxConcurrent(), 5);
    // Checking one application after another would also stay within five, so this line shows that
    // requests really overlap.
    EXPECT_GE(server.maxConcurrent(), 2);
}

TEST(AppUpdatesScanner, CancelMidwayReportsOnlyStartedApplications)
{
    FakeHttpServer server;
    server.answer = [](const QUrl&) {
        return FakeHttpServer::Answer{200, R"({"resultCount":1,"results":[{"version":"2"}]})", 400};
    };
    std::vector<AppUsageInfo> apps;
    for (int i = 0; i < 12; ++i)
        apps.push_back(storeApp("App", QStringLiteral("com.app.%1").arg(i), QStringLiteral("1")));
    std::stop_source stop;
    // The timer fires on this thread, so it depends on checkUpdates running an event loop while it
    // waits. At 150 ms none of the answers, due after 400 ms, has arrived.
    QTimer::singleShot(150, [&] { stop.request_stop(); });
    QElapsedTimer clock;
    clock.start();
    const auto entries = AppUpdatesScanner(against(server)).checkUpdates(apps, {}, {}, stop.get_token());
    EXPECT_LT(clock.elapsed(), 2000);
    // Five were under way when the stop came and are reported as cancelled; the seven that had not
    // started get no entry at all.
    ASSERT_EQ(entries.size(), 5u);
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].app.id, apps[i].id);
        EXPECT_EQ(entries[i].status.message(), QStringLiteral("updates.error.cancelled"));
    }
    // Already cancelled: nothing starts.
    EXPECT_TRUE(AppUpdatesScanner(against(server)).checkUpdates(apps, {}, {}, stop.get_token()).empty());
}

TEST(AppTexts, OriginLabelsAndUpdateFailuresReadAsSentences)
{
    QStringList keys;
    // Origins come from the enum's own table, so a new one is checked without a change here. The
    // failure reasons below are a plain list and need a new entry by hand.
    for (const auto& c : EnumTable<AppOrigin>::cases)
        keys << labelKey(c.value);
    for (const char* reason : {"noBundleID", "url", "notInAppStore", "appcastInvalid", "cancelled", "offline", "timeout",
                               "network"})
        keys << QStringLiteral("updates.error.") + QLatin1String(reason);
    for (const char* language : {"de", "en"}) {
        const L10nBundle bundle = L10n::bundle(QLocale(QLatin1String(language)));
        // A key without a text comes back as itself, so a result that differs from the key proves
        // that the language has one.
        for (const QString& key : keys)
            EXPECT_NE(L10n::string(key, bundle), key) << language << " " << key.toStdString();
    }
    EXPECT_EQ(L10n::string(QStringLiteral("origin.unknown"), L10n::bundle(QLocale(QStringLiteral("de")))),
              QStringLiteral("Unbekannte Herkunft"));
}

// The store's country comes from the locale's own region; a locale without one asks the
// default store, never the language's usual country.
TEST(AppUpdatesScanner, RegionOfTheLocaleName)
{
    // The region follows the underscore or hyphen and is lower-cased, without encoding or
    // modifier: pt_BR.utf8@euro gives br. The hyphen in C.UTF-8 belongs to the encoding and must
    // not count as a separator, and digits, as in x_123, are no region.
    const std::pair<const char*, const char*> cases[] = {
        {"de", "us"},           {"de_DE.UTF-8", "de"}, {"de_AT", "at"},       {"pt_BR.utf8@euro", "br"},
        {"en-GB", "gb"},        {"C", "us"},           {"C.UTF-8", "us"},     {"POSIX", "us"},
        {"", "us"},             {"sr_RS@latin", "rs"}, {"x_123", "us"},
    };
    for (const auto& [name, region] : cases)
        EXPECT_EQ(AppUpdatesScanner::regionOfLocaleName(QString::fromLatin1(name)), QString::fromLatin1(region)) << name;
}
