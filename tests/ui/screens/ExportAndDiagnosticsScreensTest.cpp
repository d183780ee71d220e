/*
 * Runs the export and diagnostics screens as a user would, with the dialogs answered by the test.
 * Buttons follow the AppState without a rebuild, but exporting and clearing finish later, so the
 * tests click and then wait for the view to report the end. Answers given to the save panel and
 * the confirmation are global and are taken away again after use. Much of the attention goes to
 * what happens when writing fails: the screen has to say so and keep showing what is really still
 * there.
 */
#include "FileSizeLimit.h"
#include "UiTestSupport.h"
#include "persistence/DiagnosticLogger.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/ExportSavePanel.h"
#include "ui/settings/DiagnosticLogView.h"
#include "ui/settings/ExportView.h"
#include "ui/settings/SettingsConfirmation.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Answers the save panel for the test's length and remembers the names it proposed.
struct SavePanel {
    // An empty optional plays the user who cancels; a path plays the one who saves there.
    explicit SavePanel(std::optional<QString> answer)
    {
        // The answer captures this to record the proposed name. The object must stay in scope
        // until the panel has been asked, and the destructor then removes the answer.
        setExportSavePanelAnswer([this, answer](const QString& name) {
            proposed << name;
            return answer;
        });
    }
    ~SavePanel() { setExportSavePanelAnswer({}); }
    QStringList proposed;
};

DiagnosticEvent diagnosticEvent(DiagnosticLevel level, const char* message)
{
    DiagnosticEvent e;
    e.id = QUuid::createUuid();
    e.level = level;
    e.message = QString::fromUtf8(message);
    e.component = QStringLiteral("Scan");
    e.timestamp = Date::now();
    return e;
}

} // namespace

TEST(ExportScreen, CancelWritesNothingAndAFailedWriteShowsWhy)
{
    LanguageScope en("en");
    StateFixture f;
    f.defaults->setString(QStringLiteral("drovenkel.language"), QStringLiteral("en"));
    AppState& s = f.make();
    ExportView view(s);
    // No scan yet: the button is off and the hint says why. Calling startExport() directly, as
    // below, must be refused as well, because it does not go through the button.
    EXPECT_FALSE(view.exportButton()->isEnabled());
    EXPECT_EQ(view.hintText(), QStringLiteral("Please run a scan first."));
    view.startExport(); // nothing without a scan
    EXPECT_FALSE(view.isExporting());

    // The test sets both root and date before it expects a scan result. The view built earlier
    // then enables its button by itself.
    s.setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/home/anna")));
    s.setLastScanDate(Date::now());
    ASSERT_TRUE(s.hasScanResult());
    EXPECT_TRUE(view.exportButton()->isEnabled());
    {
        SavePanel cancel(std::nullopt);
        view.selectFormat(ExportFormat::json);
        view.exportButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !view.isExporting(); }));
        // The panel was asked exactly once, with a name matching the chosen format. Cancelling is
        // no failure, so the banner stays empty.
        ASSERT_EQ(cancel.proposed.size(), 1);
        EXPECT_TRUE(cancel.proposed[0].startsWith(QStringLiteral("drovenkel-bericht-")));
        EXPECT_TRUE(cancel.proposed[0].endsWith(QStringLiteral(".json")));
        EXPECT_TRUE(view.bannerText().isEmpty());
    }
    QTemporaryDir dir;
    {
        // The folders in this path do not exist, so the file cannot be opened for writing.
        SavePanel into(dir.filePath(QStringLiteral("missing/folder/report.csv")));
        view.selectFormat(ExportFormat::csv);
        view.exportButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !view.isExporting(); }));
        EXPECT_TRUE(view.bannerIsFailure());
        EXPECT_FALSE(view.bannerText().isEmpty());
        EXPECT_EQ(view.selectedFormat(), ExportFormat::csv); // the choice survives a failure
    }
    {
        // Follows the failed export on the same view, so it also shows that a success replaces the
        // failure banner.
        SavePanel into(dir.filePath(QStringLiteral("report.md")));
        view.selectFormat(ExportFormat::markdown);
        view.exportButton()->click();
        EXPECT_TRUE(view.bannerText().isEmpty() || view.isExporting()); // the old banner goes at once
        ASSERT_TRUE(waitUntil([&] { return !view.isExporting(); }));
        EXPECT_FALSE(view.bannerIsFailure());
        EXPECT_TRUE(view.bannerText().contains(dir.filePath(QStringLiteral("report.md"))));
        EXPECT_TRUE(QFileInfo::exists(dir.filePath(QStringLiteral("report.md"))));
    }
}

