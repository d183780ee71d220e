#pragma once

#include "FixtureHome.h"
#include "ui/components/FileNodeRow.h"
#include "ui/files/LargeFilesView.h"

#include <QApplication>
#include <QTest>
#include <gtest/gtest.h>

namespace drovenkel::testing {

// The large files screen, reached from the sidebar with the keyboard, once its largest files show.
inline void openLargeFilesFromSidebar(MainWindow& w, const AppState& state, LargeFilesView*& view)
{
    focusSidebar(w);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    openFromSidebar(w, state, AppSection::largeFiles);
    ASSERT_FALSE(::testing::Test::HasFatalFailure());
    ASSERT_TRUE(QTest::qWaitFor([&] { return (view = shownScreen<LargeFilesView>(w)) && view->largestList(); }, 5000));
}

// The row of the largest-files list that shows `name`; -1 when none does.
inline int largestRowNamed(const LargeFilesView& view, const QString& name)
{
    const auto& nodes = view.largestModel()->nodes();
    for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i]->name() == name)
            return int(i);
    return -1;
}

// With the keyboard on `list`, arrows through the X server until `row` is the current row.
inline void arrowToRow(FileNodeListView* list, int row)
{
    ASSERT_TRUE(list->currentIndex().isValid());
    while (list->currentIndex().row() != row) {
        const int from = list->currentIndex().row();
        ASSERT_TRUE(pressKeyInX(from < row ? QStringLiteral("Down") : QStringLiteral("Up")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->currentIndex().row() != from; }, 5000));
        ASSERT_EQ(QApplication::focusWidget(), list);
    }
}

// The keyboard on `row`, which offers no Trash button: Tab reaches its two path chips and then
// leaves the list for another control of `w`; Shift+Tab comes back to the row and Delete is
// pressed there, then an arrow (once the arrow moved the row, Delete was handled before it). Ends
// on the row beside it; the caller checks that Delete asked nothing.
inline void tabPastRowWithoutTrashButtonAndPressDelete(MainWindow& w, FileNodeListView* list, int row)
{
    ASSERT_EQ(list->currentIndex().row(), row);
    for (const FileNodeRow::Part part : {FileNodeRow::Part::reveal, FileNodeRow::Part::copy}) {
        ASSERT_TRUE(pressKeyInX(QStringLiteral("Tab")));
        ASSERT_TRUE(QTest::qWaitFor([&] { return list->focusedPart() == int(part); }, 5000)) << int(part);
        ASSERT_EQ(QApplication::focusWidget(), list);
    }
    ASSERT_TRUE(pressKeyInX(QStringLiteral("Tab")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() != list; }, 5000))
        << "the row offers no Trash button to Tab to";
    ASSERT_EQ(QApplication::focusWidget()->window(), &w);

    ASSERT_TRUE(pressKeyInX(QStringLiteral("shift+Tab")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::focusWidget() == list; }, 5000));
    ASSERT_EQ(list->currentIndex().row(), row);
    const int next = row > 0 ? row - 1 : row + 1;
    ASSERT_TRUE(pressKeyInX(QStringLiteral("Delete")));
    ASSERT_TRUE(pressKeyInX(row > 0 ? QStringLiteral("Up") : QStringLiteral("Down")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return list->currentIndex().row() == next; }, 5000));
}

} // namespace drovenkel::testing
