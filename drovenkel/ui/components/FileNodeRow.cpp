/*
 * Paints file rows on a Qt list, answers the mouse and keyboard on them, and moves a row's file to
 * the trash after confirmation. The model hands out nodes with their source, category and largest
 * size through roles; the delegate derives one geometry from them, which painting, hit tests, tool
 * tips and focus rings share. Mouse clicks and the view's keys end in the same reveal, copy and
 * trash methods. Results of moves are kept in the delegate by node id, so a model reset does not
 * lose them; a new result makes the view measure its rows again and may bring the keyboard back to
 * the row.
 */
#include "ui/components/FileNodeRow.h"

#include "core/VisibleText.h"
#include "state/AppState.h"
#include "ui/components/FileRowPainting.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/CleanupActionModel.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/PathActions.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <cmath>

namespace drovenkel {

using R = DKColorRole;

namespace {

// Half is cut from the top and half from the bottom of an item's rectangle, so two neighbouring
// rows stand 4 apart. The view's margins add the missing half at both ends of the list.
constexpr int kRowGap = 4;      // between rows
constexpr int kPadX = 12;
constexpr int kPadY = 10;
constexpr int kSpacing = 10;    // between the parts of a row
constexpr int kIconColumn = 20;
constexpr int kLineGap = 3;
constexpr int kBarHeight = 3;
constexpr int kChipGap = 4;

QFont rowNameFont()
{
    return Typography::brandBody(13);
}

QFont rowPathFont()
{
    return Typography::brandMono(10);
}

QFont rowSizeFont()
{
    return Typography::brandMono(12);
}

QFont outcomeFont()
{
    return Typography::brandBody(11);
}

// An invalid index or a model without the role gives a default-constructed pointer, so callers
// test the node before using it.
FSNodePtr nodeAt(const QModelIndex& index)
{
    return index.data(FileNodeRow::NodeRole).value<FSNodePtr>();
}

// The chips share the path's line, so the line is as high as the taller of the font and a chip.
int pathLineHeight()
{
    return std::max(QFontMetrics(rowPathFont()).height(), PathChip::chipSize(PathChip::chipFont(), QString(), false).height());
}

// A model without the role reads as 0 here, which means no bar. linesHeight and geometry both ask
// this, so the room for the bar and the bar itself come and go together.
bool hasBar(const QModelIndex& index)
{
    return index.data(FileNodeRow::MaxSizeRole).toLongLong() >= 1;
}

// The name and path lines (and the bar), without the outcome's line below them.
double linesHeight(const QModelIndex& index)
{
    double height = QFontMetrics(rowNameFont()).height() + kLineGap + pathLineHeight();
    if (hasBar(index))
        height += kLineGap + kBarHeight;
    return height;
}

// The width of the outcome's lines in a row `rowWidth` wide: from below the name to the right end.
double outcomeWidth(double rowWidth)
{
    // A row 400 wide leaves 400 - 24 - 20 - 10 = 346. A row narrower than 54 gives 0 instead of a
    // negative width.
    return std::max(0.0, rowWidth - 2 * kPadX - kIconColumn - kSpacing);
}

int outcomeHeight(const QString& text, double width)
{
    // The rectangle is far taller than a wrapped text needs, so only the width limits the lines.
    // The width is at least 1, which keeps the rectangle valid when outcomeWidth gives 0.
    const QRect bounds = QFontMetrics(outcomeFont()).boundingRect(QRect(0, 0, std::max(1, static_cast<int>(width)), 1 << 20),
                                                                 Qt::TextWordWrap, text);
    return bounds.height();
}

} // namespace

FileNodeRow::FileNodeRow(AppState& state, QObject* parent)
    : QStyledItemDelegate(parent), m_state(state), m_chips(this, [this] { Q_EMIT rowsChanged(); })
{
    connect(&m_state, &AppState::changed, this, [this](AppState::Field f) {
        if (f == AppState::Field::cleanupPathsInProgress || f == AppState::Field::protectedFolders)
            Q_EMIT rowsChanged();
    });
}

std::optional<CleanupActionModel::NotOffered> FileNodeRow::notOffered(const FSNodePtr& node) const
{
    if (!node)
        return std::nullopt;
    return CleanupActionModel::notOffered(node->url(), [this](const QUrl& url) { return m_state.isProtected(url); });
}

double FileNodeRow::barWidth(double columnWidth, qint64 size, qint64 maxSize)
{
    // With a column 200 wide, 50 of 200 bytes gives a bar of 50, while 1 of 200 bytes would give 1
    // and is raised to 4 so that it stays visible. A largest size of 0 is taken as 1 to avoid
    // dividing by zero.
    const double divisor = static_cast<double>(std::max<qint64>(maxSize, 1));
    return std::max(columnWidth * static_cast<double>(size) / divisor, 4.0);
}

CleanupItem FileNodeRow::cleanupItem(const FSNode& node)
{
    // The file the row shows, so that a path that names something else by now is refused.
    CleanupItem item(node.url(), node.size(), PathGuard::Purpose::general, node.expectedFileIfKnown());
    item.fromSavedResults = node.isFromSavedResults();
    return item;
}

// moveToTrash hands over this fuller item, while geometry, painting and hints ask about the plain
// cleanupItem.
CleanupItem FileNodeRow::scannedItem(const FSNode& node)
{
    CleanupItem item = cleanupItem(node);
    // A folder in no tool's place (cache, build output, package store) holds the user's own
    // files: it goes only with what the scan found in it.
    if (node.isFolderOnDisk() && !node.categoryID())
        item.content = ScannedContent{node.size(), node.newestChangeBelow(), node.entriesBelow(), node.byteSize()};
    return item;
}

// Speaks the painted name, size and path as one text. Of the reasons for a missing trash button,
// only lying in the trash is added.
QString FileNodeRow::accessibleText(const FSNode& node)
{
    QString text = node.name() + QStringLiteral(", ") + UiText::bytes(node.size()) + QStringLiteral(", ")
                   + UiText::t(QStringLiteral("Pfad")) + QStringLiteral(": ") + node.path();
    if (CleanupActionModel::isInTrash(node.url()))
        text += QStringLiteral(", ") + CleanupActionModel::notOfferedLabel(CleanupActionModel::NotOffered::inTrash);
    return text;
}

QString FileNodeRow::trashTitle()
{
    return UiText::t(QStringLiteral("In Papierkorb"));
}

// Lays the row out from its right end: the trash part first, then the size, and the name and path
// lines share what is left. The button's label, the hovered chip and the copied mark all alter
// widths, so the result holds only for the present state and is computed anew on each call.
FileNodeRow::Geometry FileNodeRow::geometry(const QRect& itemRect, const QModelIndex& index) const
{
    Geometry g;
    const FSNodePtr node = nodeAt(index);
    g.row = QRectF(itemRect).adjusted(0, kRowGap / 2.0, 0, -kRowGap / 2.0);
    const QRectF inner = g.row.adjusted(kPadX, kPadY, -kPadX, -kPadY);
    // The middle of the name and path lines: an outcome's lines below them leave it there.
    const double middle = inner.top() + linesHeight(index) / 2.0;
    // A 16 px icon is centred in the 20 px column, 2 px from its left edge.
    g.icon = QRectF(inner.left() + (kIconColumn - 16) / 2.0, middle - 8, 16, 16);

    const bool working = node && m_state.isCleanupInProgress({cleanupItem(*node)});
    const auto standIn = notOffered(node);
    // The button is measured with its present label, so the size and the name can shift when a
    // clean-up of the row begins or ends.
    const QSize trash = standIn ? CleanupActionButton::notOfferedSize(*standIn)
                                : CleanupActionButton::buttonSize(CleanupActionModel::label(trashTitle(), working), false);
    g.trash = QRectF(inner.right() - trash.width(), middle - trash.height() / 2.0, trash.width(), trash.height());
    const double sizeWidth = node ? FileRowPainting::sizeWidth(rowSizeFont(), node->size()) : 0.0;
    const double sizeHeight = QFontMetrics(rowSizeFont()).height();
    g.size = QRectF(g.trash.left() - kSpacing - sizeWidth, middle - sizeHeight / 2, sizeWidth, sizeHeight);

    const double left = inner.left() + kIconColumn + kSpacing;
    // In a row 400 wide from 0, left is 42 and the inner right end 388. With a button 100 wide and
    // a size 60 wide, the size starts at 218 and right is 208, which leaves 166 for the name. In a
    // very narrow row the lower bound keeps that width from going negative.
    const double right = std::max(left, g.size.left() - kSpacing);
    const double nameHeight = QFontMetrics(rowNameFont()).height();
    g.name = QRectF(left, inner.top(), right - left, nameHeight);

    const double lineTop = g.name.bottom() + kLineGap;
    const double lineHeight = pathLineHeight();
    const bool copied = node && isShowingCopied(node->id());
    const QSize revealSize = FileRowPainting::revealChipSize(m_chips.isHovered(index, int(Part::reveal)));
    const QSize copySize = FileRowPainting::copyChipSize(copied, m_chips.isHovered(index, int(Part::copy)));
    const double chipsWidth = revealSize.width() + kChipGap + copySize.width();
    // The chips follow the path directly, so their width and a gap of 6 are kept free first. With
    // 166 in the line and two chips of 16, 166 - 36 - 6 = 124 is left for the path, and the copy
    // chip then ends exactly at right.
    const double pathRoom = std::max(0.0, right - left - chipsWidth - 6);
    const QFontMetrics pathMetrics(rowPathFont());
    // Shortened by the same measure that draws it: the whole advance of a path can differ from
    // what eliding measures, which would shorten a path that fits.
    g.pathText = node ? pathMetrics.elidedText(visibleControlCharacters(node->path()), Qt::ElideMiddle, static_cast<int>(pathRoom))
                      : QString();
    // A short path takes only its own width, so the chips stand right behind it instead of at the
    // end of the column.
    const double pathWidth = std::min<double>(pathRoom, pathMetrics.boundingRect(g.pathText).width() + 2);
    g.path = QRectF(left, lineTop, pathWidth, lineHeight);
    const double chipsLeft = left + pathWidth + 6;
    g.reveal = QRectF(chipsLeft, lineTop + (lineHeight - revealSize.height()) / 2.0, revealSize.width(), revealSize.height());
    g.copy = QRectF(g.reveal.right() + kChipGap, lineTop + (lineHeight - copySize.height()) / 2.0, copySize.width(), copySize.height());

    if (node && hasBar(index)) {
        const qint64 maxSize = index.data(MaxSizeRole).toLongLong();
        g.bar = QRectF(left, lineTop + lineHeight + kLineGap, barWidth(right - left, node->size(), maxSize), kBarHeight);
    }
    // The outcome of a move that left the row has lines of its own under the row's, as wide as
    // the row, wrapped rather than cut.
    if (const auto it = node ? m_outcomes.constFind(node->id()) : m_outcomes.constEnd(); it != m_outcomes.constEnd()) {
        // Must match the extra height in sizeHint: the same gap, width and text measure. If the
        // two differed, the outcome would run into the next row or leave a hole. The 346 of a row
        // 400 wide, starting at 42, ends at 388, the row's inner right end.
        const double outcomeTop = inner.top() + linesHeight(index) + kLineGap;
        const double width = outcomeWidth(g.row.width());
        g.outcomeText = it->text;
        g.outcome = QRectF(left, outcomeTop, width, outcomeHeight(it->text, width));
    }
    return g;
}

FileNodeRow::Part FileNodeRow::partAt(const QRect& itemRect, const QModelIndex& index, const QPointF& position) const
{
    const Geometry g = geometry(itemRect, index);
    if (g.reveal.contains(position))
        return Part::reveal;
    if (g.copy.contains(position))
        return Part::copy;
    if (g.trash.adjusted(-4, -4, 4, 4).contains(position) && !notOffered(nodeAt(index)))
        return Part::trash;
    return Part::none;
}

QSize FileNodeRow::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // With a name line of 16 and a path line of 18, the lines take 16 + 3 + 18 = 37, or 43 with a
    // bar, and the row 4 + 20 + 43 = 67.
    int height = kRowGap + 2 * kPadY + static_cast<int>(std::ceil(linesHeight(index)));
    const FSNodePtr node = nodeAt(index);
    if (const auto it = node ? m_outcomes.constFind(node->id()) : m_outcomes.constEnd(); it != m_outcomes.constEnd()) {
        // As wide as the rows of the list showing it.
        const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
        // Before the view has a usable width, the outcome is measured as one unwrapped line;
        // wrapping it at 1 px would ask for an enormously tall row.
        const double width = outcomeWidth(view ? view->viewport()->width() : option.rect.width());
        height += kLineGap + outcomeHeight(it->text, width > 0 ? width : QFontMetrics(outcomeFont()).horizontalAdvance(it->text));
    }
    return {200, height};
}

