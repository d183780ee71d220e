#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "platform/TrashFixture.h"
#include "platform/trash/FreedesktopTrash.h"
#include "ui/components/FileNodeRow.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/CleanupOutcomeView.h"
#include "ui/design/FolderChooser.h"
#include "ui/design/Typography.h"
#include "ui/files/DuplicatesView.h"
#include "ui/files/LargeFilesView.h"
#include "ui/shell/SidebarView.h"

#include <QApplication>
#include <QCheckBox>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

// Runs on an X server with a window manager (scripts/with-window-manager). A large file is
// removed behind the window's back; the user moves its row to the Trash from the keyboard. The
// row says why it stayed, in the engine's words and in full, in both languages.
TEST(FailureReasonUnderWindowManager, ARowWhoseFileIsGoneSaysWhyInFull)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb") || qEnvironmentVariableIsEmpty("DISPLAY"))
        GTEST_SKIP() << "needs an X server with a window manager";
    const struct {
        const char* language;
        QString reason;
    } cases[] = {
        {"en", QStringLiteral("The path \"debian.iso\" no longer exists.")},
        {"de", QStringLiteral("Der Pfad \"debian.iso\" existiert nicht (mehr).")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageScope language(c.language);
        FixtureHome home;
        const QString iso = home.home + QStringLiteral("/Downloads/debian.iso");
        FixtureHome::writeFile(iso, QByteArray(3 * 1024 * 1024, 'i'));
        FixtureHome::writeFile(home.home + QStringLiteral("/Documents/notes.txt"), QByteArray(64 * 1024, 'n'));
        ScannedWindow sw(home.home);
        ASSERT_TRUE(sw.scanned);
        MainWindow& w = *sw.window;
        w.resize(960, 640);
        w.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        sw.state().navigate(NavigationTarget::fromSection(AppSection::largeFiles), NavigationSource::sidebar);
        LargeFilesView* view = nullptr;
        ASSERT_TRUE(QTest::qWaitFor([&] { return (view = shownScreen<LargeFilesView>(w)) && view->largestModel(); }, 5000));
        FileNodeListView* list = view->largestList();
        const auto& nodes = view->largestModel()->nodes();
        const auto at = std::find_if(nodes.begin(), nodes.end(), [](const FSNodePtr& n) { return n->name() == QStringLiteral("debian.iso"); });
        ASSERT_NE(at, nodes.end());
        const FSNodePtr node = *at;
        const QModelIndex index = view->largestModel()->index(static_cast<int>(at - nodes.begin()), 0);

        ASSERT_TRUE(QFile::remove(iso));
        list->setFocus(Qt::TabFocusReason);
        list->setCurrentIndex(index);
        ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == list; }, 5000));
        CleanupActionButton::setConfirmer([](const QString&, const QString&, QWidget*) { return true; });
        ASSERT_TRUE(pressKeyInX(QStringLiteral("Delete")));
        const bool told = QTest::qWaitFor([&] { return list->rowDelegate()->outcomeText(node->id()).has_value(); }, 20000);
        CleanupActionButton::setConfirmer({});
        ASSERT_TRUE(told);
        EXPECT_EQ(QApplication::focusWidget(), list);

        // What the row draws: the reason whole, with room for all of it.
        const FileNodeRow::Geometry g = list->rowDelegate()->geometry(list->visualRect(index), index);
        EXPECT_EQ(g.outcomeText, c.reason);
        EXPECT_GE(g.outcome.width(), QFontMetrics(Typography::brandBody(11)).horizontalAdvance(c.reason));
        EXPECT_TRUE(list->viewport()->rect().contains(g.outcome.toAlignedRect())) << "the reason lies inside the list";
    }
}

