/*
 * Tests the package manager's pure list rules first, then the view that shows them and the
 * uninstall sheet. The model tests pass hand-built packages to static functions and compare ids,
 * counts or the chosen screen state. The view tests fill an AppState from a fixture, build the
 * widget on it and wait for it to follow later state changes. Export answers and the lookup of
 * other package managers are process-wide hooks, so a test that sets them must also clear them.
 */
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/apps/HomebrewDeinstallSheet.h"
#include "ui/apps/PackageManagerModel.h"
#include "ui/apps/PackageManagerView.h"
#include "ui/design/ExportSavePanel.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Builds a package at version 1.0. Without an install time installedAt stays unset, which the date
// order treats differently from an early date; a given time counts in seconds since 1970.
HomebrewPackage package(const QString& name, HomebrewPackageType type, qint64 size = 0, std::vector<QString> deps = {},
                        std::optional<double> installed = std::nullopt)
{
    HomebrewPackage p;
    p.name = name;
    p.version = QStringLiteral("1.0");
    p.type = type;
    p.sizeBytes = size;
    p.dependencies = std::move(deps);
    if (installed)
        p.installedAt = Date::fromSecondsSince1970(*installed);
    return p;
}

// Lists the ids in the order given, in the form "wget/formula", so that one comparison checks
// which packages were kept, their type and their order.
QStringList names(const std::vector<HomebrewPackage>& list)
{
    QStringList out;
    for (const auto& p : list)
        out << p.id();
    return out;
}

// Clears both hooks in its destructor because a failing ASSERT returns from the test at once and
// would skip clean-up written at the end. The hooks would then leak into later tests, and the save
// panel's answer holds references to locals that are gone.
struct Reset {
    ~Reset()
    {
        setExportSavePanelAnswer({});
        PackageManagerView::setOtherManagers({});
    }
};

} // namespace

TEST(PackageManagerModel, OrphansAreFormulaeNothingNeedsAndCaskDependenciesCount)
{
    using T = HomebrewPackageType;
    // openssl is needed by the formula wget, and libpng only by the cask viewer, so neither is an
    // orphan. viewer has no dependents but is a cask and stays out too. That leaves wget and tree,
    // which the name order returns as tree, wget.
    const std::vector<HomebrewPackage> all = {package("wget", T::formula, 1, {"openssl"}), package("openssl", T::formula),
                                              package("libpng", T::formula), package("viewer", T::cask, 0, {"libpng"}),
                                              package("tree", T::formula)};
    EXPECT_EQ(names(PackageManagerModel::displayedPackages(all, PackageManagerModel::Filter::orphans, PackageManagerModel::SortOrder::name)),
              (QStringList{"tree/formula", "wget/formula"}));
    EXPECT_EQ(names(PackageManagerModel::displayedPackages(all, PackageManagerModel::Filter::casks, PackageManagerModel::SortOrder::size)), QStringList{"viewer/cask"});
    // Counts how many packages name each one as a dependency: wget gives openssl 1 and viewer
    // gives libpng 1, so casks count like formulae.
    const auto counts = PackageManagerModel::dependentCounts(all);
    EXPECT_EQ(counts.value("openssl"), 1);
    EXPECT_EQ(counts.value("libpng"), 1);
    EXPECT_EQ(counts.value("tree"), 0);
    const auto c = PackageManagerModel::counts(all);
    EXPECT_EQ(c.total, 5);
    EXPECT_EQ(c.formulae, 4);
    EXPECT_EQ(c.casks, 1);
}

TEST(PackageManagerModel, DateOrderPutsUndatedLastInStoredOrderAndSizeTiesKeepOrder)
{
    using T = HomebrewPackageType;
    // Sizes are 5, 5, 9, 5 and dates none, 100, none, 300. By date the newest comes first, d then
    // b, followed by the undated a and c as stored. By size c leads with 9, and the tie at 5 keeps
    // a, b, d, which needs a stable sort.
    const std::vector<HomebrewPackage> all = {package("a", T::formula, 5, {}, std::nullopt), package("b", T::formula, 5, {}, 100),
                                              package("c", T::formula, 9, {}, std::nullopt), package("d", T::formula, 5, {}, 300)};
    EXPECT_EQ(names(PackageManagerModel::displayedPackages(all, PackageManagerModel::Filter::all, PackageManagerModel::SortOrder::date)),
              (QStringList{"d/formula", "b/formula", "a/formula", "c/formula"}));
    EXPECT_EQ(names(PackageManagerModel::displayedPackages(all, PackageManagerModel::Filter::all, PackageManagerModel::SortOrder::size)),
              (QStringList{"c/formula", "a/formula", "b/formula", "d/formula"}));
}

