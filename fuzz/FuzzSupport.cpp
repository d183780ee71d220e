#include "FuzzTarget.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdlib>

namespace drovenkel::fuzz {

const QString& scratchFolder()
{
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

// libFuzzer calls this once before the first input.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    drovenkel::fuzz::scratchFolder();
    static int appArgc = 1;
    static char* appArgv[] = {(*argc > 0) ? (*argv)[0] : const_cast<char*>("fuzz"), nullptr};
    static QCoreApplication app(appArgc, appArgv);
    return 0;
}
#endif
