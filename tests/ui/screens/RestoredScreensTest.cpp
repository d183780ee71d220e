#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"
#include "state/GlobalSearchResult.h"
#include "state/ScanCacheRestorer.h"
#include "ui/apps/AppsDashboardModel.h"
#include "ui/apps/PackageManagerModel.h"
#include "ui/browser/BrowserScreenModel.h"
#include "ui/developer/DeveloperScreenModel.h"
#include "ui/files/JunkModel.h"
#include "ui/map/MapWidgets.h"
#include "ui/overview/OverviewModel.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/system/SystemMaintenanceModel.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QTemporaryDir>
#include <algorithm>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

enum class Layout { linuxHome, macHome };

const char* layoutName(Layout layout) { return layout == Layout::linuxHome ? "Linux home" : "Mac home"; }

// The program's stores keep the folders they first met, so every home of this process lives
// below one folder that stays until the process ends.
QString processFolder()
{
    static QTemporaryDir dir;
    return QDir(dir.path()).canonicalPath();
}

void writeFile(const QString& path, qint64 size, char fill)
{
    FixtureHome::writeFile(path, QByteArray(size, fill));
}

// A home as found here: caches, packages in a Linuxbrew prefix, two projects, downloads, a
// pair of copies; no application folders, no library.
void writeLinuxHome(const QString& home)
{
    writeFile(home + QStringLiteral("/.cache/pip/http-v2/a/b/c"), 2'000'000, 'p');
    writeFile(home + QStringLiteral("/Downloads/setup.iso"), 300'000, 'i');
    const QString prefix = home + QStringLiteral("/.linuxbrew");
    writeFile(prefix + QStringLiteral("/Homebrew/bin/brew"), 12, '#');
    QDir().mkpath(prefix + QStringLiteral("/bin"));
    ::symlink("../Homebrew/bin/brew", QFile::encodeName(prefix + QStringLiteral("/bin/brew")).constData());
    writeFile(prefix + QStringLiteral("/Cellar/wget/1.24.5/bin/wget"), 400'000, 'w');
    FixtureHome::writeFile(prefix + QStringLiteral("/Cellar/wget/1.24.5/INSTALL_RECEIPT.json"), R"({"runtime_dependencies":[]})");
    writeFile(prefix + QStringLiteral("/Cellar/jq/1.7.1/bin/jq"), 100'000, 'j');
    FixtureHome::writeFile(home + QStringLiteral("/code/web/package.json"), "{}");
    writeFile(home + QStringLiteral("/code/web/node_modules/left-pad/index.js"), 600'000, 'n');
    FixtureHome::writeFile(home + QStringLiteral("/code/tool/Cargo.toml"), "[package]\n");
    writeFile(home + QStringLiteral("/code/tool/target/debug/tool"), 900'000, 't');
    writeFile(home + QStringLiteral("/Bilder/urlaub.raw"), 1'300'000, 'u');
    writeFile(home + QStringLiteral("/Sicherung/urlaub.raw"), 1'300'000, 'u');
}

// A home laid out as on a Mac: applications, a library with caches, logs, browser data and the
// data of a removed application, a project, downloads and a pair of copies.
void writeMacHome(const QString& home)
{
    FixtureHome::writeBundle(home + QStringLiteral("/Applications/Alpha.app"), "com.alpha.app", "Alpha");
    FixtureHome::writeBundle(home + QStringLiteral("/Applications/Beta.app"), "org.beta.viewer", "Beta");
    const QString library = home + QStringLiteral("/Library");
    writeFile(library + QStringLiteral("/Application Support/com.removedvendor.tool/state.db"), 20'000, 'r');
    writeFile(library + QStringLiteral("/Caches/com.alpha.app/cache.bin"), 300'000, 'c');
    writeFile(library + QStringLiteral("/Logs/alpha/alpha.log"), 50'000, 'l');
    writeFile(library + QStringLiteral("/Developer/Xcode/DerivedData/App-abc/Build/app.o"), 700'000, 'x');
    writeFile(library + QStringLiteral("/Application Support/Google/Chrome/Default/Cache/Cache_Data/f_000001"), 400'000, 'g');
    FixtureHome::writeFile(library + QStringLiteral("/Application Support/Google/Chrome/Default/Preferences"), "{}");
    writeFile(home + QStringLiteral("/Downloads/Installer.dmg"), 500'000, 'd');
    FixtureHome::writeFile(home + QStringLiteral("/Projects/site/package.json"), "{}");
    writeFile(home + QStringLiteral("/Projects/site/node_modules/react/index.js"), 800'000, 'n');
    writeFile(home + QStringLiteral("/Pictures/beach.raw"), 1'300'000, 'b');
    writeFile(home + QStringLiteral("/Desktop/beach.raw"), 1'300'000, 'b');
}

// Every file and folder below `root` last read and changed at `when`.
void setTimes(const QString& root, Date when)
{
    const timespec time{time_t(when.secondsSince1970()), 0};
    const timespec times[2]{time, time};
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot | QDir::System, QDirIterator::Subdirectories);
    QStringList paths{root};
    while (it.hasNext())
        paths << it.next();
    for (const QString& path : paths)
        ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW);
}

// A home of one layout scanned with the program's own services, and the program started
// again over what that scan left: the scan cache restored into a new state, as at start-up.
class Restart {
public:
    explicit Restart(Layout layout)
    {
        const QString base = processFolder() + (layout == Layout::linuxHome ? QStringLiteral("/linux") : QStringLiteral("/mac"));
        home = base + QStringLiteral("/home");
        QDir().mkpath(home);
        set("HOME", home);
        set("XDG_DATA_HOME", processFolder() + QStringLiteral("/data"));
        // As a new user: no history of an earlier home of this process.
        const QDir stores(processFolder() + QStringLiteral("/data/Drovenkel"));
        for (const QString& name : stores.entryList(QDir::Files | QDir::Hidden))
            QFile::remove(stores.filePath(name));
        set("XDG_CACHE_HOME", home + QStringLiteral("/.cache"));
        set("XDG_CONFIG_HOME", home + QStringLiteral("/.config"));
        layout == Layout::linuxHome ? writeLinuxHome(home) : writeMacHome(home);
        // Last used and changed ten days ago, so that texts such as "last opened" do not
        // depend on the moment they are made.
        setTimes(home, Date::now().addingSeconds(-10 * 86400));
        ScreenRegistry::registerBuiltScreens();

        m_live.services = standardAppServices();
        AppState& live = m_live.make();
        live.startScan(QUrl::fromLocalFile(home));
        scanned = waitUntil([&] { return !live.isScanning(); }, 120000) && live.hasScanResult();

        m_restored.services = standardAppServices();
        AppState& restored = m_restored.make();
        bool done = false;
        restored.loadPersistedData([&] { restoreScanCacheAtStartup(restored, [&] { done = true; }); });
        scanned = scanned && waitUntil([&] { return done; }, 60000) && restored.cacheDate().has_value();
    }

    AppState& live() { return *m_live.state; }
    AppState& restored() { return *m_restored.state; }

    QString home;
    bool scanned = false;

private:
    static void set(const char* name, const QString& value) { qputenv(name, QFile::encodeName(value)); }

    StateFixture m_live;
    StateFixture m_restored;
};

// What a screen shows: the texts of its visible labels, buttons and list rows, the names of
// its painted controls and the map's legend, in widget order.
QStringList shownTexts(QWidget* screen)
{
    QStringList out;
    for (QWidget* w : screen->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(screen))
            continue;
        if (!w->accessibleName().isEmpty())
            out << w->accessibleName();
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty())
            out << label->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(w); button && !button->text().isEmpty())
            out << button->text();
        else if (auto* view = qobject_cast<QAbstractItemView*>(w); view && view->model()) {
            const QAbstractItemModel* m = view->model();
            for (int r = 0; r < m->rowCount(); ++r)
                for (int c = 0; c < m->columnCount(); ++c)
                    out << m->index(r, c).data().toString();
        }
        else if (auto* legend = qobject_cast<MapLegend*>(w))
            for (const auto& e : legend->entries())
                out << e.label + QLatin1Char(' ') + QString::number(e.bytes);
    }
    return out;
}

QStringList screenTexts(AppState& state, AppSection section)
{
    const ScreenRegistry::ScreenFactory* factory = ScreenRegistry::section(section);
    if (!factory)
        return {};
    std::unique_ptr<QWidget> screen((*factory)(state, nullptr));
    screen->resize(1100, 700);
    screen->show();
    settle();
    QCoreApplication::processEvents();
    return shownTexts(screen.get());
}

QString text(qint64 n) { return QString::number(n); }
QString text(const std::optional<QString>& s) { return s ? *s : QStringLiteral("(none)"); }
QString text(const std::optional<SourceStatus>& s)
{
    return s ? SourceStatus::kindName(s->kind) + QLatin1Char(' ') + s->reasonKey + QLatin1Char(' ') + s->detail
             : QStringLiteral("(no status)");
}

// What a screen says, as lines, from its view model over a state.
using Describe = std::function<QStringList(AppState&)>;

// Scans a home of each layout, restarts, and expects the screen of `section` to say after the
// restart what it said live: the lines `describe` makes from its view model, and every text
// the screen shows. `check` looks at what the restored screen says on its own.
void expectSameAfterRestart(AppSection section, const Describe& describe,
                            const std::function<void(Layout, const QStringList&, AppState&)>& check = {})
{
    for (const Layout layout : {Layout::linuxHome, Layout::macHome}) {
        SCOPED_TRACE(layoutName(layout));
        Restart run(layout);
        ASSERT_TRUE(run.scanned);
        const QStringList said = describe(run.live());
        EXPECT_EQ(describe(run.restored()), said);
        EXPECT_EQ(screenTexts(run.restored(), section), screenTexts(run.live(), section));
        if (check)
            check(layout, said, run.restored());
    }
}

bool mentions(const QStringList& lines, const QString& part)
{
    return std::any_of(lines.begin(), lines.end(), [&](const QString& line) { return line.contains(part); });
}

} // namespace

TEST(RestoredScreens, OverviewCards)
{
    LanguageScope en("en");
    expectSameAfterRestart(
        AppSection::overview,
        [](AppState& s) {
            const auto d = OverviewModel::make(s);
            QStringList out;
            if (d.storage)
                out << QStringLiteral("storage %1 used, %2 free, %3 %").arg(text(d.storage->usedBytes), text(d.storage->availableBytes),
                                                                         text(d.storage->usedPercent));
            for (const auto& c : d.cards)
                out << c.labelKey + QStringLiteral(": ") + c.value + QStringLiteral(" / ") + text(c.detail);
            out << QStringLiteral("top recommendation ")
                       + (d.topRecommendation ? d.topRecommendation->category().id : QStringLiteral("(none)"));
            return out;
        },
        [](Layout layout, const QStringList& said, AppState&) {
            // The projects the scan found are counted, never "0".
            EXPECT_TRUE(mentions(said, layout == Layout::linuxHome ? QStringLiteral("overview.summary.projects: 2")
                                                                   : QStringLiteral("overview.summary.projects: 1")))
                << said.join(QLatin1Char('\n')).toStdString();
            // Applications that could not be looked for are not counted as none.
            if (layout == Layout::linuxHome) {
                EXPECT_TRUE(mentions(said, QStringLiteral("overview.summary.apps: — / Not available on this system")))
                    << said.join(QLatin1Char('\n')).toStdString();
            }
        });
}

TEST(RestoredScreens, Junk)
{
    LanguageScope en("en");
    expectSameAfterRestart(
        AppSection::junk,
        [](AppState& s) {
            const auto j = JunkModel::make(s);
            QStringList out{QStringLiteral("display %1, %2 items, %3 bytes").arg(text(qint64(j.display)), text(j.itemCount), text(j.totalSize))};
            for (const auto& u : j.unchecked)
                out << QStringLiteral("not checked: ") + u.title + QStringLiteral(" — ") + u.status + QStringLiteral(" — ") + u.reason;
            return out;
        },
        [](Layout layout, const QStringList& said, AppState&) {
            // Places that were not looked at are named as such, never as an all-clear.
            if (layout == Layout::linuxHome) {
                EXPECT_TRUE(mentions(said, QStringLiteral("not checked: "))) << said.join(QLatin1Char('\n')).toStdString();
            }
        });
}

TEST(RestoredScreens, InstalledApps)
{
    LanguageScope en("en");
    expectSameAfterRestart(
        AppSection::installedApps,
        [](AppState& s) {
            QStringList out{text(s.installedAppsStatus()), QStringLiteral("access errors %1").arg(s.installedAppsHadAccessErrors())};
            for (const auto& app : s.installedApps())
                out << app.name + QLatin1Char(' ') + text(app.size) + QLatin1Char(' ') + app.id.rawValue;
            return out;
        },
        [](Layout layout, const QStringList&, AppState& restored) {
            if (layout == Layout::linuxHome)
                EXPECT_TRUE(mentions(screenTexts(restored, AppSection::installedApps), QStringLiteral("Not available on this system")));
            else
                EXPECT_EQ(restored.installedApps().size(), 2u);
        });
}

TEST(RestoredScreens, AppsDashboard)
{
    LanguageScope en("en");
    expectSameAfterRestart(AppSection::appsDashboard, [](AppState& s) {
        const auto d = AppsDashboardModel::make(s, true, Date::now());
        QStringList out{text(d.emptyTitleKey), text(d.emptyHintKey)};
        for (const auto& g : d.groups)
            for (const auto& c : g.cards)
                out << g.headingKey + QLatin1Char(' ') + c.labelKey + QStringLiteral(": ") + c.value + QStringLiteral(" / ") + c.sublabel;
        return out;
    });
}

TEST(RestoredScreens, DeveloperProjects)
{
    LanguageScope en("en");
    expectSameAfterRestart(
        AppSection::developer,
        [](AppState& s) {
            const auto sources = DeveloperScreenModel::developerSources(s.storageSources());
            QStringList out{QStringLiteral("content %1").arg(int(DeveloperScreenModel::content(true, sources, s.projectFinds(), s.lastScanDate())))};
            for (const auto& g : DeveloperScreenModel::projectGroups(s.projectFinds())) {
                out << g.projectURL.toLocalFile() + QLatin1Char(' ') + text(g.total);
                for (const auto& f : g.finds)
                    out << QStringLiteral("  ") + f.pattern.displayName + QLatin1Char(' ') + f.targetURL.toLocalFile() + QLatin1Char(' ') + text(f.size);
            }
            const DeveloperAccounting accounting = s.developerAccounting();
            out << QStringLiteral("projects %1, shared %2")
                       .arg(text(DeveloperAccounting::projectArtifactBytes(accounting.projects)), text(accounting.sharedResourceBytes()));
            return out;
        },
        [](Layout layout, const QStringList&, AppState& restored) {
            EXPECT_EQ(restored.projectFinds().size(), layout == Layout::linuxHome ? 2u : 1u);
        });
}

TEST(RestoredScreens, Browsers)
{
    LanguageScope en("en");
    const Describe describe = [](AppState& s) {
        const auto content = BrowserScreenModel::content(true, s.browserEntries(), s.lastScanDate(), s.browserStatus());
        QStringList out{QStringLiteral("content %1").arg(int(content)), text(s.browserStatus())};
        for (const auto& c : BrowserScreenModel::overviewCards(BrowserScreenModel::figures(s.browserEntries(), std::nullopt)))
            out << c.labelKey + QStringLiteral(": ") + c.value + QStringLiteral(" / ") + c.sublabel;
        return out;
    };
    expectSameAfterRestart(AppSection::browserDashboard, describe);
    expectSameAfterRestart(AppSection::browser, describe);
}

TEST(RestoredScreens, Packages)
{
    LanguageScope en("en");
    expectSameAfterRestart(
        AppSection::packageManager,
        [](AppState& s) {
            const auto body = PackageManagerModel::body(true, !s.homebrewPackages().empty(), s.lastScanDate().has_value(),
                                                        s.homebrewStatus());
            const auto counts = PackageManagerModel::counts(s.homebrewPackages());
            return QStringList{QStringLiteral("body %1").arg(int(body)), text(s.homebrewStatus()),
                               QStringLiteral("%1 packages, %2 formulae").arg(text(counts.total), text(counts.formulae))};
        },
        [](Layout layout, const QStringList&, AppState& restored) {
            EXPECT_EQ(restored.homebrewPackages().size(), layout == Layout::linuxHome ? 2u : 0u);
        });
}

// The maintenance tiles read every source's status: each area says after a restart what it said
// after the scan, also where its source was missing.
TEST(RestoredScreens, MaintenanceTiles)
{
    LanguageScope en("en");
    expectSameAfterRestart(AppSection::systemMaintenance, [](AppState& s) {
        QStringList out;
        for (const auto& tile : SystemMaintenanceModel::tiles(s, true))
            out << tile.id + QStringLiteral(": ") + SystemMaintenanceModel::valueText(tile, QLocale(QLocale::English))
                       + QStringLiteral(" / ") + SystemMaintenanceModel::detailText(tile, QLocale(QLocale::English));
        return out;
    });
}

// The search field finds the same after a restart: screens, sources, applications and the
// explanations of the knowledge base, which a restored state has no scan to take from.
TEST(RestoredScreens, GlobalSearch)
{
    LanguageScope en("en");
    for (const Layout layout : {Layout::linuxHome, Layout::macHome}) {
        SCOPED_TRACE(layoutName(layout));
        Restart run(layout);
        ASSERT_TRUE(run.scanned);
        const auto hits = [](AppState& s, const QString& query) {
            s.updateGlobalSearch(query);
            QStringList out;
            for (const GlobalSearchResult& r : s.globalSearchResults())
                out << r.id();
            return out;
        };
        for (const QString& query : {QStringLiteral("cache"), QStringLiteral("npm"), QStringLiteral("Alpha"),
                                    QStringLiteral("pip"), QStringLiteral("node")}) {
            SCOPED_TRACE(query.toStdString());
            const QStringList live = hits(run.live(), query);
            EXPECT_EQ(hits(run.restored(), query), live);
        }
        EXPECT_FALSE(hits(run.restored(), QStringLiteral("cache")).filter(QStringLiteral("ko:")).isEmpty());
    }
}

// The duplicates screen lists the same groups; only the near-duplicate search, which needs the
// scan's list of files that restored results do not hold, says it is offered after the next scan
// instead of offering a search over nothing.
TEST(RestoredScreens, Duplicates)
{
    LanguageScope en("en");
    const QString offer = QStringLiteral("Find similar files");
    const QString later = QStringLiteral("Saved results hold no list of files: the search for similar files is offered again after the next scan.");
    for (const Layout layout : {Layout::linuxHome, Layout::macHome}) {
        SCOPED_TRACE(layoutName(layout));
        Restart run(layout);
        ASSERT_TRUE(run.scanned);
        EXPECT_EQ(run.restored().duplicateGroups().size(), run.live().duplicateGroups().size());
        QStringList live = screenTexts(run.live(), AppSection::duplicates);
        QStringList restored = screenTexts(run.restored(), AppSection::duplicates);
        ASSERT_TRUE(live.contains(offer));
        EXPECT_FALSE(restored.contains(offer));
        ASSERT_EQ(restored.count(later), 1);
        // The rest of the screen says the same.
        live.removeIf([&](const QString& t) { return t == offer || t.startsWith(QStringLiteral("Finds files with similar names")); });
        restored.removeAll(later);
        EXPECT_EQ(restored, live);
    }
}

// Every screen, by what it shows: the same after a restart. The screens above compare their
// view models as well; the duplicates screen says one thing of its own (above), and the
// diagnostics log is the program's, which a start adds to.
TEST(RestoredScreens, EveryScreenSaysWhatItSaidLive)
{
    LanguageScope en("en");
    for (const Layout layout : {Layout::linuxHome, Layout::macHome}) {
        SCOPED_TRACE(layoutName(layout));
        Restart run(layout);
        ASSERT_TRUE(run.scanned);
        for (const auto& c : EnumTable<AppSection>::cases) {
            if (c.value == AppSection::duplicates || c.value == AppSection::diagnostics)
                continue;
            EXPECT_EQ(screenTexts(run.restored(), c.value), screenTexts(run.live(), c.value)) << c.raw;
        }
    }
}
