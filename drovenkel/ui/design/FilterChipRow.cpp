/*
 * Draws one filter as a label and a set of capsules, and keeps the checked capsule in step with
 * the selected index. The constructor creates the chips and ties each click to choose with that
 * chip's position. Both choose and outside callers go through setSelectedIndex, which updates the
 * index and the chips silently; the signal comes from choose alone.
 */
#include "ui/design/FilterChipRow.h"

#include "ui/design/Design.h"
#include "ui/design/FlowRowLayout.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <algorithm>

namespace drovenkel {

using R = DKColorRole;

namespace {
constexpr int kPadX = 10;
constexpr int kPadY = 4;
constexpr int kLabelWidth = 130;

QFont chipFont(bool selected) { return Typography::scaledSystemFont(11, selected ? QFont::DemiBold : QFont::Normal); }
} // namespace

FilterChip::FilterChip(const QString& text, QWidget* parent) : QAbstractButton(parent)
{
    setText(text);
    setCheckable(true);
    // Qt's own exclusivity stays off because the row unchecks the other chips itself in
    // setSelectedIndex.
    setAutoExclusive(false);
    setFocusPolicy(Qt::StrongFocus);
    setProperty("dkDrawsOwnFocusRing", true);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FilterChip::sizeHint() const
{
    // Measured semibold so that the row does not move when the choice changes.
    const QFontMetrics fm(chipFont(true));
    // Text 50 wide in a font 14 high gives 71 by 22. The fixed size policy makes this the chip's
    // actual size.
    return {fm.horizontalAdvance(text()) + 2 * kPadX + 1, fm.height() + 2 * kPadY};
}

void FilterChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1, 1, -1, -1);
    const qreal radius = r.height() / 2;
    const bool selected = isChecked();
    p.setPen(Qt::NoPen);
    p.setBrush(Design::color(selected ? R::accent : R::panel));
    p.drawRoundedRect(r, radius, radius);
    // The wash goes over the panel fill, stronger while pressed than while hovered; a selected
    // chip keeps its plain accent.
    if (!selected && (isDown() || underMouse())) {
        p.setBrush(Design::color(R::text, isDown() ? 0.08 : 0.04));
        p.drawRoundedRect(r, radius, radius);
    }
    if (hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Design::color(R::signal), 2));
        // The 2 px pen runs 1.5 px inside the widget, covering 0.5 to 2.5 px from the edge, so the
        // ring is not clipped.
        p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    }
    p.setFont(chipFont(selected));
    p.setPen(selected ? Design::onFill(Design::color(R::accent)) : Design::color(R::text));
    p.drawText(rect(), Qt::AlignCenter, text());
}

FilterChipRow::FilterChipRow(const QString& labelKey, const QStringList& titleKeys, int selectedIndex, QWidget* parent)
    : QWidget(parent), m_selected(selectedIndex)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    m_label = UiText::label(UiText::t(labelKey), Typography::brandBody(11), R::muted, 1.0, this);
    // The column lines the rows up; a longer label widens it rather than being cut.
    m_label->setFixedWidth(std::max(kLabelWidth, QFontMetrics(m_label->font()).horizontalAdvance(m_label->text()) + 2));
    m_label->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);

    // Every chip stays in sight: a row too narrow for them goes on in a second line (larger
    // text, a narrow window, longer German titles).
    auto* strip = new QWidget(this);
    auto* chips = new FlowRowLayout(6, strip);
    chips->setContentsMargins(0, 0, 0, 0);
    for (int i = 0; i < titleKeys.size(); ++i) {
        auto* chip = new FilterChip(UiText::t(titleKeys[i]), strip);
        chip->setChecked(i == m_selected);
        // The title alone would not tell a screen reader which filter the chip belongs to.
        chip->setAccessibleName(m_label->text() + QStringLiteral(": ") + chip->text());
        // Uses clicked, not toggled: setChecked emits toggled, so programmatic changes would
        // otherwise come back into choose.
        connect(chip, &QAbstractButton::clicked, this, [this, i] { choose(i); });
        chips->addWidget(chip);
        m_chips.push_back(chip);
    }
    // The label sits beside the first line of chips.
    m_label->setFixedHeight(m_chips.empty() ? m_label->sizeHint().height() : std::max(m_label->sizeHint().height(), m_chips.front()->sizeHint().height()));
    row->addWidget(m_label, 0, Qt::AlignTop);
    row->addWidget(strip, 1);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Chips wrap, so a narrower row needs more height; this tells the parent layout to ask for it.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void FilterChipRow::setSelectedIndex(int index)
{
    // The index is not range-checked: one that matches no chip leaves them all unchecked.
    m_selected = index;
    for (size_t i = 0; i < m_chips.size(); ++i)
        m_chips[i]->setChecked(int(i) == index);
}

QString FilterChipRow::labelText() const { return m_label->text(); }

void FilterChipRow::choose(int index)
{
    if (index == m_selected) {
        setSelectedIndex(index); // a press unchecks a checkable button: put it back
        return;
    }
    // The click has already checked the new chip while the old one is still checked; this clears
    // the old one, and receivers of the signal then read the new index.
    setSelectedIndex(index);
    Q_EMIT selectedIndexChanged(index);
}

} // namespace drovenkel
