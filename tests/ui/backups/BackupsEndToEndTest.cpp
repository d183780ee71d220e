/*
 * Runs the main window through one backup analysis of a fixture folder on disk: a home scan, a
 * click on the analysis button, then a click on the card that appears. The app state holds the
 * result, and the card and the report are checked against the entry found there, so all three must
 * agree. Each step needs the one before it to have finished, so the test waits for the scan and
 * the analysis before it goes on.
 */
#include "SystemFixtureFiles.h"
#include "UiTestSupport.h"
#include "l10n/L10n.h"
#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"
#include "ui/backups/BackupsView.h"
#include "ui/design/SharedViews.h"
#include "ui/design/UiText.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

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
    // Declared first so that it is destroyed last: the folder is removed only after the window and
    // the state that work on it are gone.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const RsnapshotFixture backup = makeRsnapshotBackup(dir.path());
    ASSERT_TRUE(backup.failure.isEmpty()) << backup.failure.toStdString();
    const QString root = backup.root;

    LanguageScope de("de");
    ScreenRegistry::registerBuiltScreens();
    StateFixture f;
    f.services = standardAppServices();
    analyseBackupsOf(f.services, backup.config);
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
    // The finished home scan alone must not count as a backup analysis.
    EXPECT_EQ(view->screenState(), BackupsScreenModel::ScreenState::notAnalyzed);
    ASSERT_NE(view->headerButton(), nullptr);
    view->headerButton()->click();
    // Not being in progress is also true before an analysis has begun, so the completed flag is
    // needed to tell the end from the start.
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
    // Label and value are joined and compared as whole strings, so a right value under the wrong
    // label fails, and a count of 10 does not pass for 1.
    QStringList facts;
    for (auto* row : report->findChildren<DetailFactRow*>())
        facts << row->labelText() + QStringLiteral(": ") + row->valueText();
    EXPECT_TRUE(facts.contains(UiText::t("backups.detail.size") + QStringLiteral(": ") + UiText::bytes(entry.size)))
        << facts.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(facts.contains(UiText::t("backups.detail.versions") + QStringLiteral(": 1")));
    EXPECT_TRUE(facts.contains(UiText::t("backups.detail.destination") + QStringLiteral(": ") + root));
}
