#include "ui/design/StatCard.h"

#include "ui/design/Design.h"
#include "ui/design/Icons.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>
#include <algorithm>

namespace drovenkel {

using R = DKColorRole;

namespace {
constexpr int kMinHeight = 82;
constexpr qreal kRadius = 14;

template <typename W>
W* passThrough(W* w)
{
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}
} // namespace

StatCard::StatCard(const StatCardContent& content, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_actionable(bool(action))
{
    setMinimumHeight(kMinHeight);
    setProperty("dkDrawsOwnFocusRing", true);
    // Cards in one row of a grid take the row's height, so their panels line up.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    if (m_actionable)
        setCursor(Qt::PointingHandCursor);
    else
        setFocusPolicy(Qt::NoFocus);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(12);
    m_icon = passThrough(new IconView(content.icon, 20, Design::color(content.iconRole), this));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addStretch(1); // the lines stay together, centred in a taller card
    m_value = passThrough(UiText::label(content.value, Typography::brandMono(15, QFont::DemiBold), R::text, 1.0, this));
    m_value->setWordWrap(true); // a figure in words ("not available on this system") wraps, never cut
    texts->addWidget(m_value);
    m_label = passThrough(UiText::label(content.label, Typography::brandBody(11), R::muted, 1.0, this));
    m_label->setWordWrap(true);
    texts->addWidget(m_label);
    if (content.detail) {
        const QFont font = content.detailIsSentence ? Typography::brandBody(11) : Typography::brandMono(10);
        m_detail = passThrough(UiText::label(*content.detail, font, content.detailRole, 1.0, this));
        m_detail->setWordWrap(true);
        texts->addWidget(m_detail);
    }
    texts->addStretch(1);
    row->addLayout(texts, 1);
    if (m_actionable) {
        row->addSpacing(4);
        m_chevron = passThrough(new IconView(DKIcon::chevronRight, 14, Design::color(R::muted), this));
        row->addWidget(m_chevron, 0, Qt::AlignVCenter);
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
    QStringList a11y{m_label->text(), m_value->text()};
    if (m_detail)
        a11y << m_detail->text();
    setAccessibleName(a11y.join(QStringLiteral(", ")));
}

QString StatCard::valueText() const { return m_value->text(); }
QString StatCard::labelText() const { return m_label->text(); }
QString StatCard::detailText() const { return m_detail ? m_detail->text() : QString(); }
QSize StatCard::sizeHint() const { return layout()->sizeHint().expandedTo(QSize(0, kMinHeight)); }
QSize StatCard::minimumSizeHint() const { return layout()->minimumSize().expandedTo(QSize(0, kMinHeight)); }

int StatCard::minimumWidthForWholeWords() const
{
    // Wrapped lines break only between words: at this width no word of the figure, the caption
    // or the third line is cut.
    const auto widest = [](const QLabel* label) {
        if (!label)
            return 0;
        const QFontMetrics metrics(label->font());
        int w = 0;
        for (const QString& word : label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            w = std::max(w, metrics.horizontalAdvance(word));
        return w + 2;
    };
    const int text = std::max({widest(m_value), widest(m_label), widest(m_detail)});
    const QMargins m = layout()->contentsMargins();
    int width = m.left() + m.right() + m_icon->sizeHint().width() + layout()->spacing() + text;
    if (m_chevron)
        width += 4 + layout()->spacing() + m_chevron->sizeHint().width();
    return std::max(width, layout()->minimumSize().width());
}
// Captions wrap, so the card grows with its text instead of cutting it.
bool StatCard::hasHeightForWidth() const { return true; }
int StatCard::heightForWidth(int width) const { return std::max(layout()->totalHeightForWidth(width), kMinHeight); }

void StatCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Design::color(R::panel));
    const QRectF r(rect());
    p.drawRoundedRect(r, kRadius, kRadius);
    if (m_actionable && isDown()) {
        p.setBrush(Design::color(R::text, 0.07));
        p.drawRoundedRect(r, kRadius, kRadius);
    }
    if (m_actionable && hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Design::color(R::signal), 2));
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }
}

} // namespace drovenkel
