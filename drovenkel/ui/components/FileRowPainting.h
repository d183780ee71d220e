#pragma once

#include "core/DKColorRole.h"

#include <QFont>
#include <QRectF>
#include <QSize>
#include <QString>
#include <Qt>

class QPainter;

namespace drovenkel::FileRowPainting {

// The parts every row of a file draws alike (the file rows of the scanned tree, the search
// hits, the downloads), so that they look and measure the same.

// The reveal and copy chips as they are drawn now: a chip under the pointer shows its title;
// the copy chip confirms a copy with a check mark.
QSize revealChipSize(bool hovered);
QSize copyChipSize(bool copied, bool hovered);
void paintPathChips(QPainter& painter, const QRectF& reveal, const QRectF& copy, bool revealHovered, bool copyHovered,
                    bool copied);

// One line of text in a colour role, shortened to its rectangle's width.
void paintLine(QPainter& painter, const QRectF& rect, const QFont& font, DKColorRole role, const QString& text,
               Qt::TextElideMode elide = Qt::ElideRight, Qt::Alignment alignment = Qt::AlignVCenter | Qt::AlignLeft);

// A row's size figure, right-aligned and muted; its width, for the layout.
void paintSize(QPainter& painter, const QRectF& rect, const QFont& font, qint64 bytes);
double sizeWidth(const QFont& font, qint64 bytes);

} // namespace drovenkel::FileRowPainting
