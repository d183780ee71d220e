/*
 * Keeps the table of fuzz targets and the private folders they work in, and holds the libFuzzer
 * entry points when DROVENKEL_FUZZ_ENTRY is defined. Targets register before main; the entry code
 * then picks one by program name, prepares the scratch folder and passes each input to it.
 */
#include "FuzzTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>
#include <map>
#include <string>

namespace drovenkel::fuzz {

namespace {
// Registration runs from static initializers in other source files, whose order is not fixed. A
// local static is built on first use, so the table exists whichever comes first.
std::map<std::string, TargetFunction>& table()
{
    static std::map<std::string, TargetFunction> targets;
    return targets;
}
} // namespace

void registerTarget(const char* name, TargetFunction function)
{
    // A second registration under the same name replaces the first.
    table()[name] = function;
}

TargetFunction target(const char* name)
{
    const auto found = table().find(name);
    return found == table().end() ? nullptr : found->second;
}

QByteArray targetNames()
{
    QByteArray names;
    // The map is sorted, so the names come out in alphabetical order.
    for (const auto& entry : table())
        names += (names.isEmpty() ? "" : " ") + QByteArray::fromStdString(entry.first);
    return names;
}

const QString& scratchFolder()
{
    // Runs once, on the first call; the environment must be set before any reader looks up its
    // folders.
    static const QString folder = [] {
        // Kept for the life of the process; removed at its end.
        static QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/drovenkel-fuzz-XXXXXX"));
        const QString path = dir.path();
        for (const char* name : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
            const QString sub = path + QLatin1Char('/') + QString::fromLatin1(name);
            QDir().mkpath(sub);
            qputenv(name, QFile::encodeName(sub));
        }
        qputenv("HOME", QFile::encodeName(path + QStringLiteral("/home")));
        QDir().mkpath(path + QStringLiteral("/home"));
        // The diagnostic log stays in memory.
        qputenv("DROVENKEL_TEST_HOST", "1");
        return path;
    }();
    return folder;
}

// Paths handed out for an earlier input are no longer valid after this call.
QString freshFolder()
{
    const QString path = scratchFolder() + QStringLiteral("/input");
    QDir(path).removeRecursively();
    QDir().mkpath(path);
    return path;
}

QString writeFile(const QString& folder, const QString& relativePath, const QByteArray& bytes)
{
    const QString path = folder + QLatin1Char('/') + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort(); // the harness itself failed: no input can be judged
    return path;
}

} // namespace drovenkel::fuzz

#if defined(DROVENKEL_FUZZ_ENTRY)
#include <QCoreApplication>
#include <cstdio>
#include <cstring>

namespace {
drovenkel::fuzz::TargetFunction chosenTarget = nullptr;
}

// libFuzzer calls this once before the first input. The program holds every target and runs
// the one its name says: fuzz_<target>, a link to it.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const char* program = (*argc > 0) ? (*argv)[0] : "";
    const char* base = std::strrchr(program, '/');
    // For example, "out/fuzz_appcast" gives the base "fuzz_appcast" and then the target "appcast".
    base = base ? base + 1 : program;
    constexpr const char* prefix = "fuzz_";
    if (std::strncmp(base, prefix, std::strlen(prefix)) == 0)
        chosenTarget = drovenkel::fuzz::target(base + std::strlen(prefix));
    if (!chosenTarget) {
        std::fprintf(stderr, "%s: run it as fuzz_<target>; targets: %s\n", program,
                     drovenkel::fuzz::targetNames().constData());
        std::exit(2);
    }
    drovenkel::fuzz::scratchFolder();
    // QCoreApplication keeps references to these, so they must live as long as it does. Only the
    // program name is passed on, not libFuzzer's options.
    static int appArgc = 1;
    static char* appArgv[] = {(*argv)[0], nullptr};
    static QCoreApplication app(appArgc, appArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return chosenTarget(data, size);
}
#endif
