#include "UiTestSupport.h"
#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/files/DuplicatesView.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// The original paths of the Trash's items, read from its info files as trash-list reads them.
QStringList trashedPaths(const QString& trash)
{
    QStringList paths;
    QDirIterator it(trash + QStringLiteral("/info"), {QStringLiteral("*.trashinfo")}, QDir::Files);
    while (it.hasNext()) {
        QFile f(it.next());
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("Path="))
                paths << QUrl::fromPercentEncoding(line.mid(5));
    }
    return paths;
}

// The program over a temporary home, with its Trash there too.
struct TemporaryHome {
    explicit TemporaryHome(const char* pattern) : dir(QDir::tempPath() + QLatin1Char('/') + QLatin1String(pattern))
    {
        qputenv("HOME", QFile::encodeName(home()));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data()));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    }
    QString home() const { return dir.filePath(QStringLiteral("home")); }
    QString data() const { return dir.filePath(QStringLiteral("data")); }

    QTemporaryDir dir;
};

// The main window in German, the home scanned, the duplicates screen open.
struct DuplicatesWindow {
    explicit DuplicatesWindow(const QString& home)
    {
        ScreenRegistry::registerBuiltScreens();
        f.services = standardAppServices();
        state = &f.make();
        state->setLanguageCode(QStringLiteral("de"));
        state->setHasCompletedOnboarding(true);
        window = std::make_unique<MainWindow>(*state);
        window->show();
        state->startScan(QUrl::fromLocalFile(home));
    }
    // Once the scan is over. The temporary home may lie under /tmp, where duplicates count as
    // system files and are hidden by default: the screen shows them here, since that filter is
    // not what these tests are about.
    DuplicatesView* open()
    {
        state->navigate(NavigationTarget::fromSection(AppSection::duplicates), NavigationSource::sidebar);
        QCoreApplication::processEvents();
        auto* view = window->detail()->findChild<DuplicatesView*>();
        if (view)
            view->setShowSystemGroups(true);
        return view;
    }

    LanguageScope de{"de"};
    StateFixture f;
    AppState* state = nullptr;
    std::unique_ptr<MainWindow> window;
};

} // namespace

// In the real window: a scan of a fixture home finds three copies of a file; one copy is kept
// beside the newest, the third goes to the Trash from the group's card. The group stays with
// two copies, the wasted total drops, and no scan runs again.
TEST(DuplicatesEndToEnd, RemovingOneCopyFromTheScreenMovesItToTheTrashAndUpdatesTheGroup)
{
    TemporaryHome dir("duplicates-e2e-XXXXXX");
    ASSERT_TRUE(dir.dir.isValid());
    const QString home = dir.home();
    const QString data = dir.data();
    const QByteArray content(3 * 1024 * 1024, 'd');
    const QString a = home + QStringLiteral("/Bilder/urlaub.raw");
    const QString b = home + QStringLiteral("/Sicherung/urlaub.raw");
    const QString c = home + QStringLiteral("/Downloads/urlaub (1).raw");
    for (const QString& p : {a, b, c})
        writeFile(p, content);

    DuplicatesWindow win(home);
    AppState& s = *win.state;
    ASSERT_TRUE(waitUntil([&] { return !s.isScanning(); }, 120000));
    ASSERT_EQ(s.duplicateGroups().size(), 1u) << (s.lastError() ? s.lastError()->errorDescription().toStdString() : std::string());
    const auto scanDate = s.lastScanDate();

    auto* view = win.open();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->cards().size(), 1);
    DuplicateGroupCard* card = view->cards().front();
    const QString before = view->summaryText();
    const qint64 wastedBefore = s.duplicateGroups()[0].wastedBytes();
    EXPECT_FALSE(card->isExpanded()) << "three copies start closed";
    card->header()->click();
    ASSERT_TRUE(card->isExpanded());

    // Keep a second copy too; the one left over is the one to move.
    QString removed;
    for (QAbstractButton* row : card->memberRows()) {
        const QString path = row->property("memberPath").toString();
        if (!card->keptURLs().contains(QUrl::fromLocalFile(path)) && removed.isEmpty()) {
            removed = path;
            continue;
        }
        if (!card->keptURLs().contains(QUrl::fromLocalFile(path)))
            row->click();
    }
    ASSERT_FALSE(removed.isEmpty());
    ASSERT_EQ(card->cleanupButton()->items().size(), 1u);

    int asked = 0;
    CleanupActionButton::setConfirmer([&](const QString&, const QString&, QWidget*) { return ++asked, true; });
    card->cleanupButton()->button()->click();
    CleanupActionButton::setConfirmer({});
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(waitUntil([&] { return s.duplicateGroups().size() == 1 && s.duplicateGroups()[0].members().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !view->outcomeText().isEmpty(); }));

    // On disk: the copy is gone from its place and listed in the Trash of the temporary home.
    EXPECT_FALSE(QFile::exists(removed));
    EXPECT_TRUE(trashedPaths(data + QStringLiteral("/Trash")).contains(removed));
    if (!QStandardPaths::findExecutable(QStringLiteral("trash-list")).isEmpty()) {
        QProcess list;
        list.start(QStringLiteral("trash-list"), {});
        ASSERT_TRUE(list.waitForFinished(30000));
        EXPECT_TRUE(QString::fromUtf8(list.readAllStandardOutput()).contains(removed));
    }

    // On screen: the rebuilt group with two copies, a smaller total, the outcome, no new scan.
    ASSERT_TRUE(waitUntil([&] { return view->cards().size() == 1 && view->cards().front()->group().members().size() == 2; }));
    EXPECT_NE(view->summaryText(), before);
    EXPECT_TRUE(view->summaryText().contains(QStringLiteral("1 Gruppe"))) << view->summaryText().toStdString();
    EXPECT_LT(s.duplicateGroups()[0].wastedBytes(), wastedBefore);
    EXPECT_TRUE(view->outcomeText().startsWith(QStringLiteral("1 Objekt in den Papierkorb verschoben"))) << view->outcomeText().toStdString();
    EXPECT_FALSE(s.isScanning());
    EXPECT_EQ(s.lastScanDate(), scanDate);
    for (const FSNodePtr& m : s.duplicateGroups()[0].members())
        EXPECT_TRUE(QFile::exists(m->path())) << m->path().toStdString();
}

