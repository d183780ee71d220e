/*
 * Draws the developer screen from AppState and sends the user's removals back to it. The whole
 * body is thrown away and made again by rebuild(), while ticks, open rows and page counts live in
 * the view and so survive. State changes, new outcomes and clicks on ticks or chevrons go through
 * scheduleRebuild(), which merges them into one rebuild on the next turn of the event loop.
 * Controls are found again by object name, both to restore keyboard focus and for the lookup
 * methods at the end. Handlers capture keys and ids by value, since the source list can be
 * replaced while a control is still on screen.
 */
#include "ui/developer/DeveloperView.h"

#include "analysis/cleanup/DeveloperAccounting.h"
#include "knowledge/KnowledgeBase.h"
#include "knowledge/StorageSourceName.h"
#include "l10n/L10n.h"
#include "state/AppState.h"
#include "state/TaskHandle.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/CleanupActionModel.h"
#include "ui/design/CleanupOutcomeView.h"
#include "ui/design/Design.h"
#include "ui/design/PanelParts.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/PathActions.h"
#include "ui/design/SandboxPanel.h"
#include "ui/design/ScreenCleanupOutcome.h"
#include "ui/design/SharedViews.h"
#include "ui/design/SymbolButton.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/developer/DeveloperFileList.h"
#include "ui/shared/MapExplanation.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

// A plain box painted in a colour role, with rounded corners and an optional outline.
class Surface : public QWidget {
public:
    Surface(R fill, qreal opacity, int radius, std::optional<QColor> outline, QWidget* parent)
        : QWidget(parent), m_fill(fill), m_opacity(opacity), m_radius(radius), m_outline(outline)
    {
    }

protected:
    // The outline is one pixel wide and centred on the rectangle's edge, so the half-pixel inset
    // keeps all of it inside the widget.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(m_outline ? QPen(*m_outline, 1) : Qt::NoPen);
        p.setBrush(Design::color(m_fill, m_opacity));
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), m_radius, m_radius);
    }

private:
    R m_fill;
    qreal m_opacity;
    int m_radius;
    std::optional<QColor> m_outline;
};

// Also makes the keys of open projects and the object names of their controls, so a URL with a
// trailing slash and one without lead to the same row. The root keeps its slash. A URL that is not
// a local file gives an empty text.
QString pathText(const QUrl& url)
{
    QString path = url.toLocalFile();
    if (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

QString lastComponent(const QUrl& url)
{
    const QString path = pathText(url);
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    // When nothing follows the last slash, as with "/", the whole path is returned, so a row does
    // not end up with an empty name.
    return slash >= 0 && slash + 1 < path.size() ? path.mid(slash + 1) : path;
}

// Icon and colour are chosen once from `ticked`. A click does not change them; the rebuild that
// follows makes a new box from the selection.
SymbolButton* tickBox(bool ticked, const QString& name, QWidget* parent)
{
    auto* b = new SymbolButton(ticked ? QStringLiteral("checkmark.square.fill") : QStringLiteral("square"), 15,
                               ticked ? Design::color(R::signal) : Design::color(R::muted), name, parent);
    b->setCheckable(true);
    b->setChecked(ticked);
    return b;
}

// The object name has to be the same for the open and closed form, because focus is handed from
// the old button to the new one by that name.
SymbolButton* chevron(bool open, const QString& objectName, QWidget* parent)
{
    auto* b = new SymbolButton(open ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 12,
                               Design::color(R::muted),
                               UiText::t(open ? QStringLiteral("dev.category.collapse") : QStringLiteral("dev.category.expand")),
                               parent);
    b->setObjectName(objectName);
    return b;
}

SymbolButton* infoButton(const QString& name, QWidget* parent)
{
    return new SymbolButton(QStringLiteral("info.circle"), 13, Design::color(R::muted),
                            L10n::text(QStringLiteral("accessibility.info.label"), L10n::bundle(UiText::locale()), {name}),
                            parent);
}

} // namespace

DeveloperView::DeveloperView(AppState& state, QWidget* parent)
    : QWidget(parent), m_state(state),
      m_lastOutcome(new ScreenCleanupOutcome(state, {AppState::Field::storageSources, AppState::Field::projectFinds}, this)),
      m_lookup(new ExplanationLookup(this))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // The index is dropped at once and not with the delayed rebuild, so nothing that runs in
    // between can follow its old pointers.
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        if (f == F::storageSources)
            m_index.reset(); // it points into the list that was just replaced
        // Not on the paths in progress: the buttons follow those themselves.
        if (f == F::storageSources || f == F::projectFinds || f == F::lastScanDate)
            scheduleRebuild();
    });
    // The outcome panel is made inside rebuild(), so a new outcome needs one to appear.
    connect(m_lastOutcome, &ScreenCleanupOutcome::changed, this, &DeveloperView::scheduleRebuild);
    // Answers to requests made by explain() without a related source arrive here. An empty answer
    // opens nothing.
    connect(m_lookup, &ExplanationLookup::answered, this, [this](std::optional<KnowledgeObject> object) {
        if (object)
            MapExplanation::present(m_state, *object, window());
    });
    // The first build is direct, so the view has its content as soon as it is constructed.
    rebuild();
}

