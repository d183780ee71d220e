/*
 * Shows the downloads as a list grouped by age, below totals, type chips and the result of the
 * last cleanup. DownloadsView listens to the state and rebuilds: it filters the entries by the
 * chosen type, splits them by age and hands the groups to DownloadListModel, which flattens them
 * into heading and entry rows. The delegate lays out, paints and hit-tests those rows, and its
 * moves to the Trash report back through cleanupFinished. The rows hold plain pointers into the
 * state's entries, so the model must be filled again whenever that vector changes.
 */
#include "ui/files/DownloadsView.h"
#include "ui/design/PanelParts.h"
#include "ui/design/SourceUnavailableView.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/components/FileRowPainting.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/CleanupActionModel.h"
#include "ui/design/CleanupOutcomeView.h"
#include "ui/design/Design.h"
#include "ui/design/FlowRowLayout.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/PathActions.h"
#include "ui/design/ScreenCleanupOutcome.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/files/FilesWidgets.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
using DownloadType = DownloadEntry::FileType;

namespace {

constexpr int kInsetX = 20;
constexpr int kRowPadY = 4;
constexpr int kSpacing = 12;
constexpr int kChipGap = 4;

QFont downloadNameFont() { return Typography::brandBody(13); }
QFont dateFont() { return Typography::brandBody(11); }
QFont downloadSizeFont() { return Typography::brandMono(12); }
QFont headerFont() { return Typography::brandBody(11, QFont::DemiBold); }

// The platform's own tints of the file types; `other` stays muted.
QColor typeColor(DownloadType type)
{
    // Read on each call, so a row painted after a switch of appearance gets the matching tint.
    const bool dark = Design::isDark();
    switch (type) {
    case DownloadType::image: return dark ? QColor(10, 132, 255) : QColor(0, 122, 255);
    case DownloadType::video: return dark ? QColor(191, 90, 242) : QColor(175, 82, 222);
    case DownloadType::audio: return dark ? QColor(255, 55, 95) : QColor(255, 45, 85);
    case DownloadType::document: return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
    case DownloadType::archive: return dark ? QColor(255, 214, 10) : QColor(230, 180, 0);
    case DownloadType::other: break;
    }
    return Design::color(R::muted);
}

QString pathOf(const DownloadEntry& e)
{
    return e.url.toLocalFile();
}

// A type chip: its title and its total, on the accent while chosen.
class TypeChip : public QAbstractButton {
public:
    // The selection is fixed for the life of the chip, and painting goes by m_selected. A new
    // choice shows because DownloadsView replaces the chips, not because a chip changes its own
    // look.
    TypeChip(const QString& title, qint64 bytes, bool selected, QWidget* parent)
        : QAbstractButton(parent), m_figure(UiText::bytes(bytes)), m_selected(selected)
    {
        setText(title);
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(title + QStringLiteral(", ") + m_figure);
        setCheckable(true);
        setChecked(selected);
    }
    QSize sizeHint() const override
    {
        // The title is measured in its bolder, selected font even for a chip that is not chosen,
        // so choosing it does not shift its neighbours. A title of 40 and a figure of 30 pixels
        // give 12 + 40 + 6 + 30 + 12 + 1 = 101.
        const QFontMetrics title(Typography::brandBody(12, QFont::DemiBold));
        const QFontMetrics figure(Typography::brandBody(11));
        return {12 + title.horizontalAdvance(text()) + 6 + figure.horizontalAdvance(m_figure) + 12 + 1,
                std::max(title.height(), figure.height()) + 12};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(Qt::NoPen);
        const QColor accent = Design::color(R::accent);
        p.setBrush(m_selected ? accent : Design::color(R::panel));
        p.drawRoundedRect(r, 8, 8);
        // Hover and press are a thin veil of the text colour over the panel. A chosen chip gets
        // none, because its accent fill already sets it apart.
        if (!m_selected && (isDown() || underMouse())) {
            p.setBrush(Design::color(R::text, isDown() ? 0.08 : 0.04));
            p.drawRoundedRect(r, 8, 8);
        }
        const QColor onAccent = Design::onFill(accent);
        // Painting uses the real weight, so the figure sits 6 pixels after the title as drawn. In
        // a chip that is not chosen, any width saved by the lighter title is left over at the
        // right edge.
        const QFont titleFont = Typography::brandBody(12, m_selected ? QFont::DemiBold : QFont::Normal);
        p.setFont(titleFont);
        p.setPen(m_selected ? onAccent : Design::color(R::text));
        const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(text());
        p.drawText(QRectF(12, 0, titleWidth + 1, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        p.setFont(Typography::brandBody(11));
        QColor figure = m_selected ? onAccent : Design::color(R::muted);
        if (m_selected)
            figure.setAlphaF(0.8f);
        p.setPen(figure);
        p.drawText(QRectF(12 + titleWidth + 6, 0, width() - titleWidth - 18, height()), Qt::AlignVCenter | Qt::AlignLeft, m_figure);
        FilesWidgets::paintFocusRing(this, QRectF(rect()), 8);
    }
    // The fill depends on underMouse(), so entering and leaving each have to ask for a repaint.
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }
    void keyPressEvent(QKeyEvent* event) override
    {
        // Enter clicks the chip too; other keys, Space among them, go to the base class.
        if (FilesWidgets::isEnter(event))
            click();
        else
            QAbstractButton::keyPressEvent(event);
    }

private:
    QString m_figure;
    bool m_selected;
};

} // namespace

// ---------------------------------------------------------------- DownloadListModel

DownloadListModel::DownloadListModel(QObject* parent) : QAbstractListModel(parent) {}

// Flattens the three groups into one list, a heading row before the entries of each group that has
// some. Two old entries, no mid ones and one recent give five rows: heading, entry, entry,
// heading, entry. A row has either a header or an entry, never both, and the other methods tell
// the two kinds apart by that. The entry pointers are stored as given and must stay valid until
// the next call.
void DownloadListModel::setGroups(const DownloadsModel::AgeGroups& groups)
{
    // The reset has to enclose the whole change: attached views drop their indexes, which would
    // otherwise point at rows whose entries have been replaced.
    beginResetModel();
    m_rows.clear();
    const auto add = [&](DownloadsModel::AgeGroup g, const std::vector<const DownloadEntry*>& entries) {
        if (entries.empty())
            return;
        m_rows.push_back({g, nullptr});
        for (const DownloadEntry* e : entries)
            m_rows.push_back({std::nullopt, e});
    };
    add(DownloadsModel::AgeGroup::old, groups.old);
    add(DownloadsModel::AgeGroup::mid, groups.mid);
    add(DownloadsModel::AgeGroup::recent, groups.recent);
    endResetModel();
}

// Walks up from the row to the nearest heading. With headings at rows 0 and 3, row 2 gives 0 and
// row 4 gives 3. A row past the end starts from the last one, and an empty list gives -1. As
// setGroups puts a heading first, a list with rows always yields one for a row of 0 or more.
int DownloadListModel::headerRowFor(int row) const
{
    for (int r = std::min<int>(row, static_cast<int>(m_rows.size()) - 1); r >= 0; --r)
        if (m_rows[size_t(r)].header)
            return r;
    return -1;
}

int DownloadListModel::rowCount(const QModelIndex& parent) const
{
    // A flat list: rows have no children, so a valid parent must report 0.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant DownloadListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || size_t(index.row()) >= m_rows.size())
        return {};
    const Row& row = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        if (row.header)
            return UiText::t(DownloadsModel::groupTitleKey(*row.header));
        // The spoken text joins name, size and, if known, date, since the painted row consists of
        // separate pieces that carry no text of their own.
        return row.entry->name + QStringLiteral(", ") + UiText::bytes(row.entry->size)
               + (row.entry->lastModified ? QStringLiteral(", ") + L10n::mediumDate(*row.entry->lastModified, UiText::locale()) : QString());
    // The pointer travels as const void*, and readers must ask for exactly that type before
    // casting back. A heading row gives an empty variant, which they receive as a null pointer.
    case EntryRole: return row.entry ? QVariant::fromValue(static_cast<const void*>(row.entry)) : QVariant();
    case HeaderRole: return static_cast<bool>(row.header);
    case GroupRole: return row.header ? static_cast<int>(*row.header) : -1;
    default: return {};
    }
}

