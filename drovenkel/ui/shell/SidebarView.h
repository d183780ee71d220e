#pragma once

#include "ui/shell/SidebarModel.h"

#include <QAbstractButton>
#include <QStringList>
#include <QWidget>
#include <optional>
#include <vector>

class QLabel;
class QScrollArea;

namespace drovenkel {

class AppState;

// One painted row of the sidebar: icon, title (at most two lines), highlight when selected.
class SidebarRowButton : public QAbstractButton {
    Q_OBJECT
public:
    SidebarRowButton(const SidebarModel::Row& row, QWidget* parent = nullptr);
    void setSelected(bool selected);
    bool isSelected() const { return m_row.selected; }
    const SidebarModel::Row& row() const { return m_row; }
    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The title's lines in a text column `width` wide: at most two, the second shortened with an
    // ellipsis.
    QStringList titleLines(qreal width) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QRectF textRect(int width) const;
    SidebarModel::Row m_row;
};

// The brand header, the seven hubs with their sections, the scan button and the version line.
class SidebarView : public QWidget {
    Q_OBJECT
public:
    explicit SidebarView(AppState& state, QWidget* parent = nullptr);
    const std::vector<SidebarRowButton*>& rows() const { return m_rows; }
    QAbstractButton* scanButton() const { return m_scan; }
    // The scan's progress under the sidebar while one runs; hidden otherwise.
    QLabel* progressLine() const { return m_progress; }
    QLabel* versionLine() const { return m_version; }
    // The one row Tab stops at: the row the keyboard was on last, else the shown screen's.
    QWidget* tabStop() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Up, Down, Home and End move between the rows; Enter opens the focused one.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refreshSelection();
    void setTabStop(size_t row);
    void refreshScanButton();
    void refreshProgress();

    AppState& m_state;
    std::vector<SidebarRowButton*> m_rows;
    QAbstractButton* m_scan;
    QLabel* m_progress = nullptr;
    QLabel* m_version = nullptr;
    QScrollArea* m_scroll = nullptr;
    std::optional<size_t> m_tabStop;
};

} // namespace drovenkel
