#pragma once

#include "analysis/backups/RsyncScanner.h"
#include "pipeline/BackupAnalysisRun.h"
#include "state/AppServices.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

// Real backups and machines on disk for the system screens' end-to-end tests: made by the
// tools themselves, so the readers meet what a user's disk holds.
namespace drovenkel::testing {

inline bool writeFixtureFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

struct RsnapshotFixture {
    QString config;  // the configuration file the backup ran with
    QString root;    // its snapshot root, with a trailing slash
    QString failure; // why it could not be made; empty when it was
};

// One rsnapshot run of `dir`/home (a 300 kB document in it) into `dir`/snapshots/.
inline RsnapshotFixture makeRsnapshotBackup(const QString& dir)
{
    RsnapshotFixture out;
    out.root = dir + QStringLiteral("/snapshots/");
    out.config = dir + QStringLiteral("/rsnapshot.conf");
    if (!writeFixtureFile(dir + QStringLiteral("/home/Dokumente/Brief.txt"), QByteArray(300'000, 'x'))
        || !writeFixtureFile(out.config, "config_version\t1.2\nsnapshot_root\t" + out.root.toUtf8()
                                             + "\ncmd_rsync\t/usr/bin/rsync\nretain\talpha\t3\nlockfile\t" + dir.toUtf8()
                                             + "/rsnapshot.pid\nbackup\t" + dir.toUtf8() + "/home/\tlocalhost/\n")) {
        out.failure = QStringLiteral("could not write the fixture files");
        return out;
    }
    const QString rsnapshot = QStandardPaths::findExecutable(QStringLiteral("rsnapshot"));
    if (rsnapshot.isEmpty()) {
        out.failure = QStringLiteral("rsnapshot is not installed; run scripts/install-deps");
        return out;
    }
    QProcess run;
    run.start(rsnapshot, {QStringLiteral("-c"), out.config, QStringLiteral("alpha")});
    if (!run.waitForFinished(60000) || run.exitCode() != 0)
        out.failure = QStringLiteral("rsnapshot failed: ") + QString::fromUtf8(run.readAllStandardError());
    return out;
}

// The backup analysis reads only that configuration (not the machine's own).
inline void analyseBackupsOf(AppServices& services, const QString& config)
{
    services.backupScan = [config](const TaskHandle& task) {
        BackupAnalysisRun::Environment env;
        env.coordinator = [config] {
            RsyncScanner::Environment rsync;
            rsync.rsnapshotConfigPath = config;
            return BackupScanCoordinator({std::make_shared<RsyncScanner>(rsync)});
        };
        return BackupAnalysisRun::run(env, task.stopToken());
    };
}

// A UTM package `home`/VMs/Debian.utm with the fixture configuration (the machine "Debian Arm")
// and a real 64 MB qcow2 disk; the failure, or empty.
inline QString makeQemuMachine(const QString& home)
{
    const QString package = home + QStringLiteral("/VMs/Debian.utm");
    if (!QDir().mkpath(package + QStringLiteral("/Data"))
        || !QFile::copy(QStringLiteral(DROVENKEL_TEST_FIXTURES "/analysis/vm/fixtures/config-v4.plist"),
                        package + QStringLiteral("/config.plist")))
        return QStringLiteral("could not make the package");
    QProcess tool;
    tool.start(QStringLiteral("qemu-img"), {QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("qcow2"),
                                            package + QStringLiteral("/Data/disk-0.qcow2"), QStringLiteral("64M")});
    if (!tool.waitForFinished(30000) || tool.exitCode() != 0)
        return QStringLiteral("qemu-img (package qemu-utils) is needed");
    return {};
}

} // namespace drovenkel::testing
