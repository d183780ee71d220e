#pragma once

#include "analysis/files/FileCategoryResult.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "core/StorageSource.h"
#include "knowledge/Insight.h"
#include "ui/map/StorageSizes.h"
#include "ui/map/SunburstLayout.h"
#include "ui/map/TreemapLayout.h"

#include <QHash>
#include <QLocale>
#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// The analyze screen's rendering, persisted under "drovenkel.analyzeMode" as its raw value.
enum class AnalyzeViewMode { treemap, sunburst };

template <> struct EnumTable<AnalyzeViewMode> {
    static constexpr std::array<EnumCase<AnalyzeViewMode>, 2> cases{{
        {AnalyzeViewMode::treemap, "treemap"}, {AnalyzeViewMode::sunburst, "sunburst"}}};
};

// What the two renderings of the storage map decide, without widgets: the drill levels, what
// each level lays out, what a tap does, the change badges and the tile and arc texts.
namespace AnalyzeModel {

inline constexpr const char* kModeKey = "drovenkel.analyzeMode";
// A missing value, or one that is no case's raw value, reads as the treemap.
AnalyzeViewMode viewMode(const std::optional<QString>& stored);

// The colour of an id: 32-bit FNV-1a of its UTF-8 bytes modulo the ten palette colours, so
// that a source keeps its colour whatever else is shown. The empty id takes colour 1.
inline constexpr int kPaletteSize = 10;
int paletteIndex(const QString& id);

enum class Level { top, source, category };

// The drill ids of one rendering, and what the pointer is over.
struct Drill {
    std::optional<QString> sourceID;
    std::optional<QString> categoryID;
    std::optional<QString> hoveredID;

    void drillIntoSource(const QString& id);
    void drillIntoCategory(const QString& id);
    void showAllSources();
    void backToSource();
    // The sunburst hub: the category level to the source, the source level to the top.
    void goUpOneLevel();
    // After the sources changed: a drilled source that is gone clears both ids, and a drilled
    // category its source no longer has clears the category (so the level shown is the level
    // the taps act on). True when an id was cleared.
    bool reconcile(const std::vector<StorageSource>& sources);
};

// The drilled source and category as they resolve in the list (-1: not resolved).
struct Resolved {
    int source = -1;
    int category = -1;
    Level level() const { return source < 0 ? Level::top : category < 0 ? Level::source : Level::category; }
};
Resolved resolve(const std::vector<StorageSource>& sources, const Drill& drill);

// What the treemap lays out at its level: the drilled source's categories; else the sources;
// else the storage map's root nodes; else the file categories.
enum class ItemsKind { categories, sources, rootNodes, fileCategories };
struct TreemapLevel {
    Resolved resolved;
    ItemsKind kind = ItemsKind::sources;
    std::vector<TreemapItem> items;
};
TreemapLevel treemapLevel(const std::vector<StorageSource>& sources, const StorageSizes& sizes,
                          const std::vector<FSNodePtr>& rootNodes, const std::vector<FileCategoryResult>& categoryResults,
                          const Drill& drill);

enum class TapAction { none, drillIntoSource, drillIntoCategory };
struct Tap {
    TapAction action = TapAction::none;
    QString id;
    bool operator==(const Tap&) const = default;
};
// A tile tap, by the stored ids: a source with a category of at least 1 byte, or a category of
// the drilled source of at least 1 byte; anything else does nothing.
Tap treemapTap(const std::vector<StorageSource>& sources, const StorageSizes& sizes, const Drill& drill,
               const QString& tileSourceID);
// An arc tap: inner ring at the top level, outer ring at the source level, keyed by the slice's id.
Tap sunburstTap(const std::vector<StorageSource>& sources, const StorageSizes& sizes, const Drill& drill,
                const SunburstSlice& slice);
// Whether the tile menu offers the explanation (the source level, by the stored ids).
bool tileMenuExplains(const Drill& drill);

// Insights by object id; of two with one id the first stays.
using InsightIndex = QHash<QString, Insight>;
InsightIndex insightsByObjectID(const std::vector<Insight>& insights);
// The change badge of an insight: "+" and the growth, or the byte count alone when it is not
// positive; only for "grew" and "needsAttention" with a delta.
struct ChangeBadge {
    QString text;
    bool attention = false; // the warning tint, else the deep signal tint
};
std::optional<ChangeBadge> changeBadge(const Insight* insight, const QLocale& locale = QLocale());

// The texts a tile of w × h shows: the label only above 64 × 34, with sizes by the smaller side.
struct TileText {
    bool label = false;
    double labelPoints = 0;
    int labelLines = 1;
    double bytesPoints = 0;
};
TileText tileText(double width, double height);
// What of a tile's text fits its height in whole lines (a large text size makes the lines
// taller than the tile rules assume): up to `labelLines` label lines, at least one, and the
// size line only when it fits below them.
struct TileLines {
    int labelLines = 1;
    bool withBytes = true;
};
TileLines tileLines(double tileHeight, double labelLineHeight, double bytesLineHeight, int labelLines);
bool tileShowsBadge(double width, double height);
// Tiles smaller than a quarter of a pixel are not drawn and not hit.
inline constexpr double kSmallestDrawnArea = 0.25;

// The sunburst's measures in a chart area of w × h.
struct SunburstGeometry {
    double radius = 0;       // 0.96 × half the shorter side
    double hubDiameter = 0;  // 2 × hub fraction × radius
    double hubTitlePoints = 0;
    double hubTotalPoints = 0;
    double hubColumnWidth = 0;
};
SunburstGeometry sunburstGeometry(double width, double height);
// The label size of an arc: none up to 0.22 radians, 9 points, 11 above 0.55.
std::optional<double> sliceLabelPoints(double sweep);
bool sliceShowsBadge(double sweep);
// The room for a label: the chord of the arc at the middle of its ring.
double labelChord(const SunburstSlice& slice, double radius);
// The room for a label written across its ring: the chord, shortened where the horizontal
// line through the label's centre leaves the ring sooner (a wide arc at 3 or 9 o'clock).
double labelRoom(const SunburstSlice& slice, double radius);
// The slice under a point given relative to the centre, or -1 (hub, gaps and outside).
int sliceAt(const std::vector<SunburstSlice>& slices, double dx, double dy, double radius);
bool hubContains(double dx, double dy, double radius);

// The category's nodes of at least 1 byte, largest first, equal sizes in list order; a node
// inside a folder the list holds too is left out, so that each byte is listed once. A folder
// that also holds what is not the category's (another source's folder, or a file moved since
// the scan) is no row: its listed contents are, so that the rows hold the category's bytes.
std::vector<FSNodePtr> fileRows(const SourceCategory& category);

} // namespace AnalyzeModel
} // namespace drovenkel