void FileNodeRow::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    const FSNodePtr node = nodeAt(index);
    if (!node)
        return;
    // Uses the same geometry as partAt, so what is painted is what can be clicked.
    const Geometry g = geometry(option.rect, index);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    p->setPen(Qt::NoPen);
    p->setBrush(Design::color(R::panel));
    p->drawRoundedRect(g.row, 8, 8);

    Icons::paint(*p, g.icon, IconTable::resourcePath(node->isDirectory() ? DKIcon::folder : DKIcon::file), Design::color(R::accent));

    // Name (verbatim, one line), and the outcome of a move that left the row in place.
    if (const auto it = m_outcomes.constFind(node->id()); it != m_outcomes.constEnd()) {
        p->setFont(outcomeFont());
        // One failed item is enough for the warning colour, even if others were moved.
        p->setPen(Design::color(it->failed ? R::warning : R::success));
        p->drawText(g.outcome, Qt::AlignTop | Qt::AlignLeft | Qt::TextWordWrap, g.outcomeText);
    }
    FileRowPainting::paintLine(*p, g.name, rowNameFont(), R::text, visibleControlCharacters(node->name()));

    p->setFont(rowPathFont());
    p->setPen(Design::color(R::muted));
    // The rectangle is 8 px wider than the measured path, because Qt clips text to it and a last
    // glyph reaching past its measure would be cut.
    p->drawText(g.path.adjusted(0, 0, 8, 0), Qt::AlignVCenter | Qt::AlignLeft, g.pathText);

    FileRowPainting::paintPathChips(*p, g.reveal, g.copy, m_chips.isHovered(index, int(Part::reveal)),
                                    m_chips.isHovered(index, int(Part::copy)), isShowingCopied(node->id()));

    if (!g.bar.isEmpty()) {
        p->setPen(Qt::NoPen);
        p->setBrush(Design::color(R::signal, 0.45));
        p->drawRoundedRect(g.bar, 2, 2);
    }

    FileRowPainting::paintSize(*p, g.size, rowSizeFont(), node->size());

    if (const auto standIn = notOffered(node)) {
        CleanupActionButton::paintNotOffered(*p, g.trash, *standIn);
    } else {
        const bool working = m_state.isCleanupInProgress({cleanupItem(*node)});
        CleanupActionButton::paintButton(*p, g.trash, CleanupActionModel::label(trashTitle(), working),
                                         Design::color(R::danger), !working, false);
    }

    // The keyboard's place: the row, or the chip or button of the row that Tab reached.
    if (const auto* list = qobject_cast<const ActionRowListView*>(option.widget)) {
        const int row = index.row();
        if (list->showsFocusOn(row, ActionRowListView::kRowPart))
            ActionRowListView::paintFocusRing(*p, g.row, 8);
        else if (list->showsFocusOn(row, static_cast<int>(Part::reveal)))
            ActionRowListView::paintFocusRing(*p, g.reveal.adjusted(-2, -2, 2, 2), 7);
        else if (list->showsFocusOn(row, static_cast<int>(Part::copy)))
            ActionRowListView::paintFocusRing(*p, g.copy.adjusted(-2, -2, 2, 2), 7);
        else if (list->showsFocusOn(row, static_cast<int>(Part::trash)))
            ActionRowListView::paintFocusRing(*p, g.trash.adjusted(-3, -3, 3, 3), 8);
    }
    p->restore();
}