// ---------------------------------------------------------------- DownloadRowDelegate

namespace {

// Null for a heading row and for an invalid index, so callers have to check the result before
// using it.
const DownloadEntry* entryAt(const QModelIndex& index)
{
    return static_cast<const DownloadEntry*>(index.data(DownloadListModel::EntryRole).value<const void*>());
}

} // namespace

DownloadRowDelegate::DownloadRowDelegate(AppState& state, QObject* parent)
    : QStyledItemDelegate(parent), m_state(state), m_chips(this, [this] { Q_EMIT rowsChanged(); })
{
}

std::optional<CleanupActionModel::NotOffered> DownloadRowDelegate::notOffered(const DownloadEntry& e) const
{
    // Asked anew on each call rather than stored with the row, so a change to the protected
    // folders takes effect with the next paint or click.
    return CleanupActionModel::notOffered(e.url, [this](const QUrl& url) { return m_state.isProtected(url); });
}

int DownloadRowDelegate::headerHeight()
{
    // Both sizeHint and the pinned heading in DownloadListView take their height from here; if
    // they differed, the pinned copy would not cover the heading row beneath it.
    return QFontMetrics(headerFont()).height() + 16;
}

void DownloadRowDelegate::paintHeader(QPainter& p, const QRectF& rect, DownloadsModel::AgeGroup group)
{
    p.save();
    // The fill must be opaque, because the pinned heading is drawn over rows that are already
    // painted.
    p.fillRect(rect, Design::color(R::content));
    p.setFont(headerFont());
    p.setPen(Design::color(group == DownloadsModel::AgeGroup::old ? R::warning : R::muted));
    p.drawText(rect.adjusted(kInsetX, 0, -kInsetX, 0), Qt::AlignVCenter | Qt::AlignLeft, UiText::t(DownloadsModel::groupTitleKey(group)));
    p.restore();
}

