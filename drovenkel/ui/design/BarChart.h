#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <vector>

namespace drovenkel {

// A titled chart of horizontal bars on a faint panel: one bar per row in the order given
// (nothing is sorted or dropped), its label on the leading side and its value as text at the
// bar's end. Bars are drawn in the accent colour, scaled to the largest value. The labels stay
// whole: the chart is at least as wide as they need beside a short bar.
class BarChart : public QWidget {
    Q_OBJECT
public:
    struct Bar {
        QString label;
        qint64 value = 0;
    };

    BarChart(QString title, std::vector<Bar> bars, QWidget* parent = nullptr);

    // The text at a bar's end; byte counts by default.
    void setValueFormatter(std::function<QString(qint64)> format);
    const std::vector<Bar>& bars() const { return m_bars; }
    // The rectangle of a bar (after a layout); empty for a bar of zero or less.
    QRectF barRect(size_t index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal labelColumnWidth() const;
    qreal naturalLabelWidth() const;
    qreal valueColumnWidth() const;
    qreal titleHeight() const;

    QString m_title;
    std::vector<Bar> m_bars;
    std::function<QString(qint64)> m_format;
};

} // namespace drovenkel
