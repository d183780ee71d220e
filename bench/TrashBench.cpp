// drovenkel-bench trash FILE…|DIR: moves the files (or every entry of DIR) to the Trash of the
// current XDG_DATA_HOME as the program does (the clean-up engine over its protocol), in one
// request, as one JSON line. drovenkel-bench trash-kill: a clean-up killed midway, and the next.
// drovenkel-bench trash-copies: the copies of duplicate groups, as the duplicates screen removes them.

#include "BenchCommand.h"

#include "analysis/cleanup/CleanupEngine.h"
#include "analysis/files/ContentHasher.h"
#include "platform/AppPaths.h"
#include "platform/VolumeProbe.h"
#include "pipeline/AppServicesStandard.h"
#include "platform/PathNormalization.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

using namespace drovenkel;

namespace {

std::vector<CleanupItem> itemsOf(const std::vector<std::string>& args)
{
    std::vector<CleanupItem> items;
    const auto add = [&](const QByteArray& path) { items.emplace_back(fileUrlFromNativePath(path), 0); };
    // Arguments stay raw bytes: a name that is not UTF-8 must reach the engine as it is.
    const QByteArray cwd = QFile::encodeName(QDir::currentPath());
    const auto absolute = [&cwd](const std::string& arg) {
        const QByteArray raw(arg.data(), qsizetype(arg.size()));
        return raw.startsWith('/') ? raw : cwd + '/' + raw;
    };
    struct stat st;
    if (args.size() == 1 && ::stat(absolute(args[0]).constData(), &st) == 0 && S_ISDIR(st.st_mode)) {
        const QByteArray dir = absolute(args[0]);
        if (DIR* d = ::opendir(dir.constData())) {
            while (const dirent* e = ::readdir(d)) {
                const QByteArray name(e->d_name);
                if (name != "." && name != "..")
                    add(dir + '/' + name);
            }
            ::closedir(d);
        }
    } else {
        for (const auto& arg : args)
            add(absolute(arg));
    }
    return items;
}

int runTrash(const std::vector<std::string>& args)
{
    if (args.empty()) {
        std::fprintf(stderr, "usage: drovenkel-bench trash FILE...|DIR\n");
        return 2;
    }
    const auto items = itemsOf(args);
    const auto cleanup = standardAppServices().cleanup;
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = cleanup(items, QStringLiteral("bench"), QStringLiteral("bench"), QStringLiteral("bench"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    nlohmann::json line{{"command", "trash"},
                        {"items", items.size()},
                        {"moved", outcome.trashed.size()},
                        {"failed", outcome.failed.size()},
                        {"seconds", seconds}};
    if (!outcome.failed.empty())
        line["first_failure"] = outcome.failed.front().reason.toStdString();
    std::printf("%s\n", line.dump().c_str());
    return outcome.failed.empty() ? 0 : 1;
}

const BenchRegistration trashRegistration("trash", "FILE...|DIR", runTrash);

} // namespace

namespace {

QSet<QByteArray> entryNames(const QByteArray& folder)
{
    QSet<QByteArray> out;
    for (const QString& name : QDir(QFile::decodeName(folder)).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
        out << QFile::encodeName(name);
    return out;
}

// What a trash folder holds: its items, and the items its info files name.
struct TrashTally {
    qsizetype items = 0;
    qsizetype infos = 0;
    qsizetype infoWithoutItem = 0;
    qsizetype itemWithoutInfo = 0;
    qsizetype twice = 0; // entries restoring to a place another entry restores to as well
};
TrashTally tallyOf(const QByteArray& trash)
{
    const QSet<QByteArray> items = entryNames(trash + "/files");
    QSet<QByteArray> described;
    for (const QByteArray& info : entryNames(trash + "/info"))
        described << (info.endsWith(".trashinfo") ? info.chopped(int(sizeof(".trashinfo") - 1)) : info);
    TrashTally t;
    t.items = items.size();
    t.infos = entryNames(trash + "/info").size();
    t.infoWithoutItem = (described - items).size();
    t.itemWithoutInfo = (items - described).size();
    QSet<QByteArray> places;
    for (const auto& entry : FreedesktopTrash::entries(trash))
        if (places.contains(entry.originalPath))
            ++t.twice;
        else
            places << entry.originalPath;
    return t;
}

// Small files f-0 … f-(count-1) in `root`/files, as clean-up items.
bool makeSmallFiles(const QByteArray& root, int count, std::vector<CleanupItem>& items)
{
    QDir().mkpath(QFile::decodeName(root + "/files"));
    for (int i = 0; i < count; ++i) {
        const QByteArray path = root + "/files/f-" + QByteArray::number(i);
        QFile file(QFile::decodeName(path));
        if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
            return false;
        items.emplace_back(fileUrlFromNativePath(path), 1);
    }
    return true;
}

FreedesktopTrash::Environment trashEnvironment(const QByteArray& root, const QByteArray& claims, const QByteArray& fallback)
{
    FreedesktopTrash::Environment trashEnv(root + "/Trash", ::geteuid(), [] { return std::time(nullptr); });
    trashEnv.claimsFolder = claims;
    trashEnv.claimsFallbackFolder = fallback;
    return trashEnv;
}

CleanupEngine trashEngine(const QByteArray& root, const QByteArray& claims, const QByteArray& fallback,
                          std::function<void()> beforeRename)
{
    FreedesktopTrash::Environment trashEnv = trashEnvironment(root, claims, fallback);
    trashEnv.beforeRename = std::move(beforeRename);
    CleanupEngine::Environment env;
    env.guard.homePath = QFile::decodeName(root);
    env.trash = FreedesktopTrash(trashEnv);
    return CleanupEngine([](const CleanupRecord&) {}, std::move(env));
}

// drovenkel-bench trash-kill [COUNT] [KILL_AT] [--data-folder-unwritable] [--in DIR]: a clean-up of
// COUNT small files (20,000 by default) into a Trash of its own, killed (SIGKILL) at the KILL_AT-th
// move (5,000), then a start (the recovery of what the kill left), then the next clean-up of what
// is left; checks that after the start no info file lacks its item and no item its info file, and
// after the next clean-up that every info file has its item, every item its info file and no
// item of the batch is in the Trash twice, as one JSON line. Fails when not.
// --data-folder-unwritable: the killed clean-up cannot write its claims folder (it notes in the
// runtime folder instead); --in DIR: the files and the Trash lie in DIR (a FUSE mount, say).
int runTrashKill(const std::vector<std::string>& args)
{
    std::vector<std::string> numbers;
    bool unwritable = false;
    QString in;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "--data-folder-unwritable")
            unwritable = true;
        else if (args[i] == "--in" && i + 1 < args.size())
            in = QString::fromStdString(args[++i]);
        else
            numbers.push_back(args[i]);
    }
    const int count = numbers.size() > 0 ? std::atoi(numbers[0].c_str()) : 20000;
    const int killAt = numbers.size() > 1 ? std::atoi(numbers[1].c_str()) : 5000;
    if (count <= 0 || killAt <= 0 || killAt > count) {
        std::fprintf(stderr, "usage: drovenkel-bench trash-kill [COUNT] [KILL_AT] [--data-folder-unwritable] [--in DIR]\n");
        return 2;
    }
    QTemporaryDir dir((in.isEmpty() ? QDir::tempPath() : in) + QStringLiteral("/drovenkel-trash-kill-XXXXXX"));
    QTemporaryDir data(QDir::tempPath() + QStringLiteral("/drovenkel-trash-kill-data-XXXXXX"));
    if (!dir.isValid() || !data.isValid())
        return 2;
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray trash = root + "/Trash";
    const QByteArray claims = QFile::encodeName(data.path()) + "/claims";
    const QByteArray fallback = QFile::encodeName(data.path()) + "/runtime/claims";
    std::vector<CleanupItem> items;
    if (!makeSmallFiles(root, count, items))
        return 2;
    // The data folder cannot be written: a file stands where its claims folder would be made.
    if (unwritable) {
        QFile blocker(QFile::decodeName(claims));
        if (!blocker.open(QIODevice::WriteOnly))
            return 2;
    }
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        int renames = 0;
        trashEngine(root, claims, fallback,
                    [&] {
                        if (++renames == killAt)
                            ::raise(SIGKILL);
                    })
            .cleanup(items, QStringLiteral("bench"), QStringLiteral("bench"), QStringLiteral("bench"));
        std::_Exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const TrashTally killed = tallyOf(trash);
    if (unwritable)
        QFile::remove(QFile::decodeName(claims));
    // The next start settles what the kill left.
    FreedesktopTrash(trashEnvironment(root, claims, fallback)).recoverClaims();
    const TrashTally started = tallyOf(trash);
    std::vector<CleanupItem> rest;
    for (const auto& item : items)
        if (QFileInfo::exists(item.url.toLocalFile()))
            rest.push_back(item);
    const auto outcome = trashEngine(root, claims, fallback, {})
                             .cleanup(rest, QStringLiteral("bench"), QStringLiteral("bench"), QStringLiteral("bench"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const TrashTally after = tallyOf(trash);
    const bool wasKilled = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    nlohmann::json line{{"command", "trash-kill"},
                        {"items", count},
                        {"data_folder_unwritable", unwritable},
                        {"killed", wasKilled},
                        {"moved_before_kill", killed.items},
                        {"info_files_after_kill", killed.infos},
                        {"info_without_item_after_kill", killed.infoWithoutItem},
                        {"info_without_item_after_start", started.infoWithoutItem},
                        {"item_without_info_after_start", started.itemWithoutInfo},
                        {"moved_after", outcome.trashed.size()},
                        {"info_without_item", after.infoWithoutItem},
                        {"item_without_info", after.itemWithoutInfo},
                        {"twice", after.twice},
                        {"seconds", seconds}};
    std::printf("%s\n", line.dump().c_str());
    // Written ahead no further than the stated bound.
    const bool bounded = killed.infoWithoutItem <= qsizetype(FreedesktopTrash::maxAhead);
    const bool whole = wasKilled && bounded && started.infoWithoutItem == 0 && started.itemWithoutInfo == 0
        && after.items == count && after.infoWithoutItem == 0 && after.itemWithoutInfo == 0 && after.twice == 0;
    return whole ? 0 : 1;
}

const BenchRegistration trashKillRegistration("trash-kill", "[COUNT] [KILL_AT] [--data-folder-unwritable] [--in DIR]",
                                              runTrashKill);

// drovenkel-bench trash-emptied [COUNT] [AT]: a clean-up of COUNT small files (20), during which
// the Trash is emptied (everything in it removed, as a Trash viewer does) right before the AT-th
// rename (10); checks that no item lies in the Trash without its info file, as one JSON line.
int runTrashEmptied(const std::vector<std::string>& args)
{
    const int count = args.size() > 0 ? std::atoi(args[0].c_str()) : 20;
    const int at = args.size() > 1 ? std::atoi(args[1].c_str()) : 10;
    if (count <= 0 || at <= 0 || at > count) {
        std::fprintf(stderr, "usage: drovenkel-bench trash-emptied [COUNT] [AT]\n");
        return 2;
    }
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/drovenkel-trash-emptied-XXXXXX"));
    if (!dir.isValid())
        return 2;
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray trash = root + "/Trash";
    std::vector<CleanupItem> items;
    if (!makeSmallFiles(root, count, items))
        return 2;
    int renames = 0;
    const auto empty = [&] {
        if (++renames != at)
            return;
        for (const char* folder : {"/files", "/info"})
            for (const QByteArray& name : entryNames(trash + folder))
                QFile::remove(QFile::decodeName(trash + folder + '/' + name));
    };
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = trashEngine(root, root + "/claims", {}, empty)
                             .cleanup(items, QStringLiteral("bench"), QStringLiteral("bench"), QStringLiteral("bench"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const TrashTally after = tallyOf(trash);
    nlohmann::json line{{"command", "trash-emptied"},
                        {"items", count},
                        {"moved", outcome.trashed.size()},
                        {"failed", outcome.failed.size()},
                        {"in_trash", after.items},
                        {"item_without_info", after.itemWithoutInfo},
                        {"info_without_item", after.infoWithoutItem},
                        {"seconds", seconds}};
    std::printf("%s\n", line.dump().c_str());
    const bool whole = outcome.failed.empty() && after.items == count - at + 1 && after.itemWithoutInfo == 0
        && after.infoWithoutItem == 0;
    return whole ? 0 : 1;
}

const BenchRegistration trashEmptiedRegistration("trash-emptied", "[COUNT] [AT]", runTrashEmptied);

} // namespace

namespace {

// 16 KiB that differ from group to group all through, so that no two groups are alike.
QByteArray groupContent(int group)
{
    QByteArray bytes(16 * 1024, Qt::Uninitialized);
    std::mt19937_64 random(static_cast<uint64_t>(group) + 1);
    for (qsizetype i = 0; i + 8 <= bytes.size(); i += 8) {
        const uint64_t word = random();
        std::memcpy(bytes.data() + i, &word, 8);
    }
    return bytes;
}

// Writes `content` at `path` dated `at`, as `cp -p` leaves a copy: the same length and dates.
bool writeCopy(const QByteArray& path, const QByteArray& content, std::time_t at)
{
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    bool written = fd >= 0 && ::write(fd, content.constData(), static_cast<size_t>(content.size())) == content.size();
    if (fd >= 0)
        written = ::close(fd) == 0 && written;
    const struct timespec dates[2] = {{at, 0}, {at, 0}};
    return written && ::utimensat(AT_FDCWD, path.constData(), dates, 0) == 0;
}

// The mount `path` lies on, from the system's table; none where it is not found there.
std::optional<VolumeProbe::Mount> mountOfPath(const QByteArray& path)
{
    struct statx st = {};
    if (::statx(AT_FDCWD, path.constData(), AT_NO_AUTOMOUNT, STATX_MNT_ID, &st) != 0 || !(st.stx_mask & STATX_MNT_ID))
        return std::nullopt;
    for (const VolumeProbe::Mount& mount : VolumeProbe::systemMounts())
        if (mount.id == st.stx_mnt_id)
            return mount;
    return std::nullopt;
}

// drovenkel-bench trash-copies DIR [COUNT]: COUNT groups (1,000 by default) in a new folder in DIR,
// each a kept file and one copy of it (16 KiB, equal content and dates), cleaned up in one request
// as the duplicates screen makes it (each copy naming its group's kept copy and digest) through
// the clean-up engine over its protocol, into the Trash a move from DIR takes (the home's, or the
// drive's .Trash-<uid> where DIR lies on another drive). Prints the engine's time alone and the
// drive's type as one JSON line, and fails unless every kept file is still at its place, whole,
// and every copy lies in the Trash. The copies stay in the Trash; the folder is removed.
int runTrashCopies(const std::vector<std::string>& args)
{
    const int count = args.size() > 1 ? std::atoi(args[1].c_str()) : 1000;
    if (args.empty() || args.size() > 2 || count <= 0) {
        std::fprintf(stderr, "usage: drovenkel-bench trash-copies DIR [COUNT]\n");
        return 2;
    }
    const QString in = QFileInfo(QString::fromStdString(args[0])).canonicalFilePath();
    QTemporaryDir dir(in + QStringLiteral("/drovenkel-trash-copies-XXXXXX"));
    if (in.isEmpty() || !dir.isValid()) {
        std::fprintf(stderr, "drovenkel-bench trash-copies: cannot make a folder in %s\n", args[0].c_str());
        return 2;
    }
    const QByteArray root = QFile::encodeName(dir.path());
    if (::mkdir((root + "/kept").constData(), 0755) != 0 || ::mkdir((root + "/copies").constData(), 0755) != 0)
        return 2;

    // A photo folder and its backup beside it.
    constexpr std::time_t kTaken = 1600000000;
    std::vector<QByteArray> kept, copies;
    std::vector<CleanupItem> items;
    for (int i = 0; i < count; ++i) {
        const QByteArray name = "/file-" + QByteArray::number(i).rightJustified(5, '0') + ".bin";
        const QByteArray content = groupContent(i);
        kept.push_back(root + "/kept" + name);
        copies.push_back(root + "/copies" + name);
        if (!writeCopy(kept.back(), content, kTaken + i) || !writeCopy(copies.back(), content, kTaken + i)) {
            std::fprintf(stderr, "drovenkel-bench trash-copies: cannot write %s\n", copies.back().constData());
            return 2;
        }
    }
    for (int i = 0; i < count; ++i) {
        const std::optional<ExpectedFile> keptSeen = ExpectedFile::capture(kept[size_t(i)]);
        const std::optional<ExpectedFile> copySeen = ExpectedFile::capture(copies[size_t(i)]);
        if (!keptSeen || !copySeen)
            return 2;
        const QString digest = ContentHasher::digestOf(groupContent(i));
        auto keep = std::make_shared<CleanupKeep>();
        keep->copies.push_back({fileUrlFromNativePath(kept[size_t(i)]), keptSeen, digest});
        items.emplace_back(fileUrlFromNativePath(copies[size_t(i)]), *copySeen->allocatedSize, PathGuard::Purpose::general,
                           copySeen);
        items.back().keep = std::move(keep);
        items.back().contentDigest = digest;
    }

    const auto cleanup = standardAppServices().cleanup;
    const auto start = std::chrono::steady_clock::now();
    const auto outcome = cleanup(items, QStringLiteral("duplicates"), QStringLiteral("duplicates"), QStringLiteral("bench"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    // Where the copies went: the home's Trash, or the one at the top of DIR's drive.
    const std::optional<VolumeProbe::Mount> mount = mountOfPath(root);
    QList<QByteArray> trashes{QFile::encodeName(AppPaths::trashDirectory())};
    if (mount) {
        const QByteArray uid = QByteArray::number(::geteuid());
        trashes << mount->point + "/.Trash-" + uid << mount->point + "/.Trash/" + uid;
    }
    QSet<QByteArray> inTrash;
    struct stat st;
    for (const QByteArray& trash : trashes)
        for (const auto& entry : FreedesktopTrash::entries(trash))
            if (::lstat(entry.trashedPath.constData(), &st) == 0)
                inTrash << entry.originalPath;
    qsizetype keptWhole = 0, copiesInTrash = 0;
    for (int i = 0; i < count; ++i) {
        QFile file(QFile::decodeName(kept[size_t(i)]));
        if (file.open(QIODevice::ReadOnly) && file.readAll() == groupContent(i))
            ++keptWhole;
        if (inTrash.contains(copies[size_t(i)]) && ::lstat(copies[size_t(i)].constData(), &st) != 0)
            ++copiesInTrash;
    }

    nlohmann::json line{{"command", "trash-copies"},
                        {"count", count},
                        {"moved", outcome.trashed.size()},
                        {"failed", outcome.failed.size()},
                        {"seconds", seconds},
                        {"drive", mount ? mount->fsType.toStdString() : std::string("unknown")},
                        {"kept_whole", keptWhole},
                        {"copies_in_trash", copiesInTrash}};
    if (!outcome.failed.empty())
        line["first_failure"] = outcome.failed.front().reason.toStdString();
    std::printf("%s\n", line.dump().c_str());
    return outcome.failed.empty() && keptWhole == count && copiesInTrash == count ? 0 : 1;
}

const BenchRegistration trashCopiesRegistration("trash-copies", "DIR [COUNT]", runTrashCopies);

} // namespace
