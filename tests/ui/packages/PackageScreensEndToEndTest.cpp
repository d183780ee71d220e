#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"
#include "ui/apps/AppDeinstallSheet.h"
#include "ui/apps/HomebrewDeinstallSheet.h"
#include "ui/apps/PackageList.h"
#include "ui/apps/PackageManagerView.h"
#include "ui/apps/InstalledAppList.h"
#include "ui/apps/InstalledAppsView.h"
#include "ui/design/ExportSavePanel.h"
#include "ui/design/UiText.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Records of a CSV text: quoted fields may hold commas, doubled quotes and line breaks.
std::vector<QStringList> readCsv(const QString& text)
{
    std::vector<QStringList> rows;
    QStringList row;
    QString field;
    bool quoted = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (quoted) {
            if (c == u'"' && i + 1 < text.size() && text[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else if (c == u'"') {
                quoted = false;
            } else {
                field += c;
            }
        } else if (c == u'"') {
            quoted = true;
        } else if (c == u',') {
            row << field;
            field.clear();
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
            row << field;
            field.clear();
            rows.push_back(row);
            row.clear();
        } else {
            field += c;
        }
    }
    if (!field.isEmpty() || !row.isEmpty()) {
        row << field;
        rows.push_back(row);
    }
    return rows;
}

} // namespace

// The installed-apps screen in the real window over a fixture home: an application and its
// library data go to the Trash from the uninstall sheet and leave the list without a rescan;
// the list exports as CSV that a CSV reader takes back.
TEST(PackageScreensEndToEnd, UninstallAnApplicationWithItsDataAndExportTheListAsCsv)
{
    FixtureHome fixture;
    const QString& home = fixture.home;

    const QString alpha = home + QStringLiteral("/Applications/Alpha.app");
    const QByteArray intel = QByteArray::fromHex("cffaedfe07000001") + QByteArray(4096, 'x');
    FixtureHome::writeBundle(alpha, "com.alpha.app", "Alpha", {}, intel);
    FixtureHome::writeBundle(home + QStringLiteral("/Applications/Beta, \"the viewer\".app"), "org.beta.viewer", "Beta", {}, intel);
    const auto [support, caches] = fixture.writeLibraryData(QStringLiteral("com.alpha.app"));

    LanguageScope en("en");
    ScannedWindow run(home);
    ASSERT_TRUE(run.scanned);
    AppState& s = run.state();
    MainWindow& w = *run.window;
    ASSERT_EQ(s.installedApps().size(), 2u);

    s.navigate(NavigationTarget::fromSection(AppSection::installedApps), NavigationSource::sidebar);
    auto* view = shownScreen<InstalledAppsView>(w);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->list(), nullptr);
    ASSERT_EQ(view->list()->listModel()->rowCount(), 2);
    int row = -1;
    for (int r = 0; r < 2; ++r)
        if (view->list()->listModel()->apps()[size_t(r)].name == QStringLiteral("Alpha"))
            row = r;
    ASSERT_GE(row, 0);
    ASSERT_TRUE(waitUntil([&] { return view->list()->listModel()->architecture(row) == AppArchitecture::x86_64; }));

    // The sheet lists the bundle and both data folders (found by the exact identifier, so
    // ticked) and warns that the application runs.
    AppDeinstallSheet::setRunningBundles([alpha] { return QStringList{alpha}; });
    view->list()->requestUninstall(row);
    AppDeinstallSheet::setRunningBundles({});
    auto* sheet = w.findChild<AppDeinstallSheet*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(waitUntil([&] { return !sheet->isLoading(); }));
    EXPECT_TRUE(sheet->isRunningWarningShown());
    ASSERT_EQ(sheet->sheet().locations.size(), 2u);
    EXPECT_EQ(AppDeinstallModel::selectedItems(sheet->sheet()).size(), 3u);
    ASSERT_NE(sheet->moveButton(), nullptr);
    ASSERT_TRUE(sheet->moveButton()->isEnabled());
    QPointer<AppDeinstallSheet> guard(sheet);
    sheet->moveButton()->click();

    ASSERT_TRUE(waitUntil([&] { return s.installedApps().size() == 1u; }));
    EXPECT_TRUE(waitUntil([&] { return guard.isNull() || !guard->isVisible(); }));
    EXPECT_FALSE(QFileInfo::exists(alpha));
    EXPECT_FALSE(QFileInfo::exists(support));
    EXPECT_FALSE(QFileInfo::exists(caches));
    EXPECT_TRUE(QFileInfo::exists(fixture.trashed(QStringLiteral("Alpha.app"))));
    EXPECT_TRUE(QFileInfo::exists(fixture.trashed(QStringLiteral("com.alpha.app"))));
    ASSERT_TRUE(waitUntil([&] {
        auto* v = shownScreen<InstalledAppsView>(w);
        return v && v->list() && v->list()->listModel()->rowCount() == 1;
    }));

    // The list as CSV, read back with a CSV reader.
    view = shownScreen<InstalledAppsView>(w);
    view->setExportFormat(ExportFormat::csv);
    QString written;
    setExportSavePanelAnswer([&](const QString& name) -> std::optional<QString> {
        written = fixture.filePath(name);
        return written;
    });
    view->listExportButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !view->isExporting(); }));
    setExportSavePanelAnswer({});
    QFile file(written);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << written.toStdString();
    const auto rows = readCsv(QString::fromUtf8(file.readAll()));
    ASSERT_EQ(rows.size(), 3u); // heading comment, column names, one application
    EXPECT_EQ(rows[1].first(), QStringLiteral("Name"));
    EXPECT_EQ(rows[2].size(), rows[1].size());
    EXPECT_EQ(rows[2][1], QStringLiteral("org.beta.viewer"));
}

