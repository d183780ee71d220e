/*
 * Draws search hits as painted rows and handles mouse and keyboard on them. The model hands out
 * nodes by role; the delegate works out one geometry per row and uses it both to paint and to find
 * the chip under the mouse. The list view feeds hover positions and keys to the delegate, whose
 * reveal() and copy() serve chips and keys alike. Hover and copied marks live in m_chips, and a
 * change there comes back as rowsChanged and repaints the viewport.
 */
#include "ui/files/SearchResultRow.h"

#include "ui/components/FileRowPainting.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/PathActions.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/files/SearchModel.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

namespace drovenkel {

using R = DKColorRole;

namespace {
constexpr double kPad = 10;
constexpr double kGap = 10;
constexpr double kRowGap = 6;
constexpr double kIcon = 20;

QFont resultNameFont() { return Typography::brandBody(13, QFont::Medium); }
QFont folderFont() { return Typography::brandMono(10); }
QFont resultSizeFont() { return Typography::brandMono(12); }

// Null for an invalid index or one without a node, so callers test the result before using it.
FSNodePtr nodeAt(const QModelIndex& index) { return index.data(SearchResultListModel::NodeRole).value<FSNodePtr>(); }
} // namespace

SearchResultListModel::SearchResultListModel(QObject* parent) : QAbstractListModel(parent) {}

// The hits are replaced as a whole, so the model is reset; indexes taken before this call are no
// longer valid.
void SearchResultListModel::setNodes(std::vector<FSNodePtr> nodes)
{
    beginResetModel();
    m_nodes = std::move(nodes);
    endResetModel();
}

// A flat list: a valid parent is a row, and rows have no children.
int SearchResultListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_nodes.size()); }

QVariant SearchResultListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= int(m_nodes.size()))
        return {};
    const FSNodePtr& node = m_nodes[size_t(index.row())];
    switch (role) {
    case NodeRole: return QVariant::fromValue(node);
    case Qt::AccessibleTextRole:
    case Qt::DisplayRole: return node->name() + QStringLiteral(", ") + UiText::bytes(node->size());
    default: return {};
    }
}

SearchResultRow::SearchResultRow(QObject* parent)
    : QStyledItemDelegate(parent), m_chips(this, [this] { Q_EMIT rowsChanged(); })
{
}

// The layout is built from the right edge inwards: copy chip, reveal chip, size, and the texts
// take what is left. For an item at 0,0 of 400 by 60, the row is 54 high, the inner area runs from
// 10 to 390 with its middle at y 27, the icon starts at 10,19 and the texts at x 40.
SearchResultRow::Geometry SearchResultRow::geometry(const QRect& itemRect, const FSNode& node, const QModelIndex& index) const
{
    Geometry g;
    g.row = QRectF(itemRect).adjusted(0, 0, 0, -kRowGap);
    const QRectF inner = g.row.adjusted(kPad, kPad, -kPad, -kPad);
    const double middle = inner.center().y();
    g.icon = QRectF(inner.left(), middle - 8, kIcon, 16);

    // Chip sizes depend on the hover and copied marks, so the rectangles are valid for the present
    // marks and are worked out anew on each call instead of being kept.
    const QSize copySize = FileRowPainting::copyChipSize(m_chips.isCopied(node.id().toString()), m_chips.isHovered(index, int(Part::copy)));
    const QSize revealSize = FileRowPainting::revealChipSize(m_chips.isHovered(index, int(Part::reveal)));
    g.copy = QRectF(inner.right() - copySize.width(), middle - copySize.height() / 2.0, copySize.width(), copySize.height());
    g.reveal = QRectF(g.copy.left() - 4 - revealSize.width(), middle - revealSize.height() / 2.0, revealSize.width(),
                      revealSize.height());
    const double sizeWidth = FileRowPainting::sizeWidth(resultSizeFont(), node.size());
    g.size = QRectF(g.reveal.left() - kGap - sizeWidth, inner.top(), sizeWidth, inner.height());

    const double left = inner.left() + kIcon + kGap;
    // In a very narrow row the size may reach past the start of the texts; the maximum keeps their
    // width at zero instead of negative.
    const double right = std::max(left, g.size.left() - kGap);
    const double nameHeight = QFontMetrics(resultNameFont()).height();
    const double folderHeight = QFontMetrics(folderFont()).height();
    const double top = middle - (nameHeight + 2 + folderHeight) / 2.0;
    g.name = QRectF(left, top, right - left, nameHeight);
    g.folder = QRectF(left, g.name.bottom() + 2, right - left, folderHeight);
    g.folderText = QFontMetrics(folderFont()).elidedText(SearchModel::folderPath(node), Qt::ElideMiddle, int(g.folder.width()));
    return g;
}

// Uses the same geometry as paint(), so a click hits what is drawn. Outside both chips the answer
// is none.
SearchResultRow::Part SearchResultRow::partAt(const QRect& itemRect, const QModelIndex& index, const QPointF& position) const
{
    const FSNodePtr node = nodeAt(index);
    if (!node)
        return Part::none;
    const Geometry g = geometry(itemRect, *node, index);
    if (g.reveal.contains(position))
        return Part::reveal;
    if (g.copy.contains(position))
        return Part::copy;
    return Part::none;
}