bool FileNodeRow::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // The chips object receives two callbacks: one finds the part under a point, the other carries
    // out that part's action. The delegate's parent serves as the dialog's parent when it is a
    // widget, which holds in FileNodeListView.
    return m_chips.mouseEvent(
        event, index, [&](const QPointF& at) { return int(partAt(option.rect, index, at)); },
        [&](int part) {
            switch (Part(part)) {
            case Part::reveal: reveal(index); break;
            case Part::copy: copy(index); break;
            case Part::trash: moveToTrash(index, qobject_cast<QWidget*>(parent())); break;
            case Part::none: break;
            }
        });
}

bool FileNodeRow::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    const FSNodePtr node = nodeAt(index);
    if (!node || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const Geometry g = geometry(option.rect, index);
    const QPointF at = event->pos();
    QString tip;
    if (g.reveal.contains(at))
        tip = UiText::t("path.reveal");
    else if (g.copy.contains(at))
        tip = UiText::t("path.copy");
    else if (const auto standIn = notOffered(node); g.trash.contains(at))
        tip = standIn ? CleanupActionModel::notOfferedHint(*standIn) : CleanupActionModel::accessibilityHint({cleanupItem(*node)});
    else if (g.path.contains(at))
        tip = node->path();
    else if (const auto it = m_outcomes.constFind(node->id()); it != m_outcomes.constEnd() && g.outcome.contains(at))
        tip = it->details.isEmpty() ? it->text : it->text + QStringLiteral("\n") + it->details;
    else if (g.name.contains(at))
        tip = node->name();
    // Between the parts, a tip still open from another part is hidden, and true tells the view
    // that the event is dealt with.
    if (tip.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), UiText::plainToolTip(tip), view);
    return true;
}