// Several changes in a row cost one rebuild: if sources, finds and scan date are set one after
// another, the first call starts the timer and the other two return early. The delay also lets a
// click handler finish before its button is replaced.
void DeveloperView::scheduleRebuild()
{
    if (m_pending)
        return;
    m_pending = true;
    // With the view as context, the timer does not fire after the view is destroyed. The flag is
    // tested again because a direct rebuild() may have done the work and cleared it.
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            rebuild();
    });
}

// Builds the index on first need and keeps it until the source list changes. With no file ticked
// and no index yet, a shared empty one is returned, so ticking categories alone never pays for
// indexing the files.
const DeveloperScreenModel::NodeIndex& DeveloperView::nodeIndex()
{
    static const DeveloperScreenModel::NodeIndex none;
    if (m_selection.nodes().isEmpty() && !m_index)
        return none;
    // The temporary vector may go away after this line, because the index copies the pointers it
    // holds and not the vector itself.
    if (!m_index)
        m_index = DeveloperScreenModel::nodeIndex(DeveloperScreenModel::developerSources(m_state.storageSources()));
    return *m_index;
}

QString DeveloperView::lastOutcomeText() const
{
    const auto& outcome = m_lastOutcome->outcome();
    return outcome ? CleanupActionModel::outcomeText(*outcome) : QString();
}

