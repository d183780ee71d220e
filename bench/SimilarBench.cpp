// drovenkel-bench similar DIR [--list] [--cache DIR] [--in-process]
// Walks DIR as the similar-images action does and runs one scan with the threshold 0.2: the
// prints in the helper processes (or in this process with --in-process), with the print cache
// in DIR given by --cache (else a fresh temporary one, so every picture is decoded). With
// --list first one line per group with its paths separated by tabs; then one JSON line.

#include "BenchCommand.h"

#include "analysis/files/SimilarImagesScanner.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>

using namespace drovenkel;

namespace {

// Runs the scan as one blocking call: the scanner reports its progress to a callback while a local
// event loop turns, and the last report kept supplies the groups and counts printed afterwards.
// Returns 2 for bad arguments, 1 when the scan ends in a phase other than done, else 0.
int runSimilar(const std::vector<std::string>& args)
{
    QString dir, cacheDir;
    bool list = false, inProcess = false;
    for (size_t i = 0; i < args.size(); ++i) {
        // A --cache in last place has no value, so it fails its own test, is refused as a folder
        // for its leading dashes and ends in the usage text, as does a second folder.
        if (args[i] == "--list")
            list = true;
        else if (args[i] == "--in-process")
            inProcess = true;
        else if (args[i] == "--cache" && i + 1 < args.size())
            cacheDir = QString::fromStdString(args[++i]);
        else if (dir.isEmpty() && args[i].rfind("--", 0) != 0)
            dir = QString::fromStdString(args[i]);
        else {
            std::fprintf(stderr, "usage: drovenkel-bench similar DIR [--list] [--cache DIR] [--in-process]\n");
            return 2;
        }
    }
    if (dir.isEmpty() || !QFileInfo(dir).isDir()) {
        std::fprintf(stderr, "drovenkel-bench similar: not a folder: %s\n", qPrintable(dir));
        return 2;
    }
    // Declared before the scanner so that it is destroyed after it: the temporary folder is
    // removed only once the scanner is gone.
    QTemporaryDir freshCache;
    if (cacheDir.isEmpty())
        cacheDir = freshCache.path();

    using Clock = std::chrono::steady_clock;
    // Taken before the walk, so "seconds" includes "walkSeconds".
    const auto start = Clock::now();
    std::vector<FSNodePtr> entries = SimilarImagesScanner::collectFolderEntries(QFileInfo(dir).absoluteFilePath());
    const double walkSeconds = std::chrono::duration<double>(Clock::now() - start).count();

    SimilarImagesScanner scanner(SimilarImagesScanner::Dependencies{
        FeaturePrintCache(cacheDir), inProcess ? ImagePrinter::inProcess() : ImagePrinter::standard(), {}});
    QObject receiver;
    QEventLoop loop;
    std::optional<SimilarImagesScanProgress> last;
    // Both marks begin at start, so a scan that reports neither phase gives a print time of 0.
    Clock::time_point printStart = start, clusterStart = start;
    // The callback holds references to locals of this function, which stay alive because exec()
    // blocks below. quit() acts only on a running loop, so the final report has to arrive after
    // exec() has begun.
    scanner.scan(std::move(entries), SimilarImagesScanner::kDefaultThreshold, &receiver,
                 [&](const SimilarImagesScanProgress& p) {
                     using Kind = SimilarImagesScanProgress::Phase::Kind;
                     // Later reports of this phase have a higher count and leave the mark alone.
                     if (p.phase.kind() == Kind::analyzingImages && p.completed == 0)
                         printStart = Clock::now();
                     if (p.phase.kind() == Kind::clustering)
                         clusterStart = Clock::now();
                     // Stored before quit(), so that last holds the final report when it is
                     // dereferenced after the loop.
                     last = p;
                     if (p.phase.kind() == Kind::done || p.phase.kind() == Kind::cancelled || p.phase.kind() == Kind::failed)
                         loop.quit();
                 });
    loop.exec();
    const auto end = Clock::now();
    const double seconds = std::chrono::duration<double>(end - start).count();
    // With printing begun at 2 s, clustering at 12 s and the end at 13 s, this is 10 s and
    // clustering 1 s; 500 images then make 50.0 per second.
    const double printSeconds = std::chrono::duration<double>(clusterStart - printStart).count();
    const double clusterSeconds = std::chrono::duration<double>(end - clusterStart).count();

    qint64 grouped = 0;
    for (const SimilarImageGroup& g : last->groups) {
        grouped += static_cast<qint64>(g.members().size());
        if (list) {
            QByteArray line;
            for (const SimilarImageEntry& m : g.members()) {
                if (!line.isEmpty())
                    line += '\t';
                // Encoded back to the file system's bytes, not converted for display.
                line += QFile::encodeName(m.url.toLocalFile());
            }
            std::printf("%s\n", line.constData());
        }
    }
    const bool ok = last->phase.kind() == SimilarImagesScanProgress::Phase::Kind::done;
    std::printf("{\"outcome\":\"%s\",\"images\":%lld,\"qualified\":%lld,\"unreadable\":%lld,\"groups\":%zu,"
                "\"groupedImages\":%lld,\"budgetExpired\":%s,\"printer\":\"%s\",\"seconds\":%.3f,\"walkSeconds\":%.3f,"
                "\"printSeconds\":%.3f,\"imagesPerSecond\":%.1f,\"clusterSeconds\":%.3f,\"peakRssKiB\":%ld}\n",
                ok ? "done" : qPrintable(last->phase.message()), static_cast<long long>(last->total),
                static_cast<long long>(last->qualified), static_cast<long long>(last->unreadable), last->groups.size(),
                static_cast<long long>(grouped), last->timeBudgetExpired ? "true" : "false",
                inProcess ? "in-process" : "helpers", seconds, walkSeconds, printSeconds,
                printSeconds > 0 ? static_cast<double>(last->total) / printSeconds : 0.0, clusterSeconds, peakRssKiB());
    return ok ? 0 : 1;
}

const BenchRegistration similarRegistration("similar", "DIR [--list] [--cache DIR] [--in-process]", runSimilar);

} // namespace
