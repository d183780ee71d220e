#pragma once

#include "core/DiagnosticEvent.h"
#include "ui/settings/DiagnosticLogModel.h"

#include <QAbstractListModel>
#include <QDialog>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>

class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class DKResponsivePicker;

// The events of the log as rows of a list view.
class DiagnosticEventListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum Role { TimeTextRole = Qt::UserRole + 1, ComponentRole, ContextRole, LevelRole };
    using QAbstractListModel::QAbstractListModel;
    void setEvents(std::vector<DiagnosticEvent> events);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<DiagnosticEvent> m_events;
    Date m_now;
};

// One event: level icon, message (two lines at most) and time, then component and context.
class DiagnosticEventDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// The export text of a range, to read and copy.
class DiagnoseExportSheet : public QDialog {
    Q_OBJECT
public:
    DiagnoseExportSheet(const QString& text, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QPushButton* copyButton() const { return m_copy; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QPushButton* m_copy;
};

// The diagnostics log: filter by level, the last scan's metrics, the events newest first, an
// export of a time range to copy, and clearing after a confirmation.
class DiagnosticLogView : public QWidget {
    Q_OBJECT
public:
    explicit DiagnosticLogView(AppState& state, QWidget* parent = nullptr);

    void setLevelFilter(std::optional<DiagnosticLevel> level);
    void setExportFilter(DiagnoseExportFilter filter);
    QComboBox* rangePicker() const { return m_range; }
    QPushButton* exportButton() const { return m_export; }
    QPushButton* clearButton() const { return m_clear; }
    int shownEventCount() const;
    QString emptySubtitle() const; // empty while the list is shown
    QString message() const;       // a failure of the last action; empty when none
    DiagnoseExportSheet* exportSheet() const { return m_sheet; }
    bool showsMetrics() const;

    void exportRange();
    void clearLog();

private:
    void refresh();
    void refreshMetrics();
    void showMessage(const QString& text);

    AppState& m_state;
    std::optional<DiagnosticLevel> m_level;
    QComboBox* m_range;
    QPushButton* m_export;
    QPushButton* m_clear;
    DKResponsivePicker* m_levelPicker;
    QWidget* m_messageBox; // a failure of the last action, shown as every screen shows one
    QLabel* m_message;
    QVBoxLayout* m_metricsSlot;
    QWidget* m_metrics = nullptr;
    QListView* m_list;
    DiagnosticEventListModel* m_model;
    QWidget* m_empty = nullptr;
    QVBoxLayout* m_body;
    QPointer<DiagnoseExportSheet> m_sheet;
};

} // namespace drovenkel