void FileNodeRow::setHover(const QModelIndex& index, Part part)
{
    m_chips.setHover(index, int(part));
}

void FileNodeRow::reveal(const QModelIndex& index)
{
    if (const FSNodePtr node = nodeAt(index))
        PathActions::revealItem(node->url());
}

void FileNodeRow::copy(const QModelIndex& index)
{
    // The copied mark is set only after the path was really copied, and by node id, so it belongs
    // to the file and not to a row number.
    const FSNodePtr node = nodeAt(index);
    if (!node || !PathActions::copyPath(node->path()))
        return;
    m_chips.markCopied(node->id().toString());
}

// Runs the whole move: checks, question, clean-up and outcome. It tests notOffered itself because
// the Delete key arrives here without going through partAt.
void FileNodeRow::moveToTrash(const QModelIndex& index, QWidget* dialogParent)
{
    const FSNodePtr node = nodeAt(index);
    if (!node || notOffered(node))
        return;
    const std::vector<CleanupItem> items{scannedItem(*node)};
    if (m_state.isCleanupInProgress(items))
        return;
    // Read before the question, because a QModelIndex does not survive a model reset and the list
    // may change while the dialog is open. After the answer only the node and these copies are
    // used.
    const QString sourceID = index.data(SourceIDRole).toString();
    const QString categoryID = index.data(CategoryIDRole).toString();
    // Asked a second time after the answer, since a clean-up of the same item can have begun while
    // the question stood open.
    if (!CleanupActionButton::confirm(items, std::nullopt, dialogParent) || m_state.isCleanupInProgress(items))
        return;
    // The result of an earlier attempt goes first, so that it does not stand beside the working
    // button, and the list takes back the row's extra height.
    if (m_outcomes.remove(node->id()) > 0)
        Q_EMIT outcomesChanged();
    const QUuid id = node->id();
    // The clean-up can end after the list and its delegate are gone; the guarded pointer then
    // turns null and the result is dropped here.
    QPointer<FileNodeRow> self(this);
    m_state.performCleanup(items, sourceID, categoryID, node->name(), [self, id](const CleanupOutcome& outcome) {
        if (!self)
            return;
        self->m_outcomes.insert(id, {CleanupActionModel::rowOutcomeText(outcome), CleanupActionModel::failureDetails(outcome),
                                     !outcome.failed.empty()});
        // The order matters: the new row height is announced first, then the repaint, and only
        // then may the view bring the keyboard back to the row.
        Q_EMIT self->outcomesChanged();
        Q_EMIT self->rowsChanged();
        if (!outcome.failed.empty())
            Q_EMIT self->moveRefused(id);
    });
    // Repaints the row at once, so that a running clean-up shows on its button.
    Q_EMIT rowsChanged();
}

