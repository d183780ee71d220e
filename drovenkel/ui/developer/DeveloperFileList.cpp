/*
 * Shows files as painted rows and turns clicks and keys on them into actions. geometryFor lays out
 * a row for both the delegate, which paints it, and partRect, which partAt uses for hit testing,
 * so a layout change belongs there. Mouse and keyboard both end in activate, which reveals or
 * copies directly but reports ticks and confirmed removals through signals. The list stores
 * neither state itself: ticks come from the callback given at construction, running removals from
 * AppState.
 */
#include "ui/developer/DeveloperFileList.h"

#include "state/AppState.h"
#include "ui/components/FileNodeRow.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/CleanupActionModel.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/PathActions.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace drovenkel {

using R = DKColorRole;

namespace {

constexpr int kPadLeft = 12;
constexpr int kPadRight = 4;
constexpr int kGap = 8;
constexpr int kTick = 15;
constexpr int kIcon = 13;

QFont developerNameFont() { return Typography::brandMono(12); }
QFont developerSizeFont() { return Typography::brandMono(12); }
QString removeTitle() { return UiText::t(QStringLiteral("In den Papierkorb")); }

QString pathOf(const FSNode& node)
{
    return node.path();
}

// The parts of one row, in the coordinates of the row rectangle handed to geometryFor. tick and
// remove stay empty where removal is not offered.
struct Geometry {
    QRect tick, icon, name, size, reveal, copy, remove;
};

// Works inwards from both ends: tick and icon from the left, then remove, copy, reveal and size
// from the right, each placed against the one before it. The name gets what remains, so the order
// of the steps matters.
Geometry geometryFor(const QRect& r, const FSNode& node, bool removable, bool working)
{
    Geometry g;
    const int middle = r.center().y();
    int left = r.left() + kPadLeft;
    if (removable) {
        // The click target is 21 pixels square, 3 more on each side than the 15 pixel box the
        // delegate centres in it.
        g.tick = QRect(left, middle - (kTick + 6) / 2, kTick + 6, kTick + 6);
        // QRect::right() is the last pixel inside, hence the + 1. The 3 takes back the target's
        // margin, so the gap counts from the drawn box: in a row starting at 0 the target covers
        // 12 to 32, the box 15 to 29, and the icon starts at 38, 8 pixels after the box.
        left = g.tick.right() + 1 + kGap - 3;
    }
    g.icon = QRect(left, middle - kIcon / 2, kIcon + 1, kIcon + 1);
    left = g.icon.right() + 1 + kGap;
    int right = r.right() - kPadRight;
    if (removable) {
        const QSize s = CleanupActionButton::buttonSize(CleanupActionModel::label(removeTitle(), working), false);
        g.remove = QRect(right - s.width() + 1, middle - s.height() / 2, s.width(), s.height());
        right = g.remove.left() - kGap;
    }
    const QFont chip = PathChip::chipFont();
    const QSize copy = PathChip::chipSize(chip, UiText::t("path.copy"), false);
    g.copy = QRect(right - copy.width() + 1, middle - copy.height() / 2, copy.width(), copy.height());
    const QSize reveal = PathChip::chipSize(chip, UiText::t("path.reveal"), false);
    g.reveal = QRect(g.copy.left() - 4 - reveal.width(), middle - reveal.height() / 2, reveal.width(), reveal.height());
    // Measured with the same font and text that the delegate draws, so the column is as wide as
    // this row's own size text.
    const int sizeWidth = QFontMetrics(developerSizeFont()).horizontalAdvance(UiText::bytes(node.size()));
    g.size = QRect(g.reveal.left() - kGap - sizeWidth, r.top(), sizeWidth, r.height());
    // In a row too narrow for all its parts the name shrinks to width 0 instead of getting a
    // negative one.
    g.name = QRect(left, r.top(), std::max(0, g.size.left() - kGap - left), r.height());
    return g;
}

} // namespace

// ---------------------------------------------------------------- model

class DeveloperFileList::Model : public QAbstractListModel {
public:
    explicit Model(std::vector<FSNodePtr> nodes, QObject* parent) : QAbstractListModel(parent), m_nodes(std::move(nodes)) {}
    // A flat list: a valid parent is a row, and rows have no children.
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_nodes.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= int(m_nodes.size()))
            return {};
        const FSNode& n = *m_nodes[size_t(index.row())];
        switch (role) {
        // The delegate draws from the node itself, so this text serves assistive tools and the
        // view's own lookups, not the painting.
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole: return n.name() + QStringLiteral(", ") + UiText::bytes(n.size());
        case Qt::ToolTipRole: return UiText::plainToolTip(pathOf(n));
        default: return {};
        }
    }
    // Returns null for a row out of range, including the -1 that stands for no row, so callers
    // test the pointer instead of the number. The node still belongs to the model.
    const FSNode* node(int row) const { return row >= 0 && row < int(m_nodes.size()) ? m_nodes[size_t(row)].get() : nullptr; }

