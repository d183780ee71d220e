#pragma once

#include <QAbstractButton>
#include <QColor>

namespace drovenkel {

// A plain button that is only a symbol (info, chevron, tick box, reveal): the symbol in a
// colour, a larger hit area than the image, a focus ring when it has the keyboard focus. Its
// accessible name says what it does, since it shows no words.
class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(const QString& symbol, int symbolSize, const QColor& color, const QString& accessibleName,
                 QWidget* parent = nullptr);
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setSymbolColor(const QColor& color);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Enter presses it, as Space does.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QString m_symbol;
    int m_size;
    QColor m_color;
};

} // namespace drovenkel