// Places the parts of an entry row from right to left: Trash button, copy chip, reveal chip, size;
// the name and date get what remains. Both paint and partAt call this, so what is drawn and what
// reacts to the mouse agree. The result depends on the current hover, copied and in-progress
// state, so it must be worked out again each time and not kept.
DownloadRowDelegate::Geometry DownloadRowDelegate::geometry(const QRect& itemRect, const DownloadEntry& e) const
{
    Geometry g;
    // The extra pixel at the bottom is kept free for the divider that paint draws there.
    const QRectF inner = QRectF(itemRect).adjusted(kInsetX, kRowPadY, -kInsetX, -kRowPadY - 1);
    const double middle = inner.center().y();
    g.icon = QRectF(inner.left() + 4, middle - 8, 16, 16);
    // The state is asked with the same item that moveToTrash passes on, and the button is measured
    // with the label for that state. paint has to choose the label the same way, or the text would
    // not fit its rectangle.
    const bool working = m_state.isCleanupInProgress({DownloadsModel::cleanupItem(e)});
    const auto standIn = notOffered(e);
    const QSize trash = standIn
        ? CleanupActionButton::notOfferedSize(*standIn)
        : CleanupActionButton::buttonSize(CleanupActionModel::label(UiText::t("In den Papierkorb"), working), true);
    g.trash = QRectF(inner.right() - trash.width(), middle - trash.height() / 2.0, trash.width(), trash.height());
    const QPersistentModelIndex& hovered = m_chips.hoverIndex();
    // Only the entry is known here, not its index, so the hovered row is recognised by its entry
    // pointer. The validity check comes first because the hovered index may have been dropped by a
    // model reset.
    const bool revealOn = m_chips.hoverPart() == int(Part::reveal) && hovered.isValid() && entryAt(hovered) == &e;
    const bool copied = m_chips.isCopied(pathOf(e));
    const bool copyOn = m_chips.hoverPart() == int(Part::copy) && hovered.isValid() && entryAt(hovered) == &e;
    const QSize copySize = FileRowPainting::copyChipSize(copied, copyOn);
    const QSize revealSize = FileRowPainting::revealChipSize(revealOn);
    g.copy = QRectF(g.trash.left() - kSpacing - copySize.width(), middle - copySize.height() / 2.0, copySize.width(), copySize.height());
    g.reveal = QRectF(g.copy.left() - kChipGap - revealSize.width(), middle - revealSize.height() / 2.0, revealSize.width(),
                      revealSize.height());
    const double sizeWidth = FileRowPainting::sizeWidth(downloadSizeFont(), e.size) + 1;
    g.size = QRectF(g.reveal.left() - kSpacing - sizeWidth, inner.top(), sizeWidth, inner.height());
    // The icon is centred in a column 24 wide, followed by the usual gap. For a row starting at 0
    // the icon spans 24 to 40 and the text begins at 56.
    const double left = inner.left() + 24 + kSpacing;
    // In a very narrow window the size can move left of the text column; the limit then makes the
    // name's width 0 instead of negative.
    const double right = std::max(left, g.size.left() - kSpacing);
    const double nameHeight = QFontMetrics(downloadNameFont()).height();
    // Name and date are centred as one block with 2 pixels between them. Without a date the name
    // alone is centred, and paint must not use the date rectangle.
    if (e.lastModified) {
        const double dateHeight = QFontMetrics(dateFont()).height();
        const double top = middle - (nameHeight + 2 + dateHeight) / 2;
        g.name = QRectF(left, top, right - left, nameHeight);
        g.date = QRectF(left, top + nameHeight + 2, right - left, dateHeight);
    } else {
        g.name = QRectF(left, middle - nameHeight / 2, right - left, nameHeight);
    }
    return g;
}

