#pragma once

#include "core/AppInstallationID.h"
#include "ui/design/ActionRowListView.h"

#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <vector>

namespace drovenkel {

// The applications that take part in the update check, one row each: a check box for this
// check and a button that ignores the application for good, or, for one ignored for good, a
// button that brings it back. Drawn by a delegate (no widget per row): hundreds of
// applications stay quick to show and to tick.
class AppUpdatesSelectionModel : public QAbstractListModel {
    Q_OBJECT
public:
    struct Row {
        AppInstallationID id;
        QString name;
        bool permanent = false; // ignored for good
        bool included = false;  // ticked for this check

        bool operator==(const Row&) const = default;
    };

    using QAbstractListModel::QAbstractListModel;

    // Rows whose identities are unchanged are updated in place (the current row stays).
    void setRows(std::vector<Row> rows);
    const std::vector<Row>& rows() const { return m_rows; }
    void setIncluded(int row, bool included);
    int rowOf(const QString& appName) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<Row> m_rows;
};

class AppUpdatesSelectionDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The drawn controls of a row: its check box (not for an application ignored for good) and
    // its one button.
    enum Part { checkBox = 0, button = 1 };
    static constexpr int kRowHeight = 46;

    static QRect checkRect(const QRect& row);
    static QRect buttonRect(const QRect& row, bool permanent);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

// Keys: Up and Down move between applications, Space ticks the current one, Tab steps to its
// check box and button (Enter or Space presses them).
class AppUpdatesSelectionList : public ActionRowListView {
    Q_OBJECT
public:
    explicit AppUpdatesSelectionList(QWidget* parent = nullptr);
    AppUpdatesSelectionModel* listModel() const { return m_model; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {200, sizeHint().height()}; }

    // What a click or a key on a row's control does.
    void press(int row, int part);

Q_SIGNALS:
    void includedChanged(const AppInstallationID& id, bool included);
    void ignoreRequested(const QString& appID);
    void restoreRequested(const QString& appID);

protected:
    std::vector<int> partsOf(int row) const override;
    QRect partRect(int row, int part) const override;
    void activatePart(int row, int part) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppUpdatesSelectionModel* m_model;
};

} // namespace drovenkel
