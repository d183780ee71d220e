/*
 * Gives a list whose rows hold buttons a keyboard focus in two levels: the current row, and in
 * `m_part` either the row itself or one of its parts. Tab, Enter, Space and Escape work on that
 * part, with partsOf(), partRect() and activatePart() telling what a row offers. Parts can vanish
 * while focused, so `m_part` is checked against partsOf() before it is used to draw or activate.
 * Focus changes end in revealFocus(), which scrolls an enclosing scroll area.
 */
#include "ui/design/ActionRowListView.h"

#include "ui/design/Design.h"
#include "ui/design/FocusRing.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <algorithm>

namespace drovenkel {

ActionRowListView::ActionRowListView(QWidget* parent) : QListView(parent)
{
    // The rows draw the ring themselves, around the row or the button that has the focus.
    setProperty(FocusRing::kDrawsOwnRing, true);
    setFocusPolicy(Qt::StrongFocus);
}

void ActionRowListView::setUpAsPartOfScreen()
{
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
}

// Asks the delegate for each row's height, so rows may differ, and the cost grows with the row
// count. Only the widget is set in the option: a delegate finds no item rectangle there.
int ActionRowListView::rowsHeight() const
{
    if (!model() || !itemDelegate())
        return 0;
    QStyleOptionViewItem option;
    option.widget = this;
    int h = 0;
    for (int r = 0; r < model()->rowCount(); ++r)
        h += itemDelegate()->sizeHint(option, model()->index(r, 0)).height();
    return h;
}

void CopyConfirmation::confirm(const QString& path)
{
    m_path = path;
    // Each copy takes a new number, and a timer clears the path only if its number is still the
    // latest. Copying again within 1500 ms therefore restarts the full time.
    const int generation = ++m_generation;
    Q_EMIT changed();
    QTimer::singleShot(1500, this, [this, generation] {
        if (generation != m_generation)
            return;
        m_path.clear();
        Q_EMIT changed();
    });
}

void ActionRowListView::paintFocusRing(QPainter& p, const QRectF& rect, qreal radius)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Design::color(DKColorRole::accent), 2));
    p.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on the outline, so insetting by 1 keeps the whole stroke
    // inside `rect`.
    p.drawRoundedRect(rect.adjusted(1, 1, -1, -1), radius, radius);
    p.restore();
}

void ActionRowListView::setFocusedPart(int part)
{
    const QModelIndex current = currentIndex();
    // A part the current row does not offer, or any part without a current row, becomes the row
    // itself.
    if (part != kRowPart) {
        const auto parts = current.isValid() ? partsOf(current.row()) : std::vector<int>{};
        if (std::find(parts.begin(), parts.end(), part) == parts.end())
            part = kRowPart;
    }
    if (part == m_part)
        return;
    m_part = part;
    viewport()->update();
    revealFocus();
}

bool ActionRowListView::showsFocusOn(int row, int part) const
{
    if (!hasFocus() || currentIndex().row() != row)
        return false;
    // Works on a copy: painting leaves `m_part` as it is.
    int focused = m_part;
    if (focused != kRowPart) {
        // A button that went away (the row closed) hands the ring back to the row.
        const auto parts = partsOf(row);
        if (std::find(parts.begin(), parts.end(), focused) == parts.end())
            focused = kRowPart;
    }
    return focused == part;
}

bool ActionRowListView::focusNextPrevChild(bool next)
{
    const QModelIndex current = currentIndex();
    if (!hasFocus() || !current.isValid())
        return QListView::focusNextPrevChild(next);
    const auto parts = partsOf(current.row());
    const auto it = std::find(parts.begin(), parts.end(), m_part);
    // With three parts, Tab goes from the row (-1) to 0, 1, 2, and at 3 leaves the list. Shift+Tab
    // goes from 0 to the row, and from there leaves. A part that has vanished counts as the row.
    const int at = it == parts.end() ? -1 : int(it - parts.begin()); // -1: the row itself
    const int to = next ? at + 1 : at - 1;
    if (to >= int(parts.size()) || (to < -1) || (!next && at == -1)) {
        // Past the row's last button (or before the row): on to the next control.
        m_part = kRowPart;
        viewport()->update();
        return QListView::focusNextPrevChild(next);
    }
    setFocusedPart(to == -1 ? kRowPart : parts[size_t(to)]);
    return true;
}

void ActionRowListView::focusInEvent(QFocusEvent* event)
{
    QListView::focusInEvent(event);
    // Must come before the part is chosen below: a new current index runs currentChanged(), which
    // resets `m_part` to the row. Focus gained in other ways than Tab and Shift+Tab keeps the part
    // it had.
    if (!currentIndex().isValid() && model() && model()->rowCount() > 0)
        setCurrentIndex(model()->index(0, 0));
    // Coming back with Shift+Tab lands on the current row's last button.
    if (event->reason() == Qt::BacktabFocusReason && currentIndex().isValid()) {
        const auto parts = partsOf(currentIndex().row());
        m_part = parts.empty() ? kRowPart : parts.back();
    } else if (event->reason() == Qt::TabFocusReason) {
        m_part = kRowPart;
    }
    viewport()->update();
    revealFocus();
}

void ActionRowListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    const int key = event->key();
    const bool press = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    if (current.isValid() && m_part != kRowPart && press && !(event->modifiers() & Qt::ControlModifier)) {
        const auto parts = partsOf(current.row());
        // If the part has gone, the key falls through to the list's own handling instead of
        // activating something that is not there.
        if (std::find(parts.begin(), parts.end(), m_part) != parts.end()) {
            activatePart(current.row(), m_part);
            event->accept();
            return;
        }
    }
    // Escape is taken only while a part has the focus; on the row itself it goes on to QListView.
    if (current.isValid() && m_part != kRowPart && key == Qt::Key_Escape) {
        setFocusedPart(kRowPart);
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void ActionRowListView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    // The next row may offer other parts, so the focus starts again at the row.
    m_part = kRowPart;
    QListView::currentChanged(current, previous);
    viewport()->update();
    revealFocus();
}

void ActionRowListView::revealFocus()
{
    const QModelIndex current = currentIndex();
    if (!current.isValid() || !hasFocus())
        return;
    QRect r = m_part == kRowPart ? visualRect(current) : partRect(current.row(), m_part);
    // A part without a rectangle falls back to the whole row.
    if (r.isEmpty())
        r = visualRect(current);
    for (QWidget* w = parentWidget(); w; w = w->parentWidget()) {
        auto* area = qobject_cast<QScrollArea*>(w);
        // mapTo() needs an ancestor of this list, so areas that do not hold it in their content
        // are passed over. The nearest one that does is scrolled, and the search ends.
        if (!area || !area->widget() || !area->widget()->isAncestorOf(this))
            continue;
        const QPoint centre = viewport()->mapTo(area->widget(), r.center());
        // Half the size plus 8 keeps the whole rectangle in view with a small gap: a row 40 high
        // gets a margin of 28. The cap at half the viewport's height centres a row too tall to
        // fit.
        area->ensureVisible(centre.x(), centre.y(), r.width() / 2 + 8, std::min(r.height() / 2 + 8, area->viewport()->height() / 2));
        return;
    }
}

} // namespace drovenkel
