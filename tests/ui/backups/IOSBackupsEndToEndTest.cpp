/*
 * Plays the device-backups screen through a scanned window over a fixture home, from the click
 * that starts the search to what is left on disk and in the state afterwards. The order matters:
 * fixture files are written first, then the window scans, then the router opens the screen and its
 * start button is clicked. Results arrive after the click returns, so the tests wait on the app
 * state and then on the view before they compare anything. The disk, the state and the cards are
 * checked separately, as each could be right while another is not.
 */
#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "l10n/L10n.h"
#include "ui/backups/IOSBackupScreens.h"
#include "ui/backups/IOSBackupsView.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/UiText.h"

#include <QAbstractButton>
#include <QDir>
#include <QLabel>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// The device-backups screen of the real window, reached through the router after a scan.
IOSBackupsView* openScreen(ScannedWindow& win)
{
    win.state().navigate(NavigationTarget::fromSection(AppSection::iosBackups), NavigationSource::sidebar);
    return shownScreen<IOSBackupsView>(*win.window);
}

// A Trash folder that does not exist yet gives an empty list, so this can be polled before the
// first move has created it.
QStringList trashedNames(const FixtureHome& fx)
{
    return QDir(fx.data + QStringLiteral("/Trash/files")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
}

// Labels are taken at any depth and whether visible or not, so a text expected to be absent must
// be in no label at all.
QStringList shownLabelTexts(const QWidget* w)
{
    QStringList out;
    for (auto* l : w->findChildren<QLabel*>())
        out << l->text();
    return out;
}

} // namespace

