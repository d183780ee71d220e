// drovenkel [FOLDER]: scans the folder (default: the home folder) and prints a short summary.

#include "core/DrovenkelError.h"
#include "knowledge/KnowledgeBase.h"
#include "l10n/L10n.h"
#include "platform/AppPaths.h"
#include "platform/BuildInfo.h"
#include "scan/ScanEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <chrono>
#include <cstdio>
#include <cstdlib>

using namespace drovenkel;

namespace {

void printLine(const QString& text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
}

// One line of the summary: a table entry with one value filled in.
QString line(const char* key, const QString& value)
{
    return L10n::format(L10n::string(QString::fromLatin1(key), L10n::bundle(QLocale())), {value});
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Drovenkel"));
    const QLocale locale;
    const L10nBundle table = L10n::bundle(locale);

    if (argc > 2) {
        std::fprintf(stderr, "%s\n", L10n::string(QStringLiteral("headless.usage"), table).toLocal8Bit().constData());
        return 2;
    }
    const QString folder = QDir(argc == 2 ? QString::fromLocal8Bit(argv[1]) : AppPaths::homeDirectory()).absolutePath();
    const QUrl url = QUrl::fromLocalFile(folder);
    if (!QFileInfo(folder).isDir()) {
        const auto error = QFileInfo::exists(folder) ? DrovenkelError::accessDenied(url) : DrovenkelError::pathNotFound(url);
        std::fprintf(stderr, "%s\n", error.errorDescription().toLocal8Bit().constData());
        return 1;
    }

    std::printf("Drovenkel %s (%s)\n", buildinfo::kVersion, buildinfo::kBuildVariant);

    // Broken bundled knowledge packs are a defect of the build: say which rule failed and stop.
    if (const auto failure = KnowledgeBase::loadShared()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(*failure));
        return EXIT_FAILURE;
    }

    ScanEngine engine;
    const auto start = std::chrono::steady_clock::now();
    ScanEngine::ScanResult result;
    try {
        result = engine.scan(url, {}, {});
    } catch (const DrovenkelError& e) {
        std::fprintf(stderr, "%s\n", e.errorDescription().toLocal8Bit().constData());
        return 1;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    qint64 files = 0;
    qint64 folders = 0;
    std::vector<const FSNode*> stack{result.root.get()};
    while (!stack.empty()) {
        const FSNode* n = stack.back();
        stack.pop_back();
        (n->isDirectory() ? folders : files) += 1;
        for (const auto& c : n->children())
            stack.push_back(c.get());
    }
    qint64 skipped = 0;
    qint64 permissionDenied = 0;
    for (const auto& s : result.skippedDirectories) {
        skipped += requiresAttention(s.reason) ? 1 : 0;
        permissionDenied += isPermissionDenied(s.reason) ? 1 : 0;
    }

    printLine(line("headless.folder", folder));
    printLine(line("headless.files", locale.toString(files)));
    printLine(line("headless.folders", locale.toString(folders)));
    printLine(line("headless.allocated", L10n::byteCount(result.root->size(), locale)));
    printLine(L10n::skippedSummary(skipped, permissionDenied, locale));
    printLine(line("headless.duration", locale.toString(seconds, 'f', 1)));
    return 0;
}