DownloadRowDelegate::Part DownloadRowDelegate::partAt(const QRect& itemRect, const QModelIndex& index, const QPointF& at) const
{
    const DownloadEntry* e = entryAt(index);
    if (!e)
        return Part::none;
    const Geometry g = geometry(itemRect, *e);
    if (g.reveal.contains(at))
        return Part::reveal;
    if (g.copy.contains(at))
        return Part::copy;
    if (g.trash.adjusted(-4, -4, 4, 4).contains(at) && !notOffered(*e))
        return Part::trash;
    return Part::none;
}

void DownloadRowDelegate::setHover(const QModelIndex& index, Part part)
{
    m_chips.setHover(index, int(part));
}

QSize DownloadRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const
{
    if (index.data(DownloadListModel::HeaderRole).toBool())
        return {200, headerHeight()};
    // Room for a date is reserved even when an entry has none, so entry rows share one height. The
    // 1 matches the divider pixel that geometry keeps free. If both lines need 30 pixels in total,
    // the row is 30 + 8 + 1 + 4 = 43 high.
    const int text = QFontMetrics(downloadNameFont()).height() + 2 + QFontMetrics(dateFont()).height();
    return {200, std::max(text, 24) + 2 * kRowPadY + 1 + 4};
}

void DownloadRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (index.data(DownloadListModel::HeaderRole).toBool()) {
        paintHeader(*p, QRectF(option.rect), static_cast<DownloadsModel::AgeGroup>(index.data(DownloadListModel::GroupRole).toInt()));
        return;
    }
    const DownloadEntry* e = entryAt(index);
    if (!e)
        return;
    // Taken once per paint and used for all parts, so they share one hover and progress state.
    const Geometry g = geometry(option.rect, *e);
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(Design::color(R::signal), 2));
        p->setBrush(Qt::NoBrush);
        p->drawRoundedRect(QRectF(option.rect).adjusted(kInsetX - 6, 2, -kInsetX + 6, -2), 6, 6);
    }
    Icons::paint(*p, g.icon, IconTable::symbolResourcePathOrQuestionMark(DownloadsModel::typeSymbol(e->fileType)), typeColor(e->fileType));
    FileRowPainting::paintLine(*p, g.name, downloadNameFont(), R::text, e->name, Qt::ElideMiddle);
    if (e->lastModified) {
        p->setFont(dateFont());
        p->setPen(Design::color(R::muted));
        p->drawText(g.date, Qt::AlignVCenter | Qt::AlignLeft, L10n::mediumDate(*e->lastModified, UiText::locale()));
    }
    FileRowPainting::paintSize(*p, g.size, downloadSizeFont(), e->size);
    FileRowPainting::paintPathChips(*p, g.reveal, g.copy, m_chips.isHovered(index, int(Part::reveal)),
                                    m_chips.isHovered(index, int(Part::copy)), m_chips.isCopied(pathOf(*e)));
    // The same question decides the width in geometry and the click in partAt, so all three have
    // to go by notOffered.
    if (const auto standIn = notOffered(*e)) {
        CleanupActionButton::paintNotOffered(*p, g.trash, *standIn);
    } else {
        const bool working = m_state.isCleanupInProgress({DownloadsModel::cleanupItem(*e)});
        CleanupActionButton::paintButton(*p, g.trash, CleanupActionModel::label(UiText::t("In den Papierkorb"), working),
                                         Design::color(R::danger), !working, true);
    }
    p->setPen(Qt::NoPen);
    // bottom() of a QRect is its last pixel row, not the one after it, so the line stays inside
    // this item and the next row does not paint over it.
    p->fillRect(QRectF(option.rect.left() + kInsetX, option.rect.bottom(), option.rect.width() - 2 * kInsetX, 1), Design::color(R::divider));
    p->restore();
}

