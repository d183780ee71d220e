/*
 * Shows the results of an update check as a list of cards and opens the address behind a card's
 * button. setEntries() replaces the model's data, and the reset makes the view report a new height
 * to its layout. The delegate paints each row straight from the model's entries, and a click,
 * Enter, Return or Space leads to activate(), which hands the address to the opener set by the
 * owner. Painting, hit testing, counting and activation all ask AppUpdatesModel::updateTarget()
 * whether a row has a button, so they agree.
 */
#include "ui/apps/AppUpdateList.h"

#include "ui/apps/AppUpdatesModel.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

namespace drovenkel {

using R = DKColorRole;

void AppUpdateListModel::setEntries(std::vector<AppUpdateEntry> entries, std::vector<QIcon> icons)
{
    beginResetModel();
    m_entries = std::move(entries);
    m_icons = std::move(icons);
    // Keeps both vectors the same length, so that one row number serves both. With 3 entries and 2
    // icons the third row gets a null icon, for which paint() draws a placeholder symbol; surplus
    // icons are dropped.
    m_icons.resize(m_entries.size());
    endResetModel();
}

const QIcon& AppUpdateListModel::icon(int row) const
{
    // The result is a reference, so a row out of range needs an object that outlives the call. A
    // reference to a stored icon holds only until the next setEntries().
    static const QIcon none;
    return row >= 0 && size_t(row) < m_icons.size() ? m_icons[size_t(row)] : none;
}

int AppUpdateListModel::rowCount(const QModelIndex& parent) const
{
    // The list is flat: a valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QVariant AppUpdateListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || size_t(index.row()) >= m_entries.size())
        return {};
    const AppUpdateEntry& e = m_entries[size_t(index.row())];
    // paint() draws name and status itself, so this text is for readers other than the delegate,
    // such as assistive technology. It takes the status from the same statusLine() as the painted
    // row.
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return e.app.name + QStringLiteral(", ") + AppUpdatesModel::statusLine(e).text;
    return {};
}

namespace {

QFont updateNameFont() { return Typography::systemFont(13, QFont::DemiBold); }
QFont updateBadgeFont() { return Typography::systemFont(9, QFont::DemiBold); }
QFont statusFont() { return Typography::brandBody(11); }
QFont updateButtonFont() { return Typography::systemFont(11, QFont::Medium); }

} // namespace

// Used by paint() and by mouseReleaseEvent(), so the painted button and the clickable area are the
// same. Expects the whole item rectangle and takes off the gap itself; passing the card would take
// it off twice. For a row at 0,0 of 400 × 64 and a text of 60 × 14, the button is 80 × 24 with its
// left edge at 399 - 12 - 80 = 307 and its top at 29 - 12 = 17.
QRect AppUpdateRowDelegate::buttonRect(const QRect& row, const AppUpdateEntry& entry)
{
    if (!AppUpdatesModel::updateTarget(entry))
        return {};
    const QString text = UiText::t(AppUpdatesModel::sourceLook(entry.app.updateSource).actionKey);
    const QFontMetrics fm(updateButtonFont());
    const QSize size(fm.horizontalAdvance(text) + 20, fm.height() + 10);
    const QRect card = row.adjusted(0, 0, 0, -kGap);
    return QRect(QPoint(card.right() - 12 - size.width(), card.center().y() - size.height() / 2), size);
}

QSize AppUpdateRowDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const
{
    return {200, kRowHeight + kGap};
}

void AppUpdateRowDelegate::paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    // The delegate needs the entries themselves, not roles, so it works only directly on this
    // model. With a proxy model in between the cast gives null and nothing is painted.
    const auto* model = qobject_cast<const AppUpdateListModel*>(index.model());
    if (!model)
        return;
    const AppUpdateEntry& e = model->entries()[size_t(index.row())];
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    // The lowest kGap pixels of the item stay unpainted; they are the space between two cards.
    const QRect card = option.rect.adjusted(0, 0, 0, -kGap);
    p->setPen(Qt::NoPen);
    p->setBrush(Design::color(R::panel));
    p->drawRoundedRect(QRectF(card), 14, 14);
    if (option.state & QStyle::State_HasFocus) {
        p->setPen(QPen(Design::color(R::accent), 2));
        p->setBrush(Qt::NoBrush);
        // A pen 2 px wide is centred on its path, so the path moves in by 1 px to keep the ring
        // inside the card. The radius shrinks with it, from 14 to 13.
        p->drawRoundedRect(QRectF(card).adjusted(1, 1, -1, -1), 13, 13);
    }