// Nullopt means that no result is kept for the node, which differs from a result with an empty
// text.
std::optional<QString> FileNodeRow::outcomeText(const QUuid& nodeID) const
{
    const auto it = m_outcomes.constFind(nodeID);
    if (it == m_outcomes.constEnd())
        return std::nullopt;
    return it->text;
}

// ---------------------------------------------------------------- FileNodeListModel

FileNodeListModel::FileNodeListModel(QObject* parent) : QAbstractListModel(parent) {}

// Every pointer must be non-null, since data() dereferences the nodes for their name and
// accessible text. A maxSize below 1 leaves the rows without bars.
void FileNodeListModel::setRows(std::vector<FSNodePtr> nodes, QString sourceID, QString categoryID, qint64 maxSize)
{
    // All four fields change between the begin and the end of the reset, so a view never reads new
    // nodes with the old source or largest size.
    beginResetModel();
    m_nodes = std::move(nodes);
    m_sourceID = std::move(sourceID);
    m_categoryID = std::move(categoryID);
    m_maxSize = maxSize;
    endResetModel();
}

int FileNodeListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list has no children, so Qt expects 0 for a valid parent.
    return parent.isValid() ? 0 : static_cast<int>(m_nodes.size());
}

QVariant FileNodeListModel::data(const QModelIndex& index, int role) const
{
    // The test for a negative row has to come before the cast, which would turn it into a huge
    // unsigned number.
    if (!index.isValid() || index.row() < 0 || static_cast<size_t>(index.row()) >= m_nodes.size())
        return {};
    const FSNodePtr& node = m_nodes[static_cast<size_t>(index.row())];
    switch (role) {
    case Qt::DisplayRole: return node->name();
    case Qt::AccessibleTextRole: return FileNodeRow::accessibleText(*node);
    case FileNodeRow::NodeRole: return QVariant::fromValue(node);
    case FileNodeRow::SourceIDRole: return m_sourceID;
    case FileNodeRow::CategoryIDRole: return m_categoryID;
    case FileNodeRow::MaxSizeRole: return m_maxSize;
    default: return {};
    }
}

