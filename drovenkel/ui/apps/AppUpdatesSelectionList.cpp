/*
 * Shows the applications an update check can cover and lets the user tick them for this check,
 * ignore them for good or restore them. The owner fills the model through setRows(); mouse and
 * keyboard input ends in press(), which changes a tick itself and reports it. Ignoring and
 * restoring are only requested by signal, so such a row changes when the owner sets new rows. The
 * delegate reads rows and focus from the list, and both take their rectangles from checkRect() and
 * buttonRect(), so what is painted is what can be hit.
 */
#include "ui/apps/AppUpdatesSelectionList.h"

#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionButton>
#include <algorithm>

namespace drovenkel {

using R = DKColorRole;

namespace {

constexpr int kMarkWidth = 18;
// Where name and note begin, measured from the row's inset left edge: 18 px for the mark and 10 px
// of space.
constexpr int kTextLeft = kMarkWidth + 10;
constexpr int kVerticalPadding = 5;

QFont selectionNameFont() { return Typography::brandBody(12, QFont::Medium); }
QFont noteFont() { return Typography::brandBody(10); }
QFont ignoreFont() { return Typography::brandBody(10); }
QFont restoreFont() { return Typography::brandBody(13); }

QString ignoreText() { return UiText::t("updates.selection.ignore-permanently"); }
QString restoreText() { return UiText::t("updates.selection.restore"); }

QString noteText(const AppUpdatesSelectionModel::Row& row)
{
    // Permanent exclusion outranks the tick: `included` has no effect on the text of such a row.
    if (row.permanent)
        return UiText::t("updates.selection.permanent");
    return UiText::t(row.included ? "updates.selection.included" : "updates.selection.this-check");
}

// The one height for all rows, used by the delegate and by the list's sizeHint(), so the list is
// exactly as tall as its content. It grows with the fonts: heights of 15 and 12 for the texts need
// 15 + 2 + 12 + 10 = 39 px, a restore font of 17 needs 17 + 14 + 10 = 41, so the row gets 41
// unless kRowHeight is larger.
int rowHeight()
{
    const int texts = QFontMetrics(selectionNameFont()).height() + 2 + QFontMetrics(noteFont()).height();
    const int button = QFontMetrics(restoreFont()).height() + 14;
    return std::max({AppUpdatesSelectionDelegate::kRowHeight, texts + 2 * kVerticalPadding, button + 2 * kVerticalPadding});
}

} // namespace

// ---------------------------------------------------------------- model

void AppUpdatesSelectionModel::setRows(std::vector<Row> rows)
{
    // The sizes are compared first because std::equal with one end iterator would read past a
    // shorter m_rows.
    const bool sameApps = rows.size() == m_rows.size()
        && std::equal(rows.begin(), rows.end(), m_rows.begin(), [](const Row& a, const Row& b) { return a.id == b.id; });
    // A reset makes the view drop its current row, so it is kept for a changed set or order of
    // applications. From a, b to b, a resets; the same a, b with another tick only updates the
    // rows that differ, and the user keeps their place.
    if (!sameApps) {
        beginResetModel();
        m_rows = std::move(rows);
        endResetModel();
        return;
    }
    for (size_t i = 0; i < rows.size(); ++i) {
        if (rows[i] == m_rows[i])
            continue;
        m_rows[i] = std::move(rows[i]);
        Q_EMIT dataChanged(index(int(i)), index(int(i)));
    }
}

// Tells the view but emits no includedChanged; that signal comes from the list's press(), so
// setting a tick from code does not look like a user's choice.
void AppUpdatesSelectionModel::setIncluded(int row, bool included)
{
    if (row < 0 || row >= rowCount() || m_rows[size_t(row)].included == included)
        return;
    m_rows[size_t(row)].included = included;
    Q_EMIT dataChanged(index(row), index(row));
}

// Finds the first row with this name, or -1. Names need not be unique; the id is what identifies
// an application.
int AppUpdatesSelectionModel::rowOf(const QString& appName) const
{
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].name == appName)
            return int(i);
    return -1;
}

int AppUpdatesSelectionModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant AppUpdatesSelectionModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const Row& row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole: return row.name;
    case Qt::AccessibleTextRole: return row.name + QStringLiteral(", ") + noteText(row);
    case Qt::CheckStateRole:
        // A permanently ignored row has no box, so it reports no check state at all rather than an
        // unticked one.
        if (row.permanent)
            return {};
        return row.included ? Qt::Checked : Qt::Unchecked;
    default: return {};
    }
}

// ---------------------------------------------------------------- delegate

