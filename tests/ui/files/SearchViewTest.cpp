/*
 * Tests the search view on its own, without a window or a scan: hits are put straight into the
 * state, or come from a replaced search service, and the view is built on top of them. From there
 * the tests follow what leaves the view, which is navigation entries, an explanation sheet, an
 * exported file, a revealed URL and the clipboard. The save panel and the revealer are replaced by
 * lambdas that refer to local variables, so they are taken out again after use.
 */
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/design/ExportSavePanel.h"
#include "ui/design/PathActions.h"
#include "ui/files/SearchResultRow.h"
#include "ui/design/UiText.h"
#include "ui/files/SearchResultsView.h"
#include "ui/shared/KnowledgeObjectSheet.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QTest>
#include <QComboBox>
#include <QLineEdit>
#include <QLabel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Builds a node from a path that need not exist on disk; the name is whatever follows the last
// slash, so "/h/b/Rechnung 2.pdf" is called "Rechnung 2.pdf".
FSNodePtr hit(const QString& path)
{
    return FSNode::create(QUrl::fromLocalFile(path), path.section('/', -1), false, 1000, std::nullopt, std::nullopt);
}

} // namespace

// A section hit leads there once, with the query and the hit in the context; pressed again it
// changes nothing. A source always leads to the map, an object opens its explanation and
// leaves the history alone. A section's title is in the chosen language.
TEST(SearchResultsView, GlobalHitsNavigateOnceOrExplain)
{
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    s.setLastScanDate(Date::now());
    s.navigate(NavigationTarget::fromSection(AppSection::search), NavigationSource::menu);
    KnowledgeObject object;
    object.id = QStringLiteral("npm.cache");
    object.displayName = QStringLiteral("npm cache");
    // The order counts: the section, the source and the object are addressed below as 0, 1 and 2.
    s.setGlobalSearchResults({GlobalSearchResult(AppSection::largeFiles),
                              GlobalSearchResult(GlobalSearchResult::StorageSourceHit{QStringLiteral("docker"), QStringLiteral("Docker"), 1}),
                              GlobalSearchResult(object)});
    SearchResultsView view(s);
    view.quickField()->setText(QStringLiteral("gro"));
    const auto rows = view.globalRows();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0]->accessibleName(), UiText::t(rawValue(AppSection::largeFiles)) + ", Section");

    // The history is compared with its length at this point, because the navigation above may
    // already have left entries in it.
    const size_t before = s.navigation().backStack().size();
    view.openGlobalResult(s.globalSearchResults()[0]);
    EXPECT_EQ(s.navigation().current().target.appSection(), AppSection::largeFiles);
    EXPECT_EQ(s.navigation().current().context.searchText, QStringLiteral("gro"));
    EXPECT_EQ(s.navigation().current().context.focusedElementID, s.globalSearchResults()[0].id());
    EXPECT_EQ(s.navigation().current().context.source, NavigationSource::search);
    EXPECT_EQ(s.navigation().backStack().size(), before + 1);
    // The target and the context are those of the current entry already, so the stack stays at
    // before + 1.
    view.openGlobalResult(s.globalSearchResults()[0]);
    EXPECT_EQ(s.navigation().backStack().size(), before + 1);

    view.openGlobalResult(s.globalSearchResults()[1]);
    EXPECT_EQ(s.navigation().current().target.appSection(), AppSection::analyze);

    // Measured afresh, since opening the source has moved the navigation on in between.
    const size_t history = s.navigation().backStack().size();
    view.openGlobalResult(s.globalSearchResults()[2]);
    EXPECT_EQ(s.navigation().backStack().size(), history);
    // The sheet is found as a child of the view after the call has returned, so opening it does
    // not block until it is closed.
    auto* sheet = view.findChild<KnowledgeObjectSheet*>();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->presentation().displayName, QStringLiteral("npm cache"));
    sheet->reject();
}

