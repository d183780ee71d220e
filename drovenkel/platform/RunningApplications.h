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

} // namespace RunningApplications
} // namespace drovenkel