// ---------------------------------------------------------------- FileNodeListView

FileNodeListView::FileNodeListView(AppState& state, int maximumListHeight, QWidget* parent)
    : ActionRowListView(parent), m_delegate(new FileNodeRow(state, this)), m_maximumListHeight(maximumListHeight)
{
    setItemDelegate(m_delegate);
    setUniformItemSizes(true);
    FileRowChips::setUpList(this);
    // The 2 px above and below join the half gap inside the first and last row, so the ends of the
    // list get the full 4.
    setViewportMargins(0, kRowGap / 2, 0, kRowGap / 2);
    // The list paints no background of its own, so the surface behind it shows between the rows.
    QPalette p = palette();
    p.setColor(QPalette::Base, Qt::transparent);
    setPalette(p);
    viewport()->setAutoFillBackground(false);
    // The height is fixed to sizeHint, so whatever changes the content's height must call
    // updateGeometry, or the list keeps its old size.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // Only repaints. Changes that alter row heights come through outcomesChanged, which lays the
    // rows out anew.
    connect(m_delegate, &FileNodeRow::rowsChanged, viewport(), qOverload<>(&QWidget::update));
    connect(m_delegate, &FileNodeRow::moveRefused, this, &FileNodeListView::returnToRow);
    connect(m_delegate, &FileNodeRow::outcomesChanged, this, &FileNodeListView::relayoutRows);
}

