// drovenkel-bench apps-make DIR [BUNDLES] [FILES]: writes BUNDLES application bundles of FILES
//   files each (default 200 × 2,000) into DIR/Applications.
// drovenkel-bench apps DIR: the inventory of DIR/Applications with sizes, as one JSON line,
//   with the sum of the files' blocks (find's figure) to compare totals.
// drovenkel-bench appcast [MIB]: parses a generated update feed of MIB MiB (default 5).
// drovenkel-bench update-check [APPS] [LATENCY_MS]: checks APPS applications (default 100)
//   against a server on this machine that answers after LATENCY_MS (default 300).

#include "BenchCommand.h"

#include "analysis/apps/AppUpdatesScanner.h"
#include "analysis/apps/AppcastReader.h"
#include "analysis/apps/UnusedAppsScanner.h"
#include "platform/FolderWalker.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtConcurrent/QtConcurrent>
#include <algorithm>
#include <set>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

using namespace drovenkel;

namespace {

// Four bench subcommands that measure the application inventory and the update checks. One writes
// bundles under DIR/Applications and a second scans such a folder, so a fixture has to be made
// with the first before the second can measure it. The appcast and update-check runs need nothing
// on disk: one parses a feed built in memory, the other talks to a server inside this process.
// Each function prints one JSON line and returns the exit status, and the registration objects at
// the end enter the functions by name in the shared command table.
int makeApps(const std::vector<std::string>& args)
{
    if (args.empty()) {
        std::fprintf(stderr, "usage: drovenkel-bench apps-make DIR [BUNDLES] [FILES]\n");
        return 2;
    }
    const QString root = QString::fromStdString(args[0]) + QStringLiteral("/Applications");
    const int bundles = args.size() > 1 ? std::stoi(args[1]) : 200;
    const int files = args.size() > 2 ? std::stoi(args[2]) : 2000;
    for (int b = 0; b < bundles; ++b) {
        const QString bundle = root + QStringLiteral("/Tool %1.app/Contents").arg(b);
        // This also creates the bundle and Contents folders above MacOS. It has to come before
        // Info.plist is opened, because QFile creates no missing folders.
        QDir().mkpath(bundle + QStringLiteral("/MacOS"));
        QFile info(bundle + QStringLiteral("/Info.plist"));
        if (!info.open(QIODevice::WriteOnly))
            return 1;
        // The bundle number makes identifier and version unique: bundle 7 is com.example.tool7 in
        // version 1.7.
        info.write(QStringLiteral("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                                  "<key>CFBundleIdentifier</key><string>com.example.tool%1</string>"
                                  "<key>CFBundleShortVersionString</key><string>1.%1</string></dict></plist>")
                       .arg(b)
                       .toUtf8());
        info.close();
        // Files of varied sizes in a few folders, as resources and frameworks are laid out;
        // mostly small, every 100th larger, so the fixture stays near 2 GB.
        for (int f = 0; f < files; ++f) {
            const QString folder = bundle + QStringLiteral("/Resources/group%1").arg(f % 20);
            // The first 20 files hit each of the groups 0 to 19 once, so every folder is made just
            // before its first file. File 20 lands in group0 again and finds it there.
            if (f < 20)
                QDir().mkpath(folder);
            // WriteOnly truncates, so a second run rewrites the files in place. Nothing is
            // deleted, so files from an earlier run with larger counts stay and are scanned too.
            QFile file(folder + QStringLiteral("/file%1.dat").arg(f));
            if (!file.open(QIODevice::WriteOnly))
                return 1;
            // Sizes depend only on the two indices, so equal arguments give equal trees. Small
            // files have 100 to 4099 bytes: bundle 0, file 1 gets 100 + 7919 % 4000 = 4019. Every
            // 100th file has 65536 to 131071 bytes, the same within one bundle: 104729 in bundle
            // 1.
            const int size = f % 100 == 0 ? 65536 + (b * 104729) % 65536 : 100 + (f * 7919 + b * 104729) % 4000;
            file.write(QByteArray(size, 'x'));
        }
    }
    std::printf("%s\n", nlohmann::ordered_json{{"bench", "apps-make"}, {"bundles", bundles}, {"files", files}}.dump().c_str());
    return 0;
}

int runApps(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: drovenkel-bench apps DIR\n");
        return 2;
    }
    const QString folder = QDir(QString::fromStdString(args[0]) + QStringLiteral("/Applications")).absolutePath();
    UnusedAppsScanner::Environment env;
    // The fixture folder is the only search path given, and the same absolute path is walked
    // below, so both totals are about one tree.
    env.searchPaths = std::vector<QString>{folder};
    const auto start = std::chrono::steady_clock::now();
    const UnusedAppsScanner::ScanResult result = UnusedAppsScanner(env).scanApps();
    const double ms = msSince(start);
    qint64 total = 0;
    for (const AppUsageInfo& a : result.apps)
        total += a.size;

