// drovenkel-bench ios-backups-make DIR [BACKUPS] [FILES]: writes BACKUPS device backups of FILES
//   files each (default 4 × 50,000) below DIR/Library/Application Support/MobileSync/Backup.
// drovenkel-bench ios-backups DIR: the device-backup scan of that home folder beside
//   "du -s -B1" of the backup folder, as one JSON line (du also counts the folders themselves).

#include "BenchCommand.h"

#include "analysis/backups/IOSBackupScanner.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>

using namespace drovenkel;

namespace {

// Writes a folder tree shaped like device backups, and times the backup scanner over such a tree
// against du. The two commands are separate runs that share only this path below the home folder,
// so the tree has to be made before it can be measured. It starts with a slash because it is
// appended straight to the home folder.
const QString kBackups = QStringLiteral("/Library/Application Support/MobileSync/Backup");

int makeBackups(const std::vector<std::string>& args)
{
    if (args.empty()) {
        std::fprintf(stderr, "usage: drovenkel-bench ios-backups-make DIR [BACKUPS] [FILES]\n");
        return 2;
    }
    const QString root = QString::fromStdString(args[0]) + kBackups;
    const int backups = args.size() > 1 ? std::stoi(args[1]) : 4;
    const int files = args.size() > 2 ? std::stoi(args[2]) : 50000;
    for (int b = 0; b < backups; ++b) {
        // The backup's number as 40 hexadecimal digits: backup 10 is 39 zeros and an "a".
        const QString backup = root + QStringLiteral("/%1").arg(b, 40, 16, QLatin1Char('0'));
        // Files under two-character hash folders, as the device backups lay them out.
        for (int f = 0; f < files; ++f) {
            const QString folder = backup + QStringLiteral("/%1").arg(f % 256, 2, 16, QLatin1Char('0'));
            // The first 256 files meet each hash folder once, so later files find theirs in place.
            // This also creates the backup folder itself, which Info.plist below needs, so FILES
            // must be at least 1.
            if (f < 256)
                QDir().mkpath(folder);
            // The product wraps at 32 bits, and as the multiplier is odd, different f still give
            // different names within a backup. File 1 of backup 0 is "9e3779b1".
            QFile file(folder + QStringLiteral("/%1").arg(f * 2654435761u + b, 8, 16, QLatin1Char('0')));
            if (!file.open(QIODevice::WriteOnly))
                return 1;
            // Sizes vary from 200 to 3199 bytes: file 1 of backup 2 gets 200 + 7921 % 3000 = 2121.
            file.write(QByteArray(200 + (f * 7919 + b) % 3000, 'x'));
        }
        QFile info(backup + QStringLiteral("/Info.plist"));
        if (!info.open(QIODevice::WriteOnly))
            return 1;
        info.write("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Device Name</key><string>Phone "
                   + QByteArray::number(b) + "</string></dict></plist>");
    }
    std::printf("%s\n",
                nlohmann::ordered_json{{"bench", "ios-backups-make"}, {"backups", backups}, {"files", files}}.dump().c_str());
    return 0;
}

int runBackups(const std::vector<std::string>& args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: drovenkel-bench ios-backups DIR\n");
        return 2;
    }
    const QString home = QDir(QString::fromStdString(args[0])).absolutePath();
    IOSBackupScanner::Environment env;
    // Points the scanner at DIR in place of the user's own home folder.
    env.homeDirectory = home;
    auto start = std::chrono::steady_clock::now();
    const IOSBackupScanResult result = IOSBackupScanner(env).scan();
    const double ms = msSince(start);
    qint64 total = 0;
    for (const auto& e : result.entries)
        total += e.size;

    start = std::chrono::steady_clock::now();
    QProcess du;
    // The arguments go as a list with no shell between, so the space in the path needs no quoting.
    // The measured time includes starting the process.
    du.start(QStringLiteral("du"), {QStringLiteral("-s"), QStringLiteral("-B1"), home + kBackups});
    // No time limit: the default of 30 seconds could end the wait before du has finished a large
    // tree.
    du.waitForFinished(-1);
    const double duMs = msSince(start);
    // du prints the size, a tab and the path; without output this gives 0.
    const qint64 duBytes = QString::fromUtf8(du.readAllStandardOutput()).section(QLatin1Char('\t'), 0, 0).toLongLong();
    const nlohmann::ordered_json line{{"bench", "ios-backups"},
                                      {"backups", result.entries.size()},
                                      {"ms", ms},
                                      {"du_ms", duMs},
                                      {"ratio", duMs > 0 ? ms / duMs : 0.0},
                                      {"allocated_bytes", total},
                                      {"du_bytes", duBytes},
                                      {"peak_rss_kib", peakRssKiB()}};
    std::printf("%s\n", line.dump().c_str());
    return 0;
}

const BenchRegistration backupsMakeRegistration("ios-backups-make", "DIR [BACKUPS] [FILES]", makeBackups);
const BenchRegistration runRegistration("ios-backups", "DIR", runBackups);

} // namespace