    // Icon, 32 × 32.
    const QRect iconRect(card.left() + 12, card.center().y() - 16, 32, 32);
    const QIcon& icon = model->icon(index.row());
    if (!icon.isNull())
        icon.paint(p, iconRect);
    else
        Icons::paint(*p, QRectF(iconRect), IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("app.fill")),
                     Design::color(R::muted, 0.3));

    const QRect button = buttonRect(option.rect, e);
    // QRect::right() is the last pixel inside, so 13 leaves a gap of 12: an icon at 12 to 43 puts
    // the text at 56.
    const int textLeft = iconRect.right() + 13;
    // Name and status share this right limit, so neither runs under the button. Without a button
    // they may use the width up to the card's padding.
    const int textRight = (button.isNull() ? card.right() - 12 : button.left() - 12);

    // Name and source badge.
    const QFontMetrics nameFm(updateNameFont());
    const int nameTop = card.center().y() - nameFm.height() + 1;
    // Holds back 90 px for the badge that follows the name. The lower bound of 0 covers rows too
    // narrow for any name.
    const QString name = nameFm.elidedText(e.app.name, Qt::ElideRight, std::max(0, textRight - textLeft - 90));
    p->setFont(updateNameFont());
    p->setPen(Design::color(R::text));
    p->drawText(QRect(textLeft, nameTop, textRight - textLeft, nameFm.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
    const AppUpdatesModel::SourceLook source = AppUpdatesModel::sourceLook(e.app.updateSource);
    const QString badge = UiText::t(source.badgeKey);
    const QFontMetrics badgeFm(updateBadgeFont());
    // Placed by the width of the shortened name, not the full one, so the badge stays right behind
    // what is visible. The 4 px added to its height are taken off again in the vertical centring.
    const QRect badgeRect(textLeft + nameFm.horizontalAdvance(name) + 6, nameTop + (nameFm.height() - badgeFm.height() - 4) / 2,
                          badgeFm.horizontalAdvance(badge) + 12, badgeFm.height() + 4);
    p->setPen(Qt::NoPen);
    p->setBrush(Design::color(source.role, 0.15));
    p->drawRoundedRect(QRectF(badgeRect), badgeRect.height() / 2.0, badgeRect.height() / 2.0);
    p->setFont(updateBadgeFont());
    p->setPen(Design::color(source.role));
    p->drawText(badgeRect, Qt::AlignCenter, badge);

    // Status line.
    const AppUpdatesModel::StatusLine status = AppUpdatesModel::statusLine(e);
    const QFontMetrics statusFm(statusFont());
    int x = textLeft;
    const int statusTop = card.center().y() + 3;
    if (status.symbol) {
        Icons::paint(*p, QRectF(x, statusTop + (statusFm.height() - 11) / 2.0, 11, 11),
                     IconTable::symbolResourcePathOrQuestionMark(*status.symbol), Design::color(status.iconRole));
        // The symbol's 11 px and 4 px of space; a status without a symbol starts flush with the
        // name.
        x += 15;
    }
    p->setFont(statusFont());
    p->setPen(Design::color(status.textRole));
    p->drawText(QRect(x, statusTop, std::max(0, textRight - x), statusFm.height()), Qt::AlignLeft | Qt::AlignVCenter,
                statusFm.elidedText(status.text, Qt::ElideRight, std::max(0, textRight - x)));

    // The update button.
    if (!button.isNull()) {
        p->setPen(Qt::NoPen);
        p->setBrush(Design::color(R::accent, 0.15));
        p->drawRoundedRect(QRectF(button), 6, 6);
        p->setFont(updateButtonFont());
        p->setPen(Design::color(R::accent));
        p->drawText(button, Qt::AlignCenter, UiText::t(source.actionKey));
    }
    p->restore();
}

AppUpdateListView::AppUpdateListView(QWidget* parent) : QListView(parent), m_model(new AppUpdateListModel(this))
{
    setModel(m_model);
    setItemDelegate(new AppUpdateRowDelegate(this));
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
    // Lets the view measure one row for all. This holds because the delegate's sizeHint() ignores
    // the index.
    setUniformItemSizes(true);
    setMouseTracking(true);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    // sizeHint() depends on the number of rows, and a layout asks for it again only after
    // updateGeometry(). Without this the list would keep the height of the former results.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
}

QSize AppUpdateListView::sizeHint() const
{
    // As tall as its rows: the screen scrolls, not the list.
    return {200, m_model->rowCount() * (AppUpdateRowDelegate::kRowHeight + AppUpdateRowDelegate::kGap)};
}

// Counts rows that really have a button. This can be less than AppUpdatesModel::availableCount(),
// since an available update whose offered address is refused has none.
int AppUpdateListView::buttonCount() const
{
    int n = 0;
    for (const auto& e : m_model->entries())
        if (AppUpdatesModel::updateTarget(e))
            ++n;
    return n;
}

bool AppUpdateListView::activate(int row)
{
    if (row < 0 || row >= m_model->rowCount())
        return false;
    const auto target = AppUpdatesModel::updateTarget(m_model->entries()[size_t(row)]);
    if (!target)
        return false;
    // The opener is optional. The result tells whether the row has a target, so it is true without
    // an opener too, though nothing opens then.
    if (m_opener)
        m_opener(*target);
    return true;
}

void AppUpdateListView::mouseReleaseEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    // visualRect() and the event position are both in viewport coordinates. A row without a button
    // yields an empty rectangle, which contains no point, so the click goes on to QListView.
    if (index.isValid() && event->button() == Qt::LeftButton
        && AppUpdateRowDelegate::buttonRect(visualRect(index), m_model->entries()[size_t(index.row())])
               .contains(event->position().toPoint())) {
        activate(index.row());
        event->accept();
        return;
    }
    QListView::mouseReleaseEvent(event);
}

void AppUpdateListView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && currentIndex().isValid()) {
        // The result is ignored: on a row without a button the key is used up and nothing happens.
        activate(currentIndex().row());
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

} // namespace drovenkel
