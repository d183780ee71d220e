/*
 * Checks how the device backup scanner turns the folders below a home directory into entries, and
 * how it reacts when some of them cannot be read. The tests build a MobileSync tree in a
 * TreeFixture, pass its root as homeDirectory and scan. For failures they swap in a directory
 * access that refuses chosen paths, together with a log that collects the names of skipped
 * backups. One unreadable backup costs only itself, whereas an unreadable backup root or a
 * requested stop ends the scan with an exception.
 */
#include "analysis/backups/IOSBackupScanner.h"
#include "core/CancellationError.h"
#include "core/OnDemandAnalysisError.h"
#include "platform/DiagnosticLog.h"
#include "platform/PlistFixtures.h"
#include "scan/TreeFixture.h"

#include <gtest/gtest.h>
#include <mutex>

using namespace drovenkel;
using drovenkel::testing::TreeFixture;
using drovenkel::testing::writeFile;

namespace {

// Relative to the home folder: the fixture creates the tree here, and the scanner has to arrive at
// the same place from homeDirectory alone.
const QString kBackups = QStringLiteral("Library/Application Support/MobileSync/Backup");


QByteArray info(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}

// Fails the listing of the folders whose path contains `denied`, as unreadable folders would
// (the tests may run as root, where permissions deny nothing).
class DenyingBackupAccess : public DirectoryAccess {
public:
    explicit DenyingBackupAccess(QString denied) : m_denied(std::move(denied)) {}
    // Both ways of listing are overridden, so the refusal holds whichever one the scan takes.
    int readBulk(const char* path, const EntryVisitor& visit, const DirectoryFilter* filter) override
    {
        if (QFile::decodeName(path).contains(m_denied))
            return EACCES;
        return DirectoryAccess::readBulk(path, visit, filter);
    }
    int readFallback(const char* path, const EntryVisitor& visit) override
    {
        if (QFile::decodeName(path).contains(m_denied))
            return EACCES;
        return DirectoryAccess::readFallback(path, visit);
    }

private:
    QString m_denied;
};

// Collects the "ordner" value of each warning from the scanner, in the order logged, so one vector
// shows both how many backups were skipped and which.
class CountingLog : public DiagnosticLog {
public:
    void log(DiagnosticLevel level, const QString& component, const QString&, const LogContext& context) override
    {
        std::lock_guard lock(mutex);
        if (level == DiagnosticLevel::warning && component == QLatin1String("IOSBackupScanner"))
            folders.push_back(context.value(QStringLiteral("ordner")));
    }
    std::mutex mutex;
    std::vector<QString> folders;
};

} // namespace

TEST(IOSBackupScanner, FolderTable)
{
    TreeFixture home;
    IOSBackupScanner::Environment env;
    env.homeDirectory = home.root();

    // No backup folder: not on this system, not "no backups".
    const auto none = IOSBackupScanner(env).scan();
    EXPECT_TRUE(none.entries.empty());
    EXPECT_EQ(none.status.kind, SourceStatus::Kind::notOnThisSystem);

    const QString root = kBackups + QLatin1Char('/');
    // 5 blocks of 4096 bytes are 20480 and the 12 of "big" are 49152, far enough apart that a
    // small Info.plist cannot change which backup is larger.
    home.file(root + QStringLiteral("small/data"), 5 * 4096);
    writeFile(home.path(root + QStringLiteral("small/Info.plist")),
          info("<key>Device Name</key><string>Anna's iPhone</string><key>Last Backup Date</key><date>2026-10-01T08:00:00Z</date>"
               "<key>Product Version</key><string>18.1</string><key>Product Type</key><string>iPhone15,2</string>"));
    home.file(root + QStringLiteral("big/aa/data"), 12 * 4096);
    // The device name has the wrong type on purpose: the integer must be ignored and the folder
    // name "big" used instead, while the version in the same file is still read.
    writeFile(home.path(root + QStringLiteral("big/Info.plist")),
          drovenkel::testing::toBinaryPlist(info("<key>Device Name</key><integer>7</integer>"
                                                 "<key>Product Version</key><string>17.0</string>")));
    // This folder and the next hold no bytes, and after them come a file directly in the root and
    // a hidden folder. None of the four may become an entry.
    home.mkdir(root + QStringLiteral("empty"));
    home.file(root + QStringLiteral("zero/file"), 0);
    home.file(root + QStringLiteral("stray-file"), 4096);
    home.file(root + QStringLiteral(".hidden/data"), 4096);
    // A link to a big file adds nothing.
    home.file(QStringLiteral("elsewhere/huge"), 64 * 4096);
    home.symlink(home.path(QStringLiteral("elsewhere/huge")), root + QStringLiteral("small/link"));

    const auto result = IOSBackupScanner(env).scan();
    EXPECT_TRUE(result.status.isAvailable());
    ASSERT_EQ(result.entries.size(), 2u);
    const auto& big = result.entries[0];
    EXPECT_EQ(big.deviceName, QStringLiteral("big"));
    // The Info.plist of "big" has no backup date, and the entry leaves the field empty instead of
    // substituting another time.
    EXPECT_FALSE(big.lastBackupDate);
    EXPECT_EQ(big.productVersion, QStringLiteral("17.0")); // read from the binary form
    const auto& small = result.entries[1];
    EXPECT_EQ(small.deviceName, QStringLiteral("Anna's iPhone"));
    EXPECT_EQ(small.lastBackupDate, Date::fromIso8601(QStringLiteral("2026-10-01T08:00:00Z")));
    EXPECT_EQ(small.productVersion, QStringLiteral("18.1"));
    EXPECT_EQ(small.productType, QStringLiteral("iPhone15,2"));
    // The size is the space allocated to the two regular files. The folder itself and the link add
    // nothing.
    EXPECT_EQ(small.size, home.allocated(root + QStringLiteral("small/data"))
                              + home.allocated(root + QStringLiteral("small/Info.plist")));
    EXPECT_GT(big.size, small.size);

    // The store build reads nothing.
    env.isLibraryAccessAllowed = false;
    // The tree still holds two valid backups, so the empty result comes from the flag alone.
    EXPECT_TRUE(IOSBackupScanner(env).scan().entries.empty());
}

