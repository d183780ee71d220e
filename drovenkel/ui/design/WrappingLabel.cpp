#include "ui/design/WrappingLabel.h"

#include "ui/design/Design.h"
#include "ui/design/UiText.h"

namespace drovenkel {

WrappingLabel::WrappingLabel(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
    setWordWrap(true);
}

QSize WrappingLabel::sizeHint() const
{
    // The whole text on one line; the layout narrows it down to its longest word where it must.
    const QMargins m = contentsMargins();
    int widest = 0;
    for (const QString& line : text().split(QLatin1Char('\n')))
        widest = std::max(widest, fontMetrics().horizontalAdvance(line));
    const int width = widest + m.left() + m.right() + 2 * margin() + 1;
    return {width, heightForWidth(width)};
}

WrappingLabel* wrappingLabel(const QString& text, const QFont& font, DKColorRole role, qreal opacity, QWidget* parent)
{
    auto* l = new WrappingLabel(text, parent);
    l->setFont(font);
    UiText::setColor(l, Design::color(role, opacity));
    return l;
}

} // namespace drovenkel
