#pragma once

// Application bundles authored by the tests, in a temporary home with its application folders.

#include "platform/PlistFixtures.h"
#include "scan/TreeFixture.h"

#include <QFile>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>

namespace drovenkel::testing {

class AppFixture : public TreeFixture {
public:
    QString systemApps() const { return path(QStringLiteral("Applications")); }
    QString home() const { return path(QStringLiteral("home")); }
    QString homeApps() const { return path(QStringLiteral("home/Applications")); }

    // The information list as XML dictionary members.
    static QByteArray info(const QByteArray& members) { return xmlPlist("<dict>" + members + "</dict>"); }
    static QByteArray key(const char* k, const char* v)
    {
        return QByteArray("<key>") + k + "</key><string>" + v + "</string>";
    }

    // A bundle at `relative` with an information list (empty: none) and an executable.
    QString bundle(const QString& relative, const QByteArray& infoPlist, bool binary = false) const
    {
        const QString root = path(relative);
        QDir().mkpath(root + QStringLiteral("/Contents/MacOS"));
        if (!infoPlist.isEmpty())
            write(relative + QStringLiteral("/Contents/Info.plist"), binary ? toBinaryPlist(infoPlist) : infoPlist);
        return root;
    }

    void write(const QString& relative, const QByteArray& bytes) const
    {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Sets the access time (seconds since 1970) without touching the modification time.
    void setAccessed(const QString& relative, double secondsSince1970) const
    {
        struct timespec times[2];
        times[0].tv_sec = static_cast<time_t>(secondsSince1970);
        times[0].tv_nsec = 0;
        times[1].tv_sec = 0;
        times[1].tv_nsec = UTIME_OMIT;
        EXPECT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path(relative)).constData(), times, 0), 0);
    }
};

} // namespace drovenkel::testing