bool DownloadRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option, const QModelIndex& index)
{
    // partAt finds no part in a row without an entry.
    return m_chips.mouseEvent(
        event, index, [&](const QPointF& at) { return int(partAt(option.rect, index, at)); },
        [&](int part) {
            const DownloadEntry& e = *entryAt(index);
            switch (Part(part)) {
            case Part::reveal: PathActions::revealItem(e.url); break;
            case Part::copy:
                // The copied mark appears only when the copy succeeded. It is kept by path and not
                // by row, so it can still be matched after the list has been refilled.
                if (PathActions::copyPath(pathOf(e)))
                    m_chips.markCopied(pathOf(e));
                break;
            // The parent is the list view that created the delegate, so the confirmation dialog
            // belongs to the right window.
            case Part::trash: moveToTrash(e, qobject_cast<QWidget*>(parent())); break;
            case Part::none: break;
            }
        });
}

// Reached both from a click on the button and from the keyboard. The checks therefore sit here and
// not in the callers: an entry that is not offered, or is already being moved, ends the call
// without a dialog.
void DownloadRowDelegate::moveToTrash(const DownloadEntry& entry, QWidget* dialogParent)
{
    const std::vector<CleanupItem> items{DownloadsModel::cleanupItem(entry)};
    if (notOffered(entry) || m_state.isCleanupInProgress(items))
        return;
    // The entry may be gone once the dialog closes: keep what the move needs.
    const QString name = entry.name;
    // Asked a second time after the dialog, because events run while it is open and the same file
    // may have been started on from elsewhere. Declining ends the call with nothing changed.
    if (!CleanupActionButton::confirm(items, std::nullopt, dialogParent) || m_state.isCleanupInProgress(items))
        return;
    // The outcome may arrive after the view and its delegate are gone, and the guarded pointer
    // then turns null and the signal is skipped.
    QPointer<DownloadRowDelegate> self(this);
    m_state.performCleanup(items, QStringLiteral("downloads"), QStringLiteral("downloads.file"), name,
                           [self](const CleanupOutcome& outcome) {
                               if (self)
                                   Q_EMIT self->cleanupFinished(outcome);
                           });
    // Asks for a repaint so that the button reflects the move in progress.
    Q_EMIT rowsChanged();
}

