// drovenkel [FOLDER]: runs a whole scan of the folder (default: the home folder) through the
// application state, as the window will, and prints a short summary. Every line, errors
// included, is in the program's chosen language.

#include "HeadlessHistory.h"
#include "core/DrovenkelError.h"
#include "history/SnapshotTimeSeries.h"
#include "knowledge/KnowledgeBase.h"
#include "l10n/L10n.h"
#include "persistence/DiagnosticLogger.h"
#include "pipeline/AppServicesStandard.h"
#include "platform/AppPaths.h"
#include "platform/BuildInfo.h"
#include "platform/PathNormalization.h"
#include "platform/SettingsStore.h"
#include "state/AppState.h"
#include "state/ScanCacheRestorer.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <optional>
#include <variant>
#include <sys/stat.h>

using namespace drovenkel;

namespace {

void printLine(const QString& text)
{
    std::printf("%s\n", text.toLocal8Bit().constData());
}

void printError(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
}

// One line of the summary: a table entry with one value filled in.
QString line(const char* key, const QString& value, const L10nBundle& table)
{
    return L10n::format(L10n::string(QString::fromLatin1(key), table), {value});
}

// Runs the event loop until `done` holds; every step of a run ends with an event.
void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The folder named on the command line as the file system's bytes, or the exit code of a
// command line that names none: 0 after the usage text was asked for, 2 after a mistake.
std::variant<QByteArray, int> folderArgument(int argc, char** argv, const L10nBundle& table)
{
    const QString usage = L10n::string(QStringLiteral("headless.usage"), table);
    std::optional<QByteArray> folder;
    bool options = true;
    for (int i = 1; i < argc; ++i) {
        const QByteArray argument(argv[i]);
        if (options && argument == "--") {
            options = false;
        } else if (options && (argument == "-h" || argument == "--help")) {
            printLine(usage);
            return 0;
        } else if (options && argument.startsWith('-')) {
            printError(line("headless.error.option", QFile::decodeName(argument), table));
            printError(usage);
            return 2;
        } else if (argument.isEmpty()) {
            printError(L10n::string(QStringLiteral("headless.error.empty"), table));
            return 2;
        } else if (folder) {
            printError(L10n::string(QStringLiteral("headless.error.tooMany"), table));
            printError(usage);
            return 2;
        } else {
            folder = argument;
        }
    }
    return folder ? *folder : QFile::encodeName(AppPaths::homeDirectory());
}

// The folder as an absolute, clean path; a name that is not valid text keeps its bytes.
QByteArray absoluteFolder(const QByteArray& folder)
{
    const QString text = QFile::decodeName(folder);
    if (QFile::encodeName(text) == folder)
        return QFile::encodeName(QDir::cleanPath(QDir::current().absoluteFilePath(text)));
    QByteArray path = folder.startsWith('/') ? folder : QFile::encodeName(QDir::currentPath()) + '/' + folder;
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    return path;
}

// Why `folder` cannot be scanned, or nothing when it is a folder.
std::optional<QString> folderProblem(const QByteArray& folder, const L10nBundle& table)
{
    const QString name = QFile::decodeName(folder);
    struct stat st {};
    if (::stat(folder.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? std::nullopt : std::optional(line("headless.error.notAFolder", name, table));
    const int error = errno;
    if (error == ENOENT || error == ENOTDIR)
        return line("headless.error.missing", name, table);
    if (error == EACCES || error == EPERM)
        return line("headless.error.accessDenied", name, table);
    return L10n::format(L10n::string(QStringLiteral("headless.error.unreadable"), table),
                        {name, QString::fromLocal8Bit(std::strerror(error))});
}

// A failed scan's reason in the chosen language.
QString scanFailure(const std::optional<DrovenkelError>& error, const QString& folderName, const L10nBundle& table)
{
    const QString underlying = error && error->underlying() ? error->underlying()->description : QString();
    switch (error ? error->kind() : DrovenkelError::Kind::unknown) {
    case DrovenkelError::Kind::accessDenied: return line("headless.error.accessDenied", folderName, table);
    case DrovenkelError::Kind::pathNotFound: return line("headless.error.missing", folderName, table);
    case DrovenkelError::Kind::insufficientStorage:
        return L10n::string(QStringLiteral("headless.error.insufficientStorage"), table);
    case DrovenkelError::Kind::scanCancelled: return L10n::string(QStringLiteral("headless.error.cancelled"), table);
    case DrovenkelError::Kind::trashFailed:
    case DrovenkelError::Kind::unknown: break;
    }
    return line("headless.error.failed", underlying, table);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Drovenkel"));
    DiagnosticLogger::shared(); // from here on every floor's events go to the log file
    // The chosen language from the first line on, as the state will set it.
    QLocale::setDefault(AppState::localeForLanguage(AppState::storedLanguageCode(SettingsStore::standard())));
    const QLocale locale;
    const L10nBundle table = L10n::bundle(locale);

    const auto argument = folderArgument(argc, argv, table);
    if (const int* exitCode = std::get_if<int>(&argument))
        return *exitCode;
    const QByteArray nativeFolder = absoluteFolder(std::get<QByteArray>(argument));
    if (const auto problem = folderProblem(nativeFolder, table)) {
        printError(*problem);
        return 1;
    }
    const QString folder = QFile::decodeName(nativeFolder);
    const QUrl url = fileUrlFromNativePath(nativeFolder);

    std::printf("Drovenkel %s (%s)\n", buildinfo::kVersion, buildinfo::kBuildVariant);

    // Broken bundled knowledge packs are a defect of the build: say which rule failed and stop.
    if (const auto failure = KnowledgeBase::loadShared()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(*failure));
        return EXIT_FAILURE;
    }

    AppState state(SettingsStore::standard(), standardAppServices());

    // What the window does when it opens: the protocols and history, then the last results.
    bool started = false;
    state.loadPersistedData([&] { restoreScanCacheAtStartup(state, [&] { started = true; }); });
    waitFor([&] { return started; });
    if (const auto restored = state.cacheDate())
        printLine(line("headless.restored", L10n::formatAbbreviatedDateTime(*restored, locale), table));

    QElapsedTimer timer;
    timer.start();
    state.chooseFolderAndScan(url);
    waitFor([&] { return !state.isScanning(); });
    const double seconds = static_cast<double>(timer.elapsed()) / 1000.0;
    DiagnosticLogger::shared().persist();

    if (state.scanPhase().kind() == ScanPhase::Kind::failed) {
        printError(scanFailure(state.lastError(), folder, table));
        return 1;
    }

    qint64 files = 0;
    qint64 folders = 0;
    if (const FSNodePtr root = state.scanRootNode()) {
        std::vector<const FSNode*> stack{root.get()};
        while (!stack.empty()) {
            const FSNode* n = stack.back();
            stack.pop_back();
            (n->isDirectory() ? folders : files) += 1;
            for (const auto& c : n->children())
                stack.push_back(c.get());
        }
    }
    qint64 skipped = 0;
    qint64 permissionDenied = 0;
    for (const auto& s : state.skippedDirectories()) {
        skipped += requiresAttention(s.reason) ? 1 : 0;
        permissionDenied += isPermissionDenied(s.reason) ? 1 : 0;
    }

    printLine(line("headless.folder", folder, table));
    printLine(line("headless.files", locale.toString(files), table));
    printLine(line("headless.folders", locale.toString(folders), table));
    printLine(line("headless.allocated", L10n::byteCount(state.scanRootNode() ? state.scanRootNode()->size() : 0, locale),
                   table));
    printLine(L10n::skippedSummary(skipped, permissionDenied, locale));
    printLine(line("headless.sources", locale.toString(static_cast<qint64>(state.storageSources().size())), table));
    printLine(line("headless.recommendations", locale.toString(static_cast<qint64>(state.recommendations().size())),
                   table));
    printLine(line("headless.duplicates", locale.toString(static_cast<qint64>(state.duplicateGroups().size())), table));
    printLine(line("headless.history", locale.toString(static_cast<qint64>(state.historicalSnapshots2().size())), table));
    const auto comparable = SnapshotTimeSeries::comparableSeries(state.historicalSnapshots2());
    if (comparable.series.size() >= 2)
        printLine(line("headless.history.comparable",
                       L10n::formatAbbreviatedDateTime(comparable.series[comparable.series.size() - 2].timestamp, locale),
                       table));
    else
        printLine(L10n::string(QStringLiteral("headless.history.first"), table));
    for (const QString& historyLine : headlessHistoryLines(state, locale))
        printLine(historyLine);
    printLine(line("headless.duration", locale.toString(seconds, 'f', 1), table));
    return 0;
}