// Safe to call directly or through scheduleRebuild(). The steps depend on their order: focus is
// read while the old controls exist, the groups are computed before the projects panel uses them,
// and focus is set after the new body is in place.
void DeveloperView::rebuild()
{
    m_pending = false;
    // Keyboard focus stays on the control that stands for the same thing.
    const QWidget* focused = focusWidget();
    // Focus outside this view is left alone. A control without an object name gives an empty text
    // and its focus is not restored.
    const QString focusName = focused && isAncestorOf(focused) ? focused->objectName() : QString();
    const auto* focusedList = qobject_cast<const DeveloperFileList*>(focused);
    // A file list is one widget for many rows, so its current row is kept besides its name.
    const int focusRow = focusedList ? focusedList->currentIndex().row() : -1;

    const auto sources = DeveloperScreenModel::developerSources(m_state.storageSources());
    m_content = DeveloperScreenModel::content(m_state.services().isDirectBuild, sources, m_state.projectFinds(), m_state.lastScanDate());
    m_groups = DeveloperScreenModel::projectGroups(m_state.projectFinds());
    if (m_body) {
        m_body->hide();
        m_column->removeWidget(m_body);
        // Deleted later and not here, because a rebuild can be reached while one of the old
        // controls is still handling an event. Until then it is hidden and out of the layout.
        m_body->deleteLater();
    }
    // These point into the old body and would dangle. They are set again only when the new content
    // makes the matching control.
    m_bar = nullptr;
    m_summary = nullptr;
    m_outcome = nullptr;
    m_batchButton = nullptr;
    m_clearButton = nullptr;

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    switch (m_content) {
    case DeveloperScreenModel::Content::sandbox: {
        column->addWidget(makeSandboxPanel(QStringLiteral("dev.sandbox.title"), QStringLiteral("dev.sandbox.detail"), body));
        column->addStretch(1);
        break;
    }
    case DeveloperScreenModel::Content::empty:
    case DeveloperScreenModel::Content::noResults: {
        const bool empty = m_content == DeveloperScreenModel::Content::empty;
        column->addWidget(new EmptyStateView(QStringLiteral("terminal"), std::nullopt,
                                             empty ? QStringLiteral("dev.empty.title") : QStringLiteral("dev.noResults.title"),
                                             empty ? QStringLiteral("dev.empty.hint") : QStringLiteral("dev.noResults.hint"), body),
                          1);
        break;
    }
    case DeveloperScreenModel::Content::screen: {
        column->addWidget(makeHeader(body));
        // The outcome is made anew from m_lastOutcome each time, so it stays visible after the row
        // that started the clean-up has gone.
        if (const auto& outcome = m_lastOutcome->outcome()) {
            m_outcome = new CleanupOutcomeView(Typography::brandBody(12), body);
            m_outcome->showOutcome(*outcome);
            column->addWidget(m_outcome);
        }
        for (const auto* source : sources)
            column->addWidget(makeSourcePanel(*source, body));
        if (!m_groups.empty())
            column->addWidget(makeProjectsPanel(body));
        // Depends on ticks and not on the batch, so ticks that no longer match anything still show
        // the bar and can be cleared.
        if (m_selection.hasSelection()) {
            m_bar = makeSelectionBar(body);
            column->addWidget(m_bar);
        }
        column->addStretch(1);
        break;
    }
    }
    m_body = body;
    m_column->addWidget(body);
    // Searches the new body and not the whole view, since the old body is still a child of the
    // view and holds controls with the same names.
    if (!focusName.isEmpty())
        if (auto* w = body->findChild<QWidget*>(focusName)) {
            w->setFocus();
            // The list may have become shorter since the row was read, for example after a
            // removal, so the row is checked against the new count.
            if (auto* list = qobject_cast<DeveloperFileList*>(w); list && focusRow >= 0 && focusRow < list->rowCount())
                list->setCurrentIndex(list->model()->index(focusRow, 0));
        }
}

// The left side shows project artifacts and shared resources as two sums from the accounting. The
// right side shows the low-risk total from safelyCleanableBytes and is left out when that is zero.
QWidget* DeveloperView::makeHeader(QWidget* parent)
{
    auto* header = new Surface(R::panel, 0.5, 10, std::nullopt, parent);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 14, 16, 14);
    row->setSpacing(20);
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    left->addWidget(UiText::label(UiText::t("Entwicklerdaten"), Typography::brandDisplay(18, QFont::Bold), R::text, 1.0, header));
    const DeveloperAccounting accounting = m_state.developerAccounting();
    auto* summary = UiText::label(L10n::text(QStringLiteral("dev.accounting.summary"), L10n::bundle(UiText::locale()),
                                             {UiText::bytes(DeveloperAccounting::projectArtifactBytes(accounting.projects)),
                                              UiText::bytes(accounting.sharedResourceBytes())}),
                                  Typography::brandBody(12), R::muted, 1.0, header);
    summary->setWordWrap(true);
    left->addWidget(summary);
    row->addLayout(left, 1);
    const qint64 safe = DeveloperScreenModel::safelyCleanableBytes(DeveloperScreenModel::developerSources(m_state.storageSources()));
    if (safe >= 1) {
        auto* right = new QVBoxLayout;
        right->setSpacing(2);
        auto* bytes = UiText::label(UiText::bytes(safe), Typography::brandMono(16, QFont::DemiBold), R::success, 1.0, header);
        bytes->setAlignment(Qt::AlignRight);
        right->addWidget(bytes);
        auto* caption = UiText::label(UiText::t("sicher bereinigbar"), Typography::brandBody(11), R::muted, 1.0, header);
        caption->setAlignment(Qt::AlignRight);
        right->addWidget(caption);
        row->addLayout(right);
    }
    return header;
}