// Two devices' backups in a fixture home: the search started from the screen lists both,
// largest first; one moved to the Trash through its card's button leaves the screen at once,
// the other stays, and no new search runs.
TEST(EndToEnd, DeviceBackupIsMovedToTheTrashAndItsCardGoes)
{
    FixtureHome fx;
    using D = IOSBackupScreens::FixtureDevice;
    // The sizes, 400'000 here and 120'000 below, fix the expected order of the cards: phone first,
    // then pad.
    const QString phone = IOSBackupScreens::writeFixtureBackup(
        fx.home, D{QStringLiteral("00008110-001A2B3C4D5E801E"), QStringLiteral("Annas iPhone"), QStringLiteral("iPhone16,1"),
                   QStringLiteral("18.2"), Date::fromSecondsSince1970(1765000000), 400'000});
    // This device has no date, so the search must also list a backup without one.
    const QString pad = IOSBackupScreens::writeFixtureBackup(
        fx.home, D{QStringLiteral("00008027-000C1D2E3F40002E"), QStringLiteral("Küchen-iPad"), QStringLiteral("iPad14,8"),
                   QStringLiteral("17.6"), std::nullopt, 120'000});
    ASSERT_FALSE(phone.isEmpty());
    ASSERT_FALSE(pad.isEmpty());

    // Set before the window is built, so that the screen's texts and the expected ones below come
    // from the same language.
    LanguageScope de("de");
    ScannedWindow win(fx.home);
    ASSERT_TRUE(win.scanned);
    AppState& s = win.state();
    IOSBackupsView* view = openScreen(win);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->content(), IOSBackupsScreenModel::Content::neverAnalyzed);
    ASSERT_NE(view->startButton(), nullptr);
    view->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return s.iosBackupAnalysisState().kind() == OnDemandAnalysisState::Kind::complete; }, 60000));
    // Awaited apart from the state: a complete search does not yet show that the view has built
    // its cards.
    ASSERT_TRUE(waitUntil([&] { return view->cardURLs().size() == 2; }));
    EXPECT_EQ(view->cardURLs(), (QList<QUrl>{QUrl::fromLocalFile(phone), QUrl::fromLocalFile(pad)}));
    const QStringList onPhone = shownLabelTexts(view->card(QUrl::fromLocalFile(phone)));
    // Entry 0 is the phone, the larger one. The expected text comes from the entry's own size, so
    // this checks the card and not how the search adds up bytes.
    EXPECT_TRUE(onPhone.contains(UiText::bytes(s.iosBackupEntries()[0].size))) << onPhone.join(QStringLiteral(" | ")).toStdString();
    // Both times are kept from before the removal; finding them unchanged at the end is what shows
    // that neither a search nor a scan ran again.
    const auto analysedAt = s.iosBackupLastAnalyzedAt();
    const auto scannedAt = s.lastScanDate();

    QString warning;
    CleanupActionButton::setConfirmer([&](const QString&, const QString& message, QWidget*) {
        warning = message;
        return true;
    });
    CleanupActionButton* remove = view->removeButton(QUrl::fromLocalFile(phone));
    ASSERT_NE(remove, nullptr);
    remove->button()->click();
    // The question is asked during the click, so the confirmer can go now. It is set on the class
    // and holds a reference to a local of this test, so it must not outlive it.
    CleanupActionButton::setConfirmer({});
    ASSERT_TRUE(waitUntil([&] { return !trashedNames(fx).isEmpty() && s.cleanupPathsInProgress().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return view->cardURLs().size() == 1; }));

    EXPECT_TRUE(warning.startsWith(L10n::format(UiText::t("iosbackups.delete.onlyBackup"), {QStringLiteral("Annas iPhone")})))
        << warning.toStdString();
    // In the Trash the folder keeps its identifier as its name, while the history below shows the
    // device's name.
    EXPECT_EQ(trashedNames(fx), QStringList{QStringLiteral("00008110-001A2B3C4D5E801E")});
    EXPECT_FALSE(QFileInfo::exists(phone));
    // A file inside the other backup is checked, since the folder alone could remain with its
    // contents gone.
    EXPECT_TRUE(QFileInfo::exists(pad + QStringLiteral("/Info.plist")));
    EXPECT_EQ(view->cardURLs(), QList<QUrl>{QUrl::fromLocalFile(pad)});
    EXPECT_EQ(shownScreen<IOSBackupsView>(*win.window), view) << "the same screen, not a new one";
    // No new search and no new scan: the state and its time are those of the one search.
    EXPECT_FALSE(s.isScanning());
    EXPECT_EQ(s.lastScanDate(), scannedAt);
    EXPECT_EQ(s.iosBackupAnalysisState().kind(), OnDemandAnalysisState::Kind::complete);
    EXPECT_EQ(s.iosBackupLastAnalyzedAt(), analysedAt);
    ASSERT_FALSE(s.cleanupHistory().empty());
    EXPECT_EQ(s.cleanupHistory().front().displayName, QStringLiteral("Annas iPhone"));
}

// Without the device-backup folder the search says the place is not on this system and why.
TEST(EndToEnd, DeviceBackupsWithoutTheirFolderAreNotAvailableHere)
{
    FixtureHome fx;
    // Gives the home some content, so that what is missing is the backup folder and not
    // everything.
    FixtureHome::writeFile(fx.home + QStringLiteral("/Dokumente/Brief.txt"), QByteArray(20'000, 'x'));
    LanguageScope en("en");
    ScannedWindow win(fx.home);
    ASSERT_TRUE(win.scanned);
    IOSBackupsView* view = openScreen(win);
    ASSERT_NE(view, nullptr);
    view->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return win.state().iosBackupAnalysisState().kind() == OnDemandAnalysisState::Kind::complete; }, 60000));
    // A missing folder does not count as a failed search: the state ends as complete, and the
    // content carries the reason.
    ASSERT_TRUE(waitUntil([&] { return view->content() == IOSBackupsScreenModel::Content::sourceUnavailable; }));
    const QStringList shown = shownLabelTexts(view);
    EXPECT_TRUE(shown.contains(QStringLiteral("Not available on this system"))) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("The folder “%1” does not exist on this system.").arg(IOSBackupScreens::backupFolder(fx.home))));
    EXPECT_FALSE(shown.contains(UiText::t("iosbackups.empty.title")));
}