QRect AppUpdatesSelectionDelegate::checkRect(const QRect& row)
{
    // Set near the top of the row, beside the name, not centred on the row's height.
    return {row.left(), row.top() + kVerticalPadding + 1, kMarkWidth, kMarkWidth};
}

// Expects the row already inset by 4 px, as paint() and partRect() pass it. With a right edge of
// 395 and a restore text 60 px wide, the button is 88 px wide and starts at 395 - 88 - 2 = 305.
// The two kinds of row differ in font and padding, so `permanent` must match the row shown.
QRect AppUpdatesSelectionDelegate::buttonRect(const QRect& row, bool permanent)
{
    if (permanent) {
        const QFontMetrics fm(restoreFont());
        const QSize size(fm.horizontalAdvance(restoreText()) + 28, fm.height() + 14);
        return {row.right() - size.width() - 2, row.center().y() - size.height() / 2, size.width(), size.height()};
    }
    const QFontMetrics fm(ignoreFont());
    const QSize size(fm.horizontalAdvance(ignoreText()) + 8, fm.height() + 6);
    return {row.right() - size.width() - 2, row.center().y() - size.height() / 2, size.width(), size.height()};
}

QSize AppUpdatesSelectionDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {300, rowHeight()};
}

void AppUpdatesSelectionDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // Rows and keyboard focus both come from the list, so the delegate has to be created with the
    // list as its parent; with any other parent it paints nothing.
    const auto* list = qobject_cast<const AppUpdatesSelectionList*>(parent());
    if (!list || index.row() >= list->listModel()->rowCount())
        return;
    const AppUpdatesSelectionModel::Row& row = list->listModel()->rows()[size_t(index.row())];
    QPainter& p = *painter;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    // Leaves room at the sides for the focus rings, which reach 3 px beyond the parts. partRect()
    // has to use the same inset, or clicks would miss what is painted.
    const QRect rect = option.rect.adjusted(4, 0, -4, 0);

    if (row.permanent) {
        const QRect mark = checkRect(rect);
        Icons::paint(p, QRectF(mark).adjusted(2, 2, -2, -2), IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("shield.slash")),
                     Design::color(R::warning));
    } else {
        QStyleOptionButton box;
        box.rect = checkRect(rect);
        box.state = QStyle::State_Enabled | (row.included ? QStyle::State_On : QStyle::State_Off);
        box.palette = QApplication::palette(); // the list's own base is transparent
        list->style()->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, &p, list);
        if (list->showsFocusOn(index.row(), checkBox))
            ActionRowListView::paintFocusRing(p, QRectF(checkRect(rect)).adjusted(-3, -3, 3, 3), 5);
    }

    const QRect button = buttonRect(rect, row.permanent);
    // The same 12 px limit the clickable label of the check box in mouseReleaseEvent().
    const int textRight = button.left() - 12;
    const QFontMetrics nameMetrics(selectionNameFont());
    const QFontMetrics noteMetrics(noteFont());
    const int top = rect.top() + kVerticalPadding;
    p.setFont(selectionNameFont());
    p.setPen(Design::color(R::text));
    p.drawText(QRect(rect.left() + kTextLeft, top, std::max(0, textRight - rect.left() - kTextLeft), nameMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter, nameMetrics.elidedText(row.name, Qt::ElideRight, textRight - rect.left() - kTextLeft));
    p.setFont(noteFont());
    p.setPen(Design::color(R::muted));
    // The 2 px between the lines are counted in rowHeight() too; change both together.
    const QRect noteRect(rect.left() + kTextLeft, top + nameMetrics.height() + 2, std::max(0, textRight - rect.left() - kTextLeft),
                         noteMetrics.height());
    p.drawText(noteRect, Qt::AlignLeft | Qt::AlignVCenter, noteMetrics.elidedText(noteText(row), Qt::ElideRight, noteRect.width()));

    if (row.permanent) {
        p.setPen(QPen(Design::color(R::divider), 1));
        p.setBrush(Design::color(R::panel));
        // Half a pixel inwards puts the 1 px outline on pixel centres, so it stays sharp.
        p.drawRoundedRect(QRectF(button).adjusted(0.5, 0.5, -0.5, -0.5), 8, 8);
        p.setFont(restoreFont());
        p.setPen(Design::color(R::text));
        p.drawText(button, Qt::AlignCenter, restoreText());
    } else {
        p.setFont(ignoreFont());
        p.setPen(Design::color(R::warning));
        p.drawText(button, Qt::AlignCenter, ignoreText());
    }
    // The enumerator needs its class name here because the local rectangle `button` hides it.
    if (list->showsFocusOn(index.row(), AppUpdatesSelectionDelegate::button))
        ActionRowListView::paintFocusRing(p, QRectF(button).adjusted(-3, -3, 3, 3), 8);
    // Uses the full item rectangle, not the inset one, so the row's ring lies around the rings of
    // its parts.
    if (list->showsFocusOn(index.row(), ActionRowListView::kRowPart))
        ActionRowListView::paintFocusRing(p, QRectF(option.rect).adjusted(1, 1, -1, -1), 7);
    p.restore();
}