void FileNodeListView::relayoutRows()
{
    // Rows of one height lay out at once however many there are; a row with an outcome is
    // taller, and only then are the rows measured one by one.
    setUniformItemSizes(!m_delegate->hasOutcomes());
    scheduleDelayedItemsLayout();
    // Lets the parent layout ask for the list's height again, which grows or shrinks with the
    // outcomes.
    updateGeometry();
}

void FileNodeListView::resizeEvent(QResizeEvent* event)
{
    ActionRowListView::resizeEvent(event);
    // An outcome wraps anew in the new width.
    if (m_delegate->hasOutcomes() && event->size().width() != event->oldSize().width())
        relayoutRows();
}

// Puts the keyboard back on the row whose move failed. The row is searched by node id, as its
// number may have changed since the click; if the node is no longer listed, nothing happens.
void FileNodeListView::returnToRow(const QUuid& nodeID)
{
    // Not while the user is on another screen, or in a dialog or another window.
    if (!model() || !isVisible() || !CleanupActionButton::keyboardMayReturnTo(this))
        return;
    for (int row = 0; row < model()->rowCount(); ++row) {
        const QModelIndex index = model()->index(row, 0);
        const FSNodePtr node = index.data(FileNodeRow::NodeRole).value<FSNodePtr>();
        if (!node || node->id() != nodeID)
            continue;
        if (currentIndex() != index)
            setCurrentIndex(index);
        setFocus(Qt::OtherFocusReason);
        revealFocus();
        return;
    }
}

void FileNodeListView::setModel(QAbstractItemModel* model)
{
    // The base must take the model first, because the updateGeometry below leads to contentHeight,
    // which reads model().
    ActionRowListView::setModel(model);
    const auto refit = [this] { updateGeometry(); };
    connect(model, &QAbstractItemModel::modelReset, this, refit);
    connect(model, &QAbstractItemModel::rowsInserted, this, refit);
    connect(model, &QAbstractItemModel::rowsRemoved, this, refit);
    updateGeometry();
}

// The height that shows all rows, up to m_maximumListHeight, beyond which the list scrolls. It is
// 0 without a model or rows.
int FileNodeListView::contentHeight() const
{
    if (!model() || model()->rowCount() == 0)
        return 0;
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QModelIndex first = model()->index(0, 0);
    const int row = m_delegate->sizeHint(option, first).height();
    // The gap added here is the room of the viewport margins, 2 above and 2 below. Three rows of
    // 67 give 201 + 4 = 205, and with a maximum of 150 the list gets 150. The product is taken in
    // 64 bits so that a very long list cannot overflow it.
    const qint64 total = static_cast<qint64>(row) * model()->rowCount() + kRowGap;
    if (!m_delegate->hasOutcomes() || total >= m_maximumListHeight)
        return static_cast<int>(std::min<qint64>(total, m_maximumListHeight));
    // Fewer rows than fill the list: the taller ones with an outcome count as they are.
    qint64 measured = kRowGap;
    // Stops once the maximum is reached. Rows of 67, 67 and 85 give 4 + 219 = 223.
    for (int r = 0; r < model()->rowCount() && measured < m_maximumListHeight; ++r)
        measured += m_delegate->sizeHint(option, model()->index(r, 0)).height();
    return static_cast<int>(std::min<qint64>(measured, m_maximumListHeight));
}

QSize FileNodeListView::sizeHint() const
{
    return {QListView::sizeHint().width(), contentHeight()};
}

QSize FileNodeListView::minimumSizeHint() const
{
    // The same height as sizeHint, so a layout short of room does not squeeze the list; the width
    // may shrink freely.
    return {0, contentHeight()};
}

void FileNodeListView::mouseMoveEvent(QMouseEvent* event)
{
    // The event's position and visualRect are both in viewport coordinates, so they go to partAt
    // unchanged. Off the rows the hover is cleared.
    const QModelIndex index = indexAt(event->position().toPoint());
    m_delegate->setHover(index, index.isValid() ? m_delegate->partAt(visualRect(index), index, event->position()) : FileNodeRow::Part::none);
    ActionRowListView::mouseMoveEvent(event);
}

