/*
 * Draws a small horizontal bar chart with QPainter and works out its own layout. The widths of the
 * widest label and the widest value text fix the two outer columns, and the bars share what is
 * left between them. The size hints and the bar geometry add up the same constants, so a spacing
 * changed in one place must be changed in the others. Text widths are measured again on each call,
 * so a changed formatter or font is picked up at the next paint.
 */
#include "ui/design/BarChart.h"

#include "ui/design/Design.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QPainter>
#include <algorithm>

namespace drovenkel {

using R = DKColorRole;

namespace {
constexpr qreal kPad = 12;
constexpr qreal kRow = 34;
constexpr qreal kBarHeight = 18;
constexpr qreal kGap = 8;
constexpr qreal kShortestBar = 48; // what the bars keep of the width beside whole labels
constexpr qreal kValueGap = 6;

QFont titleFont() { return Typography::brandBody(11); }
QFont labelFont() { return Typography::brandBody(11); }
QFont valueFont() { return Typography::brandMono(9); }
} // namespace

BarChart::BarChart(QString title, std::vector<Bar> bars, QWidget* parent)
    : QWidget(parent), m_title(std::move(title)), m_bars(std::move(bars)), m_format([](qint64 v) { return UiText::bytes(v); })
{
    // Spare width goes to the bars, while the height stays at what the rows need.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Minimum);
    QStringList parts{m_title};
    for (const auto& b : m_bars)
        parts << b.label + QStringLiteral(": ") + m_format(b.value);
    setAccessibleName(parts.join(QStringLiteral(", ")));
}

void BarChart::setValueFormatter(std::function<QString(qint64)> format)
{
    m_format = std::move(format);
    update();
}

qreal BarChart::titleHeight() const { return QFontMetricsF(titleFont()).height(); }

// Width of the widest label without eliding, 0 when there are no bars.
qreal BarChart::naturalLabelWidth() const
{
    const QFontMetricsF fm(labelFont());
    qreal w = 0;
    for (const auto& b : m_bars)
        w = std::max(w, fm.horizontalAdvance(b.label));
    return w;
}

qreal BarChart::valueColumnWidth() const
{
    const QFontMetricsF vf(valueFont());
    qreal w = 0;
    for (const auto& b : m_bars)
        w = std::max(w, vf.horizontalAdvance(m_format(b.value)));
    return w;
}

qreal BarChart::labelColumnWidth() const
{
    // Whole labels, the bars taking what is left; only a chart narrower than its minimum elides.
    const qreal room = width() - 2 * kPad - kGap - kShortestBar - kValueGap - valueColumnWidth();
    // With labels 100 wide and values 40 wide, a chart of 300 has room 174, so labels get their
    // full 100; at 200 the room is 74 and longer labels are elided. The floor of 60 keeps some
    // label text in a very narrow chart.
    return std::min(naturalLabelWidth(), std::max<qreal>(room, 60));
}

QSize BarChart::sizeHint() const
{
    const qreal chart = kRow * qreal(m_bars.size()) + 8;
    return {std::max(320, minimumSizeHint().width()), int(std::ceil(2 * kPad + titleHeight() + kGap + chart))};
}

QSize BarChart::minimumSizeHint() const
{
    // As wide as the labels need at the chosen text size, beside a short bar and its value.
    const qreal width = 2 * kPad + naturalLabelWidth() + kGap + kShortestBar + kValueGap + valueColumnWidth();
    const qreal chart = kRow * qreal(m_bars.size()) + 8;
    return {std::max(200, int(std::ceil(width))), int(std::ceil(2 * kPad + titleHeight() + kGap + chart))};
}

QRectF BarChart::barRect(size_t index) const
{
    // Returning here also guarantees that the largest value below is positive, so the division
    // cannot hit zero.
    if (index >= m_bars.size() || m_bars[index].value <= 0)
        return {};
    qint64 largest = 0;
    for (const auto& b : m_bars)
        largest = std::max(largest, b.value);
    const qreal left = kPad + labelColumnWidth() + kGap;
    // With a width of 320, labels 60 and values 40, left is 80 and room is 320 - 80 - 12 - 40 - 6
    // = 182. A bar of half the largest value is then 91 long.
    const qreal room = std::max<qreal>(width() - left - kPad - valueColumnWidth() - kValueGap, 4);
    const qreal top = kPad + titleHeight() + kGap + kRow * qreal(index) + (kRow - kBarHeight) / 2;
    // The minimum of 2 keeps a tiny positive value visible beside a huge one.
    return {left, top, std::max<qreal>(room * double(m_bars[index].value) / double(largest), 2), kBarHeight};
}

void BarChart::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Design::color(R::panel, 0.6));
    p.drawRoundedRect(QRectF(rect()), 8, 8);

    p.setFont(titleFont());
    p.setPen(Design::color(R::muted));
    const QFontMetricsF tf(titleFont());
    p.drawText(QRectF(kPad, kPad, width() - 2 * kPad, tf.height()), Qt::AlignLeft | Qt::AlignVCenter,
               tf.elidedText(m_title, Qt::ElideRight, width() - 2 * kPad));

    const qreal labels = labelColumnWidth();
    const QFontMetricsF lf(labelFont());
    for (size_t i = 0; i < m_bars.size(); ++i) {
        const qreal rowTop = kPad + titleHeight() + kGap + kRow * qreal(i);
        p.setFont(labelFont());
        p.setPen(Design::color(R::text));
        p.drawText(QRectF(kPad, rowTop, labels, kRow), Qt::AlignRight | Qt::AlignVCenter,
                   lf.elidedText(m_bars[i].label, Qt::ElideRight, labels));
        const QRectF bar = barRect(i);
        // Without a bar the value text starts where the bar would have begun.
        qreal end = kPad + labels + kGap;
        if (!bar.isEmpty()) {
            p.setPen(Qt::NoPen);
            p.setBrush(Design::color(R::accent));
            p.drawRoundedRect(bar, 3, 3);
            end = bar.right();
        }
        p.setFont(valueFont());
        p.setPen(Design::color(R::muted));
        // The value follows its own bar's end. Beside the longest bar exactly the value column's
        // width remains, because barRect reserved it.
        p.drawText(QRectF(end + kValueGap, rowTop, width() - end - kValueGap - kPad, kRow), Qt::AlignLeft | Qt::AlignVCenter,
                   m_format(m_bars[i].value));
    }
}

} // namespace drovenkel
