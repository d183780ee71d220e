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

// drovenkel-bench trash-kill [COUNT] [KILL_AT]: a clean-up of COUNT small files (20,000 by
// default) into a Trash of its own, killed (SIGKILL) at the KILL_AT-th move (5,000), then the
// next clean-up of what is left; checks that every info file has its item and every item its
// info file, as one JSON line. Fails when not.
int runTrashKill(const std::vector<std::string>& args)
{
    const int count = args.size() > 0 ? std::atoi(args[0].c_str()) : 20000;
    const int killAt = args.size() > 1 ? std::atoi(args[1].c_str()) : 5000;
    if (count <= 0 || killAt <= 0 || killAt > count) {
        std::fprintf(stderr, "usage: drovenkel-bench trash-kill [COUNT] [KILL_AT]\n");
        return 2;
    }
    QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/drovenkel-trash-kill-XXXXXX"));
    const QByteArray root = QFile::encodeName(dir.path());
    const QByteArray trash = root + "/Trash";
    QDir().mkpath(dir.path() + QStringLiteral("/files"));
    std::vector<CleanupItem> items;
    for (int i = 0; i < count; ++i) {
        const QByteArray path = root + "/files/f-" + QByteArray::number(i);
        QFile file(QFile::decodeName(path));
        if (!file.open(QIODevice::WriteOnly) || file.write("x") != 1)
            return 2;
        items.emplace_back(fileUrlFromNativePath(path), 1);
    }
    const auto engineWith = [&](std::function<void()> beforeRename) {
        FreedesktopTrash::Environment trashEnv(trash, ::geteuid(), [] { return std::time(nullptr); });
        trashEnv.claimsFolder = root + "/claims";
        trashEnv.beforeRename = std::move(beforeRename);
        CleanupEngine::Environment env;
        env.guard.homePath = dir.path();
        env.trash = FreedesktopTrash(trashEnv);
        return CleanupEngine([](const CleanupRecord&) {}, std::move(env));
    };
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        int renames = 0;
        engineWith([&] {
            if (++renames == killAt)
                ::raise(SIGKILL);
        }).cleanup(items, QStringLiteral("bench"), QStringLiteral("bench"), QStringLiteral("bench"));
        std::_Exit(3);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    const auto names = [](const QByteArray& folder) {
        QSet<QByteArray> out;
        for (const QString& name : QDir(QFile::decodeName(folder)).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System))
            out << QFile::encodeName(name);
        return out;
    };
    const qsizetype movedBeforeKill = names(trash + "/files").size();
    const qsizetype infoAfterKill = names(trash + "/info").size();
    std::vector<CleanupItem> rest;
    for (const auto& item : items)
        if (QFileInfo::exists(item.url.toLocalFile()))
            rest.push_back(item);
    const auto outcome = engineWith({}).cleanup(rest, QStringLiteral("bench"), QStringLiteral("bench"), QStringLiteral("bench"));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    const QSet<QByteArray> trashed = names(trash + "/files");
    QSet<QByteArray> described;
    for (const QByteArray& info : names(trash + "/info"))
        described << info.chopped(int(sizeof(".trashinfo") - 1));
    const qsizetype withoutItem = (described - trashed).size();
    const qsizetype withoutInfo = (trashed - described).size();
    const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    nlohmann::json line{{"command", "trash-kill"},
                        {"items", count},
                        {"killed", killed},
                        {"moved_before_kill", movedBeforeKill},
                        {"info_files_after_kill", infoAfterKill},
                        {"moved_after", outcome.trashed.size()},
                        {"info_without_item", withoutItem},
                        {"item_without_info", withoutInfo},
                        {"seconds", seconds}};
    std::printf("%s\n", line.dump().c_str());
    // Written ahead of the moves no further than 2,048 items and the run begun.
    const bool bounded = infoAfterKill <= movedBeforeKill + 2048 + 1024;
    const bool whole = killed && bounded && trashed.size() == count && withoutItem == 0 && withoutInfo == 0;
    return whole ? 0 : 1;
}

const BenchRegistration trashKillRegistration("trash-kill", "[COUNT] [KILL_AT]", runTrashKill);

} // namespace