// ---------------------------------------------------------------- DownloadListView

DownloadListView::DownloadListView(AppState& state, QWidget* parent)
    : QListView(parent), m_delegate(new DownloadRowDelegate(state, this)), m_model(new DownloadListModel(this))
{
    setModel(m_model);
    setItemDelegate(m_delegate);
    FileRowChips::setUpList(this);
    // Rows are laid out in batches of 500 with events handled in between, so a long list does not
    // block the window while it is measured.
    setLayoutMode(QListView::Batched);
    setBatchSize(500);
    QPalette p = palette();
    p.setColor(QPalette::Base, Design::color(R::content));
    setPalette(p);
    // A repaint is enough when a chip changes, as the parts are placed anew in each paint and the
    // row height does not depend on them. The overload without arguments has to be picked
    // explicitly, since update has several.
    connect(m_delegate, &DownloadRowDelegate::rowsChanged, viewport(), qOverload<>(&QWidget::update));
    // These two fields change how a row looks but not which rows exist. New entries arrive through
    // DownloadsView, which refills the model.
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        if (f == AppState::Field::cleanupPathsInProgress || f == AppState::Field::protectedFolders)
            viewport()->update();
    });
}

void DownloadListView::paintEvent(QPaintEvent* event)
{
    // The rows come first, because the heading has to lie on top of them.
    QListView::paintEvent(event);
    // The heading of the group at the top stays in view.
    const QModelIndex top = indexAt(QPoint(1, 1));
    if (!top.isValid())
        return;
    const int header = m_model->headerRowFor(top.row());
    if (header < 0)
        return;
    QPainter p(viewport());
    // headerRowFor returns only rows that have a header, so the optional holds a value here.
    const auto group = *m_model->rows()[size_t(header)].header;
    const int h = DownloadRowDelegate::headerHeight();
    // The next heading pushes the pinned one up as it arrives.
    int offset = 0;
    // Looks only at the rows that start within the height of the pinned heading. With a height of
    // 30 and the next heading at 12, the offset is 12 - 30 = -18, so the pinned one ends exactly
    // where the next begins. If none is that close, the offset stays 0.
    for (int r = top.row() + 1; r < m_model->rowCount(); ++r) {
        const QRect rect = visualRect(m_model->index(r, 0));
        if (rect.top() >= h)
            break;
        if (m_model->rows()[size_t(r)].header) {
            offset = rect.top() - h;
            break;
        }
    }
    DownloadRowDelegate::paintHeader(p, QRectF(0, offset, viewport()->width(), h), group);
}

void DownloadListView::mouseMoveEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // The part is found from the row's current rectangle. Over empty space the index is invalid
    // and the hover is cleared, so no chip stays lit.
    m_delegate->setHover(index, index.isValid() ? m_delegate->partAt(visualRect(index), index, event->position())
                                                : DownloadRowDelegate::Part::none);
    QListView::mouseMoveEvent(event);
}

void DownloadListView::leaveEvent(QEvent* event)
{
    // No further move event arrives once the pointer has left, so the hover has to be cleared
    // here.
    m_delegate->setHover({}, DownloadRowDelegate::Part::none);
    QListView::leaveEvent(event);
}

void DownloadListView::keyPressEvent(QKeyEvent* event)
{
    const QModelIndex current = currentIndex();
    const auto* e = current.isValid() ? static_cast<const DownloadEntry*>(current.data(DownloadListModel::EntryRole).value<const void*>())
                                      : nullptr;
    // A heading has no entry, so its keys fall through to the base class and still move through
    // the list. Delete and Backspace take the same route as the button, including the
    // confirmation.
    if (e && (event->key() == Qt::Key_Delete || event->key() == Qt::Key_Backspace)) {
        m_delegate->moveToTrash(*e, this);
        return;
    }
    if (e && (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)) {
        PathActions::revealItem(e->url);
        return;
    }
    QListView::keyPressEvent(event);
}

