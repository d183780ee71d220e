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
// The flatpaks that running processes belong to, each once: the application name of the
// "[Application]" group of "<pid>/root/.flatpak-info", which a flatpak's sandbox carries.
// A flatpak's program path is the one inside its sandbox, so it says nothing on its own.
QStringList flatpakApplications(const QString& procRoot = QStringLiteral("/proc"));
// The application name in the text of a ".flatpak-info" file; empty without one.
QString flatpakApplicationName(const QByteArray& info);

} // namespace RunningApplications
} // namespace drovenkel