TEST(IOSBackupScanner, OneUnreadableBackupIsSkippedAndLogged)
{
    TreeFixture home;
    const QString root = kBackups + QLatin1Char('/');
    home.file(root + QStringLiteral("good/data"), 4096);
    home.file(root + QStringLiteral("locked/inner/data"), 4096);
    home.file(root + QStringLiteral("sealed/data"), 4096);

    CountingLog log;
    DiagnosticLog* previous = DiagnosticLog::install(&log);
    IOSBackupScanner::Environment env;
    env.homeDirectory = home.root();
    // The backup folder "locked" itself can be listed; the failure comes one level deeper and must
    // still drop the whole backup, because a partial size would be wrong.
    DenyingBackupAccess inner(QStringLiteral("locked/inner"));
    env.access = &inner;
    auto result = IOSBackupScanner(env).scan();
    // Here the backup's own top folder is refused. Each scan builds a new scanner from `env`, so
    // the changed pointer takes effect.
    DenyingBackupAccess whole(QStringLiteral("/sealed"));
    env.access = &whole;
    auto second = IOSBackupScanner(env).scan();
    // Put back before the first ASSERT, which could leave the test while the local log was still
    // installed.
    DiagnosticLog::install(previous);

    ASSERT_EQ(result.entries.size(), 2u); // good and sealed
    // The status is failed although two entries are returned; the detail carries the number of
    // skipped backups as text.
    EXPECT_EQ(result.status.kind, SourceStatus::Kind::failed);
    EXPECT_EQ(result.status.detail, QStringLiteral("1"));
    ASSERT_EQ(second.entries.size(), 2u); // good and locked
    // One warning per scan, naming the backup folder: "locked", not the inner folder that could
    // not be listed.
    EXPECT_EQ(log.folders, (std::vector<QString>{QStringLiteral("locked"), QStringLiteral("sealed")}));

    // Only a backup folder that cannot be listed fails the whole scan.
    DenyingBackupAccess all(QStringLiteral("MobileSync/Backup"));
    env.access = &all;
    // Caught by hand instead of with EXPECT_THROW, because the kind inside the exception has to be
    // checked too. Without the ADD_FAILURE a scan that did not throw would pass.
    try {
        IOSBackupScanner(env).scan();
        ADD_FAILURE() << "expected accessDenied";
    } catch (const OnDemandAnalysisError& e) {
        EXPECT_EQ(e.kind(), OnDemandAnalysisError::Kind::accessDenied);
    }

    // A requested stop ends the scan with the cancellation error.
    env.access = nullptr;
    // The stop is requested before the scan begins, so the result does not depend on timing.
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(IOSBackupScanner(env).scan(stop.get_token()), CancellationError);
}
