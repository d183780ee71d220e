#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/Design.h"
#include "ui/design/FolderChooser.h"
#include "ui/map/MapWidgets.h"
#include "ui/map/TreemapView.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/shell/SidebarView.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <algorithm>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

void writeFile(const QString& path, qint64 size) { FixtureHome::writeFile(path, QByteArray(static_cast<int>(size), 'x')); }

// What a page says: its labels, buttons, the names of its painted controls and the rows of its
// lists (the first 200), sorted; the map's legend for the painted map.
QStringList shownTexts(QWidget* page)
{
    QStringList out;
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page))
            continue;
        if (auto* label = qobject_cast<QLabel*>(w))
            out << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w))
            out << button->text();
        if (!w->accessibleName().isEmpty())
            out << w->accessibleName();
        if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
            const int rows = std::min(view->model()->rowCount(), 200);
            for (int r = 0; r < rows; ++r) {
                const QModelIndex index = view->model()->index(r, 0);
                out << index.data(Qt::AccessibleTextRole).toString() << index.data(Qt::DisplayRole).toString();
            }
        }
        if (auto* legend = qobject_cast<MapLegend*>(w))
            for (const auto& e : legend->entries())
                out << e.label + QStringLiteral(" ") + QString::number(e.bytes);
    }
    out.removeAll(QString());
    out.sort();
    return out;
}

QString difference(const QStringList& shown, const QStringList& fresh)
{
    QStringList missing, stale;
    for (const QString& t : fresh)
        if (!shown.contains(t))
            missing << t;
    for (const QString& t : shown)
        if (!fresh.contains(t))
            stale << t;
    return QStringLiteral("shown but no longer true: [%1]; true but not shown: [%2]")
        .arg(stale.mid(0, 8).join(QStringLiteral(" | ")), missing.mid(0, 8).join(QStringLiteral(" | ")));
}

} // namespace

// Every page reachable after a scan shows the new result when a scan started from it ends:
// what it says is what the same page says when opened afresh on the new result.
TEST(ScanEnd, EveryPageShowsTheNewResultOfAScanStartedFromIt)
{
    FixtureHome fx;
    const QString home = fx.home;
    for (int i = 0; i < 4; ++i)
        writeFile(home + QStringLiteral("/.npm/_cacache/content-v2/sha512/%1/blob").arg(i), 300'000);
    writeFile(home + QStringLiteral("/Projekte/site/node_modules/pkg/index.js"), 40'000);
    writeFile(home + QStringLiteral("/Downloads/setup.iso"), 2'000'000);
    writeFile(home + QStringLiteral("/Dokumente/brief.txt"), 2'000);

    LanguageScope en("en");
    Design::setReduceMotion(true);
    ScreenRegistry::registerBuiltScreens();
    StateFixture f;
    f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
    f.services = standardAppServices();
    AppState& s = f.make();
    MainWindow w(s);
    w.resize(MainWindow::kDefaultSize);
    w.show();
    FolderChooser::setPanel([&](const AppState&, QWidget*) { return std::optional<QUrl>(QUrl::fromLocalFile(home)); });
    const auto scanFromHere = [&] {
        w.sidebar()->scanButton()->click();
        ASSERT_TRUE(waitUntil([&] { return s.isScanning(); }, 5000));
        ASSERT_TRUE(waitUntil([&] { return !s.isScanning(); }, 120000));
        ASSERT_TRUE(s.hasScanResult()) << (s.lastError() ? s.lastError()->errorDescription().toStdString() : std::string());
    };
    scanFromHere();

    int round = 0;
    for (const auto& c : EnumTable<AppSection>::cases) {
        const AppSection section = c.value;
        const ScreenRegistry::ScreenFactory* factory = ScreenRegistry::section(section);
        if (!factory)
            continue;
        SCOPED_TRACE(rawValue(section).toStdString());
        s.navigate(NavigationTarget::fromSection(section), NavigationSource::sidebar);
        QCoreApplication::processEvents();
        // A changed tree: one more large file, one download gone or back.
        ++round;
        writeFile(home + QStringLiteral("/Videos/film-%1.mov").arg(round), 1'000'000 + round * 100'000);
        if (round % 2)
            QFile::remove(home + QStringLiteral("/Downloads/setup.iso"));
        else
            writeFile(home + QStringLiteral("/Downloads/setup.iso"), 2'000'000);
        scanFromHere();
        QCoreApplication::processEvents();

        QWidget* page = w.detail()->body();
        ASSERT_NE(page, nullptr);
        std::unique_ptr<QWidget> fresh((*factory)(s, nullptr));
        fresh->resize(page->size());
        fresh->show();
        // Pages that load something of their own once shown get the moment to do so.
        QStringList shown, expected;
        const bool same = waitUntil([&] {
            // Widgets a rebuild let go of are gone once the loop runs; a test's loop must say so.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            shown = shownTexts(w.detail()->body());
            expected = shownTexts(fresh.get());
            return shown == expected;
        }, 5000);
        EXPECT_TRUE(same) << difference(shown, expected).toStdString();
        // And the figures are the new ones where the change shows.
        const auto says = [&](const QString& part) {
            return std::any_of(shown.begin(), shown.end(), [&](const QString& t) { return t.contains(part); });
        };
        if (section == AppSection::largeFiles) {
            EXPECT_TRUE(says(QStringLiteral("film-%1.mov").arg(round)));
        }
        if (section == AppSection::downloads) {
            EXPECT_EQ(says(QStringLiteral("setup.iso")), round % 2 == 0);
        }
    }
    FolderChooser::setPanel({});
    EXPECT_GT(round, 20);
}