// Reads neither argument, so the height is the same for every row and can be asked for with an
// empty index. It must add up what geometry() takes away: with 32 for the texts and 22 for the
// chips it is 32 + 20 + 6 = 58.
QSize SearchResultRow::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    const double text = QFontMetrics(resultNameFont()).height() + 2 + QFontMetrics(folderFont()).height();
    const double chips = PathChip::chipSize(PathChip::chipFont(), QString(), false).height();
    return {200, int(std::ceil(std::max(text, chips) + 2 * kPad + kRowGap))};
}

void SearchResultRow::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const FSNodePtr node = nodeAt(index);
    if (!node)
        return;
    const Geometry g = geometry(option.rect, *node, index);
    // The view uses one painter for its rows, so pen, brush and font are put back at the end.
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(Design::color(R::panel, 0.7));
    p->drawRoundedRect(g.row, 14, 14);
    Icons::paint(*p, g.icon, IconTable::resourcePath(DKIcon::file), Design::color(R::accent));
    FileRowPainting::paintLine(*p, g.name, resultNameFont(), R::text, node->name());
    p->setFont(folderFont());
    p->setPen(Design::color(R::muted));
    // The text is already cut to the folder's width; 8 extra pixels keep a small difference in
    // measuring from clipping it, and they are fewer than the 10 of kGap.
    p->drawText(g.folder.adjusted(0, 0, 8, 0), Qt::AlignVCenter | Qt::AlignLeft, g.folderText);
    FileRowPainting::paintSize(*p, g.size, resultSizeFont(), node->size());
    // The row the keyboard is on: Enter shows it in its folder, Ctrl+C copies its path.
    if ((option.state & QStyle::State_HasFocus) && option.widget && option.widget->hasFocus()) {
        // A pen 2 wide reaches 1 pixel to either side of its line, so the ring is inset by 1, with
        // radius 13 instead of 14, to stay on the panel.
        p->setPen(QPen(Design::color(R::accent), 2));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(g.row.adjusted(1, 1, -1, -1), 13, 13);
    }
    FileRowPainting::paintPathChips(*p, g.reveal, g.copy, m_chips.isHovered(index, int(Part::reveal)),
                                    m_chips.isHovered(index, int(Part::copy)), m_chips.isCopied(node->id().toString()));
    p->restore();
}

bool SearchResultRow::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // m_chips knows parts by their number, so Part is cast to int on the way in and back again for
    // the action.
    return m_chips.mouseEvent(
        event, index, [&](const QPointF& at) { return int(partAt(option.rect, index, at)); },
        [&](int part) { Part(part) == Part::reveal ? reveal(index) : copy(index); });
}

void SearchResultRow::setHover(const QModelIndex& index, Part part)
{
    m_chips.setHover(index, int(part));
}

void SearchResultRow::reveal(const QModelIndex& index)
{
    if (const FSNodePtr node = nodeAt(index))
        PathActions::revealItem(node->url());
}

void SearchResultRow::copy(const QModelIndex& index)
{
    const FSNodePtr node = nodeAt(index);
    if (!node || !PathActions::copyPath(node->path()))
        return;
    // Marked by node id, not by row, and only after copyPath() reported success.
    m_chips.markCopied(node->id().toString());
}

SearchResultListView::SearchResultListView(QWidget* parent) : QListView(parent), m_delegate(new SearchResultRow(this))
{
    setItemDelegate(m_delegate);
    // Lets the view measure one row for all, which holds because sizeHint() ignores the index.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setFrameShape(QFrame::NoFrame);
    // Without tracking, move events would arrive only while a button is held and the chips would
    // show no hover.
    setMouseTracking(true);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    viewport()->setAutoFillBackground(false);
    setAttribute(Qt::WA_TranslucentBackground);
    connect(m_delegate, &SearchResultRow::rowsChanged, viewport(), qOverload<>(&QWidget::update));
}

void SearchResultListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    // Return and the keypad's Enter are different keys in Qt. Handled keys stop here; the others,
    // such as the arrows, go to the base class.
    if (current.isValid() && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        m_delegate->reveal(current);
        return;
    }
    if (current.isValid() && event->matches(QKeySequence::Copy)) {
        m_delegate->copy(current);
        return;
    }
    QListView::keyPressEvent(event);
}

void SearchResultListView::focusInEvent(QFocusEvent* event)
{
    // Tab into the list lands on its first hit.
    if (!currentIndex().isValid() && model() && model()->rowCount() > 0)
        setCurrentIndex(model()->index(0, 0));
    QListView::focusInEvent(event);
}

void SearchResultListView::mouseMoveEvent(QMouseEvent* event)
{
    // The event position and visualRect() are both in viewport coordinates, so they can be
    // compared without mapping.
    const QModelIndex index = indexAt(event->position().toPoint());
    m_delegate->setHover(index, index.isValid() ? m_delegate->partAt(visualRect(index), index, event->position())
                                                : SearchResultRow::Part::none);
    QListView::mouseMoveEvent(event);
}

void SearchResultListView::leaveEvent(QEvent* event)
{
    // No move event follows once the mouse has left, so the last hover is cleared here.
    m_delegate->setHover({}, SearchResultRow::Part::none);
    QListView::leaveEvent(event);
}

} // namespace drovenkel