// Stacks one block per category and puts them in a panel headed by the source's name and total
// size.
QWidget* DeveloperView::makeSourcePanel(const StorageSource& source, QWidget* parent)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const auto& category : source.categories) {
        column->addWidget(makeCategoryBlock(source, category, content));
        column->addWidget(indentedDividerLine(content));
    }
    const QString sourceName = storageSourceName(source, UiText::locale());
    auto* info = new SymbolButton(QStringLiteral("info.circle"), 15, Design::color(R::accent),
                                  L10n::text(QStringLiteral("accessibility.info.for.label"), L10n::bundle(UiText::locale()),
                                             {sourceName}),
                                  nullptr);
    info->setObjectName(QStringLiteral("source-info:") + source.id);
    // Copied for the handler, because `source` refers into a list that may have been replaced by
    // the time of the click.
    const QString knowledgeID = source.knowledgeID;
    const QString sourceID = source.id;
    connect(info, &QAbstractButton::clicked, this, [this, knowledgeID, sourceID] { explain(knowledgeID, sourceID); });
    auto* panel = new PanelBox(QString(), std::nullopt, content, info, parent);
    panel->setTitleText(sourceName);
    panel->setSubtitleText(UiText::bytes(source.totalSize()));
    return panel;
}

// Builds the row of one category and, while it is open, the first page of its files below. The
// same `removable` answer controls the tick, the remove button and the file list, so the three
// agree within one build.
QWidget* DeveloperView::makeCategoryBlock(const StorageSource& source, const SourceCategory& category, QWidget* parent)
{
    const QString key = DeveloperScreenModel::categoryKey(source, category);
    const qint64 size = category.size();
    const bool removable = category.riskLevel == RiskLevel::low && size >= 1; // as DeveloperScreenModel::offersRemoval, sized once
    const QString name = storageCategoryName(category, UiText::locale());
    auto* block = new QWidget(parent);
    auto* column = new QVBoxLayout(block);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* rowWidget = new QWidget(block);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(10);
    // Only what a single row may remove can be ticked for the batch as well.
    if (removable) {
        const bool ticked = m_selection.isCategorySelected(key);
        auto* tick = tickBox(ticked, name, rowWidget);
        tick->setObjectName(QStringLiteral("category:") + key);
        // Looks the category up again by key at the time of the click. If it has gone from the
        // state, nothing is toggled and no rebuild is scheduled.
        connect(tick, &QAbstractButton::clicked, this, [this, key] {
            // The category as the state holds it now: its files are unticked with it.
            for (const auto* s : DeveloperScreenModel::developerSources(m_state.storageSources()))
                for (const auto& c : s->categories)
                    if (DeveloperScreenModel::categoryKey(*s, c) == key) {
                        m_selection.toggleCategory(key, c);
                        scheduleRebuild();
                        return;
                    }
        });
        row->addWidget(tick);
    } else {
        // Stands in for the tick box so that rows stay aligned. It keeps the same object name, so
        // categoryTick() finds a button in both cases.
        auto* tick = new SymbolButton(QStringLiteral("square"), 15, Design::color(R::muted, 0.3), name, rowWidget);
        tick->setEnabled(false);
        tick->setFocusPolicy(Qt::NoFocus);
        tick->setObjectName(QStringLiteral("category:") + key);
        // With at least one byte present, the risk level is the only reason left for being
        // excluded, so the hint names it. An empty category gets no hint.
        if (size >= 1)
            tick->setToolTip(UiText::t("dev.selection.riskExcluded"));
        row->addWidget(tick);
    }
    row->addWidget(new RiskDot(category.riskLevel, rowWidget));
    row->addWidget(UiText::label(name, Typography::brandBody(13), R::text, 1.0, rowWidget));
    auto* info = infoButton(name, rowWidget);
    info->setObjectName(QStringLiteral("category-info:") + key);
    const QString categoryID = category.id;
    connect(info, &QAbstractButton::clicked, this, [this, categoryID] { explain(categoryID, std::nullopt); });
    row->addWidget(info);
    row->addStretch(1);
    row->addWidget(UiText::label(UiText::bytes(size), Typography::brandMono(12), R::muted, size < 1 ? 0.4 : 1.0, rowWidget));
    if (removable) {
        // The clean-up protocol keeps the table name, as every record before it did.
        auto* remove = makeRemoveButton(QStringLiteral("In den Papierkorb"), DeveloperScreenModel::categoryItems(category), source.id, category.id,
                                        category.displayName, std::nullopt, rowWidget);
        remove->setObjectName(QStringLiteral("category-remove:") + key);
        row->addWidget(remove);
    }
    // The key stays in the set when a category loses its files, so it is open again if files come
    // back.
    const bool open = m_expandedCategories.contains(key);
    if (!category.nodes.empty()) {
        auto* expand = chevron(open, QStringLiteral("expand:") + key, rowWidget);
        connect(expand, &QAbstractButton::clicked, this, [this, key] {
            // remove() returns false when the key was not there, which makes this a toggle with
            // one lookup for closing.
            if (!m_expandedCategories.remove(key))
                m_expandedCategories.insert(key);
            scheduleRebuild();
        });
        row->addWidget(expand);
    }
    column->addWidget(rowWidget);

    if (open && !category.nodes.empty()) {
        auto* list = new Surface(R::content, 0.4, 0, std::nullopt, block);
        auto* files = new QVBoxLayout(list);
        files->setContentsMargins(0, 0, 0, 0);
        files->setSpacing(0);
        files->addWidget(indentedDividerLine(list));
        // nodePage counts in int, so a larger node count is cut to INT_MAX before the cast.
        const int count = int(std::min<size_t>(category.nodes.size(), size_t(INT_MAX)));
        const auto it = m_visibleNodeCount.constFind(key);
        const DeveloperScreenModel::NodePage page = DeveloperScreenModel::nodePage(count, it == m_visibleNodeCount.cend() ? std::nullopt : std::optional<int>(*it));
        // The limit is never above `count`, so the range stays inside the vector. The list
        // receives its own vector of the nodes shown, and the rest of the category is not handed
        // to it.
        std::vector<FSNodePtr> shown(category.nodes.begin(), category.nodes.begin() + page.limit);
        // Tick state is asked through the callback and not copied, so the list reads the selection
        // as it is when it asks.
        auto* fileList = new DeveloperFileList(m_state, std::move(shown), removable,
                                               [this](const QUrl& url) { return m_selection.isNodeSelected(url); }, list);
        fileList->setObjectName(QStringLiteral("files:") + key);
        fileList->setAccessibleName(name);
        connect(fileList, &DeveloperFileList::tickToggled, this, [this](const QUrl& url) {
            m_selection.toggleNode(url);
            scheduleRebuild();
        });
        const QString sourceID = source.id;
        const QString categoryID = category.id;
        // Removal of a single file starts here and not in a CleanupActionButton, so the outcome
        // receiver has to be passed by hand for the result to reach this screen.
        connect(fileList, &DeveloperFileList::removeConfirmed, this,
                [this, sourceID, categoryID](const CleanupItem& item, const QString& name) {
                    m_state.performCleanup({item}, sourceID, categoryID, name, m_lastOutcome->receiver());
                });
        files->addWidget(fileList);
        if (page.remaining >= 1) {
            auto* more = makePlainButton(L10n::plural(QStringLiteral("dev.nodes.load.more"), page.remaining, UiText::locale()),
                                         Typography::brandBody(12), Design::color(R::accent), list);
            more->setObjectName(QStringLiteral("more:") + key);
            const int limit = page.limit;
            connect(more, &QAbstractButton::clicked, this, [this, key, limit] {
                // Adds a page to the number actually listed. With 120 files the limit goes from 50
                // to 100; the next click stores 150, which nodePage cuts to 120, and the button
                // disappears.
                m_visibleNodeCount[key] = limit + DeveloperScreenModel::nodePageSize;
                scheduleRebuild();
            });
            auto* moreRow = new QHBoxLayout;
            moreRow->setContentsMargins(28, 6, 0, 6);
            moreRow->addWidget(more);
            moreRow->addStretch(1);
            files->addLayout(moreRow);
        }
        column->addWidget(list);
    }
    return block;
}

