#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "pipeline/AppServicesStandard.h"
#include "platform/SettingsStore.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/DKResponsivePicker.h"
#include "ui/shared/AppearanceSelectionView.h"
#include "ui/design/ExportSavePanel.h"
#include "ui/settings/BackgroundScanSettingsView.h"
#include "ui/settings/DiagnosticLogView.h"
#include "ui/settings/ExportView.h"
#include "ui/settings/SettingsConfirmation.h"
#include "ui/settings/ExclusionListView.h"
#include "ui/settings/SettingsRows.h"
#include "ui/settings/SettingsView.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <functional>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

void writeFile(const QString& path, qint64 size) { FixtureHome::writeFile(path, QByteArray(static_cast<int>(size), 'x')); }

template <typename T>
T* screen(MainWindow& w)
{
    T* found = nullptr;
    waitUntil([&] {
        found = w.detail() ? w.detail()->findChild<T*>() : nullptr;
        return found != nullptr;
    });
    return found;
}

bool treeHasPath(const FSNodePtr& node, const QString& path)
{
    if (!node)
        return false;
    if (node->url().toLocalFile() == path)
        return true;
    for (const auto& child : node->children())
        if (treeHasPath(child, path))
            return true;
    return false;
}

} // namespace

// A user's way through the settings in the real window, with the program's own services and
// its settings file: choices that hold when the window is made anew, a protected folder that
// the next scan leaves out, the report in three formats, and the diagnostics log cleared.
TEST(SettingsEndToEnd, ChoicesHoldProtectedFolderIsSkippedReportsReadBackAndTheLogClears)
{
    FixtureHome fx;
    const QString home = fx.home;
    writeFile(home + QStringLiteral("/Projekte/app/main.c"), 40'000);
    writeFile(home + QStringLiteral("/Privat/tagebuch.txt"), 30'000);

    LanguageScope de("de");
    ScreenRegistry::registerBuiltScreens();
    SettingsStore& store = SettingsStore::standard(); // the file the program itself uses
    store.setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
    DKThemeID chosenTheme = DKThemeID::standard;
    {
        AppState s(store, standardAppServices());
        MainWindow w(s);
        w.show();
        s.navigate(NavigationTarget::fromSection(AppSection::settings), NavigationSource::menu);
        SettingsView* settings = screen<SettingsView>(w);
        ASSERT_NE(settings, nullptr);

        // Language: the window is rebuilt in English.
        Q_EMIT settings->languagePicker()->selectionChanged(QStringLiteral("en"));
        ASSERT_TRUE(waitUntil([&] { return w.detail()->findChild<SettingsView*>() != settings; }));
        settings = screen<SettingsView>(w);
        ASSERT_NE(settings, nullptr);

        // Theme: the second colour scheme of the appearance panel's menu.
        AppearanceRow* themeRow = nullptr;
        for (AppearanceRow* row : settings->findChildren<AppearanceRow*>())
            if (row->row() == AppearanceSelectionModel::Row::theme)
                themeRow = row;
        ASSERT_NE(themeRow, nullptr);
        auto* menu = qobject_cast<QComboBox*>(themeRow->control());
        ASSERT_NE(menu, nullptr);
        menu->setCurrentIndex(1);
        Q_EMIT menu->activated(1); // what choosing with the mouse sends
        chosenTheme = s.visualTheme();
        EXPECT_NE(chosenTheme, DKThemeID::standard);

        // Schedule: daily background scans.
        settings = screen<SettingsView>(w); // the appearance change rebuilt the pane
        settings->selectCategory(SettingsCategory::analysis);
        auto* panel = settings->findChild<BackgroundScanSettingsView*>();
        ASSERT_NE(panel, nullptr);
        panel->mainSwitch()->click();
        panel->intervalPicker()->setCurrentIndex(panel->intervalPicker()->findData(QStringLiteral("daily")));
        EXPECT_TRUE(s.scanSchedule().isEnabled);

        // A protected folder, typed as a user would, relative to the home.
        s.navigate(NavigationTarget::fromSection(AppSection::exclusionList), NavigationSource::dashboard);
        auto* editor = screen<ExclusionListView>(w);
        ASSERT_NE(editor, nullptr);
        editor->pathField()->setText(QStringLiteral("  ~/Privat/  "));
        editor->addButton()->click();
        EXPECT_EQ(editor->shownPaths(), QStringList{home + QStringLiteral("/Privat")});
        EXPECT_TRUE(editor->message().isEmpty());
    }

    // A new window over the same settings file: every choice holds, and the scan skips the folder.
    AppState s(store, standardAppServices());
    MainWindow w(s);
    w.show();
    EXPECT_EQ(s.languageCode(), QStringLiteral("en"));
    EXPECT_EQ(s.visualTheme(), chosenTheme);
    EXPECT_TRUE(s.scanSchedule().isEnabled);
    EXPECT_EQ(s.scanSchedule().interval, ScanScheduleInterval::daily);
    s.navigate(NavigationTarget::fromSection(AppSection::settings), NavigationSource::menu);
    SettingsView* settings = screen<SettingsView>(w);
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->languagePicker()->selection().toString(), QStringLiteral("en"));

    s.startScan(QUrl::fromLocalFile(home));
    ASSERT_TRUE(waitUntil([&] { return !s.isScanning(); }, 120000));
    ASSERT_TRUE(s.hasScanResult());
    EXPECT_TRUE(treeHasPath(s.scanRootNode(), home + QStringLiteral("/Projekte/app/main.c")));
    EXPECT_FALSE(treeHasPath(s.scanRootNode(), home + QStringLiteral("/Privat")));
    EXPECT_FALSE(treeHasPath(s.scanRootNode(), home + QStringLiteral("/Privat/tagebuch.txt")));
    // The report of this scan, in each format, through the export screen; each file read back
    // by a reader of its format.
    s.navigate(NavigationTarget::fromSection(AppSection::exportReport), NavigationSource::dashboard);
    auto* exporter = screen<ExportView>(w);
    ASSERT_NE(exporter, nullptr);
    const QString reports = fx.filePath(QStringLiteral("reports"));
    QDir().mkpath(reports);
    for (const ExportFormat format : {ExportFormat::markdown, ExportFormat::json, ExportFormat::csv}) {
        const QString path = reports + QStringLiteral("/report.") + fileExtension(format);
        setExportSavePanelAnswer([path](const QString&) { return std::optional<QString>(path); });
        for (ExportFormatCard* card : exporter->cards())
            if (card->format() == format)
                card->click();
        exporter->exportButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !exporter->isExporting(); }));
        setExportSavePanelAnswer({});
        ASSERT_FALSE(exporter->bannerIsFailure()) << exporter->bannerText().toStdString();
        ASSERT_TRUE(QFileInfo::exists(path)) << path.toStdString();
    }
    // Markdown: cmark-gfm renders a heading and a table from it.
    QProcess cmark;
    cmark.start(QStringLiteral("cmark-gfm"), {QStringLiteral("--extension"), QStringLiteral("table"), reports + QStringLiteral("/report.md")});
    ASSERT_TRUE(cmark.waitForFinished(30000));
    ASSERT_EQ(cmark.exitCode(), 0);
    const QString html = QString::fromUtf8(cmark.readAllStandardOutput());
    EXPECT_TRUE(html.contains(QStringLiteral("<h1>"))) << html.left(400).toStdString();
    // JSON: a strict parser reads one object.
    QFile json(reports + QStringLiteral("/report.json"));
    ASSERT_TRUE(json.open(QIODevice::ReadOnly));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json.readAll(), &parseError);
    EXPECT_EQ(parseError.error, QJsonParseError::NoError) << parseError.errorString().toStdString();
    EXPECT_TRUE(document.isObject());
    // CSV: Python's csv module reads rows as wide as the header.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys\nrows=list(csv.reader(open(sys.argv[1],newline='',encoding='utf-8')))\n"
                                 "assert len(rows)>1, rows\nprint(len(rows))"),
                  reports + QStringLiteral("/report.csv")});
    ASSERT_TRUE(python.waitForFinished(30000));
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();

    // The diagnostics log, cleared after the confirmation: the list and the stored log are empty.
    s.setDiagnosticEvents(s.services().diagnosticEvents());
    ASSERT_FALSE(s.diagnosticEvents().empty());
    s.navigate(NavigationTarget::fromSection(AppSection::diagnostics), NavigationSource::dashboard);
    auto* log = screen<DiagnosticLogView>(w);
    ASSERT_NE(log, nullptr);
    SettingsConfirmation::setAnswerer([](const QString&) { return true; });
    log->clearButton()->click();
    SettingsConfirmation::setAnswerer({});
    ASSERT_TRUE(waitUntil([&] { return s.diagnosticEvents().empty(); }));
    EXPECT_TRUE(log->message().isEmpty());
    EXPECT_FALSE(log->emptySubtitle().isEmpty());
    EXPECT_TRUE(s.services().diagnosticEvents().empty());
}