namespace {

constexpr int kDuplicatesOutcomeWaitMs = 20000;

// The outcomes the window shows, each with its reasons.
QStringList duplicatesOutcomesInSight(const QWidget& window)
{
    QStringList out;
    for (const CleanupOutcomeView* v : window.findChildren<CleanupOutcomeView*>())
        if (v->isVisible() && !v->summaryText().isEmpty())
            out << v->summaryText() + QLatin1Char('\n') + v->reasonsText();
    return out;
}

int duplicatesLabelsInSight(const QWidget& window, const QString& text)
{
    int n = 0;
    for (const QLabel* l : window.findChildren<QLabel*>())
        n += l->isVisible() && l->text().contains(text) ? 1 : 0;
    return n;
}

DuplicateGroupCard* duplicatesCardOf(DuplicatesView* view, const QString& name)
{
    for (DuplicateGroupCard* c : view->cards())
        if (!c->group().members().empty() && c->group().members().front()->name() == name)
            return c;
    return nullptr;
}

// From the sidebar to the duplicates screen, and the system files' copies shown from the keyboard
// where none is in sight: the test's home lies under /tmp, where copies count as system files.
void openDuplicatesFromKeyboard(MainWindow& w, AppState& s, int cards, DuplicatesView*& view)
{
    focusSidebar(w);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    openFromSidebar(w, s, AppSection::duplicates);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return (view = shownScreen<DuplicatesView>(w)) && view->systemToggle(); }, 5000));
    if (view->cards().empty()) {
        ASSERT_NO_FATAL_FAILURE(pressUntilFocused(w, QStringLiteral("Tab"), [&] { return QApplication::focusWidget() == view->systemToggle(); }, 40));
        ASSERT_TRUE(pressKeyInX(QStringLiteral("space")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return view->cards().size() == cards; }, 5000));
        ASSERT_EQ(QApplication::focusWidget(), view->systemToggle());
    }
    ASSERT_EQ(view->cards().size(), cards);
}

void expandFromKeyboard(MainWindow& w, DuplicateGroupCard* card)
{
    if (card->isExpanded())
        return;
    ASSERT_NO_FATAL_FAILURE(pressUntilFocused(w, QStringLiteral("Tab"), [&] { return QApplication::focusWidget() == card->header(); }, 40));
    ASSERT_TRUE(pressKeyInX(QStringLiteral("space")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return card->isExpanded(); }, 5000));
}

// Presses the card's clean-up button from the keyboard, says yes, and waits for the result.
void cleanUpFromKeyboard(MainWindow& w, AppState& s, DuplicatesView* view, DuplicateGroupCard* card)
{
    QAbstractButton* clean = card->cleanupButton()->button();
    ASSERT_NO_FATAL_FAILURE(pressUntilFocused(w, QStringLiteral("Tab"), [&] { return QApplication::focusWidget() == clean; }, 40));
    CleanupActionButton::setConfirmer([](const QString&, const QString&, QWidget*) { return true; });
    ASSERT_TRUE(pressKeyInX(QStringLiteral("space")));
    const bool told = QTest::qWaitFor([&] { return !view->outcomeText().isEmpty() && s.cleanupPathsInProgress().isEmpty(); },
                                      kDuplicatesOutcomeWaitMs);
    CleanupActionButton::setConfirmer({});
    ASSERT_TRUE(told);
    ASSERT_TRUE(settle());
}

} // namespace