private:
    // Filled at construction and not changed afterwards; the list's fixed height and the row
    // numbers rely on that.
    std::vector<FSNodePtr> m_nodes;
};

// ---------------------------------------------------------------- delegate

class DeveloperFileList::Delegate : public QStyledItemDelegate {
public:
    explicit Delegate(DeveloperFileList* list) : QStyledItemDelegate(list), m_list(list) {}

    // The width of 0 asks for no room of its own, as the view gives its rows the viewport's width.
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, rowHeight}; }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const FSNode* node = m_list->nodeAt(index.row());
        if (!node)
            return;
        // The view hands the same painter to row after row, so pen, brush, font and render hint
        // must be put back at the end.
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const bool ticked = m_list->isTicked(index.row());
        if (ticked)
            p->fillRect(option.rect, Design::color(R::signal, 0.06));
        // Marks the current row while the list has the keyboard focus. The inset of 1 keeps the
        // 1.5 pixel stroke, which reaches 0.75 outwards, inside the row.
        if (option.state & QStyle::State_HasFocus && m_list->hasFocus()) {
            p->setPen(QPen(Design::color(R::accent), 1.5));
            p->setBrush(Qt::NoBrush);
            p->drawRoundedRect(QRectF(option.rect).adjusted(1, 1, -1, -1), 5, 5);
        }
        // m_removable comes first, so a list without removal skips the lookup in the state.
        const bool working = m_list->m_removable && m_list->m_state.isCleanupInProgress({CleanupItem(node->url(), node->size())});
        const Geometry g = geometryFor(option.rect, *node, m_list->m_removable, working);
        if (m_list->m_removable) {
            const QRect box(g.tick.center().x() - kTick / 2, g.tick.center().y() - kTick / 2, kTick, kTick);
            Icons::paint(*p, box,
                         IconTable::symbolResourcePathOrQuestionMark(ticked ? QStringLiteral("checkmark.square.fill")
                                                                           : QStringLiteral("square")),
                         Design::color(ticked ? R::signal : R::muted));
        }
        Icons::paint(*p, g.icon,
                     IconTable::symbolResourcePathOrQuestionMark(node->isDirectory() ? QStringLiteral("folder") : QStringLiteral("doc")),
                     Design::color(R::muted));
        p->setFont(developerNameFont());
        p->setPen(Design::color(R::text));
        // Cutting in the middle keeps the start of the name and its extension readable.
        p->drawText(g.name, Qt::AlignVCenter | Qt::AlignLeft,
                    QFontMetrics(developerNameFont()).elidedText(node->name(), Qt::ElideMiddle, g.name.width()));
        p->setFont(developerSizeFont());
        p->setPen(Design::color(R::muted));
        p->drawText(g.size, Qt::AlignVCenter | Qt::AlignRight, UiText::bytes(node->size()));
        PathChip::paintChip(*p, g.reveal, QStringLiteral("folder"), UiText::t("path.reveal"), Design::color(R::accent), false);
        PathChip::paintChip(*p, g.copy, QStringLiteral("doc.on.doc"), UiText::t("path.copy"), Design::color(R::accent), false);
        if (m_list->m_removable)
            CleanupActionButton::paintButton(*p, g.remove, CleanupActionModel::label(removeTitle(), working), Design::color(R::danger),
                                             !working, false);
        p->restore();
    }

private:
    DeveloperFileList* m_list;
};

// ---------------------------------------------------------------- list

DeveloperFileList::DeveloperFileList(AppState& state, std::vector<FSNodePtr> nodes, bool removable,
                                     std::function<bool(const QUrl&)> isTicked, QWidget* parent)
    : QListView(parent), m_state(state), m_removable(removable), m_isTicked(std::move(isTicked)),
      m_model(new Model(std::move(nodes), this))
{
    setModel(m_model);
    setItemDelegate(new Delegate(this));
    setFrameShape(QFrame::NoFrame);
    // Lets the view measure one row for all, which holds because sizeHint returns the same height
    // for each.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // The page scrolls, not the list: it is as tall as its rows.
    setFixedHeight(rowCount() * rowHeight);
    setFocusPolicy(Qt::StrongFocus);
    // Gives the keys a row to act on as soon as the list gets the focus.
    if (rowCount() > 0)
        setCurrentIndex(m_model->index(0));
    // A removal's start and end change how its button is drawn.
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        // A repaint is enough, since the delegate asks the state again for each row it draws.
        if (f == AppState::Field::cleanupPathsInProgress)
            viewport()->update();
    });
}

int DeveloperFileList::rowCount() const
{
    return m_model->rowCount();
}