TEST(PackageManagerModel, NotInstalledIsClaimedOnlyWhenTheScanLookedAndFoundNone)
{
    using B = PackageManagerModel::Body;
    const auto missing = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.packageManagerMissing"), QStringLiteral("Homebrew"));
    // The store build wins over everything else, even with packages present and an available
    // status.
    EXPECT_EQ(PackageManagerModel::body(false, true, true, SourceStatus::available()), B::storeBuild);
    // Packages in the list are enough to show it; a missing status does not hide them.
    EXPECT_EQ(PackageManagerModel::body(true, true, true, std::nullopt), B::list);
    EXPECT_EQ(PackageManagerModel::body(true, false, false, std::nullopt), B::noScan);
    // A scan took place but left no Homebrew status, so the result is "not checked" and not
    // "empty".
    EXPECT_EQ(PackageManagerModel::body(true, false, true, std::nullopt), B::notChecked);
    EXPECT_EQ(PackageManagerModel::body(true, false, true, missing), B::notAvailable);
    // A timeout ends in the same state as a missing Homebrew: neither may be shown as an empty
    // list.
    EXPECT_EQ(PackageManagerModel::body(true, false, true, SourceStatus::timedOut(QStringLiteral("source.reason.toolTimedOut"))), B::notAvailable);
    EXPECT_EQ(PackageManagerModel::body(true, false, true, SourceStatus::available()), B::empty);
    EXPECT_EQ(PackageManagerModel::otherManagers(true, true), QStringLiteral("MacPorts, Nix"));
    EXPECT_EQ(PackageManagerModel::otherManagers(false, true), QStringLiteral("Nix"));
    EXPECT_TRUE(PackageManagerModel::otherManagers(false, false).isEmpty());
}

// The command for names the reinstall script would take, and for those with apostrophes, which
// the quoting keeps: a shell reads each command back as brew, its options and the name itself.
TEST(PackageManagerModel, CommandOnlyForNamesTheShellReadsBackAsTheName)
{
    using T = HomebrewPackageType;
    // Each row holds the name, the exact command text and the arguments a shell must read from it.
    // An apostrophe closes the quotes, follows as \' and opens them again, so it's becomes
    // 'it'\''s'. The cask rows also expect --cask before the name.
    const struct {
        const char* name;
        T type;
        const char* command;
        QStringList words;
    } good[] = {
        {"openssl@3", T::formula, R"(brew uninstall 'openssl@3')", {"uninstall", "openssl@3"}},
        {"my-app", T::cask, R"(brew uninstall --cask 'my-app')", {"uninstall", "--cask", "my-app"}},
        {"it's", T::formula, R"(brew uninstall 'it'\''s')", {"uninstall", "it's"}},
        {"o''neil's-app", T::cask, R"(brew uninstall --cask 'o'\'''\''neil'\''s-app')", {"uninstall", "--cask", "o''neil's-app"}},
        {"end'", T::formula, R"(brew uninstall 'end'\''')", {"uninstall", "end'"}},
    };
    const QString sh = QStandardPaths::findExecutable(QStringLiteral("sh"));
    // Without a shell the test fails instead of passing with the read-back left out.
    ASSERT_FALSE(sh.isEmpty());
    for (const auto& c : good) {
        const auto command = PackageManagerModel::uninstallCommand(package(QString::fromUtf8(c.name), c.type));
        // Has to be an ASSERT, since the optional is dereferenced below; an empty one compares
        // unequal and ends the test here.
        ASSERT_EQ(command, QString::fromUtf8(c.command)) << c.name;
        QProcess shell;
        // Defines a shell function named brew ahead of the command, so no real Homebrew is run. It
        // prints each argument on its own line, which shows how the shell split the words.
        shell.start(sh, {QStringLiteral("-c"), QStringLiteral(R"(brew() { printf '%s\n' "$@"; }; )") + *command});
        ASSERT_TRUE(shell.waitForFinished(10000));
        // The last printf line ends in a line break, and skipping empty parts drops the empty
        // string after it.
        EXPECT_EQ(QString::fromUtf8(shell.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts), c.words) << c.name;
    }
    // Names that could become an option, run a second command or carry control characters.
    for (const QString& bad : {QStringLiteral("-rf"), QStringLiteral("'-rf"), QStringLiteral("'abc"), QStringLiteral("a\nrm -rf ~"),
                               QStringLiteral("it's\n"), QStringLiteral("a;b"), QStringLiteral("$(id)"), QStringLiteral(""),
                               QStringLiteral("x\x07y"), QString(256, QLatin1Char('a'))})
        EXPECT_FALSE(PackageManagerModel::uninstallCommand(package(bad, T::formula)).has_value()) << bad.toStdString();
}

