#pragma once

#include "core/FSNode.h"
#include "ui/map/AnalyzeModel.h"

#include <QAbstractButton>
#include <QColor>
#include <QRectF>
#include <QStringList>
#include <QObject>
#include <QWidget>
#include <functional>
#include <vector>

class QHBoxLayout;
class QKeyEvent;

namespace drovenkel {

class AppState;
class FileNodeListModel;
class FileNodeListView;

// The sizes of the storage sources and the insights by object, worked out once per change of
// the state's lists and shared by both renderings of the map.
class MapData : public QObject {
    Q_OBJECT
public:
    explicit MapData(AppState& state, QObject* parent = nullptr);
    AppState& state() const { return m_state; }
    const StorageSizes& sizes() const { return m_sizes; }
    const AnalyzeModel::InsightIndex& insights() const { return m_insights; }
    // Changes whenever the sources (and so the sizes) change.
    quint64 sourcesGeneration() const { return m_sourcesGeneration; }

Q_SIGNALS:
    void sourcesChanged();
    // Root nodes, file categories, insights or the cache flag changed.
    void otherChanged();

private:
    AppState& m_state;
    StorageSizes m_sizes;
    AnalyzeModel::InsightIndex m_insights;
    quint64 m_sourcesGeneration = 1;
};

// A flat button painted as text, with an optional leading icon (turned by a rotation).
class MapTextButton : public QAbstractButton {
    Q_OBJECT
public:
    MapTextButton(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);
    void setLeadingIcon(const QString& resourcePath, double size, double rotation);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
    QString m_icon;
    double m_iconSize = 0;
    double m_rotation = 0;
};

// The picker of the rendering: a square-grid and a pie button on a rounded panel.
class MapModePicker : public QWidget {
    Q_OBJECT
public:
    MapModePicker(AnalyzeViewMode selected, double panelOpacity, QWidget* parent = nullptr);
    QAbstractButton* button(AnalyzeViewMode mode) const;

Q_SIGNALS:
    void chosen(drovenkel::AnalyzeViewMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_panelOpacity;
    QAbstractButton* m_treemap;
    QAbstractButton* m_sunburst;
};

// The header of both renderings: the title, hint and picker at the top; the crumbs, the source
// or category and, for a category, its explain button and size below it.
class MapHeader : public QWidget {
    Q_OBJECT
public:
    struct Spec {
        AnalyzeModel::Level level = AnalyzeModel::Level::top;
        AnalyzeViewMode mode = AnalyzeViewMode::treemap;
        std::optional<QString> hintKey;   // top level and source level
        QString sourceName;               // as stored; translated when shown
        QString categoryName;
        qint64 categorySize = 0;
    };
    // The header of the level `resolved` shows in `mode`, with its hint.
    static Spec specFor(AnalyzeViewMode mode, const std::vector<StorageSource>& sources, const StorageSizes& sizes,
                        const AnalyzeModel::Resolved& resolved, std::optional<QString> hintKey);
    explicit MapHeader(const Spec& spec, QWidget* parent = nullptr);
    MapModePicker* picker() const { return m_picker; }
    QAbstractButton* allSourcesCrumb() const { return m_allSources; }
    QAbstractButton* sourceCrumb() const { return m_sourceCrumb; }
    QAbstractButton* explainButton() const { return m_explain; }
    QString hintText() const;
    QString titleText() const;

Q_SIGNALS:
    void modeChosen(drovenkel::AnalyzeViewMode mode);
    void showAllSources();
    void backToSource();
    void explain();

private:
    MapModePicker* m_picker = nullptr;
    QAbstractButton* m_allSources = nullptr;
    QAbstractButton* m_sourceCrumb = nullptr;
    QAbstractButton* m_explain = nullptr;
    QString m_hint;
    QString m_title;
};

// The first items of a level with their colours and sizes, in adaptive columns of at least
// 140 points on a rounded panel.
class MapLegend : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString label;
        QColor color;
        qint64 bytes = 0;
    };
    explicit MapLegend(QWidget* parent = nullptr);
    void setEntries(std::vector<Entry> entries);
    const std::vector<Entry>& entries() const { return m_entries; }
    int columnCount(int width) const;
    // The names as drawn at the current width: shortened with an ellipsis where their column
    // is too narrow.
    QStringList shownLabels() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Cell {
        QRectF rect;
        QString bytes;
        double bytesWidth = 0;
        QRectF labelRect;
        QString label; // elided to its rectangle
    };
    std::vector<Cell> cells() const;
    struct Columns {
        int count = 1;
        double width = 0;
    };
    Columns columns(int width) const;

    std::vector<Entry> m_entries;
};

// The files of the drilled category, largest first, without a size bar; or the empty state
// that says whether the results came from the cache.
class MapFileList : public QWidget {
    Q_OBJECT
public:
    MapFileList(AppState& state, int maximumListHeight, QWidget* parent = nullptr);
    // Sets the rows; the caller keeps them for as long as the category and the sources stay.
    void setRows(std::vector<FSNodePtr> rows, const QString& sourceID, const QString& categoryID);
    FileNodeListView* list() const { return m_list; }
    FileNodeListModel* model() const { return m_model; }
    bool isShowingEmptyState() const;
    QWidget* emptyState() const { return m_empty; }

Q_SIGNALS:
    // Backspace or Alt+Left in the list: back to the categories.
    void backRequested();

private:
    AppState& m_state;
    FileNodeListModel* m_model;
    FileNodeListView* m_list;
    QWidget* m_empty = nullptr;
};

// The context menu of a category on the map: one entry that explains it.
void showExplainMenu(QWidget* parent, const QPoint& globalPosition, const std::function<void()>& explain);

// A short cross-fade from what `target` showed to what it shows next (a drill or a mode
// change); nothing under reduced motion.
void crossFade(QWidget* target, int milliseconds);

// Backspace, Escape or Alt+Left: one drill level up on the map.
bool isMapUpKey(const QKeyEvent* event);

} // namespace drovenkel
