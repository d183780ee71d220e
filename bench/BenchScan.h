#pragma once

// What the benchmarks that walk a folder share: a scan environment without user preferences
// and the clock.

#include "persistence/DiagnosticLogger.h"
#include "platform/DeferredRunner.h"
#include "platform/PathNormalization.h"
#include "platform/SettingsStore.h"
#include "scan/ExclusionList.h"
#include "scan/ScanEngine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <string>
#include <vector>

inline double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The walk reads no user preferences and writes its log events to a throw-away folder.
struct BenchEnvironment {
    QTemporaryDir logDir;
    drovenkel::SettingsStore settings{QString()};
    drovenkel::ExclusionList exclusions{settings};
    // Written half a second after the last event, as the application's own log is.
    drovenkel::DiagnosticLogger log{logDir.path(), false, [] { return drovenkel::Date::now(); },
                                    std::make_shared<drovenkel::ThreadDeferredRunner>()};
    drovenkel::ScanEngine::Environment env;

    BenchEnvironment()
    {
        env.exclusions = &exclusions;
        env.logger = &log;
    }
};

// The folder argument byte for byte: a name that is not UTF-8 still names that folder.
inline QUrl folderArgument(const std::vector<std::string>& args)
{
    return drovenkel::fileUrlFromNativePath(
        drovenkel::absoluteNativePath(QByteArray::fromStdString(args[0]), QFile::encodeName(QDir::currentPath())));
}