TEST(PackageManagerView, ExportNamesFollowThePressedFormatAndCoverFilteredPackages)
{
    LanguageScope en("en");
    Reset reset;
    QTemporaryDir dir;
    StateFixture f;
    AppState& s = f.make();
    s.setLastScanDate(Date::now());
    s.setHomebrewStatus(SourceStatus::available());
    s.setHomebrewPackages({package("wget", HomebrewPackageType::formula, 10), package("viewer", HomebrewPackageType::cask, 20)});
    PackageManagerView::setOtherManagers([] { return std::pair<bool, bool>{true, true}; });
    PackageManagerView view(s);
    EXPECT_TRUE(view.noteText().contains(QStringLiteral("MacPorts, Nix")));
    EXPECT_TRUE(view.headerText().startsWith(QStringLiteral("2 packages")));
    // Only the cask is shown from here on, yet the exported file must still contain the formula
    // wget.
    view.setFilter(PackageManagerModel::Filter::casks);
    view.setExportFormat(ExportFormat::brewfile);
    QString suggested;
    // Stands in for the save panel and switches the format to JSON while the panel is open. The
    // export must keep the Brewfile format that was set when it was started.
    setExportSavePanelAnswer([&](const QString& name) -> std::optional<QString> {
        suggested = name;
        view.setExportFormat(ExportFormat::json);
        return dir.filePath(name);
    });
    view.exportList();
    // The file may be read only after the export has finished.
    ASSERT_TRUE(waitUntil([&] { return !view.isExporting(); }));
    EXPECT_EQ(suggested, QStringLiteral("Brewfile"));
    QFile file(dir.filePath(suggested));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    EXPECT_TRUE(text.contains("brew \"wget\"") || text.contains("wget")) << text.toStdString();
    // A JSON list would begin with a bracket, so this shows that the late switch did not reach the
    // content.
    EXPECT_FALSE(text.trimmed().startsWith("["));
    EXPECT_EQ(view.statusText(), QStringLiteral("Brewfile"));

    EXPECT_TRUE(view.showsSortOrder());
    // The list has to be emptied as well, because packages still held would keep the body at list
    // whatever the status says.
    s.setHomebrewPackages({});
    s.setHomebrewStatus(SourceStatus::notOnThisSystem(QStringLiteral("source.reason.packageManagerMissing"), QStringLiteral("Homebrew")));
    ASSERT_TRUE(waitUntil([&] { return view.body() == PackageManagerModel::Body::notAvailable; }));
    // Above the reason no counts of what was not looked at, and nothing to sort.
    EXPECT_EQ(view.headerText(), QString());
    EXPECT_FALSE(view.showsSortOrder());
}

// The counts and the sort order stand above what the scan read, a "found nothing" included, and
// never above a state where nothing was looked at. The screen follows the scan's date and status
// alone too: a scan that found nothing again does not change the (empty) list.
TEST(PackageManagerView, CountsAndSortOrderStandAboveWhatTheScanRead)
{
    using B = PackageManagerModel::Body;
    const auto missing = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.packageManagerMissing"), QStringLiteral("Homebrew"));
    // Both languages run through all steps, since the expected header holds translated words and
    // separate singular forms.
    for (const char* language : {"de", "en"}) {
        LanguageScope scope(language);
        const bool de = QLatin1String(language) == QLatin1String("de");
        const QString none = de ? QStringLiteral("0 Pakete · 0 Formulae · 0 Casks") : QStringLiteral("0 packages · 0 formulae · 0 casks");
        const QString two = de ? QStringLiteral("2 Pakete · 1 Formula · 1 Cask") : QStringLiteral("2 packages · 1 formula · 1 cask");
        // A new state for each language, so that the first step really starts without a scan.
        StateFixture f;
        AppState& s = f.make();
        PackageManagerView view(s);
        // The steps build on one another: each changes only one thing in the state left by the
        // step before. Their order therefore matters; "found nothing again", for example, only
        // empties the list that "packages" filled.
        const struct {
            const char* state;
            std::function<void()> apply;
            B body;
            QString header; // empty: no counts and no sort order
        } steps[] = {
            {"no scan", [] {}, B::noScan, {}},
            {"not checked", [&] { s.setLastScanDate(Date::now()); }, B::notChecked, {}},
            {"not on this system", [&] { s.setHomebrewStatus(missing); }, B::notAvailable, {}},
            {"found nothing", [&] { s.setHomebrewStatus(SourceStatus::available()); }, B::empty, none},
            {"packages", [&] {
                 s.setHomebrewPackages({package("wget", HomebrewPackageType::formula, 10), package("viewer", HomebrewPackageType::cask, 20)});
             }, B::list, two},
            {"found nothing again", [&] { s.setHomebrewPackages({}); }, B::empty, none},
            {"not checked by the next scan", [&] { s.setHomebrewStatus(std::nullopt); }, B::notChecked, {}},
        };
        for (const auto& step : steps) {
            step.apply();
            // Waits for the view to follow the change; header and sort order are compared only
            // once the expected body is there.
            ASSERT_TRUE(waitUntil([&] { return view.body() == step.body; })) << language << ", " << step.state;
            EXPECT_EQ(view.headerText(), step.header) << language << ", " << step.state;
            EXPECT_EQ(view.showsSortOrder(), !step.header.isEmpty()) << language << ", " << step.state;
        }
    }
    // The store build counts the packages the state holds above its sandbox note.
    LanguageScope en("en");
    StateFixture f;
    // Set on the services before make() creates the state from the fixture.
    f.services.isDirectBuild = false;
    AppState& s = f.make();
    s.setLastScanDate(Date::now());
    s.setHomebrewStatus(SourceStatus::available());
    s.setHomebrewPackages({package("wget", HomebrewPackageType::formula, 10)});
    PackageManagerView store(s);
    // Needs no waiting, as the state was filled before the view was built.
    EXPECT_EQ(store.body(), B::storeBuild);
    EXPECT_EQ(store.headerText(), QStringLiteral("1 package · 1 formula · 0 casks"));
    EXPECT_TRUE(store.showsSortOrder());
}

