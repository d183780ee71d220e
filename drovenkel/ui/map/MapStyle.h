#pragma once

#include <QColor>
#include <QRectF>
#include <QFont>
#include <QString>
#include <QStringList>
#include <array>

class QPainter;

namespace drovenkel {

// The look shared by the two renderings of the storage map.
namespace MapStyle {

// The ten colours of the map, in the theme in force when called: five colour roles, then five
// fixed colours. A source or category takes the one at its palette index.
std::array<QColor, 10> palette();
// A name the scan stored (source, category, file category): its text in the window's language
// when the table has one, else the name as it is. Names from the disk are never looked up.
QString dataLabel(const QString& name);
// The text broken into at most `maxLines` lines of `width`, the last one shortened with an
// ellipsis when the text goes on (a label never runs out of its tile or arc).
QStringList wrapped(const QString& text, const QFont& font, double width, int maxLines);
// The colour lightened by `amount` on each channel, as a hover brightens.
QColor brightened(const QColor& color, double amount);
// A change badge: the text in white on a capsule of the tint. A thin dark rim and a text
// shadow keep it legible on a tile or arc of the same colour as its tint.
void paintBadge(QPainter& p, const QRectF& capsule, const QString& text, const QFont& font, const QColor& tint);
// What a cached picture of the map depends on besides its content: theme, appearance, language.
QString lookKey();

} // namespace MapStyle
} // namespace drovenkel
