#pragma once

#include "core/DKColorRole.h"

#include <QImage>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace drovenkel {

// One line of a timeline: x is a date (seconds since 2001-01-01 UTC), y a value; points in
// date order. A break in the data (another scope, a long gap) is a series of its own.
struct TimelineSeries {
    std::vector<QPointF> points;
    DKColorRole color = DKColorRole::signal;
    qreal opacity = 1.0;
    bool area = false;          // fill under the line
    qreal areaOpacity = 0.08;
    bool showsPoints = true;    // a dot on every point
};

// A vertical line across the plot at a date, with an optional caption above the plot.
struct TimelineRule {
    double x = 0;
    DKColorRole color = DKColorRole::muted;
    qreal opacity = 0.3;
    bool dashed = true;
    QString annotation;
};

// A line and area chart over time, painted from the design tokens. The axes and lines are
// drawn once into a cached image; the pointer only repaints what lies over them, so dragging
// over thousands of points stays smooth.
//
// Pressing and dragging reports the date under the pointer (`dateDragged`, also for a plain
// click); in range mode a drag marks a span instead (`rangeSelected` when released). With
// the read-out on, hovering shows the nearest point's date and value without selecting it.
// With the keyboard, Left and Right report the date of the point before or after the chosen
// one (Home and End: the first and last).
class TimelineChart : public QWidget {
    Q_OBJECT
public:
    enum class DragMode { pickDate, selectRange };

    explicit TimelineChart(QWidget* parent = nullptr);

    void setSeries(std::vector<TimelineSeries> series);
    void setRules(std::vector<TimelineRule> rules);
    // The chosen point, drawn larger in the accent colour with a faint rule through it.
    void setSelectedPoint(std::optional<QPointF> point);
    void setSelectedRange(std::optional<std::pair<double, double>> range);
    void setDragMode(DragMode mode) { m_dragMode = mode; }
    void setHoverReadOut(bool on);
    // Whether the value axis starts at zero or at the round value below the smallest one; by
    // default zero only under an area.
    void setIncludesZero(bool on);
    // Axis and read-out texts; by default byte counts and day-and-month dates. A value formatter
    // set here labels each axis mark on its own; the default labels them together, with as many
    // decimals as their step needs, so that no two marks read alike.
    void setValueFormatter(std::function<QString(double)> format);
    void setDateFormatter(std::function<QString(double)> format);
    void setReadOutDateFormatter(std::function<QString(double)> format);

    const std::vector<TimelineSeries>& series() const { return m_series; }
    const std::vector<TimelineRule>& rules() const { return m_rules; }
    // The labels of the value axis's marks, lowest first.
    const QStringList& valueAxisLabels() const { return m_yLabels; }
    std::optional<QPointF> selectedPoint() const { return m_selected; }
    std::optional<std::pair<double, double>> selectedRange() const { return m_range; }
    // The point the read-out shows now, if any.
    std::optional<QPointF> hoveredPoint() const { return m_hovered; }
    QString readOutText() const;

    // The plot's rectangle and its scales (after a layout).
    QRectF plotArea() const;
    std::optional<double> dateAt(double widgetX) const;
    double xForDate(double date) const;
    double yForValue(double value) const;
    // Every point of every series in one list, for a nearest-point search by the caller.
    std::vector<QPointF> allPoints() const;

    QSize sizeHint() const override { return {480, 180}; }
    QSize minimumSizeHint() const override { return {160, 120}; }

Q_SIGNALS:
    void dateDragged(double date);
    void rangeSelected(double from, double to);
    void rangeCleared();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void invalidate();
    void computeScales();
    void paintBase(QPainter& p) const;
    void paintOverlay(QPainter& p) const;
    void updateHover(double widgetX);
    bool isBeyondPoints(const std::optional<QPointF>& point) const;

    std::vector<TimelineSeries> m_series;
    std::vector<TimelineRule> m_rules;
    std::optional<QPointF> m_selected;
    std::optional<std::pair<double, double>> m_range;
    std::optional<QPointF> m_hovered;
    std::optional<double> m_dragStart;
    std::optional<double> m_dragNow;
    DragMode m_dragMode = DragMode::pickDate;
    bool m_readOut = false;
    std::optional<bool> m_includesZero;
    std::function<QString(double)> m_valueFormat;
    bool m_customValueFormat = false;
    std::function<QString(double)> m_dateFormat;
    std::function<QString(double)> m_readOutDateFormat;

    // Scales, worked out on a change of data or size.
    double m_x0 = 0, m_x1 = 1, m_y0 = 0, m_y1 = 1;
    std::vector<double> m_xTicks, m_yTicks;
    QStringList m_yLabels;
    QRectF m_plot;
    std::vector<double> m_pointDates; // of allPoints(), for the read-out
    std::vector<QPointF> m_points;
    double m_lowestValue = 0;
    double m_highestValue = 0;
    mutable QImage m_base; // the cached axes and lines
};

} // namespace drovenkel