// Runs on an X server with a window manager (scripts/with-window-manager). Two groups of copies are
// found; after the scan a copy of one goes missing, so its clean-up moves nothing and its card stays,
// as on a card where every group is refused. The user reaches the duplicates screen from the
// sidebar and cleans that group up from the keyboard: the result and its reason show once. A new
// analysis started from the sidebar replaces the groups, and the result goes.
TEST(FailureReasonUnderWindowManager, ADuplicatesResultShowsOnceAndGoesWithTheNextAnalysis)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager";
    LanguageScope en("en");
    FixtureHome home;
    const QByteArray photo(2 * 1024 * 1024, 'p');
    const QByteArray scan(2 * 1024 * 1024, 's');
    FixtureHome::writeFile(home.home + QStringLiteral("/Pictures/holiday.raw"), photo);
    FixtureHome::writeFile(home.home + QStringLiteral("/Backup/holiday.raw"), photo);
    FixtureHome::writeFile(home.home + QStringLiteral("/Documents/scan.tif"), scan);
    FixtureHome::writeFile(home.home + QStringLiteral("/Archive/scan.tif"), scan);
    ScannedWindow sw(home.home);
    ASSERT_TRUE(sw.scanned);
    AppState& s = sw.state();
    ASSERT_EQ(s.duplicateGroups().size(), 2u);
    MainWindow& w = *sw.window;
    w.resize(1100, 800);

    DuplicatesView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(openDuplicatesFromKeyboard(w, s, 2, view));

    DuplicateGroupCard* card = duplicatesCardOf(view, QStringLiteral("holiday.raw"));
    ASSERT_NE(card, nullptr);
    ASSERT_NO_FATAL_FAILURE(expandFromKeyboard(w, card));
    ASSERT_EQ(card->cleanupButton()->items().size(), 1u);
    ASSERT_TRUE(QFile::remove(card->cleanupButton()->items().front().url.toLocalFile()));
    QAbstractButton* clean = card->cleanupButton()->button();
    ASSERT_NO_FATAL_FAILURE(cleanUpFromKeyboard(w, s, view, card));

    // Once: above the list, and not again inside the card, which stays as nothing moved.
    const QStringList shown = duplicatesOutcomesInSight(w);
    ASSERT_EQ(shown.size(), 1) << shown.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(view->outcomeText().contains(QStringLiteral("could not be moved"))) << view->outcomeText().toStdString();
    const QString reasons = view->outcomeDetailsText();
    ASSERT_FALSE(reasons.isEmpty());
    EXPECT_EQ(duplicatesLabelsInSight(w, reasons), 1) << reasons.toStdString();
    ASSERT_EQ(view->cards().size(), 2);
    EXPECT_TRUE(view->cards().contains(card)) << "the card that asked is still the one shown";
    EXPECT_EQ(QApplication::focusWidget(), clean) << "the keyboard is back on the group that stayed";

    // A new analysis of the same folder, started from the sidebar's button.
    FolderChooser::setPanel([&](const AppState&, QWidget*) { return std::optional<QUrl>(QUrl::fromLocalFile(home.home)); });
    QAbstractButton* again = w.sidebar()->scanButton();
    ASSERT_NO_FATAL_FAILURE(pressUntilFocused(w, QStringLiteral("Tab"), [&] { return QApplication::focusWidget() == again; }, 80));
    const Date before = *s.lastScanDate();
    ASSERT_TRUE(pressKeyInX(QStringLiteral("space")));
    const bool scanned = QTest::qWaitFor([&] { return !s.isScanning() && s.lastScanDate() && *s.lastScanDate() != before; }, 120000);
    FolderChooser::setPanel({});
    ASSERT_TRUE(scanned);
    ASSERT_TRUE(settle());
    ASSERT_EQ(shownScreen<DuplicatesView>(w), view) << "the user stays on the screen that asked";
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->cards().size() == 1; }, 5000)) << "the new groups are shown";
    EXPECT_TRUE(view->outcomeText().isEmpty()) << view->outcomeText().toStdString();
    EXPECT_EQ(duplicatesOutcomesInSight(w), QStringList{});
    EXPECT_EQ(duplicatesLabelsInSight(w, reasons), 0);
}