// In the real window: the copy marked Keep is deleted behind the program's back before the
// user removes the other copy. Nothing moves, and the card says why.
TEST(DuplicatesEndToEnd, RemovingACopyAfterTheKeptCopyWasDeletedIsRefusedOnScreen)
{
    TemporaryHome dir("duplicates-keep-XXXXXX");
    ASSERT_TRUE(dir.dir.isValid());
    const QString home = dir.home();
    const QByteArray content(2 * 1024 * 1024, 'k');
    writeFile(home + QStringLiteral("/Bilder/scan.tif"), content);
    writeFile(home + QStringLiteral("/Ablage/scan.tif"), content);

    DuplicatesWindow win(home);
    AppState& s = *win.state;
    ASSERT_TRUE(waitUntil([&] { return !s.isScanning(); }, 120000));
    ASSERT_EQ(s.duplicateGroups().size(), 1u);
    auto* view = win.open();
    ASSERT_NE(view, nullptr);
    ASSERT_EQ(view->cards().size(), 1);
    DuplicateGroupCard* card = view->cards().front();
    ASSERT_EQ(card->keptURLs().size(), 1);
    const QString kept = card->keptURLs().begin()->toLocalFile();
    const QString copy = kept.contains(QStringLiteral("/Bilder/")) ? home + QStringLiteral("/Ablage/scan.tif")
                                                                   : home + QStringLiteral("/Bilder/scan.tif");
    ASSERT_EQ(card->cleanupButton()->items().size(), 1u);
    ASSERT_TRUE(QFile::remove(kept));

    CleanupActionButton::setConfirmer([](const QString&, const QString&, QWidget*) { return true; });
    card->cleanupButton()->button()->click();
    CleanupActionButton::setConfirmer({});
    ASSERT_TRUE(waitUntil([&] { return !view->outcomeText().isEmpty(); }));

    EXPECT_TRUE(QFile::exists(copy)) << "the last copy stays";
    EXPECT_TRUE(trashedPaths(dir.data() + QStringLiteral("/Trash")).isEmpty());
    EXPECT_TRUE(view->outcomeText().contains(QStringLiteral("nicht"))) << view->outcomeText().toStdString();
    EXPECT_TRUE(view->outcomeDetailsText().contains(QStringLiteral("Die Kopie \"") + kept
                                                    + QStringLiteral("\", die bleiben soll, gibt es nicht mehr.")))
        << view->outcomeDetailsText().toStdString();
    ASSERT_EQ(s.duplicateGroups().size(), 1u);
    EXPECT_EQ(s.duplicateGroups()[0].members().size(), 2u) << "nothing moved, so the group stands as it was";
}
