/*
 * Holds the map's derived data and the widgets around the drawing: mode picker, breadcrumb header,
 * legend and file list. MapData recomputes its sizes and insights when the state changes and
 * signals only afterwards, so listeners read fresh values. For the header, specFor turns resolved
 * indices into names and a size, from which the constructor builds one row. Clicks leave the
 * picker and header as signals; neither changes the level or mode itself. The legend uses one
 * column calculation for both its height and its painting, which keeps the two in step.
 */
#include "ui/map/MapWidgets.h"

#include "state/AppState.h"
#include "knowledge/StorageSourceName.h"
#include "ui/components/FileNodeRow.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/design/WrappingLabel.h"
#include "ui/map/MapStyle.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QTimer>
#include <QKeyEvent>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace drovenkel {

using R = DKColorRole;

// ---------------------------------------------------------------- MapData

MapData::MapData(AppState& state, QObject* parent) : QObject(parent), m_state(state)
{
    // Both values are filled here because the signal connected below reports only later changes.
    m_sizes = StorageSizes::measure(m_state.storageSources());
    m_insights = AnalyzeModel::insightsByObjectID(m_state.currentInsights());
    connect(&m_state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        switch (f) {
        case F::storageSources:
            // Sizes and generation are updated before the signal, so a listener that compares the
            // generation or reads sizes sees the new sources.
            m_sizes = StorageSizes::measure(m_state.storageSources());
            ++m_sourcesGeneration;
            Q_EMIT sourcesChanged();
            break;
        case F::currentInsights:
            m_insights = AnalyzeModel::insightsByObjectID(m_state.currentInsights());
            Q_EMIT otherChanged();
            break;
        // Nothing derived from these fields is kept here, so the change is only passed on.
        case F::storageMapRootNodes:
        case F::categoryResults:
        case F::cacheDate:
        case F::lastScanDate:
        case F::scanPhase:
            Q_EMIT otherChanged();
            break;
        // Changes to other fields are dropped without a signal, so a field the map comes to depend
        // on needs a case above.
        default:
            break;
        }
    });
}

// ---------------------------------------------------------------- MapTextButton

MapTextButton::MapTextButton(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), m_color(color)
{
    setText(text);
    setFont(font);
    setCursor(Qt::PointingHandCursor);
    // Fixed in both directions, so a layout gives the button exactly its sizeHint and the text
    // neither stretches nor wraps.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(text);
}

void MapTextButton::setLeadingIcon(const QString& resourcePath, double size, double rotation)
{
    m_icon = resourcePath;
    m_iconSize = size;
    m_rotation = rotation;
    // The icon adds to the size hint, so the layout has to ask for it again.
    updateGeometry();
}

QSize MapTextButton::sizeHint() const
{
    const QFontMetrics fm(font());
    // The gap of 4 counts only when there is text next to the icon. A 12 pixel icon alone gives a
    // width of 12 + 2 = 14; with a text 50 wide it is 12 + 4 + 50 + 2 = 68. The extra 2 is one
    // pixel on each side, matching the start at x = 1 in paintEvent.
    const double icon = m_icon.isEmpty() ? 0 : m_iconSize + (text().isEmpty() ? 0 : 4);
    return {static_cast<int>(std::ceil(icon + fm.horizontalAdvance(text()))) + 2, std::max(fm.height(), static_cast<int>(m_iconSize)) + 4};
}

void MapTextButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor color = m_color;
    if (isDown())
        color.setAlphaF(color.alphaF() * 0.6f);
    double x = 1;
    if (!m_icon.isEmpty()) {
        const QRectF box(x, (height() - m_iconSize) / 2.0, m_iconSize, m_iconSize);
        p.save();
        // Moving to the centre, rotating and moving back turns the icon in place. The save and
        // restore around it keep the rotation away from the text drawn next.
        p.translate(box.center());
        p.rotate(m_rotation);
        p.translate(-box.center());
        Icons::paint(p, box, m_icon, color);
        p.restore();
        x += m_iconSize + 4;
    }
    p.setFont(font());
    p.setPen(color);
    p.drawText(QRectF(x, 0, width() - x, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

// ---------------------------------------------------------------- MapModePicker

namespace {

class ModeButton : public QAbstractButton {
public:
    ModeButton(const QString& symbol, bool selected, QWidget* parent) : QAbstractButton(parent), m_symbol(symbol), m_selected(selected)
    {
        setCursor(Qt::PointingHandCursor);
        // A 12 pixel symbol with 7 pixels on the left and right and 5 above and below, 26 by 22 in
        // all. The rectangle in paintEvent repeats these numbers, so change both together.
        setFixedSize(12 + 14, 12 + 10);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_selected) {
            p.setPen(Qt::NoPen);
            p.setBrush(Design::color(R::signal, 0.12));
            p.drawRoundedRect(QRectF(rect()), 6, 6);
        }
        Icons::paint(p, QRectF(7, 5, 12, 12), IconTable::symbolResourcePathOrQuestionMark(m_symbol),
                     Design::color(m_selected ? R::signal : R::muted));
    }

private:
    QString m_symbol;
    bool m_selected;
};

} // namespace

MapModePicker::MapModePicker(AnalyzeViewMode selected, double panelOpacity, QWidget* parent)
    : QWidget(parent), m_panelOpacity(panelOpacity)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(3, 3, 3, 3);
    row->setSpacing(2);
    m_treemap = new ModeButton(QStringLiteral("square.grid.2x2"), selected == AnalyzeViewMode::treemap, this);
    m_treemap->setAccessibleName(UiText::t("analyze.mode.treemap"));
    m_treemap->setToolTip(m_treemap->accessibleName());
    m_sunburst = new ModeButton(QStringLiteral("chart.pie"), selected == AnalyzeViewMode::sunburst, this);
    m_sunburst->setAccessibleName(UiText::t("analyze.mode.sunburst"));
    m_sunburst->setToolTip(m_sunburst->accessibleName());
    row->addWidget(m_treemap);
    row->addWidget(m_sunburst);
    // The selected mode is captured by value, and a click on it emits nothing. The highlight is
    // fixed at construction as well, so after a change of mode a new picker has to be built.
    connect(m_treemap, &QAbstractButton::clicked, this, [this, selected] {
        if (selected != AnalyzeViewMode::treemap)
            Q_EMIT chosen(AnalyzeViewMode::treemap);
    });
    connect(m_sunburst, &QAbstractButton::clicked, this, [this, selected] {
        if (selected != AnalyzeViewMode::sunburst)
            Q_EMIT chosen(AnalyzeViewMode::sunburst);
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QAbstractButton* MapModePicker::button(AnalyzeViewMode mode) const
{
    return mode == AnalyzeViewMode::treemap ? m_treemap : m_sunburst;
}

void MapModePicker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = Design::color(R::panel);
    // The factor may exceed 1, as the sunburst header passes 1.5, so the product is capped: a
    // panel alpha of 0.5 becomes 0.75, and 0.8 becomes 1 rather than 1.2.
    fill.setAlphaF(static_cast<float>(std::min(1.0, fill.alphaF() * m_panelOpacity)));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

// ---------------------------------------------------------------- MapHeader

MapHeader::Spec MapHeader::specFor(AnalyzeViewMode mode, const std::vector<StorageSource>& sources, const StorageSizes& sizes,
                                   const AnalyzeModel::Resolved& resolved, std::optional<QString> hintKey)
{
    Spec spec;
    spec.level = resolved.level();
    spec.mode = mode;
    spec.hintKey = std::move(hintKey);
    // A negative index means nothing is open at that level, and a category counts only inside a
    // source. The same indices reach into both sources and sizes, so the sizes must have been
    // measured from this very list.
    if (resolved.source >= 0) {
        const auto s = static_cast<size_t>(resolved.source);
        spec.sourceName = storageSourceName(sources[s], UiText::locale());
        if (resolved.category >= 0) {
            const auto c = static_cast<size_t>(resolved.category);
            spec.categoryName = storageCategoryName(sources[s].categories[c], UiText::locale());
            spec.categorySize = sizes.categorySizes[s][c];
        }
    }
    return spec;
}

MapHeader::MapHeader(const Spec& spec, QWidget* parent) : QWidget(parent)
{
    using AnalyzeModel::Level;
    const bool sunburst = spec.mode == AnalyzeViewMode::sunburst;
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const auto label = [this](const QString& text, double size, int weight, R role) {
        auto* l = UiText::label(text, Typography::scaledSystemFont(size, weight), role, 1.0, this);
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        return l;
    };
    // Texts that wrap where the row is short of room: a name or hint on one line could make the
    // header wider than the screen.
    const auto wrapping = [this](const QString& text, double size, int weight, R role) {
        auto* l = wrappingLabel(text, Typography::scaledSystemFont(size, weight), role, 1.0, this);
        l->setTextInteractionFlags(Qt::NoTextInteraction);
        return l;
    };
    if (spec.level == Level::top) {
        m_title = UiText::t(sunburst ? "analyze.mode.sunburst" : "analyze.mode.treemap");
        row->addWidget(label(m_title, 12, QFont::DemiBold, R::muted));
        // At the top level only the treemap shows its hint. Without one, a stretch takes the free
        // room, so the picker sits at the right edge in both cases.
        if (spec.hintKey && !sunburst) {
            m_hint = UiText::t(*spec.hintKey);
            row->addSpacing(4);
            row->addWidget(wrapping(m_hint, 11, QFont::Normal, R::muted), 1);
        } else {
            row->addStretch(1);
        }
        m_picker = new MapModePicker(spec.mode, sunburst ? 1.5 : 1.0, this);
        connect(m_picker, &MapModePicker::chosen, this, &MapHeader::modeChosen);
        row->addWidget(m_picker);
        // The top level ends here: it has the mode picker but no crumbs, while the deeper levels
        // have crumbs but no picker.
        return;
    }
    row->setSpacing(8);
    const QColor crumbColor = Design::color(sunburst ? R::signal : R::accent);
    const QString chevron = IconTable::resourcePath(DKIcon::chevronRight);
    auto* all = new MapTextButton(UiText::t(QStringLiteral("Alle Quellen")), Typography::scaledSystemFont(12, QFont::Medium), crumbColor, this);
    // Half a turn makes the right-pointing chevron point left, as a way back.
    all->setLeadingIcon(chevron, 12, 180);
    m_allSources = all;
    connect(all, &QAbstractButton::clicked, this, &MapHeader::showAllSources);
    row->addWidget(all);
    const auto separator = [&] {
        auto* icon = new IconView(DKIcon::chevronRight, 10, Design::color(R::muted), this);
        row->addWidget(icon);
    };
    separator();
    const QString source = MapStyle::dataLabel(spec.sourceName);
    if (spec.level == Level::source) {
        m_title = source;
        // The open level is the last crumb and a plain label. One level deeper the same source
        // name becomes a button that leads back.
        row->addWidget(wrapping(source, 12, QFont::DemiBold, R::text));
        if (spec.hintKey) {
            m_hint = UiText::t(*spec.hintKey);
            auto* hint = wrapping(m_hint, 11, QFont::Normal, R::muted);
            hint->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            row->addWidget(hint, 1);
        } else {
            row->addStretch(1);
        }
        return;
    }
    auto* back = new MapTextButton(source, Typography::scaledSystemFont(12, QFont::Medium), crumbColor, this);
    m_sourceCrumb = back;
    connect(back, &QAbstractButton::clicked, this, &MapHeader::backToSource);
    row->addWidget(back);
    separator();
    m_title = MapStyle::dataLabel(spec.categoryName);
    row->addWidget(wrapping(m_title, 12, QFont::DemiBold, R::text));
    auto* explain = new MapTextButton(QString(), Typography::scaledSystemFont(12), Design::color(R::muted), this);
    explain->setLeadingIcon(IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("info.circle")), 12, 0);
    // The constructor took the empty text as the accessible name, so this icon-only button needs
    // one set afterwards.
    explain->setAccessibleName(UiText::t("treemap.explain.accessibility"));
    explain->setToolTip(explain->accessibleName());
    m_explain = explain;
    connect(explain, &QAbstractButton::clicked, this, &MapHeader::explain);
    row->addWidget(explain);
    row->addStretch(1);
    row->addWidget(UiText::label(UiText::bytes(spec.categorySize), Typography::brandMono(12), R::muted, 1.0, this));
}

QString MapHeader::hintText() const
{
    return m_hint;
}

QString MapHeader::titleText() const
{
    return m_title;
}

// ---------------------------------------------------------------- MapLegend

namespace {

constexpr int kLegendPad = 16;
constexpr int kLegendSpacing = 8;
// Wider across than down: one entry's byte count must not read as the next entry's.
constexpr int kLegendColumnGap = 24;
constexpr int kLegendMinColumn = 140;

int legendRowHeight()
{
    // A row is never lower than 10 pixels, the side of the colour square painted in it.
    return std::max(QFontMetrics(Typography::scaledSystemFont(11)).height(), 10);
}

} // namespace

MapLegend::MapLegend(QWidget* parent) : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Layouts call heightForWidth only when the size policy has this flag.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void MapLegend::setEntries(std::vector<Entry> entries)
{
    m_entries = std::move(entries);
    // Other entries can mean another number of rows, so the height is asked for again as well as
    // the picture.
    updateGeometry();
    update();
}

int MapLegend::columnCount(int width) const
{
    const int inner = width - 2 * kLegendPad;
    // Columns widen with the text size, so a larger text keeps names legible instead of cut.
    const int minColumn = static_cast<int>(kLegendMinColumn * Typography::currentTextSizeFactor());
    // The last column has no gap after it, so one gap is added to the width before dividing. At a
    // width of 600 and normal text size, inner is 568 and (568 + 24) / (140 + 24) gives 3 columns.
    // A very narrow legend still gets one.
    return std::max(1, (inner + kLegendColumnGap) / (minColumn + kLegendColumnGap));
}

// Picks the number and width of columns from the longest entry. At a width of 600 the grid has 3
// columns of at most 173.3. With five entries, the longest needing 200, 3 columns are too narrow,
// but 2 offer 272 each, so the result is 2 columns of 200.
MapLegend::Columns MapLegend::columns(int width) const
{
    const QFontMetricsF fm(Typography::scaledSystemFont(11));
    const int grid = columnCount(width);
    const double inner = width - 2.0 * kLegendPad;
    const auto widest = [&](int count) { return (inner - (count - 1) * kLegendColumnGap) / count; };
    double needed = 0;
    for (const auto& e : m_entries) // the name's exact width, rounded up, as eliding measures it
        needed = std::max<double>(needed, 18 + std::ceil(fm.horizontalAdvance(e.label)) + 1 + 8 + fm.horizontalAdvance(UiText::bytes(e.bytes)));
    // As many columns as the grid has and the entries fill, fewer where a name would be cut:
    // a row short of the grid's columns takes the room of the empty ones, a name too long for
    // its column moves the entries onto more lines. Only a name too long for the whole width
    // is shortened.
    int count = std::max(1, std::min<int>(grid, static_cast<int>(m_entries.size())));
    while (count > 1 && needed > widest(count))
        --count;
    // Columns are no narrower than the grid's own and no wider than the room for this count. The
    // max keeps the upper bound from falling below the lower one, which std::clamp requires.
    return {count, std::clamp(needed, widest(grid), std::max(widest(grid), widest(count)))};
}

int MapLegend::heightForWidth(int width) const
{
    // Without this an empty legend would still ask for height: zero rows give 32 of padding less
    // one gap of 8, so 24.
    if (m_entries.empty())
        return 0;
    const int columns = this->columns(width).count;
    // Rounds up, so five entries in two columns take three rows.
    const int rows = static_cast<int>((m_entries.size() + columns - 1) / columns);
    return 2 * kLegendPad + rows * legendRowHeight() + (rows - 1) * kLegendSpacing;
}

QSize MapLegend::sizeHint() const
{
    // The height is worked out for the current width, but for no less than 400, so a widget not
    // yet laid out does not ask for a tall single column.
    return {400, heightForWidth(std::max(width(), 400))};
}

std::vector<MapLegend::Cell> MapLegend::cells() const
{
    std::vector<Cell> out;
    if (m_entries.empty())
        return out;
    const QFontMetrics fm(Typography::scaledSystemFont(11));
    // The same call that heightForWidth makes, so the rows placed here fit the height the layout
    // was told.
    const auto [columns, columnWidth] = this->columns(width());
    const double inner = width() - 2.0 * kLegendPad;
    // A grid that is not full is centred.
    const double used = columns * columnWidth + (columns - 1) * kLegendColumnGap;
    // For two columns of 200 at a width of 600, used is 424 and inner 568, so the first column
    // starts at 16 + 72 = 88.
    const double left = kLegendPad + (inner - used) / 2;
    const int rowHeight = legendRowHeight();
    out.reserve(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const auto& e = m_entries[i];
        const int column = static_cast<int>(i) % columns;
        const int line = static_cast<int>(i) / columns;
        Cell c;
        c.rect = QRectF(left + column * (columnWidth + kLegendColumnGap), kLegendPad + line * (rowHeight + kLegendSpacing), columnWidth,
                        rowHeight);
        c.bytes = UiText::bytes(e.bytes);
        c.bytesWidth = fm.horizontalAdvance(c.bytes);
        const double labelLeft = c.rect.left() + 18;
        // In a very narrow column the byte count may leave no room; the name then gets a width of
        // zero, not a negative one.
        const double labelWidth = std::max(0.0, c.rect.right() - c.bytesWidth - 8 - labelLeft);
        c.labelRect = QRectF(labelLeft, c.rect.top(), labelWidth, c.rect.height());
        // Rounded, not cut: a column exactly as wide as its name keeps the name whole.
        c.label = fm.elidedText(e.label, Qt::ElideRight, static_cast<int>(std::lround(labelWidth)));
        out.push_back(std::move(c));
    }
    return out;
}

QStringList MapLegend::shownLabels() const
{
    QStringList out;
    // Goes through the same layout as painting, so these are the names as drawn, including their
    // ellipses.
    for (const Cell& c : cells())
        out << c.label;
    return out;
}

void MapLegend::paintEvent(QPaintEvent*)
{
    if (m_entries.empty())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Design::color(R::panel));
    p.drawRoundedRect(QRectF(rect()), 14, 14);
    // Must be the font that columns(), cells() and legendRowHeight() measure with, or texts would
    // no longer fit their boxes.
    p.setFont(Typography::scaledSystemFont(11));
    const std::vector<Cell> laid = cells();
    for (size_t i = 0; i < laid.size(); ++i) {
        const Cell& c = laid[i];
        p.setPen(Qt::NoPen);
        // cells() returns one cell per entry in the same order, so the index also finds the
        // entry's colour.
        p.setBrush(m_entries[i].color);
        p.drawRoundedRect(QRectF(c.rect.left(), c.rect.center().y() - 5, 10, 10), 3, 3);
        p.setPen(Design::color(R::muted));
        p.drawText(QRectF(c.rect.right() - c.bytesWidth, c.rect.top(), c.bytesWidth, c.rect.height()), Qt::AlignVCenter | Qt::AlignRight,
                   c.bytes);
        p.setPen(Design::color(R::text));
        p.drawText(c.labelRect, Qt::AlignVCenter | Qt::AlignLeft, c.label);
    }
}

// ---------------------------------------------------------------- MapFileList

MapFileList::MapFileList(AppState& state, int maximumListHeight, QWidget* parent)
    : QWidget(parent), m_state(state), m_model(new FileNodeListModel(this)), m_list(new FileNodeListView(state, maximumListHeight, this))
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_list->setModel(m_model);
    m_list->setGoesBack(true);
    connect(m_list, &FileNodeListView::backRequested, this, &MapFileList::backRequested);
    column->addWidget(m_list);
}

