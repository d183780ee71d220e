#pragma once

// What the benchmarks that scan a folder through the whole application share: the state as the
// program starts it (knowledge loaded, persisted data and scan cache restored) and a wait on
// the event loop. They use the real data folders: point XDG_DATA_HOME and XDG_CONFIG_HOME at
// temporary folders for a clean run.

#include "knowledge/KnowledgeBase.h"
#include "persistence/DiagnosticLogger.h"
#include "pipeline/AppServicesStandard.h"
#include "platform/SettingsStore.h"
#include "state/AppState.h"
#include "state/ScanCacheRestorer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

inline void waitFor(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// The argument as an absolute folder; none (with the reason on stderr) when it is no folder.
inline std::optional<QString> existingFolder(const std::string& argument)
{
    const QString folder = QDir(QString::fromStdString(argument)).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        std::fprintf(stderr, "drovenkel-bench: %s is not a folder\n", qUtf8Printable(folder));
        return std::nullopt;
    }
    return folder;
}

// The application state ready to scan, as after the program's start; none (with the reason on
// stderr) when the knowledge cannot be loaded.
inline std::unique_ptr<drovenkel::AppState> startedAppState()
{
    using namespace drovenkel;
    QCoreApplication::setApplicationName(QStringLiteral("Drovenkel"));
    DiagnosticLogger::shared(); // from here on every floor's events go to the log file
    if (const auto failure = KnowledgeBase::loadShared()) {
        std::fprintf(stderr, "%s\n", qUtf8Printable(*failure));
        return nullptr;
    }
    auto state = std::make_unique<AppState>(SettingsStore::standard(), standardAppServices());
    bool started = false;
    state->loadPersistedData([&] { restoreScanCacheAtStartup(*state, [&] { started = true; }); });
    waitFor([&] { return started; });
    return state;
}

// One whole scan of `folder`, as the window starts it; returns when it has ended.
inline void scanThroughPipeline(drovenkel::AppState& state, const QString& folder)
{
    state.chooseFolderAndScan(QUrl::fromLocalFile(folder));
    waitFor([&] { return !state.isScanning(); });
}
