// Runs fuzz targets over saved inputs without libFuzzer: every file of the given folders is
// passed to the target once. Used as a test of the normal build, so the seed corpus and the
// inputs of crashes found earlier are replayed wherever the tests run.
//
//     drovenkel_fuzz_replay TARGET FOLDER...

#include "FuzzTarget.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    using namespace drovenkel::fuzz;
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s TARGET FOLDER...\ntargets: %s\n", argv[0], targetNames().constData());
        return 2;
    }
    const TargetFunction run = target(argv[1]);
    if (!run) {
        std::fprintf(stderr, "unknown target %s\n", argv[1]);
        return 2;
    }
    scratchFolder();
    QCoreApplication app(argc, argv);
    int inputs = 0;
    for (int i = 2; i < argc; ++i) {
        if (!QFileInfo(QFile::decodeName(argv[i])).isDir())
            continue; // a target without saved crash inputs
        QDirIterator it(QFile::decodeName(argv[i]), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
                return 1;
            }
            const QByteArray input = f.readAll();
            std::fprintf(stderr, "%s\n", qPrintable(path));
            run(reinterpret_cast<const uint8_t*>(input.constData()), static_cast<size_t>(input.size()));
            ++inputs;
        }
    }
    std::printf("%s: %d inputs replayed\n", argv[1], inputs);
    return inputs > 0 ? 0 : 1;
}
