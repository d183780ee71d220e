#pragma once

#include "core/DKColorRole.h"

#include <QLabel>

namespace drovenkel {

// A plain-text label that stays on one line while its row has the room and wraps where it has
// not, instead of widening its row past the window (a plain label) or wrapping at a fifth of
// its length even where it fits (a word-wrapped one).
class WrappingLabel : public QLabel {
    Q_OBJECT
public:
    explicit WrappingLabel(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
};

// A wrapping label in the font and colour role, as UiText::label makes a plain one.
WrappingLabel* wrappingLabel(const QString& text, const QFont& font, DKColorRole role, qreal opacity = 1.0,
                             QWidget* parent = nullptr);

} // namespace drovenkel
