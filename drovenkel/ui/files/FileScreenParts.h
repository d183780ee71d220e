#pragma once

#include "core/DKColorRole.h"

#include <QLabel>
#include <QWidget>

namespace drovenkel {

// A surface of the file screens: a rounded rectangle filled with a colour role at an opacity;
// its layout holds the content.
class TintedPanel : public QWidget {
    Q_OBJECT
public:
    TintedPanel(DKColorRole fill, qreal opacity, qreal radius, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DKColorRole m_fill;
    qreal m_opacity;
    qreal m_radius;
};

// A wrapped plain-text label of at most `maxLines` lines, the last one ending in an ellipsis when
// text remains (the whole text is its tool tip).
QWidget* wrappedLabel(const QString& text, const QFont& font, DKColorRole role, qreal opacity, int maxLines,
                     QWidget* parent = nullptr);

} // namespace drovenkel
