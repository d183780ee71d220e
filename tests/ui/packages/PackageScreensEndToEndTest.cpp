#include "UiTestSupport.h"
#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"
#include "ui/apps/AppDeinstallSheet.h"
#include "ui/apps/InstalledAppList.h"
#include "ui/apps/InstalledAppsView.h"
#include "ui/design/ExportSavePanel.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/ScreenRegistry.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

void writeBundle(const QString& path, const QByteArray& identifier, const QByteArray& name)
{
    writeFile(path + QStringLiteral("/Contents/Info.plist"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
              "<key>CFBundleIdentifier</key><string>" + identifier + "</string>"
              "<key>CFBundleName</key><string>" + name + "</string>"
              "<key>CFBundleExecutable</key><string>" + name + "</string>"
              "<key>CFBundleShortVersionString</key><string>1.0</string></dict></plist>");
    writeFile(path + QStringLiteral("/Contents/MacOS/") + QString::fromLatin1(name), QByteArray::fromHex("cffaedfe07000001") + QByteArray(4096, 'x'));
}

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

template <typename T>
T* screen(MainWindow& w)
{
    QCoreApplication::processEvents();
    return w.detail()->findChild<T*>();
}

} // namespace

// The installed-apps screen in the real window over a fixture home: an application and its
// library data go to the Trash from the uninstall sheet and leave the list without a rescan;
// the list exports as CSV that a CSV reader takes back.
TEST(PackageScreensEndToEnd, UninstallAnApplicationWithItsDataAndExportTheListAsCsv)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString data = dir.filePath(QStringLiteral("data"));
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(data));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));

    const QString alpha = home + QStringLiteral("/Applications/Alpha.app");
    writeBundle(alpha, "com.alpha.app", "Alpha");
    writeBundle(home + QStringLiteral("/Applications/Beta, \"the viewer\".app"), "org.beta.viewer", "Beta");
    const QString support = home + QStringLiteral("/Library/Application Support/com.alpha.app");
    const QString caches = home + QStringLiteral("/Library/Caches/com.alpha.app");
    writeFile(support + QStringLiteral("/state.db"), QByteArray(20000, 'r'));
    writeFile(caches + QStringLiteral("/cache.bin"), QByteArray(3000, 'p'));

    LanguageScope en("en");
    ScreenRegistry::registerBuiltScreens();
    StateFixture f;
    f.services = standardAppServices();
    AppState& s = f.make();
    s.setHasCompletedOnboarding(true);
    MainWindow w(s);
    w.show();

    s.startScan(QUrl::fromLocalFile(home));
    ASSERT_TRUE(waitUntil([&] { return !s.isScanning(); }, 120000));
    ASSERT_EQ(s.installedApps().size(), 2u);

    s.navigate(NavigationTarget::fromSection(AppSection::installedApps), NavigationSource::sidebar);
    auto* view = screen<InstalledAppsView>(w);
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
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Trash/files/Alpha.app")));
    EXPECT_TRUE(QFileInfo::exists(data + QStringLiteral("/Trash/files/com.alpha.app")));
    ASSERT_TRUE(waitUntil([&] {
        auto* v = screen<InstalledAppsView>(w);
        return v && v->list() && v->list()->listModel()->rowCount() == 1;
    }));

    // The list as CSV, read back with a CSV reader.
    view = screen<InstalledAppsView>(w);
    view->setExportFormat(ExportFormat::csv);
    QString written;
    setExportSavePanelAnswer([&](const QString& name) -> std::optional<QString> {
        written = dir.filePath(name);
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
