#include "platform/RunningApplications.h"

#include <QDir>
#include <QFile>
#include <unistd.h>

namespace drovenkel::RunningApplications {

QStringList programPaths(const QString& procRoot)
{
    QStringList programs;
    const QStringList entries = QDir(procRoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool numeric = false;
        entry.toLongLong(&numeric);
        if (!numeric)
            continue;
        const QByteArray link = QFile::encodeName(procRoot + QLatin1Char('/') + entry + QStringLiteral("/exe"));
        QByteArray target(4096, '\0');
        const ssize_t n = ::readlink(link.constData(), target.data(), static_cast<size_t>(target.size()));
        if (n <= 0)
            continue;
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
        if (at <= 0)
            continue;
        const QString bundle = program.left(at + 4);
        if (!bundles.contains(bundle))
            bundles << bundle;
    }
    return bundles;
}

QStringList bundlePaths(const QString& procRoot)
{
    return bundlesOf(programPaths(procRoot));
}

} // namespace drovenkel::RunningApplications
