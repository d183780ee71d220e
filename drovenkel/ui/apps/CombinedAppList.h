#pragma once

#include "core/AppSecurityProfile.h"

#include <QAbstractListModel>
#include <QIcon>
#include <QListView>
#include <QStyledItemDelegate>
#include <vector>

namespace drovenkel {

// The privacy report's table of applications: icon and name, origin, sandbox and signature
// state, bundle id, and on a second line the permission chips and the privileged-helper mark.
// One view for all rows; the columns line up with the panel's header row.
class CombinedAppModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit CombinedAppModel(QObject* parent = nullptr) : QAbstractListModel(parent) {}
    void setRows(std::vector<AppSecurityProfile> profiles, std::vector<QIcon> icons, bool showsSandbox);
    const std::vector<AppSecurityProfile>& profiles() const { return m_profiles; }
    const QIcon& icon(int row) const;
    bool showsSandbox() const { return m_showsSandbox; }
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<AppSecurityProfile> m_profiles;
    std::vector<QIcon> m_icons;
    bool m_showsSandbox = true;
};

class CombinedAppDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static constexpr int kLineHeight = 20;
    static int rowHeight(const AppSecurityProfile& profile);
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;
    // The tooltip at a point of a row (a chip's category, a state's meaning); empty elsewhere.
    static QString toolTipAt(const AppSecurityProfile& profile, bool showsSandbox, const QRect& row, const QPoint& point);
};

class CombinedAppList : public QListView {
    Q_OBJECT
public:
    explicit CombinedAppList(QWidget* parent = nullptr);
    CombinedAppModel* rowsModel() const { return m_model; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return {400, sizeHint().height()}; }

private:
    CombinedAppModel* m_model;
};

} // namespace drovenkel