void MapFileList::setRows(std::vector<FSNodePtr> rows, const QString& sourceID, const QString& categoryID)
{
    // Read before the rows are moved into the model, since the vector's content cannot be relied
    // on afterwards.
    const bool empty = rows.empty();
    m_model->setRows(std::move(rows), sourceID, categoryID, 0);
    m_list->setVisible(!empty);
    // The former empty state is removed on each call, which also takes it out of the layout, so
    // two never stack up. The pointer is then reset because isShowingEmptyState tests it.
    delete m_empty;
    m_empty = nullptr;
    if (empty) {
        // Results from the cache get their own wording, apart from that for a list that is simply
        // empty.
        const bool cached = m_state.isShowingCachedResults();
        m_empty = new EmptyStateView(cached ? QStringLiteral("arrow.clockwise.circle") : QStringLiteral("doc.dashed"), std::nullopt,
                                     cached ? QStringLiteral("treemap.filelist.cache.title") : QStringLiteral("treemap.filelist.empty.title"),
                                     cached ? QStringLiteral("treemap.filelist.cache.subtitle")
                                            : QStringLiteral("treemap.filelist.empty.subtitle"),
                                     this);
        m_empty->setMinimumHeight(240);
        layout()->addWidget(m_empty);
    }
}

bool MapFileList::isShowingEmptyState() const
{
    return m_empty != nullptr;
}