// ---------------------------------------------------------------- DownloadsView

DownloadsView::DownloadsView(AppState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_lastOutcome(new ScreenCleanupOutcome(state, {AppState::Field::downloadEntries}, this))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(m_lastOutcome, &ScreenCleanupOutcome::changed, this, &DownloadsView::showLastOutcome);
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        if (f == AppState::Field::downloadEntries || f == AppState::Field::downloadsStatus)
            rebuild();
    });
    // The signal reports only later changes, so the first state has to be built here.
    rebuild();
}

// No type means all of them. Choosing the current type again leaves early, and any other choice
// rebuilds, which also replaces the chips so that the new one is marked.
void DownloadsView::selectType(std::optional<DownloadEntry::FileType> type)
{
    if (type == m_selected)
        return;
    m_selected = type;
    rebuild();
}

QString DownloadsView::totalText() const { return m_total ? m_total->text() : QString(); }
QString DownloadsView::countText() const { return m_count ? m_count->text() : QString(); }
// isHidden() is true only for a widget hidden explicitly, whereas isVisible() would also be false
// as long as the window has not been shown.
QString DownloadsView::outcomeText() const { return m_outcome && !m_outcome->isHidden() ? m_outcome->summaryText() : QString(); }

// The outcome itself is kept in m_lastOutcome, which lives as long as this view. The widget
// showing it goes away with the main area, so it may be null here, and rebuild calls this again
// once it has made a new one.
void DownloadsView::showLastOutcome()
{
    if (!m_outcome)
        return;
    const auto& outcome = m_lastOutcome->outcome();
    if (outcome)
        m_outcome->showOutcome(*outcome);
    m_outcome->setVisible(outcome.has_value());
}

