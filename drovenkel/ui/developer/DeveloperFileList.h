#pragma once

#include "analysis/cleanup/CleanupOutcome.h"
#include "core/FSNode.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <functional>
#include <vector>

namespace drovenkel {

class AppState;

// The files of one open category of the developer screen: a list over the nodes shown, drawn
// by a delegate (no widget per row). A row is a tick box (only where removal is offered), the
// file's icon and name, its size, the reveal and copy chips and the remove button. Keyboard:
// arrows move, Space ticks, Delete asks to remove.
class DeveloperFileList : public QListView {
    Q_OBJECT
public:
    enum class Part { none, tick, reveal, copy, remove };

    DeveloperFileList(AppState& state, std::vector<FSNodePtr> nodes, bool removable, std::function<bool(const QUrl&)> isTicked,
                      QWidget* parent = nullptr);

    int rowCount() const;
    // The row of a file, or -1 when the list does not show it.
    int rowOf(const QUrl& url) const;
    const FSNode* nodeAt(int row) const;
    bool isRemovable() const { return m_removable; }
    bool isTicked(int row) const;
    // Where a part of a row is drawn, in the viewport's coordinates; empty when the row has none.
    QRect partRect(int row, Part part) const;
    Part partAt(const QPoint& viewportPosition, int* row = nullptr) const;
    void activate(int row, Part part);

    static constexpr int rowHeight = 32;

Q_SIGNALS:
    void tickToggled(const QUrl& url);
    // The user confirmed the removal of a row's file.
    void removeConfirmed(const drovenkel::CleanupItem& item, const QString& displayName);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    class Model;
    class Delegate;
    friend class Delegate;

    AppState& m_state;
    bool m_removable;
    std::function<bool(const QUrl&)> m_isTicked;
    Model* m_model;
};

} // namespace drovenkel
