#pragma once

#include "ui/design/DKBadgeTone.h"

#include <QWidget>

namespace drovenkel {

// A capsule with a short text in the tone's colour: tinted fill, or transparent with a
// divider-coloured outline when outlined. The text is shown as given.
class DKBadge : public QWidget {
    Q_OBJECT
public:
    DKBadge(QString text, DKBadgeTone tone, bool outlined = false, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    DKBadgeTone tone() const { return m_tone; }
    bool outlined() const { return m_outlined; }
    // What the badge paints: the text colour, the fill and the outline (transparent when none).
    QColor textColor() const;
    QColor fillColor() const;
    QColor outlineColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    DKBadgeTone m_tone;
    bool m_outlined;
};

} // namespace drovenkel
