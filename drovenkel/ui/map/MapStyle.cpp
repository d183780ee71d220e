/*
 * Colours, label fitting and badge painting for the storage map, as free functions that keep no
 * state of their own. Theme, language and text size are read afresh at each call, so results held
 * by a caller go stale when one of them changes; lookKey gives a string to compare for that.
 */
#include "ui/map/MapStyle.h"

#include "l10n/L10n.h"
#include "ui/design/Design.h"
#include "ui/design/UiText.h"

#include "ui/design/Typography.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <algorithm>

namespace drovenkel::MapStyle {

std::array<QColor, 10> palette()
{
    using R = DKColorRole;
    return {Design::color(R::signal),   Design::color(R::signalDeep), Design::color(R::aqua),
            Design::color(R::success),  Design::color(R::warning),    QColor(139, 92, 246),
            QColor(236, 72, 153),       QColor(20, 184, 166),         QColor(249, 115, 22),
            QColor(99, 102, 241)};
}

QString dataLabel(const QString& name)
{
    return L10n::bundle(UiText::locale()).text(name).value_or(name);
}

QStringList wrapped(const QString& text, const QFont& font, double width, int maxLines)
{
    QStringList lines;
    // Written as !(width > 0) so that a NaN width is turned away along with zero and negative
    // ones.
    if (text.isEmpty() || maxLines < 1 || !(width > 0))
        return lines;
    const QFontMetricsF fm(font);
    QTextLayout layout(text, font);
    layout.beginLayout();
    while (lines.size() < maxLines) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (lines.size() == maxLines - 1) {
            // The last line takes the rest of the text, shortened to fit.
            lines << fm.elidedText(text.mid(line.textStart()).trimmed(), Qt::ElideRight, width);
            break;
        }
        // A word longer than the line is shortened too.
        lines << fm.elidedText(text.mid(line.textStart(), line.textLength()).trimmed(), Qt::ElideRight, width);
    }
    layout.endLayout();
    // Pieces that trim to nothing are dropped, so fewer lines than maxLines can come back even for
    // a long text.
    lines.removeAll(QString());
    return lines;
}

QColor brightened(const QColor& color, double amount)
{
    // Adds a fixed step and stops at 1: with an amount of 0.1, 0.5 becomes 0.6 and 0.95 becomes 1.
    // Alpha stays as it was.
    const auto up = [amount](double c) { return std::clamp(c + amount, 0.0, 1.0); };
    return QColor::fromRgbF(static_cast<float>(up(color.redF())), static_cast<float>(up(color.greenF())),
                            static_cast<float>(up(color.blueF())), color.alphaF());
}

void paintBadge(QPainter& p, const QRectF& capsule, const QString& text, const QFont& font, const QColor& tint)
{
    const double radius = capsule.height() / 2;
    p.setPen(QPen(QColor(0, 0, 0, 90), 1));
    p.setBrush(tint);
    p.drawRoundedRect(capsule, radius, radius);
    p.setFont(font);
    p.setPen(QColor(0, 0, 0, 64));
    // The shadow lies one pixel lower and must be drawn before the white text that covers it.
    p.drawText(capsule.translated(0, 1), Qt::AlignCenter, text);
    p.setPen(Qt::white);
    p.drawText(capsule, Qt::AlignCenter, text);
}

QString lookKey()
{
    // The text size factor is part of the key too, since labels wrap differently at another size.
    return QStringLiteral("%1:%2:%3:%4")
        .arg(rawValue(Design::currentThemeID()))
        .arg(Design::isDark())
        .arg(UiText::locale().name())
        .arg(Typography::currentTextSizeFactor());
}

} // namespace drovenkel::MapStyle