// Reads m_groups, which rebuild() has to fill first. One row is made per project, and the rows of
// its finds are made only while it is open.
QWidget* DeveloperView::makeProjectsPanel(QWidget* parent)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (const auto& group : m_groups) {
        // The cleaned path serves as key, tooltip and part of the object name, and
        // projectExpandButton() derives it the same way.
        const QString path = pathText(group.projectURL);
        const bool open = m_expandedProjects.contains(path);
        auto* rowWidget = new QWidget(content);
        auto* row = new QHBoxLayout(rowWidget);
        row->setContentsMargins(0, 8, 0, 8);
        row->setSpacing(10);
        auto* folder = new IconView(rowWidget);
        folder->setSymbol(QStringLiteral("folder"));
        folder->setColor(Design::color(R::accent));
        folder->setIconSize(14);
        folder->setBoxSize({16, 16});
        row->addWidget(folder);
        auto* name = new ElidedLabel(lastComponent(group.projectURL), Qt::ElideMiddle, Design::color(R::text), rowWidget);
        name->setFont(Typography::brandBody(13));
        name->setToolTip(UiText::plainToolTip(path));
        row->addWidget(name, 1);
        row->addWidget(UiText::label(UiText::bytes(group.total), Typography::brandMono(12), R::muted, 1.0, rowWidget));
        auto* expand = chevron(open, QStringLiteral("project:") + path, rowWidget);
        connect(expand, &QAbstractButton::clicked, this, [this, path] {
            // Toggles as the category chevron does: closes when the path was in the set, otherwise
            // opens.
            if (!m_expandedProjects.remove(path))
                m_expandedProjects.insert(path);
            scheduleRebuild();
        });
        row->addWidget(expand);
        column->addWidget(rowWidget);
        if (open) {
            auto* list = new Surface(R::content, 0.4, 0, std::nullopt, content);
            auto* rows = new QVBoxLayout(list);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(0);
            rows->addWidget(indentedDividerLine(list));
            for (const auto& find : group.finds) {
                auto* item = new QWidget(list);
                auto* line = new QHBoxLayout(item);
                line->setContentsMargins(12, 6, 4, 6);
                line->setSpacing(8);
                auto* icon = new IconView(DKIcon::package, 14, Design::color(R::muted), item);
                icon->setBoxSize({16, 16});
                line->addWidget(icon);
                auto* names = new QVBoxLayout;
                names->setSpacing(1);
                auto* target = new ElidedLabel(lastComponent(find.targetURL), Qt::ElideMiddle, Design::color(R::text), item);
                target->setFont(Typography::brandMono(12));
                names->addWidget(target);
                const QString patternName = UiText::t(find.pattern.displayName);
                names->addWidget(UiText::label(patternName, Typography::brandBody(11), R::muted, 1.0, item));
                line->addLayout(names, 1);
                auto* info = infoButton(patternName, item);
                const QString categoryID = find.pattern.categoryID;
                connect(info, &QAbstractButton::clicked, this, [this, categoryID] { explain(categoryID, std::nullopt); });
                line->addWidget(info);
                line->addWidget(UiText::label(UiText::bytes(find.size), Typography::brandMono(12), R::muted, 1.0, item));
                line->addWidget(new PathActions(pathText(find.targetURL), find.targetURL, item));
                // A folder that needs more than a rebuild says how to get it back.
                std::optional<QString> warning;
                // Low risk gets no extra warning. For other levels the tool's recovery instruction
                // is put into the text, and a general caution is used when the tool has none.
                if (find.pattern.riskLevel != RiskLevel::low) {
                    const QString how = DeveloperAccounting::recoveryInstruction(find.toolID);
                    warning = how.isEmpty() ? UiText::t("dev.project.remove.caution")
                                            : L10n::text(QStringLiteral("dev.project.remove.recovery"),
                                                         L10n::bundle(UiText::locale()), {how});
                }
                auto* remove = makeRemoveButton(QStringLiteral("Entfernen"), {DeveloperScreenModel::findItem(find)},
                                                find.pattern.sourceID, find.pattern.categoryID,
                                                lastComponent(find.targetURL), warning, item);
                // Named by the target and not the project, because one project can have several
                // finds, such as "target" and "vendor" in the same folder.
                remove->setObjectName(QStringLiteral("project-remove:") + pathText(find.targetURL));
                line->addWidget(remove);
                rows->addWidget(item);
                rows->addWidget(indentedDividerLine(list, 28));
            }
            column->addWidget(list);
        }
        column->addWidget(indentedDividerLine(content));
    }
    return new PanelBox(QStringLiteral("Projekt-Ordner"),
                        QStringLiteral("Wiederherstellbare Build-/Abhängigkeits-Ordner in deinen Projekten"), content, nullptr,
                        parent);
}

