#include "FileRowKeys.h"
#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "ui/components/FileNodeRow.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/CleanupActionModel.h"
#include "ui/files/LargeFilesView.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// A pointer click through the X server at `at` (global), as a user's.
bool trashFolderClickInX(const QPoint& at)
{
    return QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(at.x()),
                                                         QString::number(at.y()), QStringLiteral("click"), QStringLiteral("1")}) == 0;
}

} // namespace

// Runs on an X server with a window manager (scripts/with-window-manager). A card's folder holds
// its Trash (.Trash-<uid>, with a file in it) and two files, so the large files list fills up with
// folders and shows the Trash folder itself as a row. Reached from the sidebar, that row reads "In
// the Trash" where the Trash button would be: Tab passes from its path chips straight out of the
// list, Delete asks nothing and neither does a click there, while the photo beside it keeps its
// button. The Trash stays as it was.
TEST(TrashFolderUnderWindowManager, ADrivesTrashFolderShownAsARowReadsInTheTrashWithoutAButton)
{
    if (!underWindowManager())
        GTEST_SKIP() << "needs an X server with a window manager";
    LanguageScope en("en");
    FixtureHome home;
    const QString card = home.home + QStringLiteral("/card");
    const QString trashName = QStringLiteral(".Trash-") + QString::number(::geteuid());
    const QString trash = card + QLatin1Char('/') + trashName;
    FixtureHome::writeFile(trash + QStringLiteral("/files/old.iso"), QByteArray(3 * 1024 * 1024, 'i'));
    FixtureHome::writeFile(trash + QStringLiteral("/info/old.iso.trashinfo"),
                           "[Trash Info]\nPath=" + QFile::encodeName(card) + "/old.iso\nDeletionDate=2024-05-01T10:00:00\n");
    FixtureHome::writeFile(card + QStringLiteral("/photo.jpg"), QByteArray(1024 * 1024, 'p'));
    FixtureHome::writeFile(card + QStringLiteral("/notes.txt"), QByteArray(64 * 1024, 'n'));
    ScannedWindow sw(card);
    ASSERT_TRUE(sw.scanned);
    AppState& s = sw.state();
    MainWindow& w = *sw.window;

    LargeFilesView* view = nullptr;
    openLargeFilesFromSidebar(w, s, view);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    const int trashRow = largestRowNamed(*view, trashName);
    const int photoRow = largestRowNamed(*view, QStringLiteral("photo.jpg"));
    ASSERT_GE(trashRow, 0) << "the Trash folder is listed among the largest";
    ASSERT_GE(photoRow, 0);
    FileNodeListView* list = view->largestList();
    FileNodeListModel* model = view->largestModel();
    FileNodeRow* rows = list->rowDelegate();
    const FSNodePtr trashNode = model->nodes()[size_t(trashRow)];
    ASSERT_TRUE(trashNode->isDirectory());
    EXPECT_EQ(rows->notOffered(trashNode), CleanupActionModel::NotOffered::inTrash);
    EXPECT_FALSE(rows->notOffered(model->nodes()[size_t(photoRow)]));
    EXPECT_TRUE(model->index(trashRow, 0).data(Qt::AccessibleTextRole).toString().endsWith(QStringLiteral(", In the Trash")));

    // The keyboard to the list and down to the Trash folder's row: Tab passes from its two path
    // chips out of the list, and back on the row Delete asks nothing.
    int asked = 0;
    CleanupActionButton::setConfirmer([&](const QString&, const QString&, QWidget*) { return ++asked, false; });
    pressUntilFocused(w, QStringLiteral("Tab"), [&] { return QApplication::focusWidget() == list; }, 60);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    arrowToRow(list, trashRow);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    tabPastRowWithoutTrashButtonAndPressDelete(w, list, trashRow);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    EXPECT_EQ(asked, 0);

    // Where the button would be, the row shows "In the Trash" and takes no click; the photo's
    // button, clicked after it, asks once.
    ASSERT_TRUE(settle());
    const auto trashPlace = [&](int row) {
        const QModelIndex index = model->index(row, 0);
        return rows->geometry(list->visualRect(index), index).trash;
    };
    EXPECT_EQ(CleanupActionModel::notOfferedLabel(CleanupActionModel::NotOffered::inTrash), QStringLiteral("In the Trash"));
    EXPECT_EQ(trashPlace(trashRow).size().toSize(), CleanupActionButton::notOfferedSize(CleanupActionModel::NotOffered::inTrash));
    for (const int row : {trashRow, photoRow}) {
        const QPoint at = trashPlace(row).center().toPoint();
        ASSERT_TRUE(list->viewport()->visibleRegion().contains(at)) << "row " << row << " is on screen";
        ASSERT_TRUE(trashFolderClickInX(list->viewport()->mapToGlobal(at)));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return asked > 0; }, 5000)) << "the photo's button asks";
    EXPECT_EQ(asked, 1) << "the Trash folder's row asked too";
    EXPECT_TRUE(QFile::exists(trash + QStringLiteral("/files/old.iso")));
    EXPECT_TRUE(QFile::exists(trash + QStringLiteral("/info/old.iso.trashinfo")));
    CleanupActionButton::setConfirmer({});
}