TEST(HomebrewDeinstallSheetView, CopiesTheCommandExactlyAndOffersNoneForAnUnsafeName)
{
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    HomebrewDeinstallSheet sheet(s, package("openssl@3", HomebrewPackageType::formula), 2);
    // A formula has no library data to move, so the move button below exists but stays disabled.
    EXPECT_FALSE(sheet.footprintApplies());
    ASSERT_NE(sheet.copyButton(), nullptr);
    sheet.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("brew uninstall 'openssl@3'"));
    ASSERT_NE(sheet.moveButton(), nullptr);
    EXPECT_FALSE(sheet.moveButton()->isEnabled());

    // Empties the clipboard of the first sheet's command; otherwise the last check would find that
    // text.
    QApplication::clipboard()->clear();
    // The name begins with a dash and holds a line break. No command is made for it, and without a
    // command the sheet has no copy button.
    HomebrewDeinstallSheet unsafe(s, package("-rf\nreboot", HomebrewPackageType::formula), 0);
    EXPECT_FALSE(unsafe.command().has_value());
    EXPECT_EQ(unsafe.copyButton(), nullptr);
    EXPECT_TRUE(QApplication::clipboard()->text().isEmpty());
}

TEST(HomebrewDeinstallSheetView, CaskDataThatCannotGoMovesNothingAndSaysWhy)
{
    LanguageScope en("en");
    QTemporaryDir dir;
    StateFixture f;
    std::vector<HomebrewFootprintItem> found;
    for (const QString& name : {QStringLiteral("com.viewer.app"), QStringLiteral("com.viewer.app.plist"), QStringLiteral("Viewer")}) {
        HomebrewFootprintItem item;
        // The paths lie in the temporary folder, but no file is ever created there.
        item.url = QUrl::fromLocalFile(dir.filePath(name));
        item.sizeBytes = 100;
        item.trustLevel = TrustLevel::verified;
        found.push_back(item);
    }
    // Replaces the search with a fixed answer; the list is captured by value, so the function does
    // not depend on the local vector.
    f.services.homebrewFootprint = [found](const HomebrewPackage&) { return found; };
    AppState& s = f.make();
    HomebrewDeinstallSheet sheet(s, package("viewer", HomebrewPackageType::cask), 0);
    ASSERT_TRUE(sheet.footprintApplies());
    ASSERT_TRUE(waitUntil([&] { return !sheet.isLoading(); }));
    // All three are ticked without any click, so the refusal below concerns the whole selection.
    ASSERT_EQ(PackageManagerModel::selectedItems(sheet.choice()).size(), 3u);
    // None of the three exists any more: the clean-up refuses all, nothing moves, the sheet stays.
    sheet.moveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !sheet.errorText().isEmpty(); }));
    // Accepted would mean that the sheet had closed as if the move had succeeded.
    EXPECT_NE(sheet.result(), int(QDialog::Accepted));
    EXPECT_TRUE(sheet.moveButton()->isEnabled()); // the user may try again
}
