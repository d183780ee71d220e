/*
 * Runs the file search through the main window on the standard services and a small home folder on
 * disk. The files are written first and the environment is pointed at temporary folders; then the
 * state is made, the window shown and the home scanned, because the searches need that scan's
 * tree. From there one search view goes through its states in turn: prompt, results, empty, prompt
 * again, results by expression, error and results once more. Each step starts from what the last
 * one left, so their order matters.
 */
#include "UiTestSupport.h"
#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/FolderChooser.h"
#include "ui/design/PathActions.h"
#include "ui/design/UiText.h"
#include "ui/files/SearchResultRow.h"
#include "ui/files/SearchResultsView.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// A failed ASSERT returns from this helper alone; the calling test goes on, and the missing file
// shows up later as a missing hit.
void writeFile(const QString& path)
{
    // Opening a QFile for writing creates the file but not its folders, so nested ones such as
    // Dokumente/Steuer have to exist first.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
}

// Sorted so that the order of the hits does not matter to the comparison. The sort is
// case-sensitive: "Rechnung-Strom.pdf" comes before "rechnung-2024.PDF" because capitals sort
// before small letters.
QStringList hitNames(const AppState& s)
{
    QStringList names;
    for (const auto& n : s.searchResults())
        names << n->name();
    names.sort();
    return names;
}

} // namespace

// The file search in the real window over a scanned fixture home: by name, then by a regular
// expression in a rule, and one hit's folder shown in the file manager.
TEST(FileScreensEndToEnd, SearchByNameAndExpressionAndShowAFolder)
{
    // Declared first and so destroyed last: the folder outlives the state and the window that work
    // on it.
    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    // Set before the services are built. The three XDG folders lie beside home, not in it, so that
    // what is stored there stays out of the scanned tree.
    qputenv("HOME", QFile::encodeName(home));
    qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
    qputenv("XDG_CACHE_HOME", QFile::encodeName(dir.filePath(QStringLiteral("cache"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    for (const char* f : {"Dokumente/Rechnung-Strom.pdf", "Dokumente/Steuer/rechnung-2024.PDF", "Dokumente/bericht-2023.pdf",
                          "Dokumente/bericht-2023.txt", "Bilder/strand.jpg", "Projekte/bericht-final.pdf"})
        writeFile(home + QLatin1Char('/') + QString::fromUtf8(f));

    LanguageScope en("en");
    ScreenRegistry::registerBuiltScreens();
    StateFixture f;
    f.services = standardAppServices();
    AppState& s = f.make();
    s.setHasCompletedOnboarding(true);
    MainWindow w(s);
    w.resize(1100, 700);
    w.show();
    s.startScan(QUrl::fromLocalFile(home));
    ASSERT_TRUE(waitUntil([&] { return s.hasScanResult() && !s.isScanning(); }, 120000));

    s.navigate(NavigationTarget::fromSection(AppSection::search), NavigationSource::menu);
    ASSERT_TRUE(waitUntil([&] { return w.detail()->findChild<SearchResultsView*>() != nullptr; }));
    SearchResultsView* view = w.detail()->findChild<SearchResultsView*>();
    // The cursor waits in the quick search (what Ctrl+F, which leads here, is for).
    ASSERT_TRUE(waitUntil([&] { return w.focusWidget() == view->quickField(); }));
    // Nothing was searched yet: the prompt, not "no files found".
    EXPECT_EQ(view->resultArea(), SearchModel::ResultArea::prompt);
    EXPECT_EQ(view->resultAreaText(), UiText::t("search.prompt.title"));

    // By name: case does not matter, and typing alone starts nothing.
    QTest::keyClicks(view->quickField(), QStringLiteral("rechnung"));
    // Queued work gets its chance to run here; without it, a search started late by typing would
    // slip past the two checks below.
    QCoreApplication::processEvents();
    EXPECT_FALSE(s.isComputingSearch());
    EXPECT_TRUE(s.searchResults().empty());
    EXPECT_EQ(s.navigation().current().context.searchText, QStringLiteral("rechnung"));
    QTest::keyClick(view->quickField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !s.isComputingSearch() && view->resultArea() == SearchModel::ResultArea::results; }));
    EXPECT_EQ(hitNames(s), (QStringList{"Rechnung-Strom.pdf", "rechnung-2024.PDF"}));
    EXPECT_EQ(view->resultModel()->rowCount(), 2);

    // By a regular expression in the rule, without the quick text.
    // A search without hits says so; the reset goes back to the prompt.
    view->quickField()->setText(QStringLiteral("kein-solcher-name"));
    QTest::keyClick(view->quickField(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !s.isComputingSearch() && view->resultArea() == SearchModel::ResultArea::empty; }));
    EXPECT_EQ(view->resultAreaText(), UiText::t("search.empty.title"));
    view->resetButton()->click();
    ASSERT_TRUE(waitUntil([&] { return view->resultArea() == SearchModel::ResultArea::prompt; }));
    QWidget* rule = view->ruleRows().front();
    const auto boxes = rule->findChildren<QComboBox*>();
    ASSERT_EQ(boxes.size(), 2);
    // Looked up by the stored enum value, so neither the order of the entries nor their
    // translation matters.
    boxes[1]->setCurrentIndex(boxes[1]->findData(int(FileSearchOperation::regularExpression)));
    auto* value = rule->findChild<QLineEdit*>();
    QTest::keyClicks(value, QStringLiteral("^bericht-20[0-9]{2}\\.pdf$"));
    // The preview holds the rule alone, so the reset has left nothing of the quick text behind.
    // The trailing i marks the match as case-insensitive.
    EXPECT_EQ(view->previewText(), QStringLiteral("name: /^bericht-20[0-9]{2}\\.pdf$/i"));
    QTest::keyClick(value, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !s.isComputingSearch() && view->resultArea() == SearchModel::ResultArea::results; }));
    // Of the three names starting with bericht, "bericht-2023.txt" fails at the ending and
    // "bericht-final.pdf" at the digits.
    EXPECT_EQ(hitNames(s), (QStringList{"bericht-2023.pdf"}));

    // A broken expression is said in words.
    value->setText(QStringLiteral("bericht-(["));
    QTest::keyClick(value, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !s.isComputingSearch() && view->resultArea() == SearchModel::ResultArea::error; }));
    EXPECT_TRUE(view->resultAreaText().startsWith(QStringLiteral("Invalid regular expression")));
    // The valid expression brings back the one hit that is clicked below, and shows that an error
    // does not block the next search.
    value->setText(QStringLiteral("^bericht-20[0-9]{2}\\.pdf$"));
    QTest::keyClick(value, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !s.isComputingSearch() && view->resultArea() == SearchModel::ResultArea::results; }));

    // The hit's reveal chip shows it in its folder.
    QUrl revealed;
    PathActions::setRevealer([&](const QUrl& u) { revealed = u; return true; });
    SearchResultListView* list = view->resultList();
    ASSERT_NE(list, nullptr);
    // Lets pending layout finish, so that the rectangle read next is the one the click will meet.
    QCoreApplication::processEvents();
    const QModelIndex first = list->model()->index(0, 0);
    const QRect itemRect = list->visualRect(first);
    // The chip is drawn by the delegate and is no widget of its own, so its place is asked from
    // the delegate and the click goes to the viewport, whose coordinates visualRect uses.
    const auto g = list->rowDelegate()->geometry(itemRect, *s.searchResults().front(), first);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, g.reveal.center().toPoint());
    PathActions::setRevealer({});
    EXPECT_EQ(revealed, QUrl::fromLocalFile(home + QStringLiteral("/Dokumente/bericht-2023.pdf")));
}
