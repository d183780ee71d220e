#pragma once

#include <QColor>
#include <QWidget>

namespace drovenkel {

// Plain text wrapped to the width and cut after a number of lines, the last one ending in an
// ellipsis when text remains; as tall as the lines it shows. The full text is its tool tip and
// accessible name.
class LineClampLabel : public QWidget {
    Q_OBJECT
public:
    LineClampLabel(QString text, int maxLines, const QColor& color, QWidget* parent = nullptr);

    QString text() const { return m_text; }
    // The lines drawn at a width.
    QStringList lines(int width) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QString m_text;
    int m_maxLines;
    QColor m_color;
};

} // namespace drovenkel