// ---------------------------------------------------------------- menu and motion

void showExplainMenu(QWidget* parent, const QPoint& globalPosition, const std::function<void()>& explain)
{
    QMenu menu(parent);
    const QPixmap symbol = Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("info.circle")), QSize(14, 14),
                                         Design::color(R::text), parent->devicePixelRatioF());
    QAction* action = menu.addAction(QIcon(symbol), UiText::t("treemap.explain.action"));
    QObject::connect(action, &QAction::triggered, parent, explain);
    // exec returns only when the menu has closed, so the menu can live on the stack, and explain
    // runs before this function is left.
    menu.exec(globalPosition);
}

void crossFade(QWidget* target, int milliseconds)
{
    // Nothing is faded under reduced motion or when there is no visible picture to fade from; the
    // new content then simply appears. The null test stands before the calls on target.
    if (Design::reduceMotion() || !target || !target->isVisible() || target->size().isEmpty())
        return;
    auto* cover = new QLabel(target);
    // The picture is taken now, so this must be called before the old content is replaced. During
    // a running fade the grab includes the earlier cover, so the new fade starts from what is on
    // screen.
    cover->setPixmap(target->grab());
    cover->setGeometry(target->rect());
    // Mouse events pass through to the new content while the picture is still fading.
    cover->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* effect = new QGraphicsOpacityEffect(cover);
    cover->setGraphicsEffect(effect);
    cover->show();
    cover->raise();
    // The new content is built after this call; keep the picture of the old one above it.
    QTimer::singleShot(0, cover, [cover] { cover->raise(); });
    auto* fade = new QPropertyAnimation(effect, "opacity", cover);
    fade->setDuration(milliseconds);
    fade->setStartValue(1.0);
    fade->setEndValue(0.0);
    fade->setEasingCurve(QEasingCurve::InOutQuad);
    // The effect and the animation are children of the cover, so deleting it frees all three. The
    // cover is a child of the target and goes with it if that is destroyed mid-fade.
    QObject::connect(fade, &QPropertyAnimation::finished, cover, &QObject::deleteLater);
    fade->start();
}

bool isMapUpKey(const QKeyEvent* event)
{
    // The keypad flag can accompany arrow keys, as on macOS, so it is masked out before the exact
    // comparisons below.
    const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (event->key() == Qt::Key_Left)
        return modifiers == Qt::AltModifier;
    // Exact matches only: Shift+Escape or Ctrl+Alt+Left does not lead up a level, nor does Left
    // without Alt.
    return (event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Escape) && modifiers == Qt::NoModifier;
}

} // namespace drovenkel
