#pragma once

#include "core/DKIcon.h"

#include <QColor>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace drovenkel {

class IconView;

// The shared layout of the result banners: icon, text, buttons, on a tinted strip with a divider
// along its bottom edge. The text wraps: a narrow window or a large text size makes the strip
// taller, never cuts the sentence.
class BannerStrip : public QWidget {
    Q_OBJECT
public:
    explicit BannerStrip(QWidget* parent = nullptr);

    void setIcon(DKIcon icon, const QColor& color);
    void setText(const QString& text);
    // Shown over the line, e.g. the full path of a folder the line names by its last component;
    // empty: the line's own text.
    void setTextToolTip(const QString& toolTip);
    void setColors(const QColor& background, const QColor& divider);
    QPushButton* addButton(const QString& title, const QColor& color);

    QString text() const;
    QString textToolTip() const;
    IconView* icon() const { return m_icon; }
    QColor background() const { return m_background; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    IconView* m_icon;
    QLabel* m_text;
    QHBoxLayout* m_row;
    QColor m_background;
    QColor m_divider;
};

} // namespace drovenkel