    // What find would add up: every non-folder's blocks, once per inode (not timed).
    qint64 blocks = 0;
    // Device and inode belong together as the key, since inode numbers repeat across file systems.
    std::set<std::pair<uint64_t, uint64_t>> seen;
    FolderWalker::walk(QFile::encodeName(folder), [&](const QByteArray&, const DirectoryEntry& e) {
        // Files with a single link are added without touching the set, which therefore holds only
        // hard-linked ones. Of a file with three names the first is added, and the other two fail
        // to insert and are skipped.
        if (e.type != DirectoryEntry::Type::directory && (e.linkCount <= 1 || seen.insert({e.identity.device, e.identity.inode}).second))
            blocks += e.allocatedSize;
        return true;
    });
    const nlohmann::ordered_json line{{"bench", "apps"},
                                      {"apps", result.apps.size()},
                                      {"ms", ms},
                                      {"allocated_bytes", total},
                                      {"find_bytes", blocks},
                                      {"equal_totals", total == blocks},
                                      {"peak_rss_kib", peakRssKiB()}};
    std::printf("%s\n", line.dump().c_str());
    // A difference of a single byte between the two totals fails the run, so a script can rely on
    // the exit status.
    return total == blocks ? 0 : 1;
}

int runAppcast(const std::vector<std::string>& args)
{
    // The size is read as a floating-point number, so 0.5 is a valid argument for a smaller feed.
    const double mib = args.empty() ? 5.0 : std::stod(args[0]);
    QByteArray feed = "<?xml version=\"1.0\"?><rss xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
                      "<channel><title>Tool</title>";
    int items = 0;
    // Whole items are added until the size is reached, so the feed ends slightly above MIB. The
    // opening tags already exceed a size of 0, which then gives a feed without items.
    while (feed.size() < mib * 1024 * 1024) {
        // Versions rise with the item number: item 105 is 1.5, item 110 is 1.10 and item 257 is
        // 2.57. The newest one is therefore the last item, and its minimum system version 12.0
        // lies below the 14.5.0 passed to the reader.
        feed += "<item><title>Version " + QByteArray::number(items) + "</title><description><![CDATA[<ul><li>"
                + QByteArray(300, 'n') + "</li></ul>]]></description><pubDate>Mon, 01 Jan 2024 10:00:00 +0000</pubDate>"
                "<sparkle:minimumSystemVersion>12.0</sparkle:minimumSystemVersion>"
                "<enclosure url=\"https://example.com/Tool-" + QByteArray::number(items) + ".zip\" sparkle:version=\""
                + QByteArray::number(items / 100) + "." + QByteArray::number(items % 100)
                + "\" length=\"123456\" type=\"application/octet-stream\" sparkle:edSignature=\"" + QByteArray(88, 's')
                + "\"/></item>";
        ++items;
    }
    feed += "</channel></rss>";
    std::vector<double> runs;
    std::optional<QString> newest;
    // An odd number of runs leaves one middle value after sorting, the one at index 3 of 7, so a
    // single slow run does not move the reported figure.
    for (int r = 0; r < 7; ++r) {
        const auto start = std::chrono::steady_clock::now();
        newest = AppcastReader::newestAppcastVersion(feed, QStringLiteral("14.5.0"), {});
        runs.push_back(msSince(start));
    }
    std::sort(runs.begin(), runs.end());
    // The target is printed for comparison only; a slower median does not change the exit status.
    const nlohmann::ordered_json line{{"bench", "appcast"},
                                      {"bytes", feed.size()},
                                      {"items", items},
                                      {"newest", newest.value_or(QString()).toStdString()},
                                      {"median_ms", runs[runs.size() / 2]},
                                      {"target_ms", 50}};
    std::printf("%s\n", line.dump().c_str());
    return 0;
}

