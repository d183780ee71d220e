// drovenkel-bench trash FILE…|DIR: moves the files (or every entry of DIR) to the Trash of the
// current XDG_DATA_HOME as the program does (the clean-up engine over its protocol), in one
// request, as one JSON line. drovenkel-bench trash-kill: a clean-up killed midway, and the next.

#include "BenchCommand.h"

#include "analysis/cleanup/CleanupEngine.h"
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
#include <dirent.h>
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
