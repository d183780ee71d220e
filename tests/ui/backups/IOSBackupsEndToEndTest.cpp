#include "UiTestSupport.h"
#include "l10n/L10n.h"
#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"
#include "ui/backups/IOSBackupScreens.h"
#include "ui/backups/IOSBackupsView.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/UiText.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/ScreenRegistry.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// A home of its own, with its own data folder, so the Trash and the settings stay inside.
struct FixtureHome {
    QTemporaryDir dir;
    QString home;
    QByteArray saved[4];
    static constexpr const char* vars[4] = {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"};

    FixtureHome()
    {
        home = dir.filePath(QStringLiteral("home"));
        QDir().mkpath(home + QStringLiteral("/Dokumente"));
        QFile letter(home + QStringLiteral("/Dokumente/Brief.txt"));
        if (letter.open(QIODevice::WriteOnly))
            letter.write(QByteArray(20'000, 'x'));
        const QString paths[4] = {home, dir.filePath(QStringLiteral("data")), dir.filePath(QStringLiteral("cache")),
                                  dir.filePath(QStringLiteral("config"))};
        for (int i = 0; i < 4; ++i) {
            saved[i] = qgetenv(vars[i]);
            qputenv(vars[i], QFile::encodeName(paths[i]));
        }
    }
    ~FixtureHome()
    {
        for (int i = 0; i < 4; ++i)
            qputenv(vars[i], saved[i]);
    }
    QStringList trashed() const
    {
        return QDir(dir.filePath(QStringLiteral("data/Trash/files"))).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
};

struct Window {
    StateFixture f;
    AppState* s = nullptr;
    std::unique_ptr<MainWindow> w;

    explicit Window(const QString& home)
    {
        ScreenRegistry::registerBuiltScreens();
        f.services = standardAppServices();
        f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
        s = &f.make();
        w = std::make_unique<MainWindow>(*s);
        w->show();
        s->startScan(QUrl::fromLocalFile(home + QStringLiteral("/Dokumente")));
        EXPECT_TRUE(waitUntil([&] { return !s->isScanning(); }, 120000));
        s->navigate(NavigationTarget::fromSection(AppSection::iosBackups), NavigationSource::sidebar);
        QCoreApplication::processEvents();
    }
    IOSBackupsView* view() const { return w->detail()->findChild<IOSBackupsView*>(); }
};

QStringList labelTexts(const QWidget* w)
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
    ASSERT_TRUE(fx.dir.isValid());
    using D = IOSBackupScreens::FixtureDevice;
    const QString phone = IOSBackupScreens::writeFixtureBackup(
        fx.home, D{QStringLiteral("00008110-001A2B3C4D5E801E"), QStringLiteral("Annas iPhone"), QStringLiteral("iPhone16,1"),
                   QStringLiteral("18.2"), Date::fromSecondsSince1970(1765000000), 400'000});
    const QString pad = IOSBackupScreens::writeFixtureBackup(
        fx.home, D{QStringLiteral("00008027-000C1D2E3F40002E"), QStringLiteral("Küchen-iPad"), QStringLiteral("iPad14,8"),
                   QStringLiteral("17.6"), std::nullopt, 120'000});
    ASSERT_FALSE(phone.isEmpty());
    ASSERT_FALSE(pad.isEmpty());

    LanguageScope de("de");
    Window win(fx.home);
    AppState& s = *win.s;
    IOSBackupsView* view = win.view();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->content(), IOSBackupsScreenModel::Content::neverAnalyzed);
    ASSERT_NE(view->startButton(), nullptr);
    view->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return s.iosBackupAnalysisState().kind() == OnDemandAnalysisState::Kind::complete; }, 60000));
    ASSERT_TRUE(waitUntil([&] { return view->cardURLs().size() == 2; }));
    EXPECT_EQ(view->cardURLs(), (QList<QUrl>{QUrl::fromLocalFile(phone), QUrl::fromLocalFile(pad)}));
    const QStringList onPhone = labelTexts(view->card(QUrl::fromLocalFile(phone)));
    EXPECT_TRUE(onPhone.contains(UiText::bytes(s.iosBackupEntries()[0].size))) << onPhone.join(QStringLiteral(" | ")).toStdString();
    const auto analysedAt = s.iosBackupLastAnalyzedAt();

    QString warning;
    CleanupActionButton::setConfirmer([&](const QString&, const QString& message, QWidget*) {
        warning = message;
        return true;
    });
    CleanupActionButton* remove = view->removeButton(QUrl::fromLocalFile(phone));
    ASSERT_NE(remove, nullptr);
    remove->button()->click();
    CleanupActionButton::setConfirmer({});
    ASSERT_TRUE(waitUntil([&] { return !fx.trashed().isEmpty() && s.cleanupPathsInProgress().isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return view->cardURLs().size() == 1; }));

    EXPECT_TRUE(warning.startsWith(L10n::format(UiText::t("iosbackups.delete.onlyBackup"), {QStringLiteral("Annas iPhone")})))
        << warning.toStdString();
    EXPECT_EQ(fx.trashed(), QStringList{QStringLiteral("00008110-001A2B3C4D5E801E")});
    EXPECT_FALSE(QFileInfo::exists(phone));
    EXPECT_TRUE(QFileInfo::exists(pad + QStringLiteral("/Info.plist")));
    EXPECT_EQ(view->cardURLs(), QList<QUrl>{QUrl::fromLocalFile(pad)});
    EXPECT_EQ(win.view(), view) << "the same screen, not a new one";
    // No new search: the state and its time are those of the one search.
    EXPECT_EQ(s.iosBackupAnalysisState().kind(), OnDemandAnalysisState::Kind::complete);
    EXPECT_EQ(s.iosBackupLastAnalyzedAt(), analysedAt);
    ASSERT_FALSE(s.cleanupHistory().empty());
    EXPECT_EQ(s.cleanupHistory().front().displayName, QStringLiteral("Annas iPhone"));
}

// Without the device-backup folder the search says the place is not on this system and why.
TEST(EndToEnd, DeviceBackupsWithoutTheirFolderAreNotAvailableHere)
{
    FixtureHome fx;
    ASSERT_TRUE(fx.dir.isValid());
    LanguageScope en("en");
    Window win(fx.home);
    IOSBackupsView* view = win.view();
    ASSERT_NE(view, nullptr);
    view->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return win.s->iosBackupAnalysisState().kind() == OnDemandAnalysisState::Kind::complete; }, 60000));
    ASSERT_TRUE(waitUntil([&] { return view->content() == IOSBackupsScreenModel::Content::sourceUnavailable; }));
    const QStringList shown = labelTexts(view);
    EXPECT_TRUE(shown.contains(QStringLiteral("Not available on this system"))) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("The folder “%1” does not exist on this system.").arg(IOSBackupScreens::backupFolder(fx.home))));
    EXPECT_FALSE(shown.contains(UiText::t("iosbackups.empty.title")));
}