int runUpdateCheck(const std::vector<std::string>& args)
{
    const int apps = args.size() > 0 ? std::stoi(args[0]) : 100;
    const int latency = args.size() > 1 ? std::stoi(args[1]) : 300;
    QTcpServer server;
    // No port is given, so the system picks a free one, which is read back below for the lookup
    // address.
    if (!server.listen(QHostAddress::LocalHost))
        return 1;
    std::atomic<int> current{0}, peak{0};
    QObject::connect(&server, &QTcpServer::newConnection, [&] {
        // One signal may stand for several waiting connections, so the queue is emptied each time.
        while (QTcpSocket* socket = server.nextPendingConnection()) {
            int now = ++current;
            int seen = peak.load();
            // Raises the peak to the current count. A failed exchange loads the newer peak into
            // seen, and the loop ends once that is no smaller than now.
            while (now > seen && !peak.compare_exchange_weak(seen, now)) {
            }
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [&current, socket] {
                --current;
                // The socket is still emitting its own signal here, so it is deleted later from
                // the event loop and not at once.
                socket->deleteLater();
            });
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, latency] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                // A timer delays the answer without blocking the thread, so the delays of parallel
                // requests overlap. The socket is the timer's context: if it is deleted before the
                // time is up, the answer is dropped.
                QTimer::singleShot(latency, socket, [socket] {
                    const QByteArray body = R"({"resultCount":1,"results":[{"version":"2.0"}]})";
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: "
                                  + QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    // Qt sends the bytes still waiting before it closes. The disconnected signal
                    // that follows lowers the connection count.
                    socket->disconnectFromHost();
                });
            });
        }
    });
    std::vector<AppUsageInfo> list;
    for (int i = 0; i < apps; ++i) {
        AppUsageInfo::Init init;
        init.url = QUrl::fromLocalFile(QStringLiteral("/Applications/Tool%1.app").arg(i));
        init.name = QStringLiteral("Tool %1").arg(i);
        init.bundleID = QStringLiteral("com.example.tool%1").arg(i);
        // Lower than the 2.0 the server reports for every request, so each answered application
        // has a newer version waiting.
        init.version = QStringLiteral("1.0");
        init.origin = AppOrigin::appStore;
        list.emplace_back(init);
    }
    AppUpdatesScanner::Environment env;
    // These four fields send the lookups to the server above, over plain HTTP on the loopback
    // address.
    env.lookupScheme = QStringLiteral("http");
    env.lookupHost = QStringLiteral("127.0.0.1");
    env.lookupPort = server.serverPort();
    env.allowPlainHttpToLoopback = true;
    const auto start = std::chrono::steady_clock::now();
    // The check runs on a pool thread because the server answers from this thread's event loop;
    // called directly, it would block the very loop it waits for. The captured references stay
    // valid because the function does not go on until the check has finished.
    QFuture<std::vector<AppUpdateEntry>> check =
        QtConcurrent::run([&] { return AppUpdatesScanner(env).checkUpdates(list, {}, {}); });
    // Each call handles what is pending for at most 5 ms and does not wait for new events, so the
    // end of the check is noticed quickly.
    while (!check.isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = msSince(start);
    const auto entries = check.result();
    const auto available = std::count_if(entries.begin(), entries.end(), [](const AppUpdateEntry& e) {
        return e.status.kind() == AppUpdateEntry::UpdateStatus::Kind::updateAvailable;
    });
    const nlohmann::ordered_json line{{"bench", "update-check"}, {"apps", apps},           {"latency_ms", latency},
                                      {"ms", ms},                {"updates", available}, {"max_connections", peak.load()}};
    std::printf("%s\n", line.dump().c_str());
    return 0;
}

// These constructors run before main and fill the command table. The name is the key, so a second
// registration under the same name would replace the first.
const BenchRegistration makeRegistration("apps-make", "DIR [BUNDLES] [FILES]", makeApps);
const BenchRegistration appsRegistration("apps", "DIR", runApps);
const BenchRegistration appcastRegistration("appcast", "[MIB]", runAppcast);
const BenchRegistration updateRegistration("update-check", "[APPS] [LATENCY_MS]", runUpdateCheck);

} // namespace
