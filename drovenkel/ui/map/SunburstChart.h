#pragma once

#include "ui/map/AnalyzeModel.h"
#include "ui/map/MapHover.h"
#include "ui/map/SunburstLayout.h"

#include <QImage>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

class QPainterPath;

namespace drovenkel {

// The sunburst's chart area: the arcs, their labels and change badges, and the hub with the
// total. Everything but the hovered arc is drawn once into an image per scene, size, theme and
// language; moving the pointer redraws only the hovered arc and its texts over it.
class SunburstChart : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 560;

    struct Scene {
        std::vector<SunburstSlice> slices;
        AnalyzeModel::InsightIndex badges; // by slice id
        QString hubTitle;
        qint64 hubTotal = 0;
        bool hubGoesUp = false; // a source is drilled: the hub shows the way up
    };

    explicit SunburstChart(QWidget* parent = nullptr);
    void setScene(Scene scene);
    const Scene& scene() const { return m_scene; }

    // The outline of a slice's annular sector in a chart area of `size`.
    static QPainterPath arcPath(const SunburstSlice& slice, const QSizeF& size);
    // The slice under a point, or -1; gaps, the hub and the outside hit nothing.
    int sliceAt(const QPointF& point) const;
    bool hubAt(const QPointF& point) const;
    std::optional<QString> hoveredID() const;
    int cacheRenderCount() const { return m_cacheRenders; }
    // The slices the keyboard walks, in angle order: the outermost ring's that are not dimmed
    // (the sources at the top, the drilled source's categories below it).
    std::vector<int> keyboardSlices() const;

    QSize sizeHint() const override { return {600, kHeight}; }
    QSize minimumSizeHint() const override { return {0, kHeight}; }

Q_SIGNALS:
    void hoverChanged(std::optional<QString> id);
    void sliceTapped(int slice);
    void hubTapped();
    void menuRequested(int slice, const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Arrows walk the slices around the ring, Enter drills into the current one; the way up
    // is the view's.
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void renderCache();
    void paintArc(QPainter& p, size_t slice, double emphasis) const;
    void paintTexts(QPainter& p, size_t slice) const;
    void paintHub(QPainter& p) const;
    void setHovered(int slice);
    QString sliceDescription(int slice) const;
    QColor sliceColor(const SunburstSlice& slice) const;

    Scene m_scene;
    quint64 m_generation = 0;
    std::array<QColor, 10> m_palette;

    QImage m_image;
    quint64 m_imageGeneration = 0;
    QSize m_imageSize;
    QString m_imageLook;
    int m_cacheRenders = 0;

    MapHover m_hover;
    int m_pressed = -1;
    bool m_hubPressed = false;
};

} // namespace drovenkel
