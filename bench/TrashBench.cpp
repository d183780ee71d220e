// drovenkel-bench trash FILE…|DIR: moves the files (or every entry of DIR) to the Trash of the
// current XDG_DATA_HOME as the program does (the clean-up engine over its protocol), in one
// request, as one JSON line.

#include "BenchCommand.h"

#include "analysis/cleanup/CleanupEngine.h"
#include "pipeline/AppServicesStandard.h"
#include "platform/PathNormalization.h"
#include "core/JsonCoding.h"

#include <QDir>
#include <QFile>
#include <chrono>
#include <cstdio>
#include <dirent.h>
#include <sys/stat.h>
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
