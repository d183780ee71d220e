/*
 * Declares a widget that narrows the state's file lists by chip filters; its accessors show what
 * is on screen now, and the widget pointers among them hold only until the next rebuild.
 */
#pragma once

#include "ui/files/LargeFilesModel.h"

#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class FileNodeListModel;
class FileNodeListView;
class FilterChipRow;

// The scan's largest files and the large files not opened for a long time, narrowed by three
// rows of filter chips; each row moves its file to the Trash.
class LargeFilesView : public QWidget {
    Q_OBJECT
public:
    explicit LargeFilesView(AppState& state, QWidget* parent = nullptr);

    const LargeFilesModel::Filters& filters() const { return m_filters; }
    void setFilters(const LargeFilesModel::Filters& filters);
    void resetFilters();
    const LargeFilesModel::Lists& lists() const { return m_lists; }

    // True after a rebuild() that found no candidates; the chip, label, button and list accessors
    // then give null or an empty list.
    bool showsPlaceholder() const { return m_placeholder != nullptr; }
    QList<FilterChipRow*> chipRows() const;
    QLabel* countLabel() const { return m_count; }
    QAbstractButton* resetButton() const { return m_reset; }
    FileNodeListView* forgottenList() const { return m_forgottenList; }
    FileNodeListView* largestList() const { return m_largestList; }
    FileNodeListModel* forgottenModel() const { return m_forgottenModel; }
    FileNodeListModel* largestModel() const { return m_largestModel; }
    QWidget* noMatches() const { return m_noMatches; }

    void rebuild();

private:
    // Pass false when m_lists has just been derived from the present state and filters.
    void rebuildResults(bool filtersChanged = true);

    // Held by reference, so the state must outlive the view.
    AppState& m_state;
    LargeFilesModel::Filters m_filters;
    LargeFilesModel::Lists m_lists;
    QVBoxLayout* m_column;
    // The placeholder, or the chip panel with the results below it.
    QWidget* m_content = nullptr;
    QWidget* m_placeholder = nullptr;
    QWidget* m_filterPanel = nullptr;
    QLabel* m_count = nullptr;
    QAbstractButton* m_reset = nullptr;
    QWidget* m_countRow = nullptr;
    QVBoxLayout* m_results = nullptr;
    // The sections, or the same widget as m_noMatches when the filters leave nothing.
    QWidget* m_resultsWidget = nullptr;
    QWidget* m_noMatches = nullptr;
    FileNodeListModel* m_forgottenModel;
    FileNodeListModel* m_largestModel;
    FileNodeListView* m_forgottenList = nullptr;
    FileNodeListView* m_largestList = nullptr;
    bool m_pending = false;
};

} // namespace drovenkel
