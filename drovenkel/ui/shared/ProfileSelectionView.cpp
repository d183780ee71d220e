/*
 * Draws the interest chips and the view that edits the stored profile preferences. A pick in the
 * combo box or a click on a chip computes new preferences with ProfileSelectionModel and stores
 * them in AppState. The view does not update itself at that point: AppState's changed signal leads
 * to refresh, which sets the picker and description and rebuilds the chips. Changes made elsewhere
 * therefore show up by the same path.
 */
#include "ui/shared/ProfileSelectionView.h"

#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/PanelParts.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/shared/ExplainViews.h"
#include "ui/shared/ProfileSelectionModel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
namespace M = ProfileSelectionModel;

// ---------------------------------------------------------------- InterestChip

InterestChip::InterestChip(UserProfileID profile, bool selected, bool compact, QWidget* parent)
    : QAbstractButton(parent), m_profile(profile), m_selected(selected), m_compact(compact), m_name(UiText::t(M::nameKey(profile)))
{
    setCursor(Qt::PointingHandCursor);
    // The weight is set before any size is asked for, because sizeHint measures the name with this
    // font.
    setFont(Typography::brandBody(11, selected ? QFont::DemiBold : QFont::Normal));
    setAccessibleName(m_name);
    setAccessibleDescription(UiText::t(selected ? QStringLiteral("profile.interest.remove") : QStringLiteral("profile.interest.add")));
    setCheckable(true);
    setChecked(selected);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize InterestChip::sizeHint() const
{
    const QFontMetrics fm(font());
    const int v = m_compact ? 7 : 9;
    // The width adds left margin, box, gap, name and right margin, so 43 pixels plus the name. The
    // height is at least that of the box: with a 13 pixel font a compact chip is 15 + 14 = 29
    // high, a normal one 33.
    return {10 + 15 + 8 + fm.horizontalAdvance(m_name) + 10, std::max(15, fm.height()) + 2 * v};
}

QSize InterestChip::minimumSizeHint() const
{
    // Leaves 20 pixels for the name, 63 in all, so a long name cannot force the grid wide;
    // paintEvent elides it instead.
    return {10 + 15 + 8 + 20 + 10, sizeHint().height()};
}

void InterestChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel inwards puts the one pixel outline on pixel centres and keeps it inside the
    // widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(Design::color(m_selected ? R::signal : R::divider), 1));
    p.setBrush(m_selected ? Design::color(R::signal, 0.12) : Design::color(R::panel));
    p.drawRoundedRect(r, 8, 8);
    // These offsets must agree with sizeHint. The box spans x 10 to 25 and the name starts at 33.
    const QRectF mark(10, (height() - 15) / 2.0, 15, 15);
    // A square box, as a choice of several is marked; a round one would read as one of many.
    p.setPen(QPen(Design::color(m_selected ? R::signal : R::muted), 1.5));
    p.setBrush(m_selected ? Design::color(R::signal) : QColor(Qt::transparent));
    p.drawRoundedRect(mark.adjusted(0.75, 0.75, -0.75, -0.75), 3.5, 3.5);
    // The tick fills a 9 by 9 area inside the box, in a colour chosen to go on the signal fill.
    if (m_selected)
        Icons::paint(p, mark.adjusted(3, 3, -3, -3), IconTable::resourcePath(DKIcon::check), Design::onFill(Design::color(R::signal)));
    p.setPen(Design::color(m_selected ? R::text : R::muted));
    p.setFont(font());
    // At the minimum width of 63 this leaves 63 - 25 - 8 - 10 = 20 pixels, the amount
    // minimumSizeHint reserves.
    const QRectF text(mark.right() + 8, 0, width() - mark.right() - 8 - 10, height());
    p.drawText(text, Qt::AlignVCenter | Qt::AlignLeft, p.fontMetrics().elidedText(m_name, Qt::ElideRight, static_cast<int>(text.width())));
}

// ---------------------------------------------------------------- ProfileSelectionView

