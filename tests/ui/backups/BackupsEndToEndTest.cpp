#include "UiTestSupport.h"
#include "analysis/backups/RsyncScanner.h"
#include "l10n/L10n.h"
#include "pipeline/AppServicesStandard.h"
#include "pipeline/BackupAnalysisRun.h"
#include "state/AppStateTestSupport.h"
#include "ui/backups/BackupsView.h"
#include "ui/design/SharedViews.h"
#include "ui/design/UiText.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/ScreenRegistry.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

void writeFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QStringList labelTexts(QWidget* w)
{
    QStringList out;
    for (auto* l : w->findChildren<QLabel*>())
        out << l->text();
    return out;
}

} // namespace

// A real rsnapshot backup of a fixture folder: the analysis started from the screen's button
// lists it with its size and date, and its card opens the read-only report.
TEST(EndToEnd, RsnapshotBackupIsListedAndOpensItsReport)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath(QStringLiteral("snapshots/"));
    writeFile(dir.filePath(QStringLiteral("home/Dokumente/Brief.txt")), QByteArray(300'000, 'x'));
    writeFile(dir.filePath(QStringLiteral("rsnapshot.conf")),
              "config_version\t1.2\nsnapshot_root\t" + root.toUtf8() + "\ncmd_rsync\t/usr/bin/rsync\nretain\talpha\t3\n"
              "lockfile\t" + dir.filePath(QStringLiteral("rsnapshot.pid")).toUtf8() + "\nbackup\t"
              + dir.filePath(QStringLiteral("home/")).toUtf8() + "\tlocalhost/\n");
    const QString rsnapshot = QStandardPaths::findExecutable(QStringLiteral("rsnapshot"));
    ASSERT_FALSE(rsnapshot.isEmpty()) << "rsnapshot is not installed; run scripts/install-deps";
    QProcess run;
    run.start(rsnapshot, {QStringLiteral("-c"), dir.filePath(QStringLiteral("rsnapshot.conf")), QStringLiteral("alpha")});
    ASSERT_TRUE(run.waitForFinished(60000));
    ASSERT_EQ(run.exitCode(), 0) << run.readAllStandardError().toStdString();

    LanguageScope de("de");
    ScreenRegistry::registerBuiltScreens();
    StateFixture f;
    f.services = standardAppServices();
    const QString config = dir.filePath(QStringLiteral("rsnapshot.conf"));
    f.services.backupScan = [config](const TaskHandle& task) {
        BackupAnalysisRun::Environment env;
        env.coordinator = [config] {
            RsyncScanner::Environment rsync;
            rsync.rsnapshotConfigPath = config;
            return BackupScanCoordinator({std::make_shared<RsyncScanner>(rsync)});
        };
        return BackupAnalysisRun::run(env, task.stopToken());
    };
    f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
    AppState& s = f.make();
    MainWindow w(s);
    w.show();
    s.startScan(QUrl::fromLocalFile(dir.filePath(QStringLiteral("home"))));
    ASSERT_TRUE(waitUntil([&] { return !s.isScanning(); }, 120000));

    s.navigate(NavigationTarget::fromSection(AppSection::backups), NavigationSource::sidebar);
    QCoreApplication::processEvents();
    auto* view = w.detail()->findChild<BackupsView*>();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->screenState(), BackupsScreenModel::ScreenState::notAnalyzed);
    ASSERT_NE(view->headerButton(), nullptr);
    view->headerButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !s.backupScanInProgress() && s.hasCompletedBackupAnalysis(); }, 60000));
    ASSERT_TRUE(waitUntil([&] { return view->card(QStringLiteral("rsnapshot")) != nullptr; }));

    ASSERT_EQ(s.backupEntries().size(), 1u);
    const BackupEntry& entry = s.backupEntries()[0];
    EXPECT_GE(entry.size, 300'000);
    ASSERT_TRUE(entry.lastModified);
    EXPECT_EQ(entry.versionCount, 1);
    QAbstractButton* card = view->card(QStringLiteral("rsnapshot"));
    const QStringList onCard = labelTexts(card);
    EXPECT_TRUE(onCard.contains(UiText::bytes(entry.size))) << onCard.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(onCard.contains(L10n::formatAbbreviatedDateTime(*entry.lastModified, UiText::locale())));
    EXPECT_TRUE(onCard.contains(UiText::t("backups.connected.label")));

    card->click();
    QCoreApplication::processEvents();
    auto* report = w.detail()->findChild<QWidget*>(QStringLiteral("backup-report"));
    ASSERT_NE(report, nullptr);
    QStringList facts;
    for (auto* row : report->findChildren<DetailFactRow*>())
        facts << row->labelText() + QStringLiteral(": ") + row->valueText();
    EXPECT_TRUE(facts.contains(UiText::t("backups.detail.size") + QStringLiteral(": ") + UiText::bytes(entry.size)))
        << facts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(facts.contains(UiText::t("backups.detail.versions") + QStringLiteral(": 1")));
    EXPECT_TRUE(facts.contains(UiText::t("backups.detail.destination") + QStringLiteral(": ") + root));
}