// The batch is worked out once and used for both the summary and the button, so the size shown is
// that of the items handed over. The button keeps its own copy of the items, so a changed
// selection needs a rebuild to reach it.
QWidget* DeveloperView::makeSelectionBar(QWidget* parent)
{
    const DeveloperSelection::Batch batch = m_selection.batch(DeveloperScreenModel::developerSources(m_state.storageSources()), nodeIndex());
    auto* bar = new Surface(R::panel, 1.0, 10, Design::color(R::signal, 0.4), parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(14, 10, 14, 10);
    row->setSpacing(12);
    m_summary = UiText::label(m_selection.summary(batch), Typography::brandBody(13), R::text, 1.0, bar);
    m_summary->setWordWrap(true);
    row->addWidget(m_summary, 1);
    auto* clear = makePlainButton(UiText::t("Auswahl aufheben"), Typography::brandBody(13), Design::color(R::muted), bar);
    clear->setObjectName(QStringLiteral("selection-clear"));
    // Clearing leaves no selection, so the rebuild that follows makes no bar and m_clearButton
    // becomes null.
    connect(clear, &QAbstractButton::clicked, this, [this] {
        m_selection.clear();
        scheduleRebuild();
    });
    m_clearButton = clear;
    row->addWidget(clear);
    // The items can come from several sources, so the batch goes under an id pair of its own
    // instead of that of one category.
    m_batchButton = makeRemoveButton(QStringLiteral("Alle löschen"), batch.items, QStringLiteral("developer-batch"),
                                     QStringLiteral("batch"), UiText::t("Entwicklerdaten-Auswahl"), std::nullopt, bar);
    m_batchButton->setObjectName(QStringLiteral("selection-remove"));
    row->addWidget(m_batchButton);
    return bar;
}

// Shared by category rows, project finds and the batch. `titleKey` is translated here, while
// `displayName` and `warning` are used as given, so callers must pass them in their final form.
CleanupActionButton* DeveloperView::makeRemoveButton(const QString& titleKey, std::vector<CleanupItem> items,
                                                     const QString& sourceID, const QString& categoryID,
                                                     const QString& displayName, std::optional<QString> warning,
                                                     QWidget* parent)
{
    CleanupActionButton::Config config;
    config.title = UiText::t(titleKey);
    config.items = std::move(items);
    config.sourceID = sourceID;
    config.categoryID = categoryID;
    config.displayName = displayName;
    config.additionalWarning = std::move(warning);
    auto* button = new CleanupActionButton(m_state, std::move(config), parent);
    // The lists shrink and this screen is rebuilt, so the screen keeps the outcome to show it.
    button->reportTo(m_lastOutcome);
    return button;
}

// Opens the explanation of a knowledge object. Without a related source the request goes to
// m_lookup and the answer comes back through the connection made in the constructor. With one, a
// background job tries the object itself first and then falls back to objects related to the
// source.
void DeveloperView::explain(const QString& objectID, const std::optional<QString>& relatedSourceID)
{
    if (!relatedSourceID) {
        m_lookup->request(objectID);
        return;
    }
    // The source's own object, else the first one that names the source as its part.
    QPointer<DeveloperView> self(this);
    const QString sourceID = *relatedSourceID;
    // The job captures the two ids by value and does not touch the view, which may be gone before
    // the job ends.
    runInBackground(
        this,
        [objectID, sourceID]() -> std::optional<KnowledgeObject> {
            const KnowledgeBase& base = KnowledgeBase::shared();
            if (auto object = base.object(objectID))
                return object;
            auto related = base.objects(sourceID);
            // front() on an empty list is undefined, so this test must come before it.
            if (related.empty())
                return std::nullopt;
            return related.front();
        },
        [self](Outcome<std::optional<KnowledgeObject>> out) {
            // The order matters: the view must still exist, the job must have succeeded, and an
            // object must have been found before the value is unwrapped twice.
            if (self && out.ok() && *out.value)
                MapExplanation::present(self->m_state, **out.value, self->window());
        });
}

// Like the lookups below, this searches the current body and returns null before one exists. The
// pointer is good until the next rebuild, so callers should ask again after each one.
QAbstractButton* DeveloperView::categoryTick(const QString& key) const
{
    return m_body ? m_body->findChild<QAbstractButton*>(QStringLiteral("category:") + key) : nullptr;
}

// Null while the category is closed or has no files, because the list is made only for an open
// one.
DeveloperFileList* DeveloperView::fileList(const QString& key) const
{
    return m_body ? m_body->findChild<DeveloperFileList*>(QStringLiteral("files:") + key) : nullptr;
}

QAbstractButton* DeveloperView::expandButton(const QString& key) const
{
    return m_body ? m_body->findChild<QAbstractButton*>(QStringLiteral("expand:") + key) : nullptr;
}

// Null as well when all files are already listed, since the button is made only while some remain.
QAbstractButton* DeveloperView::loadMoreButton(const QString& key) const
{
    return m_body ? m_body->findChild<QAbstractButton*>(QStringLiteral("more:") + key) : nullptr;
}

// Null for a category that is not low risk or is empty, unlike categoryTick(), which then returns
// the disabled box.
CleanupActionButton* DeveloperView::categoryRemoveButton(const QString& key) const
{
    return m_body ? m_body->findChild<CleanupActionButton*>(QStringLiteral("category-remove:") + key) : nullptr;
}

// A trailing slash on the URL makes no difference, as pathText removes it here and when the row is
// named.
QAbstractButton* DeveloperView::projectExpandButton(const QUrl& projectURL) const
{
    return m_body ? m_body->findChild<QAbstractButton*>(QStringLiteral("project:") + pathText(projectURL)) : nullptr;
}

} // namespace drovenkel
