#pragma once

#include "core/DKColorRole.h"

#include <QAbstractButton>
#include <QWidget>
#include <optional>

namespace drovenkel {

class IconView;

// Small pieces the duplicate, download and category screens share.
namespace FilesWidgets {

// The widget no longer takes the mouse, so a click reaches the row button behind it.
QWidget* passThrough(QWidget* widget);
// A symbol tinted with `role` that lets clicks through to the row behind it; `boxWidth`
// widens its box for icons lined up in a column.
IconView* symbol(const QString& name, int size, DKColorRole role, QWidget* parent, int boxWidth = 0);
// Whether a key press is Enter or Return, which press a focused button.
bool isEnter(const QKeyEvent* event);
// The keyboard focus ring of the design: an accent outline inside `rect`.
void paintFocusRing(QWidget* widget, const QRectF& rect, qreal radius);

// A rounded panel filled with a role at an opacity; its layout is the content.
class Panel : public QWidget {
    Q_OBJECT
public:
    Panel(DKColorRole role, qreal opacity, qreal radius, QWidget* parent = nullptr);
    void setFill(DKColorRole role, qreal opacity);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DKColorRole m_role;
    qreal m_opacity;
    qreal m_radius;
};

// A plain button whose face is its layout's children; an optional rounded fill, a hover tint
// and the focus ring. Enter presses it as Space does.
class RowButton : public QAbstractButton {
    Q_OBJECT
public:
    explicit RowButton(qreal radius, QWidget* parent = nullptr);
    void setFill(std::optional<DKColorRole> role, qreal opacity = 1.0);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    qreal m_radius;
    std::optional<DKColorRole> m_fill;
    qreal m_opacity = 1.0;
};

// A short text on a capsule: text and fill in their own colours.
class Capsule : public QWidget {
    Q_OBJECT
public:
    Capsule(const QString& text, const QFont& font, const QColor& textColor, const QColor& fill, int padX = 6,
            int padY = 2, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    void setLook(const QString& text, const QFont& font, const QColor& textColor, const QColor& fill);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_textColor;
    QColor m_fill;
    int m_padX, m_padY;
};

} // namespace FilesWidgets
} // namespace drovenkel