// Switches between a placeholder and the main area, only one of which exists at a time. The main
// area is made when the first entries arrive and kept over later rebuilds, which renew just the
// figures, the chips and the rows. That way the list widget stays the same when the type or the
// entries change.
void DownloadsView::rebuild()
{
    const auto& entries = m_state.downloadEntries();
    if (entries.empty()) {
        if (m_main) {
            // deleteLater waits for the event loop, so the old area is hidden first, or it would
            // show beside the placeholder until then. The list, outcome and chips are its children
            // and go with it, hence the pointers are cleared as well.
            m_main->hide();
            m_main->deleteLater();
            m_main = nullptr;
            m_list = nullptr;
            m_outcome = nullptr;
            m_chips.clear();
        }
        // A download folder the scan did not cover is not "no downloads": say why.
        if (m_placeholder) {
            m_placeholder->hide();
            m_placeholder->deleteLater();
        }
        const auto status = m_state.downloadsStatus();
        // A status that is missing, or that says the folder was available, leads to the general
        // placeholder. It is made anew each time, since the status may have changed while there
        // were still no entries.
        m_placeholder = status && !status->isAvailable()
            ? makeSourceUnavailableView(QStringLiteral("arrow.down.circle"), std::nullopt, *status, this)
            : makePlaceholderView(AppSection::downloads, false, this);
        m_column->addWidget(m_placeholder, 1);
        return;
    }
    if (m_placeholder) {
        m_placeholder->hide();
        m_placeholder->deleteLater();
        m_placeholder = nullptr;
    }
    if (!m_main) {
        m_main = new QWidget(this);
        auto* column = new QVBoxLayout(m_main);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        auto* header = new QHBoxLayout;
        header->setContentsMargins(kInsetX, 14, kInsetX, 14);
        header->setSpacing(24);
        auto* left = new QVBoxLayout;
        left->setSpacing(4);
        left->addWidget(UiText::label(UiText::t(QStringLiteral("downloads.total")), Typography::brandBody(12), R::muted, 1.0, m_main));
        m_total = UiText::label(QString(), Typography::brandDisplay(22, QFont::DemiBold), R::text, 1.0, m_main);
        left->addWidget(m_total);
        header->addLayout(left);
        header->addStretch(1);
        auto* right = new QVBoxLayout;
        right->setSpacing(4);
        auto* countLabel = UiText::label(UiText::t(QStringLiteral("downloads.count")), Typography::brandBody(12), R::muted, 1.0, m_main);
        countLabel->setAlignment(Qt::AlignRight);
        right->addWidget(countLabel);
        m_count = UiText::label(QString(), Typography::brandDisplay(22, QFont::DemiBold), R::text, 1.0, m_main);
        m_count->setAlignment(Qt::AlignRight);
        right->addWidget(m_count);
        header->addLayout(right);
        column->addLayout(header);
        column->addWidget(dividerLine(m_main));
        // The chips wrap onto a second line rather than hide a type behind the edge.
        m_chipStrip = new QWidget(m_main);
        auto* strip = new FlowRowLayout(8, 8, m_chipStrip);
        strip->setContentsMargins(kInsetX, 10, kInsetX, 10);
        column->addWidget(m_chipStrip);
        column->addWidget(dividerLine(m_main));
        m_outcome = new CleanupOutcomeView(Typography::brandBody(11), m_main);
        m_outcome->setContentsMargins(kInsetX, 8, kInsetX, 0);
        column->addWidget(m_outcome);
        // An outcome may date from before this area was made, for instance when the entries had
        // been empty in between; without this call the new widget would not show it.
        showLastOutcome();
        m_list = new DownloadListView(m_state, m_main);
        // The delegate belongs to the list, so this connection ends with it and has to be made for
        // each new list.
        connect(m_list->rowDelegate(), &DownloadRowDelegate::cleanupFinished, m_lastOutcome, &ScreenCleanupOutcome::show);
        column->addWidget(m_list, 1);
        m_column->addWidget(m_main, 1);
    }
    m_total->setText(UiText::bytes(DownloadsModel::totalSize(entries)));
    m_count->setText(QString::number(entries.size()));

    // The chips: all types, then each type with bytes, largest first.
    QLayout* strip = m_chipStrip->layout();
    // takeAt passes the layout item to the caller but not the widget in it, so the two are deleted
    // separately. The widget is only marked for deletion, and hiding it keeps old chips from
    // showing among the new ones.
    while (QLayoutItem* item = strip->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    m_chips.clear();
    const auto addChip = [&](const QString& title, qint64 bytes, std::optional<DownloadType> type) {
        // Comparing the two optionals also covers the chip for all types: an empty selection
        // equals its empty type.
        auto* chip = new TypeChip(title, bytes, m_selected == type, m_chipStrip);
        connect(chip, &QAbstractButton::clicked, this, [this, type] {
            // Later: the chip that was pressed goes with the rebuild.
            QTimer::singleShot(0, this, [this, type] { selectType(type); });
        });
        strip->addWidget(chip);
        m_chips << chip;
    };
    addChip(UiText::t(QStringLiteral("filter.all")), DownloadsModel::totalSize(entries), std::nullopt);
    for (const DownloadsModel::TypeTotal& t : DownloadsModel::typeTotals(entries))
        addChip(UiText::t(DownloadsModel::typeTitleKey(t.type)), t.bytes, t.type);
    refreshList();
}

// Needs the main area, so it is called only at the end of rebuild. The filtered vector is local,
// but the pointers in it lead into the state's entries, and those are what the model keeps.
void DownloadsView::refreshList()
{
    const auto filtered = DownloadsModel::filteredEntries(m_state.downloadEntries(), m_selected);
    // The position is read before the model is reset and put back afterwards, as the reset may
    // move the list. Ages are measured against the time of this call, so an entry changes its
    // group only on a refresh.
    const int scroll = m_list->verticalScrollBar()->value();
    m_list->listModel()->setGroups(DownloadsModel::ageGroups(filtered, Date::now()));
    m_list->verticalScrollBar()->setValue(scroll);
}

} // namespace drovenkel