TEST(DiagnosticsScreen, EmptyFilteredExportedAndCleared)
{
    LanguageScope en("en");
    StateFixture f;
    f.defaults->setString(QStringLiteral("drovenkel.language"), QStringLiteral("en"));
    // Shared because the service keeps its own copy of the lambda; the test reads the cutoff
    // through the same pointer after the export.
    auto since = std::make_shared<std::optional<Date>>();
    f.services.diagnosticLogText = [since](const std::optional<Date>& cutoff) {
        *since = cutoff;
        return QStringLiteral("Drovenkel diagnostics\n09:05 INFO Scan finished");
    };
    // Makes each attempt to clear fail with an exception, which the view has to turn into a
    // message.
    f.services.clearDiagnosticLog = [] { throw std::runtime_error("read-only log file"); };
    AppState& s = f.make();
    DiagnosticLogView view(s);
    EXPECT_EQ(view.emptySubtitle(), QStringLiteral("Diagnostic events appear here after the first scan."));
    EXPECT_FALSE(view.exportButton()->isEnabled());
    // With an empty log there is nothing to export, clear or limit, so all three controls are off.
    EXPECT_FALSE(view.clearButton()->isEnabled());
    EXPECT_FALSE(view.rangePicker()->isEnabled());

    s.setDiagnosticEvents({diagnosticEvent(DiagnosticLevel::info, "Scan finished"), diagnosticEvent(DiagnosticLevel::warning, "Cache unreadable")});
    EXPECT_EQ(view.shownEventCount(), 2);
    view.setLevelFilter(DiagnosticLevel::error);
    EXPECT_EQ(view.shownEventCount(), 0);
    EXPECT_EQ(view.emptySubtitle(), QStringLiteral("No events of this level."));
    EXPECT_TRUE(view.clearButton()->isEnabled()); // the whole log decides, not the filter
    view.setLevelFilter(std::nullopt);
    EXPECT_EQ(view.shownEventCount(), 2);

    // "Since last scan" without a scan exports the whole log; the sheet copies the text whole.
    view.setExportFilter(DiagnoseExportFilter::sinceLastScan);
    view.exportButton()->click();
    // The log text is fetched without blocking the click, so the sheet is not there at once.
    ASSERT_TRUE(waitUntil([&] { return view.exportSheet() != nullptr; }));
    EXPECT_EQ(*since, std::nullopt);
    view.exportSheet()->copyButton()->click();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("Drovenkel diagnostics\n09:05 INFO Scan finished"));
    EXPECT_EQ(view.exportSheet()->copyButton()->text(), QStringLiteral("Copied"));
    view.exportSheet()->close();

    // A clear that fails says so, and the events stay listed: nothing shown as deleted that was not.
    SettingsConfirmation::setAnswerer([](const QString&) { return true; });
    view.clearButton()->click();
    SettingsConfirmation::setAnswerer({});
    ASSERT_TRUE(waitUntil([&] { return !view.message().isEmpty(); }));
    EXPECT_EQ(view.shownEventCount(), 2);
}

// The data folder takes no writes while the user clears the log: the screen keeps listing
// what the file still holds and says why, and the next start finds exactly those events.
TEST(DiagnosticsScreen, AClearTheDiskRefusesKeepsTheEventsListed)
{
    LanguageScope en("en");
    QTemporaryDir dir;
    // Shared by the test and the two services below, so reading and clearing go to the same log in
    // the same folder.
    const auto logger = std::make_shared<DiagnosticLogger>(dir.path());
    for (int i = 0; i < 25; ++i)
        logger->info(QStringLiteral("event %1").arg(i), QStringLiteral("Scan"));
    StateFixture f;
    f.defaults->setString(QStringLiteral("drovenkel.language"), QStringLiteral("en"));
    f.services.diagnosticEvents = [logger] { return logger->events(); };
    f.services.clearDiagnosticLog = [logger] { logger->clear(); };
    AppState& s = f.make();
    bool loaded = false;
    s.loadPersistedData([&loaded] { loaded = true; });
    // Loading reports back through the callback. Without the wait the view could be checked before
    // the 25 events are in the state.
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    DiagnosticLogView view(s);
    ASSERT_EQ(view.shownEventCount(), 25);

    {
        // The limit ends with this block, so the wait for the message belongs inside it. Leaving
        // earlier could let the clear run after writing is possible again, and succeed.
        FileSizeLimit full(0);
        SettingsConfirmation::setAnswerer([](const QString&) { return true; });
        view.clearButton()->click();
        SettingsConfirmation::setAnswerer({});
        ASSERT_TRUE(waitUntil([&] { return !view.message().isEmpty(); }));
    }
    EXPECT_EQ(view.message(), QStringLiteral("The log could not be cleared; its file still holds the entries."));
    EXPECT_EQ(view.shownEventCount(), 25);
    // The subtitle belongs to an empty list; with 25 events still listed it has to be blank.
    EXPECT_TRUE(view.emptySubtitle().isEmpty());
    // A new logger on the same folder reads what is on disk and not what the first one holds in
    // memory, as the next start would.
    EXPECT_EQ(DiagnosticLogger(dir.path()).events().size(), 25u);
}