void FileNodeListView::leaveEvent(QEvent* event)
{
    // No move event follows once the pointer has left, so a chip would otherwise stay marked as
    // hovered.
    m_delegate->setHover({}, FileNodeRow::Part::none);
    ActionRowListView::leaveEvent(event);
}

std::vector<int> FileNodeListView::partsOf(int row) const
{
    std::vector<int> parts{static_cast<int>(FileNodeRow::Part::reveal), static_cast<int>(FileNodeRow::Part::copy)};
    if (!model() || !m_delegate->notOffered(model()->index(row, 0).data(FileNodeRow::NodeRole).value<FSNodePtr>()))
        parts.push_back(static_cast<int>(FileNodeRow::Part::trash));
    return parts;
}

QRect FileNodeListView::partRect(int row, int part) const
{
    const QModelIndex index = model() ? model()->index(row, 0) : QModelIndex();
    if (!index.isValid())
        return {};
    const FileNodeRow::Geometry g = m_delegate->geometry(visualRect(index), index);
    switch (static_cast<FileNodeRow::Part>(part)) {
    // Rounds outwards to whole pixels, so the integer rectangle covers the painted part
    // completely.
    case FileNodeRow::Part::reveal: return g.reveal.toAlignedRect();
    case FileNodeRow::Part::copy: return g.copy.toAlignedRect();
    case FileNodeRow::Part::trash: return g.trash.toAlignedRect();
    case FileNodeRow::Part::none: break;
    }
    // A value that stands for no chip or button gives the whole row.
    return visualRect(index);
}

// The keyboard's counterpart to the click handling in editorEvent: it ends in the same delegate
// methods, so checks and confirmation are identical.
void FileNodeListView::activatePart(int row, int part)
{
    const QModelIndex index = model() ? model()->index(row, 0) : QModelIndex();
    if (!index.isValid())
        return;
    switch (static_cast<FileNodeRow::Part>(part)) {
    case FileNodeRow::Part::reveal: m_delegate->reveal(index); break;
    case FileNodeRow::Part::copy: m_delegate->copy(index); break;
    case FileNodeRow::Part::trash: m_delegate->moveToTrash(index, this); break;
    case FileNodeRow::Part::none: break;
    }
}

// Backspace counts with whatever modifiers, the left arrow only with exactly Alt. A list that does
// not go back leaves both keys to the usual handling.
bool FileNodeListView::isBackKey(const QKeyEvent* event) const
{
    return m_goesBack && (event->key() == Qt::Key_Backspace ||
                          (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier));
}

bool FileNodeListView::event(QEvent* event)
{
    // Alt+Left is the window's history shortcut; in a list that goes back it goes back a level first.
    if (event->type() == QEvent::ShortcutOverride && isBackKey(static_cast<QKeyEvent*>(event))) {
        // In Qt, accepting a ShortcutOverride makes the key arrive as an ordinary key press
        // instead of firing the shortcut; keyPressEvent then emits backRequested.
        event->accept();
        return true;
    }
    return ActionRowListView::event(event);
}

void FileNodeListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    // Comes before the tests of the current row, so going back also works in an empty list.
    if (isBackKey(event)) {
        Q_EMIT backRequested();
        return;
    }
    const bool onRow = current.isValid() && focusedPart() == kRowPart;
    // The keypad's Enter carries KeypadModifier, which must not count as a modifier here.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // Only with the focus on the row itself: on a chip or the button, Enter is left to the base
    // class. Delete and Copy below act on the current row whichever part has the focus.
    if (onRow && plain && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        m_delegate->reveal(current); // the file, shown in its folder
        return;
    }
    if (current.isValid() && plain && event->key() == Qt::Key_Delete) {
        m_delegate->moveToTrash(current, this); // behind the same confirmation as the button
        return;
    }
    // Taken before the base class, because Qt's item views answer Copy with the display text,
    // which here is the bare name and not the path.
    if (current.isValid() && event->matches(QKeySequence::Copy)) {
        m_delegate->copy(current);
        return;
    }
    ActionRowListView::keyPressEvent(event);
}

} // namespace drovenkel