// The export writes the hits to the chosen file and names it; a failed write is said in the
// danger colour; a cancelled panel changes nothing.
TEST(SearchResultsView, ExportNamesTheFileOrSaysWhyNot)
{
    LanguageScope en("en");
    QTemporaryDir dir;
    StateFixture f;
    AppState& s = f.make();
    s.setLastScanDate(Date::now());
    s.setSearchResults({hit(QStringLiteral("/h/Rechnung.pdf")), hit(QStringLiteral("/h/b/Rechnung 2.pdf"))});
    SearchResultsView view(s);
    ASSERT_EQ(view.resultArea(), SearchModel::ResultArea::results);
    EXPECT_EQ(view.exportFormatMenu()->count(), 3);
    EXPECT_TRUE(view.exportMessageLabel()->isHidden());

    // The lambda below holds this variable by reference: each new value is what the next export
    // gets as its answer, and no value stands for a cancelled panel.
    std::optional<QString> answer = dir.filePath(QStringLiteral("hits.csv"));
    QString suggested;
    setExportSavePanelAnswer([&](const QString& name) {
        suggested = name;
        return answer;
    });
    // The third format is CSV, as the ending of the suggested name confirms.
    view.exportFormatMenu()->setCurrentIndex(2);
    view.exportResults();
    ASSERT_TRUE(waitUntil([&] { return !view.exportMessageLabel()->isHidden(); }));
    EXPECT_TRUE(suggested.endsWith(QStringLiteral(".csv")));
    EXPECT_EQ(view.exportMessageLabel()->text(), QStringLiteral("hits.csv"));
    QFile csv(*answer);
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    EXPECT_TRUE(csv.readAll().contains("Rechnung 2.pdf"));
    // Kept to compare with the colour after a failure, so the test needs no fixed colour value.
    const QColor success = view.exportMessageLabel()->palette().color(QPalette::WindowText);

    // Writing a file does not create its folder, so this path makes the export fail.
    answer = dir.filePath(QStringLiteral("missing-folder/hits.csv"));
    view.exportResults();
    // The label is still visible from the first export; waiting for it to appear would end at
    // once, so the wait is for another text.
    ASSERT_TRUE(waitUntil([&] { return view.exportMessageLabel()->text() != QStringLiteral("hits.csv"); }));
    EXPECT_NE(view.exportMessageLabel()->palette().color(QPalette::WindowText), success);
    EXPECT_TRUE(view.form().exportFailed);

    const QString failure = view.exportMessageLabel()->text();
    answer = std::nullopt;
    view.exportResults();
    // No change is expected, so there is nothing to wait for; queued work gets time to run before
    // the text is compared.
    settle();
    EXPECT_EQ(view.exportMessageLabel()->text(), failure);
    setExportSavePanelAnswer({});
}

// The hits on the keyboard: the list starts at its first hit, the arrows move, Enter shows the
// hit in its folder and Ctrl+C copies its path.
TEST(SearchResultsView, HitsOnTheKeyboard)
{
    StateFixture f;
    AppState& s = f.make();
    s.setLastScanDate(Date::now());
    // The space and the umlaut show that the path reaches the revealer and the clipboard as it is,
    // not percent-encoded.
    s.setSearchResults({hit(QStringLiteral("/h/a.pdf")), hit(QStringLiteral("/h/Mein Ordner/b ä.pdf"))});
    SearchResultsView view(s);
    SearchResultListView* list = view.resultList();
    ASSERT_NE(list, nullptr);
    QUrl revealed;
    PathActions::setRevealer([&](const QUrl& u) { revealed = u; return true; });
    // The view is never shown and cannot get real focus, so the event is sent by hand. It puts the
    // list on its first hit, and one press of Down then reaches the second.
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(list, &in);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    PathActions::setRevealer({});
    EXPECT_EQ(revealed, QUrl::fromLocalFile(QStringLiteral("/h/Mein Ordner/b ä.pdf")));
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("/h/Mein Ordner/b ä.pdf"));
}

// The screen built again takes the text its history entry kept (typed, perhaps not searched
// yet); opened anew, where the entry has none, the text of the search whose hits are listed.
TEST(SearchResultsView, ABuiltAgainScreenTakesTheEntrysTextElseTheHits)
{
    StateFixture f;
    // The replaced search names its single hit after the query, so "iso" yields /h/iso whatever
    // tree it is given. It is set before the state is made.
    f.services.searchTree = [](const FSNodePtr&, const FileSearchQuery& q, int, const std::stop_token&) {
        return std::vector<FSNodePtr>{hit(QStringLiteral("/h/") + q.text)};
    };
    AppState& s = f.make();
    s.setLastScanDate(Date::now());
    s.setScanRootNode(hit(QStringLiteral("/h")));
    s.navigate(NavigationTarget::fromSection(AppSection::search), NavigationSource::sidebar);
    {
        // This view is gone before the navigation below, so what a later one shows can only come
        // from the state.
        SearchResultsView view(s);
        QTest::keyClicks(view.quickField(), QStringLiteral("iso"));
        QTest::keyClick(view.quickField(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return view.resultArea() == SearchModel::ResultArea::results; }));
        // Typed without Enter: the entry now holds "iso-x" while the listed hits still belong to
        // "iso". That difference tells the two sources of the text apart.
        QTest::keyClicks(view.quickField(), QStringLiteral("-x"));
    }
    s.navigate(NavigationTarget::fromSection(AppSection::largeFiles), NavigationSource::sidebar);
    s.goBack();
    ASSERT_EQ(s.selectedSection(), AppSection::search);
    EXPECT_EQ(SearchResultsView(s).quickField()->text(), QStringLiteral("iso-x"));

    s.navigate(NavigationTarget::fromSection(AppSection::largeFiles), NavigationSource::sidebar);
    // This makes a new entry without a text of its own, unlike goBack above, which returned to the
    // one holding "iso-x".
    s.navigate(NavigationTarget::fromSection(AppSection::search), NavigationSource::sidebar);
    SearchResultsView view(s);
    EXPECT_EQ(view.quickField()->text(), QStringLiteral("iso"));
    EXPECT_EQ(view.resultArea(), SearchModel::ResultArea::results);
}
