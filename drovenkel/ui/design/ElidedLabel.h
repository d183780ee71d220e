#pragma once

#include <QColor>
#include <QWidget>

namespace drovenkel {

// One line of plain text, shortened where it does not fit; the full text is its tooltip.
class ElidedLabel : public QWidget {
    Q_OBJECT
public:
    ElidedLabel(QString text, Qt::TextElideMode mode, const QColor& color, QWidget* parent = nullptr);
    void setText(const QString& text);
    QString text() const { return m_text; }
    QString displayed() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    Qt::TextElideMode m_mode;
    QColor m_color;
};

} // namespace drovenkel
