#pragma once

#include "ui/map/AnalyzeModel.h"
#include "ui/map/MapHover.h"
#include "ui/map/TreemapHitGrid.h"
#include "ui/map/TreemapLayout.h"

#include <QImage>
#include <QString>
#include <QWidget>
#include <array>
#include <optional>
#include <vector>

namespace drovenkel {

// The treemap's drawing area: one tile per laid-out item, coloured by its source id. The tiles
// are drawn once into an image per layout, size, theme and language; moving the pointer only
// draws the hovered tile over that image, and a grid answers which tile is under the pointer.
// Tiles smaller than a quarter of a pixel are neither drawn nor hit.
class TreemapCanvas : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 420;

    struct Scene {
        std::vector<TreemapItem> items;
        bool translateLabels = true;         // names the scan stored; not names from the disk
        AnalyzeModel::InsightIndex badges;   // by the tiles' source ids; empty where none show
    };

    explicit TreemapCanvas(QWidget* parent = nullptr);

    void setScene(Scene scene);
    const Scene& scene() const { return m_scene; }
    // The placed tiles of the current size (laid out now if needed).
    const std::vector<TreemapLayout::Placement>& placements();
    // The item under a point, or none.
    const TreemapItem* itemAt(const QPointF& point);
    std::optional<QString> hoveredID() const;
    // Paints the tiles into the cache now (as the first paint does); for the benchmark.
    void renderCache();
    bool hasCachedImage() const { return !m_image.isNull(); }
    // How often the tiles were drawn into the cache; the hover must not redraw them.
    int cacheRenderCount() const { return m_cacheRenders; }

    QSize sizeHint() const override { return {600, kHeight}; }
    QSize minimumSizeHint() const override { return {0, kHeight}; }

Q_SIGNALS:
    void hoverChanged(std::optional<QString> id);
    void tapped(const QString& sourceID);
    void menuRequested(const QString& sourceID, const QPoint& globalPosition);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    // Arrows move the current tile, Enter drills into it; the way up is the view's.
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    struct CacheKey {
        quint64 scene = 0;
        QSize size;
        qreal ratio = 0;
        QString look; // theme, appearance and language
        bool operator==(const CacheKey&) const = default;
    };
    void ensureLayout();
    void setHovered(int placement);
    void paintTile(QPainter& p, const TreemapLayout::Placement& placement, double emphasis) const;
    void paintPlainTiles(QPainter& p, double ratio);
    // The placement next to the current one in a direction, or -1.
    int neighbour(int from, int dx, int dy) const;
    QString tileDescription(int placement) const;

    Scene m_scene;
    quint64 m_sceneGeneration = 0;
    std::vector<uint8_t> m_colorIndex; // per item
    std::array<QColor, 10> m_palette;

    quint64 m_layoutScene = 0;
    QSize m_layoutSize;
    std::vector<TreemapLayout::Placement> m_placements;
    TreemapHitGrid m_grid;

    QImage m_image;
    CacheKey m_imageKey;
    int m_cacheRenders = 0;

    MapHover m_hover;
    int m_pressed = -1;
};

} // namespace drovenkel
