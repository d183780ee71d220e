/*
 * Wraps a text to a given width, cuts it after a set number of lines and paints the result.
 * lines() is the single source for both painting and heightForWidth(), so the height asked of the
 * layout matches what is drawn. Nothing is cached: each call lays the text out again with the
 * widget's current font.
 */
#include "ui/design/LineClampLabel.h"

#include "ui/design/UiText.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>

namespace drovenkel {

LineClampLabel::LineClampLabel(QString text, int maxLines, const QColor& color, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_maxLines(std::max(1, maxLines)), m_color(color)
{
    setToolTip(UiText::plainToolTip(m_text));
    setAccessibleName(m_text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList LineClampLabel::lines(int width) const
{
    QStringList out;
    if (m_text.isEmpty() || width <= 0)
        return out;
    QTextLayout layout(m_text, font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    while (true) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        // The line's length is known only once its width is set, so this comes before textLength()
        // is read.
        line.setLineWidth(width);
        // With a limit of 3, two lines are taken as laid out; the third gets all remaining text,
        // its line breaks turned into spaces, and is elided.
        if (out.size() == m_maxLines - 1) {
            // The last line takes the rest, shortened to fit.
            const QString rest = m_text.mid(line.textStart()).simplified();
            out << fontMetrics().elidedText(rest, Qt::ElideRight, width);
            break;
        }
        out << m_text.mid(line.textStart(), line.textLength()).trimmed();
    }
    layout.endLayout();
    return out;
}

int LineClampLabel::heightForWidth(int width) const
{
    // An empty text still takes the height of one line.
    const auto n = std::max<qsizetype>(1, lines(width).size());
    return static_cast<int>(n) * fontMetrics().lineSpacing();
}

QSize LineClampLabel::sizeHint() const
{
    // The extra point leaves room so that a text that fits is not wrapped. A text 900 wide asks
    // for 480 and the height it needs at that width.
    const int w = std::min(fontMetrics().horizontalAdvance(m_text) + 1, 480);
    return {w, heightForWidth(w)};
}

QSize LineClampLabel::minimumSizeHint() const
{
    return {0, fontMetrics().lineSpacing()};
}

void LineClampLabel::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(m_color);
    p.setFont(font());
    const int step = fontMetrics().lineSpacing();
    int y = 0;
    for (const QString& line : lines(width())) {
        p.drawText(QRect(0, y, width(), step), Qt::AlignLeft | Qt::AlignVCenter, line);
        y += step;
    }
}

void LineClampLabel::changeEvent(QEvent* event)
{
    // Another font moves the line breaks and the line height, so the layout has to ask for the
    // size again.
    if (event->type() == QEvent::FontChange)
        updateGeometry();
    QWidget::changeEvent(event);
}

} // namespace drovenkel
