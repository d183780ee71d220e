/*
 * Draws a key figure as a card that is either a button or a plain tile, decided once by whether an
 * action was passed. The constructor copies the content, builds the labels and arranges them
 * beside or below the icon. The size methods then work from that layout, with a floor on the
 * height, and paintEvent draws the panel, the pressed tint and the focus ring. The labels may hold
 * no-break spaces, while the text getters and the accessible name use the content as given.
 */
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

// Makes a child invisible to the mouse, so a press on a label or icon lands on the card itself. It
// returns the same pointer type, so it can wrap a new widget in place.
template <typename W>
W* passThrough(W* w)
{
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

// The space after a number ("56.0 MB", "3 Apps", "12 %") becomes one that does not break, so a
// wrapped line never parts a figure from its unit.
QString statCardFiguresUnbroken(QString text)
{
    // The bounds guarantee a neighbour on both sides, so texts under three characters come back
    // unchanged. In "2 of 5 GB" the spaces after 2 and 5 are replaced, while the one after "of"
    // stays a place to wrap.
    for (qsizetype i = 1; i + 1 < text.size(); ++i)
        if (text[i] == QLatin1Char(' ') && text[i - 1].isDigit() && !text[i + 1].isSpace())
            text[i] = QChar(0x00A0);
    return text;
}
} // namespace

StatCard::StatCard(const StatCardContent& content, std::function<void()> action, QWidget* parent)
    : QAbstractButton(parent), m_content(content), m_actionable(bool(action))
{
    setMinimumHeight(kMinHeight);
    // paintEvent draws the ring for this card, so the property and that drawing belong together.
    setProperty("dkDrawsOwnFocusRing", true);
    // Cards in one row of a grid take the row's height, so their panels line up.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Goes with the hasHeightForWidth and heightForWidth overrides: the height depends on how the
    // lines wrap at a given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // The base class is a button and takes focus by default, so a plain tile has to give it up or
    // Tab would stop on it.
    if (m_actionable)
        setCursor(Qt::PointingHandCursor);
    else
        setFocusPolicy(Qt::NoFocus);
    m_icon = passThrough(new IconView(content.icon, 20, Design::color(content.iconRole), this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    if (!content.iconAbove)
        texts->addStretch(1); // the lines stay together, centred in a taller card
    m_value = passThrough(UiText::label(statCardFiguresUnbroken(content.value), Typography::brandMono(15, QFont::DemiBold), R::text, 1.0, this));
    m_value->setWordWrap(true); // a figure in words ("not available on this system") wraps, never cut
    texts->addWidget(m_value);
    m_label = passThrough(UiText::label(content.label, Typography::brandBody(11), R::muted, 1.0, this));
    m_label->setWordWrap(true);
    texts->addWidget(m_label);
    if (content.detail) {
        const QFont font = content.detailIsSentence ? Typography::brandBody(11) : Typography::brandMono(10);
        m_detail = passThrough(UiText::label(statCardFiguresUnbroken(*content.detail), font, content.detailRole, 1.0, this));
        m_detail->setWordWrap(true);
        texts->addWidget(m_detail);
    }
    texts->addStretch(1);
    if (m_actionable) {
        m_chevron = passThrough(new IconView(DKIcon::chevronRight, 14, Design::color(R::muted), this));
        // The action is moved away here. Code after this point has to test m_actionable, which was
        // set before the move, and not the action itself.
        connect(this, &QAbstractButton::clicked, this, [action = std::move(action)] { action(); });
    }
    if (content.iconAbove) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 14, 14, 14);
        column->setSpacing(10);
        auto* top = new QHBoxLayout;
        top->setSpacing(0);
        top->addWidget(m_icon, 0, Qt::AlignVCenter);
        top->addStretch(1);
        if (m_chevron)
            top->addWidget(m_chevron, 0, Qt::AlignVCenter);
        column->addLayout(top);
        column->addLayout(texts, 1);
    } else {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(14, 14, 14, 14);
        row->setSpacing(12);
        row->addWidget(m_icon, 0, Qt::AlignVCenter);
        row->addLayout(texts, 1);
        if (m_chevron) {
            // Adds to the row's own spacing, so the chevron stands 4 + 12 = 16 from the texts.
            // minimumWidthForWholeWords counts the same 4, so change both together.
            row->addSpacing(4);
            row->addWidget(m_chevron, 0, Qt::AlignVCenter);
        }
    }
    QStringList a11y{content.label, content.value};
    if (content.detail)
        a11y << *content.detail;
    setAccessibleName(a11y.join(QStringLiteral(", ")));
}

QString StatCard::valueText() const { return m_content.value; }
QString StatCard::labelText() const { return m_content.label; }
QString StatCard::detailText() const { return m_content.detail.value_or(QString()); }
// Raises the height only: a layout hint of 150 by 60 becomes 150 by 82. The layout exists by then,
// since both branches of the constructor install one.
QSize StatCard::sizeHint() const { return layout()->sizeHint().expandedTo(QSize(0, kMinHeight)); }
QSize StatCard::minimumSizeHint() const { return layout()->minimumSize().expandedTo(QSize(0, kMinHeight)); }

int StatCard::minimumWidthForWholeWords() const
{
    // Wrapped lines break only between words (a figure and its unit are one): at this width no
    // word of the figure, the caption or the third line is cut.
    const auto widest = [](const QLabel* label) {
        if (!label)
            return 0;
        // Each label is measured in its own font, since figure, caption and third line differ in
        // family and size.
        const QFontMetrics metrics(label->font());
        int w = 0;
        // Splits at ordinary spaces only, so "56.0 MB" with its no-break space is measured as a
        // single word.
        for (const QString& word : label->text().split(QLatin1Char(' '), Qt::SkipEmptyParts))
            w = std::max(w, metrics.horizontalAdvance(word));
        return w + 2;
    };
    const int text = std::max({widest(m_value), widest(m_label), widest(m_detail)});
    const QMargins m = layout()->contentsMargins();
    const int chevron = m_chevron ? m_chevron->sizeHint().width() : 0;
    int width = m.left() + m.right();
    // With the icon above, the texts and the icon row each have the full width, so the wider one
    // counts. Beside it, the widths add up. With hints of 20 for the icon and 14 for the chevron
    // and a widest word of 90, that is 28 + 90 = 118 above and 28 + 20 + 12 + 90 + 4 + 12 + 14 =
    // 180 beside.
    if (m_content.iconAbove)
        width += std::max(text, m_icon->sizeHint().width() + chevron);
    else
        width += m_icon->sizeHint().width() + layout()->spacing() + text + (m_chevron ? 4 + layout()->spacing() + chevron : 0);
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
    // A tile is still a button underneath and can be pressed, so the tint depends on the action as
    // well.
    if (m_actionable && isDown()) {
        p.setBrush(Design::color(R::text, 0.07));
        p.drawRoundedRect(r, kRadius, kRadius);
    }
    if (m_actionable && hasFocus()) {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(Design::color(R::signal), 2));
        // A pen of width 2 reaches 1 to either side of its path. Moving the path in by 1 keeps the
        // ring inside the card, and the radius shrinks by 1 to follow the panel's corner.
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), kRadius - 1, kRadius - 1);
    }
}

} // namespace drovenkel