// The package screen in the real window over a Homebrew prefix in the fixture home (two
// formulae, one cask): the list shows the packages with their sizes, the cask's row opens on
// its library data, the sheet copies exactly the uninstall command, and the ticked library
// data go to the Trash; the row drops them at once and the package stays listed.
TEST(PackageScreensEndToEnd, OpenACaskCopyItsCommandAndMoveItsLibraryDataToTheTrash)
{
    FixtureHome fixture;
    const QString& home = fixture.home;
    const QString prefix = home + QStringLiteral("/.linuxbrew/");
    FixtureHome::writeFile(prefix + QStringLiteral("bin/brew"), "#!/bin/sh\n");
    FixtureHome::writeFile(prefix + QStringLiteral("Cellar/wget/1.24.5/bin/wget"), QByteArray(30000, 'w'));
    FixtureHome::writeFile(prefix + QStringLiteral("Cellar/wget/1.24.5/INSTALL_RECEIPT.json"),
                           R"({"time": 1700000000, "runtime_dependencies": [{"full_name": "openssl@3"}]})");
    FixtureHome::writeFile(prefix + QStringLiteral("Cellar/openssl@3/3.4.0/lib/libssl.so"), QByteArray(90000, 's'));
    FixtureHome::writeBundle(prefix + QStringLiteral("Caskroom/viewer/2.0/Viewer.app"), "org.viewer.app", "Viewer");
    const auto [support, caches] = fixture.writeLibraryData(QStringLiteral("org.viewer.app"));

    LanguageScope en("en");
    ScannedWindow run(home);
    ASSERT_TRUE(run.scanned);
    AppState& s = run.state();
    MainWindow& w = *run.window;
    ASSERT_EQ(s.homebrewPackages().size(), 3u);

    s.navigate(NavigationTarget::fromSection(AppSection::packageManager), NavigationSource::sidebar);
    auto* view = shownScreen<PackageManagerView>(w);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(view->list(), nullptr);
    PackageListModel* model = view->list()->listModel();
    ASSERT_EQ(model->rowCount(), 3);
    int caskRow = -1;
    for (int r = 0; r < 3; ++r) {
        const HomebrewPackage& p = *model->package(r);
        EXPECT_GT(p.sizeBytes, 0) << p.name.toStdString();
        EXPECT_TRUE(model->data(model->index(r), Qt::DisplayRole).toString().contains(UiText::bytes(p.sizeBytes)));
        if (p.type == HomebrewPackageType::cask)
            caskRow = r;
    }
    ASSERT_GE(caskRow, 0);
    const HomebrewPackage cask = *model->package(caskRow);
    EXPECT_EQ(cask.name, QStringLiteral("viewer"));
    EXPECT_TRUE(view->headerText().startsWith(QStringLiteral("3 packages · 2 formulae · 1 cask")));

    // The cask's row opens and finds its two library folders.
    view->list()->toggle(caskRow);
    ASSERT_TRUE(waitUntil([&] { return view->rows().footprint(cask).has_value(); }));
    EXPECT_EQ(view->rows().footprint(cask)->size(), 2u);
    EXPECT_TRUE(model->data(model->index(caskRow), Qt::DisplayRole).toString().contains(QStringLiteral("expanded")));

    // The sheet offers the command and the clipboard gets exactly it, no line break after it.
    view->openSheet(cask);
    auto* sheet = w.findChild<HomebrewDeinstallSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->isLoading()); // the row's data came along, no second search
    ASSERT_NE(sheet->copyButton(), nullptr);
    sheet->copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("brew uninstall --cask 'viewer'"));

    // Both folders are proven by the bundle identifier, so ticked; they go to the Trash.
    ASSERT_EQ(PackageManagerModel::selectedItems(sheet->choice()).size(), 2u);
    QPointer<HomebrewDeinstallSheet> guard(sheet);
    sheet->moveButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(support) && !QFileInfo::exists(caches); }));
    EXPECT_TRUE(waitUntil([&] { return guard.isNull() || !guard->isVisible(); }));
    EXPECT_TRUE(QFileInfo::exists(fixture.trashed(QStringLiteral("org.viewer.app"))));
    EXPECT_TRUE(QFileInfo::exists(prefix + QStringLiteral("Caskroom/viewer/2.0/Viewer.app"))); // the package itself stays
    ASSERT_TRUE(waitUntil([&] { return view->rows().footprint(cask) && view->rows().footprint(cask)->empty(); }));
    EXPECT_EQ(view->rows().searches(), 1);
    EXPECT_EQ(view->list()->listModel()->rowCount(), 3);
}
