#pragma once

#include <QString>
#include <QStringList>

namespace drovenkel {

// The application bundles that running processes were started from: a process whose
// program lies inside "<name>.app/Contents/MacOS/" belongs to that bundle. Processes that
// cannot be looked at (other users') are passed over.
namespace RunningApplications {

// `procRoot` is laid out as /proc ("<pid>/exe" links to the program).
QStringList bundlePaths(const QString& procRoot = QStringLiteral("/proc"));
// The programs running processes were started from, each once.
QStringList programPaths(const QString& procRoot = QStringLiteral("/proc"));
// The bundles of a list of program paths.
QStringList bundlesOf(const QStringList& programs);

} // namespace RunningApplications
} // namespace drovenkel