int DeveloperFileList::rowOf(const QUrl& url) const
{
    // A linear search; if two rows had the same URL, the first would be returned.
    for (int row = 0; row < rowCount(); ++row)
        if (m_model->node(row)->url() == url)
            return row;
    return -1;
}

const FSNode* DeveloperFileList::nodeAt(int row) const
{
    return m_model->node(row);
}

bool DeveloperFileList::isTicked(int row) const
{
    const FSNode* node = nodeAt(row);
    // The callback is tested before the call because calling an empty std::function throws.
    return m_removable && node && m_isTicked && m_isTicked(node->url());
}

QRect DeveloperFileList::partRect(int row, Part part) const
{
    const FSNode* node = nodeAt(row);
    if (!node)
        return {};
    const QRect r = visualRect(m_model->index(row));
    const Geometry g = geometryFor(r, *node, m_removable, false);
    switch (part) {
    case Part::tick: return g.tick;
    case Part::reveal: return g.reveal;
    case Part::copy: return g.copy;
    case Part::remove: return g.remove;
    case Part::none: break;
    }
    return {};
}

DeveloperFileList::Part DeveloperFileList::partAt(const QPoint& position, int* rowOut) const
{
    const QModelIndex index = indexAt(position);
    // The row is reported even when the point hits none of its parts: a press there still makes
    // the row current, and the tool tip can show its path.
    if (rowOut)
        *rowOut = index.isValid() ? index.row() : -1;
    if (!index.isValid())
        return Part::none;
    for (const Part part : {Part::tick, Part::reveal, Part::copy, Part::remove}) {
        const QRect r = partRect(index.row(), part);
        if (!r.isEmpty() && r.contains(position))
            return part;
    }
    return Part::none;
}

void DeveloperFileList::activate(int row, Part part)
{
    const FSNode* node = nodeAt(row);
    if (!node)
        return;
    const QUrl url = node->url();
    switch (part) {
    case Part::tick:
        // Space arrives here without any hit test, so a list without tick boxes has to be held
        // back at this point. The removal case checks for the same reason.
        if (m_removable)
            Q_EMIT tickToggled(url);
        break;
    case Part::reveal:
        PathActions::revealItem(url);
        break;
    case Part::copy:
        PathActions::copyPath(pathOf(*node));
        break;
    case Part::remove: {
        if (!m_removable)
            break;
        // Item and name are copied before the question is put, so nothing after it needs the node.
        const CleanupItem item = FileNodeRow::cleanupItem(*node);
        const QString name = node->name();
        if (m_state.isCleanupInProgress({item}))
            break;
        // The state is asked a second time because a removal of the same file may have begun while
        // the question was open.
        if (CleanupActionButton::confirm({item}, std::nullopt, window()) && !m_state.isCleanupInProgress({item}))
            Q_EMIT removeConfirmed(item, name);
        break;
    }
    case Part::none:
        break;
    }
}

void DeveloperFileList::mousePressEvent(QMouseEvent* event)
{
    int row = -1;
    const Part part = partAt(event->position().toPoint(), &row);
    // Done before the action, so that keys pressed afterwards apply to the row just clicked.
    if (row >= 0)
        setCurrentIndex(m_model->index(row));
    // A press on a part acts at once and does not reach the base class; other presses keep the
    // view's usual handling.
    if (event->button() == Qt::LeftButton && part != Part::none) {
        activate(row, part);
        event->accept();
        return;
    }
    QListView::mousePressEvent(event);
}

void DeveloperFileList::keyPressEvent(QKeyEvent* event)
{
    // Without a current item the row is -1, and the key goes to the base class.
    const int row = currentIndex().row();
    if (row >= 0 && event->key() == Qt::Key_Space) {
        activate(row, Part::tick);
        return;
    }
    if (row >= 0 && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        activate(row, Part::remove);
        return;
    }
    QListView::keyPressEvent(event);
}

bool DeveloperFileList::viewportEvent(QEvent* event)
{
    // Answered here rather than by the view's default, which would show the model's one tip for
    // the whole row, so that each part can have its own.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        int row = -1;
        const Part part = partAt(help->pos(), &row);
        QString text;
        switch (part) {
        case Part::tick: text = UiText::t("dev.file.tick"); break;
        case Part::reveal: text = UiText::t("path.reveal"); break;
        case Part::copy: text = UiText::t("path.copy"); break;
        case Part::remove: text = removeTitle(); break;
        case Part::none:
            // Over the name, icon or size the tip is the full path. Below the last row the node is
            // null, the text stays empty and a tip still showing is hidden.
            if (const FSNode* node = nodeAt(row))
                text = pathOf(*node);
            break;
        }
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), UiText::plainToolTip(text), viewport());
        return true;
    }
    return QListView::viewportEvent(event);
}

} // namespace drovenkel