// ---------------------------------------------------------------- list

AppUpdatesSelectionList::AppUpdatesSelectionList(QWidget* parent)
    : ActionRowListView(parent), m_model(new AppUpdatesSelectionModel(this))
{
    setModel(m_model);
    setItemDelegate(new AppUpdatesSelectionDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    setUniformItemSizes(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setAccessibleName(UiText::t("updates.selection.title"));
    // Only a reset can change the number of rows and with it the height; dataChanged needs no new
    // layout.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
}

QSize AppUpdatesSelectionList::sizeHint() const
{
    // As tall as its rows: the screen scrolls, not the list.
    return {300, m_model->rowCount() * rowHeight()};
}

// The parts a row offers, check box first; mouseReleaseEvent() tests them in this order. A row out
// of range has none.
std::vector<int> AppUpdatesSelectionList::partsOf(int row) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    if (m_model->rows()[size_t(row)].permanent)
        return {AppUpdatesSelectionDelegate::button};
    return {AppUpdatesSelectionDelegate::checkBox, AppUpdatesSelectionDelegate::button};
}

QRect AppUpdatesSelectionList::partRect(int row, int part) const
{
    if (row < 0 || row >= m_model->rowCount())
        return {};
    const QRect rect = visualRect(m_model->index(row)).adjusted(4, 0, -4, 0);
    // Any part other than the check box gets the button's rectangle.
    if (part == AppUpdatesSelectionDelegate::checkBox)
        return AppUpdatesSelectionDelegate::checkRect(rect);
    return AppUpdatesSelectionDelegate::buttonRect(rect, m_model->rows()[size_t(row)].permanent);
}

void AppUpdatesSelectionList::activatePart(int row, int part)
{
    // Shares press() with the mouse, so both ways change the tick and emit the same signals.
    press(row, part);
}

void AppUpdatesSelectionList::press(int row, int part)
{
    if (row < 0 || row >= m_model->rowCount())
        return;
    // A copy, not a reference: setIncluded() changes the stored row, and the signal below needs
    // the old value. For a ticked row both calls pass false; through a reference the second
    // `!r.included` would already read true.
    const AppUpdatesSelectionModel::Row r = m_model->rows()[size_t(row)];
    if (part == AppUpdatesSelectionDelegate::checkBox && !r.permanent) {
        m_model->setIncluded(row, !r.included);
        Q_EMIT includedChanged(r.id, !r.included);
    } else if (part == AppUpdatesSelectionDelegate::button) {
        // The model stays as it is here. The row takes its new form once the owner answers the
        // request with setRows().
        if (r.permanent)
            Q_EMIT restoreRequested(r.id.rawValue);
        else
            Q_EMIT ignoreRequested(r.id.rawValue);
    }
}

void AppUpdatesSelectionList::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (index.isValid() && event->button() == Qt::LeftButton) {
        // Happens for a left click anywhere on the row, also when it hits no part and goes on to
        // the base class.
        setCurrentIndex(index);
        for (const int part : partsOf(index.row())) {
            // The check box answers on its label as well, as a check box does.
            QRect hit = partRect(index.row(), part);
            // Only the right edge moves, so the label answers in a band as high as the box. With
            // the button's left edge at 305 the band ends at 293, short of the button.
            if (part == AppUpdatesSelectionDelegate::checkBox)
                hit.setRight(partRect(index.row(), AppUpdatesSelectionDelegate::button).left() - 12);
            if (hit.contains(pos)) {
                press(index.row(), part);
                event->accept();
                return;
            }
        }
    }
    ActionRowListView::mouseReleaseEvent(event);
}

void AppUpdatesSelectionList::keyPressEvent(QKeyEvent* event)
{
    // Space on the row itself ticks its box.
    const QModelIndex current = currentIndex();
    // Needs the focus on the row as a whole and no modifier held. A permanently ignored row has no
    // box to tick, so its Space goes to the base class like all other keys.
    if (current.isValid() && focusedPart() == kRowPart && event->key() == Qt::Key_Space && event->modifiers() == Qt::NoModifier
        && !m_model->rows()[size_t(current.row())].permanent) {
        press(current.row(), AppUpdatesSelectionDelegate::checkBox);
        event->accept();
        return;
    }
    ActionRowListView::keyPressEvent(event);
}

} // namespace drovenkel
