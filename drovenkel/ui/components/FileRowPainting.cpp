/*
 * Measures and draws the shared pieces of a file row with fonts, texts and colours chosen in one
 * place. A layout asks for the sizes first, then passes its rectangles to the paint functions,
 * with the same hovered and copied flags for both.
 */
#include "ui/components/FileRowPainting.h"

#include "ui/design/Design.h"
#include "ui/design/PathActions.h"
#include "ui/design/UiText.h"

#include <QFontMetrics>
#include <QPainter>

namespace drovenkel::FileRowPainting {

using R = DKColorRole;

QSize revealChipSize(bool hovered)
{
    return PathChip::chipSize(PathChip::chipFont(), UiText::t("path.reveal"), hovered);
}

QSize copyChipSize(bool copied, bool hovered)
{
    // A copied chip stays open without the pointer; paintPathChips() opens it on the same
    // condition, so measure and drawing agree.
    return PathChip::chipSize(PathChip::chipFont(), UiText::t(copied ? "path.copied" : "path.copy"), copied || hovered);
}

void paintPathChips(QPainter& p, const QRectF& reveal, const QRectF& copy, bool revealHovered, bool copyHovered, bool copied)
{
    p.setFont(PathChip::chipFont());
    PathChip::paintChip(p, reveal, QStringLiteral("folder"), UiText::t("path.reveal"), Design::color(R::accent), revealHovered);
    PathChip::paintChip(p, copy, copied ? QStringLiteral("checkmark") : QStringLiteral("doc.on.doc"),
                        UiText::t(copied ? "path.copied" : "path.copy"), Design::color(copied ? R::success : R::accent),
                        copied || copyHovered);
}

void paintLine(QPainter& p, const QRectF& rect, const QFont& font, DKColorRole role, const QString& text, Qt::TextElideMode elide,
               Qt::Alignment alignment)
{
    p.setFont(font);
    p.setPen(Design::color(role));
    // The cast rounds the width down, 120.7 to 120, so the shortened text is never fitted to more
    // room than there is.
    p.drawText(rect, alignment, QFontMetrics(font).elidedText(text, elide, static_cast<int>(rect.width())));
}

// The figure is not shortened here: the rectangle needs at least sizeWidth() for the same font and
// bytes.
void paintSize(QPainter& p, const QRectF& rect, const QFont& font, qint64 bytes)
{
    p.setFont(font);
    p.setPen(Design::color(R::muted));
    p.drawText(rect, Qt::AlignVCenter | Qt::AlignRight, UiText::bytes(bytes));
}

double sizeWidth(const QFont& font, qint64 bytes)
{
    return QFontMetrics(font).horizontalAdvance(UiText::bytes(bytes));
}

} // namespace drovenkel::FileRowPainting