ProfileSelectionView::ProfileSelectionView(AppState& state, bool compact, QWidget* parent)
    : QWidget(parent), m_state(state), m_compact(compact)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(compact ? 10 : 14);

    auto* primary = new QVBoxLayout;
    primary->setSpacing(5);
    primary->addWidget(UiText::label(UiText::t("profile.primary.title"), Typography::brandBody(12, QFont::DemiBold), R::text, 1.0, this));
    auto* hint = UiText::label(UiText::t("profile.primary.hint"), Typography::brandBody(11), R::muted, 1.0, this);
    hint->setWordWrap(true);
    primary->addWidget(hint);
    m_primary = new QComboBox(this);
    m_primary->setAccessibleName(UiText::t("profile.primary.title"));
    // Each entry carries the raw value as its data, so that the handler and refresh identify a
    // profile by that and not by its translated name or position.
    for (const UserProfileID p : M::profiles())
        m_primary->addItem(UiText::t(M::nameKey(p)), rawValue(p));
    m_primary->setMaxVisibleItems(7);
    m_primary->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    primary->addWidget(m_primary);
    m_description = UiText::label(QString(), Typography::brandBody(11), R::muted, 1.0, this);
    m_description->setWordWrap(true);
    primary->addWidget(m_description);
    column->addLayout(primary);
    column->addWidget(dividerLine(this));

    auto* interests = new QVBoxLayout;
    interests->setSpacing(6);
    interests->addWidget(UiText::label(UiText::t("profile.interests.title"), Typography::brandBody(12, QFont::DemiBold), R::text, 1.0, this));
    auto* interestsHint = UiText::label(UiText::t("profile.interests.hint"), Typography::brandBody(11), R::muted, 1.0, this);
    interestsHint->setWordWrap(true);
    interests->addWidget(interestsHint);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(8);
    m_grid->setVerticalSpacing(7);
    m_grid->setColumnStretch(0, 1);
    m_grid->setColumnStretch(1, 1);
    interests->addLayout(m_grid);
    column->addLayout(interests);

    // The activated signal comes from the user's choice only, not from setCurrentIndex, so refresh
    // cannot store preferences through this handler. Data that names no profile is ignored.
    connect(m_primary, &QComboBox::activated, this, [this](int index) {
        if (const auto p = enumFromRaw<UserProfileID>(m_primary->itemData(index).toString()))
            m_state.setProfilePreferences(M::choosingPrimary(m_state.storedProfilePreferences(), *p));
    });
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        if (f == AppState::Field::storedProfilePreferences)
            refresh();
    });
    // The first filling uses the same path as later updates; the picker, description and grid must
    // exist by now.
    refresh();
}

QString ProfileSelectionView::descriptionText() const { return m_description->text(); }

QList<InterestChip*> ProfileSelectionView::chips() const
{
    QList<InterestChip*> out;
    for (int i = 0; i < m_grid->count(); ++i)
        if (auto* chip = qobject_cast<InterestChip*>(m_grid->itemAt(i)->widget()))
            out << chip;
    return out;
}

// Brings the whole view in line with the stored preferences. The chips are replaced rather than
// updated, since a chip's selection is fixed when it is built and the candidates change with the
// primary profile.
void ProfileSelectionView::refresh()
{
    const UserProfilePreferences& prefs = m_state.storedProfilePreferences();
    {
        // Moving the index here mirrors the stored state, so listeners on the picker are not told
        // of it.
        const QSignalBlocker block(m_primary);
        m_primary->setCurrentIndex(m_primary->findData(rawValue(prefs.primaryProfile)));
    }
    m_description->setText(UiText::t(M::descriptionKey(prefs.primaryProfile)));
    // Taken out now, deleted once control has returned: a chip may be refreshing from its own click.
    while (QLayoutItem* item = m_grid->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // Deletion waits for the event loop, so without hiding, the old chips would stay
            // visible among the new ones until then.
            w->hide();
            w->deleteLater();
        }
        // takeAt hands over the layout item, and deleting that does not delete its widget.
        delete item;
    }
    int i = 0;
    for (const UserProfileID p : M::candidates(prefs.primaryProfile)) {
        auto* chip = new InterestChip(p, prefs.interests.contains(p), m_compact, this);
        // The preferences are read at the time of the click, so the toggle applies to the latest
        // stored state.
        connect(chip, &QAbstractButton::clicked, this, [this, p] {
            m_state.setProfilePreferences(M::togglingInterest(m_state.storedProfilePreferences(), p));
        });
        // Two chips to a row, filled from the left: the fourth, with i = 3, lands in row 1, column
        // 1.
        m_grid->addWidget(chip, i / 2, i % 2);
        ++i;
    }
}

} // namespace drovenkel