// Runs on an X server with a window manager (scripts/with-window-manager). A photo folder on sshfs
// mounted with follow_symlinks, where `album` is a link to `photos` on the server, and a `cp -p`
// backup beside them: the drive shows the photo at two places, and the search finds three copies.
// The user keeps the photo and moves the other copies to the Trash from the keyboard: the backup
// goes, the second name of the photo comes back and says why, and the photo stays whole.
TEST(FailureReasonUnderWindowManager, ThePhotosSecondNameOnADriveThatFollowsLinksComesBackAndSaysWhy)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager";
    LanguageScope en("en");
    FixtureHome home;
    const QByteArray below = QFile::encodeName(home.filePath(QStringLiteral("server")));
    const QByteArray photo = [] {
        QByteArray bytes(2 * 1024 * 1024, '\0');
        for (qsizetype i = 0; i < bytes.size(); ++i)
            bytes[i] = char((i * 167) >> 5);
        return bytes;
    }();
    FixtureHome::writeFile(QFile::decodeName(below + "/photos/IMG_7.jpg"), photo);
    FixtureHome::writeFile(QFile::decodeName(below + "/backup/IMG_7.jpg"), photo);
    const struct timespec taken[2] = {{1600000000, 0}, {1600000000, 0}};
    for (const char* name : {"/photos/IMG_7.jpg", "/backup/IMG_7.jpg"})
        ASSERT_EQ(::utimensat(AT_FDCWD, (below + name).constData(), taken, 0), 0);
    ASSERT_EQ(::symlink("photos", (below + "/album").constData()), 0);
    const QByteArray nas = QFile::encodeName(home.home + QStringLiteral("/NAS"));
    FuseMount drive(below, nas, FuseMount::Kind::sshfs, FuseMount::Links::followed);
    if (!drive.mounted())
        GTEST_SKIP() << drive.skipReason().constData();

    ScannedWindow sw(QFile::decodeName(nas));
    ASSERT_TRUE(sw.scanned);
    AppState& s = sw.state();
    ASSERT_EQ(s.duplicateGroups().size(), 1u);
    ASSERT_EQ(s.duplicateGroups().front().members().size(), 3u);
    MainWindow& w = *sw.window;
    w.resize(1100, 800);

    DuplicatesView* view = nullptr;
    ASSERT_NO_FATAL_FAILURE(openDuplicatesFromKeyboard(w, s, 1, view));
    DuplicateGroupCard* card = view->cards().front();
    ASSERT_NO_FATAL_FAILURE(expandFromKeyboard(w, card));
    // The card keeps one copy and moves the two others; whichever it keeps, the other name of the
    // photo is among them or kept, and the backup goes unless it is the one kept.
    const auto& items = card->cleanupButton()->items();
    ASSERT_EQ(items.size(), 2u);
    ASSERT_TRUE(items.front().keep && items.front().keep->copies.size() == 1u);
    const QString kept = items.front().keep->copies.front().url.toLocalFile();
    const QString backup = QFile::decodeName(nas + "/backup/IMG_7.jpg");
    if (kept == backup)
        GTEST_SKIP() << "the card keeps the backup: the photo's two names both go and there is nothing to tell";

    ASSERT_NO_FATAL_FAILURE(cleanUpFromKeyboard(w, s, view, card));

    const QString other = kept.endsWith(QStringLiteral("/photos/IMG_7.jpg")) ? QFile::decodeName(nas + "/album/IMG_7.jpg")
                                                                              : QFile::decodeName(nas + "/photos/IMG_7.jpg");
    EXPECT_EQ(view->outcomeText(), QStringLiteral("1 item moved to the Trash (2.10 MB) · 1 could not be moved"))
        << view->outcomeText().toStdString();
    EXPECT_EQ(view->outcomeDetailsText(), QStringLiteral("The copy \"%1\" meant to stay is the same file as \"%2\" on this "
                                                         "drive: that copy went back to its place.")
                                              .arg(kept, other));
    EXPECT_EQ(duplicatesOutcomesInSight(w).size(), 1);
    // The photo under both names, whole; the backup alone in the drive's Trash.
    for (const QString& name : {kept, other}) {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        EXPECT_TRUE(f.readAll() == photo) << name.toStdString();
    }
    EXPECT_FALSE(QFile::exists(backup));
    const auto entries = FreedesktopTrash::entries(nas + "/.Trash-" + QByteArray::number(::geteuid()));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries.front().originalPath, QFile::encodeName(backup));
}
