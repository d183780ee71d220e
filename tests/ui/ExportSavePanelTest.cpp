/*
 * Runs the save dialogue for exports and the export behind it, including cancellation. A test can
 * drive the real panel or install an answer that replaces it; that answer is process-wide and has
 * to be removed afterwards. In both ways the path arrives through a callback, and an empty
 * optional means the user cancelled.
 */
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/ExportSavePanel.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;

TEST(ExportSavePanel, ProposesTheNameAndGivesNothingOnCancel)
{
    QWidget window;
    window.show();
    // Two layers keep two states apart: the outer one is empty until the callback runs, the inner
    // one is empty when it ran with a cancel.
    std::optional<std::optional<QString>> answer;
    showExportSavePanel(QStringLiteral("drovenkel-bericht-2026-12-12.md"), &window,
                        [&answer](std::optional<QString> path) { answer = path; });
    auto* panel = window.findChild<QFileDialog*>();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(panel->defaultSuffix(), QStringLiteral("md"));
    ASSERT_EQ(panel->selectedFiles().size(), 1);
    EXPECT_EQ(QFileInfo(panel->selectedFiles().front()).fileName(), QStringLiteral("drovenkel-bericht-2026-12-12.md"));
    EXPECT_FALSE(answer.has_value()); // the caller waits for the panel
    panel->reject();
    ASSERT_TRUE(answer.has_value());
    EXPECT_FALSE(answer->has_value());
}

TEST(ExportSavePanel, AnAnswerSetByATestStandsInForThePanel)
{
    setExportSavePanelAnswer([](const QString& name) { return std::optional(QStringLiteral("/tmp/") + name); });
    std::optional<QString> chosen;
    showExportSavePanel(QStringLiteral("liste.csv"), nullptr, [&chosen](std::optional<QString> path) { chosen = path; });
    EXPECT_FALSE(chosen.has_value()); // always later, never inside the call
    // Gives the event loop a turn, so the postponed callback runs before its result is compared.
    QTest::qWait(0);
    QCoreApplication::processEvents();
    setExportSavePanelAnswer({});
    EXPECT_EQ(chosen, QStringLiteral("/tmp/liste.csv"));
}

TEST(ExportSavePanel, TheWholeExportWritesTheChosenFileOrNothingOnCancel)
{
    drovenkel::testing::StateFixture fx;
    AppState& state = fx.make();
    QTemporaryDir dir;
    std::optional<QString> answer = dir.filePath(QStringLiteral("liste.csv"));
    // Reads the local at each call, so the reset further down turns the same hook into a cancel.
    setExportSavePanelAnswer([&answer](const QString&) { return answer; });
    std::vector<std::optional<ExportResult>> results;
    const auto record = [&results](std::optional<ExportResult> r) { results.push_back(std::move(r)); };

    // The export finishes later, hence the wait for a result before anything is read.
    exportThroughSavePanel(state, QStringLiteral("liste.csv"), nullptr, [] { return QByteArray("a;b\n"); }, record);
    ASSERT_TRUE(drovenkel::testing::waitUntil([&] { return results.size() == 1; }));
    ASSERT_TRUE(results[0].has_value());
    EXPECT_TRUE(results[0]->succeeded());
    QFile written(*answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("a;b\n"));

    answer.reset(); // the user cancels
    // Shows that the content is not even produced once the user has cancelled.
    bool made = false;
    exportThroughSavePanel(state, QStringLiteral("liste.csv"), nullptr, [&made] { made = true; return QByteArray(); }, record);
    ASSERT_TRUE(drovenkel::testing::waitUntil([&] { return results.size() == 2; }));
    EXPECT_FALSE(results[1].has_value());
    EXPECT_FALSE(made);
    setExportSavePanelAnswer({});
}
