/*
 * Derives what is running from a process table laid out as /proc. One route resolves the "exe"
 * link of each numbered folder to a program path and then cuts bundle folders out of those paths
 * purely as text; the other reads a sandbox's info file through the same folders and parses the
 * application name from it. A process that yields nothing readable is skipped. No state is kept,
 * so each call walks the table afresh.
 */
#include "platform/RunningApplications.h"

#include "platform/CappedFileReader.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

namespace drovenkel::RunningApplications {

namespace {

// The folders of the process table that stand for a process: those named by a number.
QStringList processEntries(const QString& procRoot)
{
    QStringList out;
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (numeric)
            out << entry;
    }
    return out;
}

} // namespace

QStringList programPaths(const QString& procRoot)
{
    QStringList programs;
    for (const QString& entry : processEntries(procRoot)) {
        const QByteArray link = QFile::encodeName(procRoot + QLatin1Char('/') + entry + QStringLiteral("/exe"));
        QByteArray target(4096, '\0');
        const ssize_t n = ::readlink(link.constData(), target.data(), static_cast<size_t>(target.size()));
        if (n <= 0)
            continue;
        // readlink writes no terminating zero and returns the length, so the 4096-byte buffer must
        // be cut to n before it is decoded.
        target.truncate(n);
        const QString program = QFile::decodeName(target);
        if (!programs.contains(program))
            programs << program;
    }
    return programs;
}

QStringList bundlesOf(const QStringList& programs)
{
    QStringList bundles;
    for (const QString& program : programs) {
        const qsizetype at = program.indexOf(QLatin1String(".app/Contents/MacOS/"));
        // -1 means no match, and 0 means nothing stands before ".app"; neither names a bundle.
        if (at <= 0)
            continue;
        // The 4 keeps ".app" itself: in "/opt/X.app/Contents/MacOS/X" the match is at 6, and
        // left(10) gives "/opt/X.app".
        const QString bundle = program.left(at + 4);
        if (!bundles.contains(bundle))
            bundles << bundle;
    }
    return bundles;
}

QString flatpakApplicationName(const QByteArray& info)
{
    bool inApplication = false;
    for (const QByteArray& raw : info.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inApplication = line == "[Application]";
            continue;
        }
        // Only the first '=' splits the line, so a value may contain more of them; equals > 0
        // rules out an empty key.
        const qsizetype equals = line.indexOf('=');
        if (inApplication && equals > 0 && line.left(equals).trimmed() == "name")
            return QString::fromUtf8(line.mid(equals + 1).trimmed());
    }
    return {};
}

QStringList flatpakApplications(const QString& procRoot)
{
    QStringList names;
    for (const QString& entry : processEntries(procRoot)) {
        // Other users' processes and those outside any sandbox have no readable file here.
        const FileReadResult read =
            CappedFileReader::read(procRoot + QLatin1Char('/') + entry + QStringLiteral("/root/.flatpak-info"), 64 * 1024);
        if (!read.ok())
            continue;
        const QString name = flatpakApplicationName(read.data);
        if (!name.isEmpty() && !names.contains(name))
            names << name;
    }
    return names;
}

QStringList bundlePaths(const QString& procRoot)
{
    return bundlesOf(programPaths(procRoot));
}

} // namespace drovenkel::RunningApplications
