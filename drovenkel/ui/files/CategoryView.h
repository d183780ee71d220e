#pragma once

#include "analysis/files/FileCategoryResult.h"
#include "ui/files/CategoriesModel.h"

#include <QDialog>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class FilterChip;

// The largest files of one category, or the hint to scan again when the results came from
// the cache and carry no file list. Nothing is removed from here.
class CategoryDetailSheet : public QDialog {
    Q_OBJECT
public:
    CategoryDetailSheet(FileCategoryResult result, QWidget* parent = nullptr);
    bool showsRescanHint() const { return m_hint; }
    int rowCount() const { return m_rows; }
    QString subtitleText() const;

private:
    FileCategoryResult m_result;
    bool m_hint = false;
    int m_rows = 0;
    QLabel* m_subtitle = nullptr;
};

// The largest archives and disk images: search by name, a format family, an order, and the
// category's file list exported as CSV. A failed export is shown here and logged.
class ArchiveDetailSheet : public QDialog {
    Q_OBJECT
public:
    ArchiveDetailSheet(AppState& state, FileCategoryResult result, QWidget* parent = nullptr);

    void setSearchText(const QString& text);
    void setTypeFilter(CategoriesModel::ArchiveTypeFilter filter);
    void setSortOrder(CategoriesModel::ArchiveSortOrder order);
    const std::vector<FSNodePtr>& visibleFiles() const { return m_visible; }
    QString footerText() const;
    QString exportMessage() const;
    QLineEdit* searchField() const { return m_search; }
    QAbstractButton* exportButton() const { return m_export; }
    void exportCSV();

private:
    void refresh();

    AppState& m_state;
    FileCategoryResult m_result;
    CategoriesModel::ArchiveTypeFilter m_filter = CategoriesModel::ArchiveTypeFilter::all;
    CategoriesModel::ArchiveSortOrder m_order = CategoriesModel::ArchiveSortOrder::size;
    std::vector<FSNodePtr> m_visible;
    QLineEdit* m_search;
    QAbstractButton* m_clear;
    std::vector<FilterChip*> m_filterChips;
    std::vector<FilterChip*> m_sortChips;
    QVBoxLayout* m_listColumn;
    QWidget* m_list = nullptr;
    QLabel* m_footer;
    QLabel* m_message;
    QAbstractButton* m_export;
};

// The scanned space by file category: a row per category with its size, file count and a
// bar of its share; a row opens the category's sheet.
class CategoryView : public QWidget {
    Q_OBJECT
public:
    explicit CategoryView(AppState& state, QWidget* parent = nullptr);
    bool showsPlaceholder() const { return m_placeholder != nullptr; }
    QList<QAbstractButton*> rows() const { return m_rows; }
    QString headerText() const;
    // Opens the sheet of a row; the sheet is returned while it is open.
    QDialog* openSheet(FileCategory category);
    QDialog* openedSheet() const { return m_sheet; }

private:
    void rebuild();

    AppState& m_state;
    QVBoxLayout* m_column;
    QWidget* m_placeholder = nullptr;
    QWidget* m_content = nullptr;
    QLabel* m_header = nullptr;
    QList<QAbstractButton*> m_rows;
    QPointer<QDialog> m_sheet;
};

} // namespace drovenkel
