#pragma once

#include "core/AppUpdateEntry.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

namespace drovenkel {

// The results of an update check, one row per application: icon, name, source badge, status
// line and, where an update is offered, its button. One view, however many applications.
class AppUpdateListModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit AppUpdateListModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    void setEntries(std::vector<AppUpdateEntry> entries, std::vector<QIcon> icons);
    const std::vector<AppUpdateEntry>& entries() const { return m_entries; }
    const QIcon& icon(int row) const;
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<AppUpdateEntry> m_entries;
    std::vector<QIcon> m_icons;
};

class AppUpdateRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kRowHeight = 60;
    static constexpr int kGap = 4;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // Where the update button of a row lies; empty without one.
    static QRect buttonRect(const QRect& row, const AppUpdateEntry& entry);
};

class AppUpdateListView : public QListView {
    Q_OBJECT
public:
    explicit AppUpdateListView(QWidget* parent = nullptr);
    AppUpdateListModel* listModel() const { return m_model; }
    // Presses the update button of a row (Enter on the current row does the same); false when
    // the row has none.
    bool activate(int row);
    int buttonCount() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    using Opener = std::function<void(const QUrl& url)>;
    void setOpener(Opener opener) { m_opener = std::move(opener); }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    AppUpdateListModel* m_model;
    Opener m_opener;
};

} // namespace drovenkel
