/*
 * Runs one scan without a window and turns the outcome into text and an exit code. The folder is
 * resolved and checked first, then the bundled knowledge is loaded, and only then is an AppState
 * built, filled with persisted data and told to scan. Loading and scanning finish through the
 * event loop, so waitFor() spins it until each is done. The state's lists are read after the scan
 * has ended, which makes the summary describe one finished run. The summary goes to standard
 * output and problems go to standard error.
 */
#include "app/HeadlessCommand.h"

#include "app/CommandLine.h"
#include "app/HeadlessFindings.h"
#include "app/HeadlessHistory.h"
#include "core/DrovenkelError.h"
#include "history/SnapshotTimeSeries.h"
#include "knowledge/KnowledgeBase.h"
#include "l10n/L10n.h"
#include "l10n/StorageNoticeText.h"
#include "persistence/DiagnosticLogger.h"
#include "pipeline/AppServicesStandard.h"
#include "platform/AppPaths.h"
#include "platform/BuildInfo.h"
#include "platform/PathNormalization.h"
#include "platform/SettingsStore.h"
#include "state/AppState.h"
#include "state/ScanCacheRestorer.h"
#include "core/VisibleText.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QLocale>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace drovenkel {

namespace {

QString escapeControlCharacters(const QString& text)
{
    return visibleControlCharacters(text);
}

// The text is passed as an argument and not as the format, so a percent sign in a folder name
// prints as it is. Escaping covers the finished line; the line break is added afterwards and stays
// real.
void printLine(const QString& text)
{
    std::printf("%s\n", escapeControlCharacters(text).toLocal8Bit().constData());
}

// One line of the summary: a table entry with one value filled in.
QString line(const char* key, const QString& value, const L10nBundle& table)
{
    return L10n::format(L10n::string(QString::fromLatin1(key), table), {value});
}

// Kept apart from printLine() so that redirecting standard output captures the summary without the
// error messages.
void printError(const QString& text)
{
    std::fprintf(stderr, "%s\n", escapeControlCharacters(text).toLocal8Bit().constData());
}

// A failed scan's reason in the chosen language.
QString scanFailure(const std::optional<DrovenkelError>& error, const QString& folder, const L10nBundle& table)
{
    // Used only by the general message at the end; it stays empty when the error wraps no other
    // error.
    const QString underlying = error && error->underlying() ? error->underlying()->description : QString();
    // A missing error is treated like an unknown one. The switch has no default label, so a
    // compiler that warns about unhandled enumerators points here when a kind is added.
    switch (error ? error->kind() : DrovenkelError::Kind::unknown) {
    case DrovenkelError::Kind::accessDenied: return line("headless.error.accessDenied", folder, table);
    case DrovenkelError::Kind::pathNotFound: return line("headless.error.missing", folder, table);
    case DrovenkelError::Kind::insufficientStorage:
        return L10n::string(QStringLiteral("headless.error.insufficientStorage"), table);
    case DrovenkelError::Kind::scanCancelled: return L10n::string(QStringLiteral("headless.error.cancelled"), table);
    case DrovenkelError::Kind::trashFailed:
    case DrovenkelError::Kind::unknown: break;
    }
    return line("headless.error.failed", underlying, table);
}

// Runs the event loop until `done` holds; every step of a run ends with an event.
void waitFor(const std::function<bool()>& done)
{
    // The condition is tested before blocking, so a callback that has already run ends the wait at
    // once. WaitForMoreEvents sleeps until an event arrives; a condition that changes without one
    // would leave the loop asleep.
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace

// Returns 0 only when the folder passes its check, the knowledge loads, the scan does not end as
// failed and no notice says that the history was not saved.
int runHeadless(int argc, char** argv, const std::optional<QByteArray>& chosenFolder)
{
    // Declared before the state, so it is destroyed after it, and in place before waitFor() needs
    // an event loop.
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Drovenkel"));
    DiagnosticLogger::shared(); // from here on every floor's events go to the log file
    const QLocale locale;
    const L10nBundle table = L10n::bundle(locale);

    // The folder's own bytes all the way to the walk; shown as our files name such paths.
    const QByteArray nativeFolder = absoluteNativePath(chosenFolder.value_or(QFile::encodeName(AppPaths::homeDirectory())),
                                                       QFile::encodeName(QDir::currentPath()));
    // The same path in two forms: the text appears in messages, while the URL, built from the
    // bytes, is what the scan receives.
    const QString folder = storedPath(nativeFolder);
    const QUrl url = fileUrlFromNativePath(nativeFolder);
    // Checked before any persisted data is loaded, so an unusable folder ends the run early.
    if (const auto problem = folderProblem(nativeFolder)) {
        printError(*problem);
        return 1;
    }

    std::printf("Drovenkel %s (%s)\n", buildinfo::kVersion, buildinfo::kBuildVariant);

    // Broken bundled knowledge packs are a defect of the build: say which rule failed and stop.
    if (const auto failure = KnowledgeBase::loadShared()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(*failure));
        return EXIT_FAILURE;
    }

    AppState state(SettingsStore::standard(), standardAppServices());

    // What the window does when it opens: the protocols and history, then the last results.
    bool started = false;
    // Restoring is started from the callback of loading, so the two steps cannot overlap.
    // Capturing `started` and `state` by reference works because waitFor() keeps this frame alive
    // until the flag is set.
    state.loadPersistedData([&] { restoreScanCacheAtStartup(state, [&] { started = true; }); });
    waitFor([&] { return started; });
    // Asked before the new scan begins, so the date belongs to the restored results.
    if (const auto restored = state.cacheDate())
        printLine(line("headless.restored", L10n::formatAbbreviatedDateTime(*restored, locale), table));

    QElapsedTimer timer;
    timer.start();
    state.chooseFolderAndScan(url);
    // Relies on isScanning() being true once chooseFolderAndScan() has returned; otherwise the
    // wait would end immediately and the lines below would describe the restored results.
    waitFor([&] { return !state.isScanning(); });
    // Covers the scan alone, not the loading before it. An elapsed time of 12345 ms becomes 12.345
    // and is printed with one decimal, as 12.3 in a locale with a decimal point.
    const double seconds = static_cast<double>(timer.elapsed()) / 1000.0;
    DiagnosticLogger::shared().persist();

    // A failed scan prints its reason and the storage notices but no summary, since the lists may
    // not belong to this folder.
    if (state.scanPhase().kind() == ScanPhase::Kind::failed) {
        printError(scanFailure(state.lastError(), folder, table));
        state.collectStorageNotices();
        for (const StorageNotice& notice : state.storageNotices())
            printError(storageNoticeText(notice, locale));
        return 1;
    }

    // Both counts stay 0 when there is no root node, and the allocated size below is then 0 as
    // well.
    qint64 files = 0;
    qint64 folders = 0;
    if (const FSNodePtr root = state.scanRootNode()) {
        // An explicit stack replaces recursion, so a very deep tree cannot exhaust the call stack.
        // The root itself is counted: a folder with two files and one subfolder holding a third
        // gives 3 files and 2 folders.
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
    // The two tests are independent, so one skipped directory can raise both counts, one of them
    // or neither.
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
    for (const QString& found : headlessFindingLines(state, locale))
        printLine(found);
    printLine(line("headless.recommendations", locale.toString(static_cast<qint64>(state.recommendations().size())),
                   table));
    printLine(line("headless.duplicates", locale.toString(static_cast<qint64>(state.duplicateGroups().size())), table));
    // What the program could not keep is said on the error output, and the run fails.
    state.collectStorageNotices();
    bool historySaved = true;
    for (const StorageNotice& notice : state.storageNotices()) {
        printError(storageNoticeText(notice, locale));
        // Once false the flag stays false, whatever notices follow. Other kinds of notice are
        // printed but do not change the exit code.
        historySaved = historySaved && notice.kind != StorageNotice::Kind::historyNotSaved;
    }
    // The history as its file holds it: a scan it could not keep is not in that list.
    printLine(line("headless.history", locale.toString(static_cast<qint64>(state.historicalSnapshots2().size())), table));
    const auto comparable = SnapshotTimeSeries::comparableSeries(state.historicalSnapshots2());
    // The last entry needs a predecessor to be compared with. For a series of three, index 3 - 2 =
    // 1 picks the middle entry; with fewer than two the subtraction would wrap around, hence the
    // check.
    if (comparable.series.size() >= 2)
        printLine(line("headless.history.comparable",
                       L10n::formatAbbreviatedDateTime(comparable.series[comparable.series.size() - 2].timestamp, locale),
                       table));
    else
        printLine(L10n::string(QStringLiteral("headless.history.first"), table));
    for (const QString& historyLine : headlessHistoryLines(state, locale))
        printLine(historyLine);
    printLine(line("headless.duration", locale.toString(seconds, 'f', 1), table));
    return historySaved ? 0 : 1;
}

} // namespace drovenkel
