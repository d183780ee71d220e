/*
 * Takes the history feature through one full pass: a home with files of known size is scanned
 * twice through an AppState on the standard services, and a real MainWindow is checked for what it
 * then shows. Between the scans the stored snapshot is rewritten to be a day old and one folder
 * gains 700 MB, which gives the second scan an older measurement to compare with. The steps build
 * on one another, so their order matters. The last part clears the history and checks the widgets
 * and the state behind them.
 */
#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "persistence/JSONFileStore.h"
#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"
#include "ui/history/HistoryWidgets.h"
#include "ui/history/ScanChangeSummaryView.h"
#include "ui/history/StorageHistoryView.h"
#include "ui/history/StorageHotspotView.h"
#include "ui/history/StorageTimelineView.h"
#include "ui/history/TopMoversModel.h"
#include "ui/history/TopMoversView.h"
#include "ui/shared/CauseDrillDownSheet.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fcntl.h>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// A file that takes `size` bytes on disk without writing them.
void allocate(const QString& path, qint64 size)
{
    // Opening a QFile for writing creates the file but not its directories, so the parents have to
    // exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // posix_fallocate returns the error number itself instead of setting errno, so 0 means
    // success. It reserves real blocks, whereas merely extending the file could leave it sparse,
    // with a large length and almost no disk use.
    ASSERT_EQ(posix_fallocate(f.handle(), 0, size), 0);
}

// Moves every stored per-scan snapshot a day into the past, as if the first scan had been
// yesterday.
void ageStoredSnapshots()
{
    // Call this between the two scans: the size check below expects exactly one stored snapshot.
    // It edits the file on disk and leaves the list held by the AppState as it is.
    const QString path = JSONFileStore::shared().filePath(JSONFileStore::snapshots2File);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonArray list = QJsonDocument::fromJson(f.readAll()).array();
    f.close();
    ASSERT_EQ(list.size(), 1);
    for (qsizetype i = 0; i < list.size(); ++i) {
        QJsonObject o = list[i].toObject();
        const auto when = Date::fromIso8601(o.value(QStringLiteral("timestamp")).toString());
        ASSERT_TRUE(when);
        o[QStringLiteral("timestamp")] = when->addingSeconds(-86400).toIso8601();
        // toObject() returned a copy, so the changed object has to be put back into the array.
        list[i] = o;
    }
    // Truncating drops the old text, so no tail of it can follow the new JSON if that is shorter.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QJsonDocument(list).toJson());
}

// `snapshots` is the total expected after this scan, not the number it adds: 1 for the first call,
// 2 for the second. Waiting for that count as well as for the end of scanning makes sure the
// result has reached the state. The function returns void because ASSERT macros need that.
void scan(AppState& s, const QString& home, size_t snapshots)
{
    s.startScan(QUrl::fromLocalFile(home));
    ASSERT_TRUE(waitUntil([&] { return !s.isScanning() && s.historicalSnapshots2().size() == snapshots; }, 120000))
        << (s.lastError() ? s.lastError()->errorDescription().toStdString() : std::string());
}

} // namespace

// Two scans of a home whose npm cache grew in between: the history screen in the real window
// shows both measurements, names the grown folder among the changes and the top movers, opens
// its drill-down from the hotspot, and clearing the history empties every card derived from it.
TEST(HistoryEndToEnd, TwoScansAGrownFolderAndAClearedHistory)
{
    FixtureHome fx;
    const QString home = fx.home;
    const QString cache = home + QStringLiteral("/.npm/_cacache/content-v2/sha512");
    // Four blobs of 2 MB make a cache of 8 MB that the first scan can already measure.
    for (int i = 0; i < 4; ++i)
        allocate(cache + QStringLiteral("/%1/blob").arg(i), 2'000'000);
    allocate(home + QStringLiteral("/Dokumente/brief.txt"), 20'000);

    ScreenRegistry::registerBuiltScreens();
    StateFixture f;
    f.services = standardAppServices();
    AppState& s = f.make();
    s.setHasCompletedOnboarding(true);
    MainWindow w(s);
    w.show();

    scan(s, home, 1);
    ageStoredSnapshots();
    // The cache goes from 8 MB to 708 MB, while brief.txt stays as it was, so one growth record is
    // expected below.
    allocate(cache + QStringLiteral("/big/blob"), 700'000'000);
    scan(s, home, 2);

    s.navigate(NavigationTarget::fromSection(AppSection::storageHistory), NavigationSource::sidebar);
    QCoreApplication::processEvents();
    auto* history = w.detail()->findChild<StorageHistoryView*>();
    ASSERT_NE(history, nullptr);
    // The cards may appear some time after the navigation, so both pointers are awaited before
    // they are dereferenced.
    ASSERT_TRUE(waitUntil([&] { return history->timeline() && history->changeSummary(); }));
    EXPECT_EQ(history->timeline()->shownPoints().size(), 2u);

    ASSERT_TRUE(s.currentChangeSummary());
    const auto grown = s.currentChangeSummary()->grewRecords();
    ASSERT_EQ(grown.size(), 1u);
    // The display name is read from the record, not written out here, so the checks of the rows,
    // the copied text and the sheet title don't depend on its wording.
    const QString name = grown[0].objectDisplayName;
    EXPECT_EQ(grown[0].objectID, QStringLiteral("npm.cache"));
    EXPECT_TRUE(history->changeSummary()->rowNames().contains(name));
    ASSERT_NE(history->topMovers(), nullptr);
    EXPECT_TRUE(TopMoversModel::copyText(*s.currentChangeSummary()).contains(name));

    ASSERT_NE(history->hotspots(), nullptr);
    const auto rows = history->hotspots()->rows();
    ASSERT_EQ(rows.size(), 1);
    rows[0]->click();
    CauseDrillDownSheet* sheet = history->hotspots()->openSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->windowTitle(), name);
    // Loading is allowed to end before the sheet is closed, so the later steps don't run alongside
    // it.
    ASSERT_TRUE(waitUntil([&] { return !sheet->isLoading(); }));
    sheet->reject();

    HistoryWidgets::setConfirmer([](const QString&, const QString&, QWidget*) { return true; });
    history->clearHistory();
    HistoryWidgets::setConfirmer({});
    ASSERT_TRUE(waitUntil([&] { return history->showsEmptyState(); }));
    EXPECT_EQ(history->failureText(), QString());
    EXPECT_FALSE(history->timeline());
    EXPECT_FALSE(history->story());
    EXPECT_FALSE(history->changeSummary());
    EXPECT_FALSE(history->topMovers());
    EXPECT_FALSE(history->hotspots());
    EXPECT_FALSE(history->forecast());
    EXPECT_FALSE(history->personalInsights());
    // The state is checked as well as the cards, since a hidden card alone would not prove that
    // the data behind it is gone.
    EXPECT_TRUE(s.currentInsights().empty());
    EXPECT_FALSE(s.currentChangeSummary());
    EXPECT_TRUE(s.currentHotspots().empty());
    EXPECT_FALSE(s.currentForecast());
    EXPECT_TRUE(s.personalInsights().empty());
    ASSERT_TRUE(settle());
    EXPECT_TRUE(history->showsEmptyState()) << "the cleared history came back from the store";
}
