/*
 * Shows the duplicate files screen: filters with a summary, an area for near-duplicate search, the
 * outcome of the last removal and a list of group cards. The view reads groups and status from the
 * application state, lets DuplicatesModel filter and count them, and replaces its list when a
 * relevant state field or a filter changes. Because cards are thrown away at each rebuild, the
 * user's keep choices and the open groups live in the view, keyed by group id; a card only signals
 * a change and the view stores it. The open groups are also written to the navigation context,
 * from which the first list shown is restored. rebuild() creates and clears the main area, so
 * pointers to its parts are null while the placeholder is up and need a check wherever a call can
 * arrive at that time.
 */
#include "ui/files/DuplicatesView.h"

#include "core/VisibleText.h"
#include "l10n/L10n.h"
#include "l10n/SourceStatusText.h"
#include "state/AppState.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/CleanupActionModel.h"
#include "ui/design/CleanupOutcomeView.h"
#include "ui/design/Design.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/FilterChipRow.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/PathActions.h"
#include "ui/design/ScreenCleanupOutcome.h"
#include "ui/design/SharedViews.h"
#include "ui/design/SourceUnavailableView.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/files/FilesWidgets.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
using namespace FilesWidgets;

namespace {

// Word wrap lets a long translated text grow in height rather than force a minimum width on the
// whole column.
QLabel* wrapping(const QString& text, const QFont& font, DKColorRole role, QWidget* parent)
{
    auto* l = UiText::label(text, font, role, 1.0, parent);
    l->setWordWrap(true);
    return l;
}

// One copy of a group: keep mark, path with its chips, status badge.
struct MemberRow {
    RowButton* button;
    IconView* mark;
    Capsule* badge;
    QUrl url;
    QString path;
};

} // namespace

// ---------------------------------------------------------------- DuplicateGroupCard

DuplicateGroupCard::DuplicateGroupCard(AppState& state, DuplicateGroup group, QSet<QUrl> kept, bool expanded, QWidget* parent)
    : QWidget(parent), m_group(std::move(group)), m_kept(std::move(kept)), m_expanded(expanded)
{
    // The widgets are built once, with marks, badges and amounts left blank. refresh() and
    // setExpanded() fill them in at the end, and must stay last because they use the header, the
    // rows and the cleanup button. The parameters group and kept have already been moved from
    // here, so the body reads m_group and m_kept instead.
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(14, 14, 14, 14);

    m_header = new RowButton(6, this);
    auto* head = new QHBoxLayout(m_header);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(8);
    m_chevron = symbol(QStringLiteral("chevron.right"), 10, R::muted, m_header, 14);
    head->addWidget(m_chevron, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    // The first member gives the card its title; an empty group or a null first member leaves the
    // title blank.
    const QString name = m_group.members().empty() || !m_group.members().front() ? QString() : m_group.members().front()->name();
    auto* title = new ElidedLabel(name, Qt::ElideRight, Design::color(R::text), m_header);
    title->setFont(Typography::systemFont(13, QFont::DemiBold));
    titles->addWidget(passThrough(title));
    m_reclaimable = UiText::label(QString(), Typography::brandBody(11), R::warning, 1.0, m_header);
    titles->addWidget(passThrough(m_reclaimable));
    head->addLayout(titles, 1);
    // The format takes a 64-bit number, hence the cast from the container's size type. A group of
    // three members passes 3.
    const auto copies = static_cast<qint64>(m_group.members().size());
    head->addWidget(passThrough(UiText::label(L10n::text(QStringLiteral("%lld×"), L10n::bundle(UiText::locale()), {copies}),
                                              Typography::brandMono(11), R::muted, 1.0, m_header)),
                    0, Qt::AlignTop);
    // The card does not open itself. It sends the state it would like, read at the time of the
    // click: a closed card sends true, the view adds the id to its set, and applyExpansion() then
    // calls setExpanded(true) on this card.
    connect(m_header, &QAbstractButton::clicked, this, [this] { Q_EMIT expansionRequested(!m_expanded); });
    column->addWidget(m_header);

    m_body = new QWidget(this);
    auto* body = new QVBoxLayout(m_body);
    body->setContentsMargins(0, 10, 0, 0);
    body->setSpacing(10);
    auto* members = new QVBoxLayout;
    members->setSpacing(2);
    for (const FSNodePtr& member : m_group.members()) {
        if (!member)
            continue;
        auto* row = new RowButton(6, m_body);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(8, 6, 8, 6);
        line->setSpacing(8);
        // Neither the mark nor the badge is kept in a field. refresh() looks them up by type among
        // the row's children, so another IconView or Capsule in the same row could be found in
        // their place.
        auto* mark = symbol(QStringLiteral("circle"), 14, R::muted, row, 18);
        line->addWidget(mark);
        auto* path = new PathLabel(member->path(), Typography::brandMono(10), Qt::ElideMiddle, row);
        line->addWidget(path, 1);
        auto* badge = new Capsule(QString(), Typography::brandBody(9), QColor(), QColor(), 6, 2, row);
        // As wide for both states, so the path chips of all rows line up.
        const QFontMetrics badgeMetrics(Typography::brandBody(9, QFont::DemiBold));
        // Both texts are measured in the DemiBold font, although only the kept state is drawn with
        // it, so the width covers either look. With texts of 40 and 55 pixels the minimum is 12 +
        // 55 = 67.
        badge->setMinimumWidth(12 + std::max(badgeMetrics.horizontalAdvance(UiText::t(QStringLiteral("Behalten"))),
                                             badgeMetrics.horizontalAdvance(UiText::t(QStringLiteral("duplicates.member.copy")))));
        line->addWidget(passThrough(badge));
        // Copied so that the click handler, which outlives this loop, holds its own URL and does
        // not depend on the member pointer.
        const QUrl url = member->url();
        connect(row, &QAbstractButton::clicked, this, [this, url] { toggleKeep(url); });
        // The row carries its own path and URL, so refresh() can work from m_rows alone. An index
        // into the members would not do, since null members get no row and the positions would
        // shift.
        row->setProperty("memberPath", member->path());
        row->setProperty("memberUrl", url);
        m_rows << row;
        members->addWidget(row);
    }
    body->addLayout(members);
    body->addWidget(wrapping(UiText::t(QStringLiteral("duplicates.selection.hint")), Typography::brandBody(10), R::muted, m_body));
    // Stays unset for a group without a protected member. When set, the same text appears in the
    // box here and goes to the cleanup button as its additional warning, so both places say the
    // same.
    std::optional<QString> warning;
    if (m_group.hasProtectedMember()) {
        warning = UiText::t(QStringLiteral("duplicates.system.warning"));
        auto* box = new Panel(R::warning, 0.08, 8, m_body);
        auto* boxRow = new QHBoxLayout(box);
        boxRow->setContentsMargins(8, 8, 8, 8);
        boxRow->setSpacing(6);
        boxRow->addWidget(symbol(QStringLiteral("exclamationmark.triangle.fill"), 11, R::warning, box), 0, Qt::AlignTop);
        boxRow->addWidget(wrapping(*warning, Typography::brandBody(10), R::warning, box), 1);
        m_warning = box;
        body->addWidget(box);
    }
    auto* actions = new QHBoxLayout;
    actions->addStretch(1);
    CleanupActionButton::Config config;
    config.title = UiText::t(QStringLiteral("duplicates.action"));
    config.sourceID = QStringLiteral("duplicates");
    config.categoryID = QStringLiteral("duplicates");
    config.displayName = DuplicatesModel::cleanupDisplayName(m_group);
    config.additionalWarning = warning;
    // The button gets no items yet. refresh() hands them over at the end of the constructor and
    // again after each change of the keep marks.
    m_cleanup = new CleanupActionButton(state, std::move(config), m_body);
    actions->addWidget(m_cleanup);
    body->addLayout(actions);
    column->addWidget(m_body);
    refresh();
    setExpanded(expanded);
}

// Changes only how the card looks and emits nothing, so the view can call it from applyExpansion()
// without starting another round of signals.
void DuplicateGroupCard::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_body->setVisible(expanded);
    // The cast is unchecked: m_chevron must stay the icon that symbol() made in the constructor.
    static_cast<IconView*>(m_chevron)->setSymbol(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
    m_header->setAccessibleName(m_group.members().empty() ? QString() : m_group.members().front()->name());
}

QAbstractButton* DuplicateGroupCard::header() const { return m_header; }

void DuplicateGroupCard::paintEvent(QPaintEvent*)
{
    // A plain QWidget draws no panel of its own, so the rounded background is painted here; the
    // child widgets are then painted on top of it.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Design::color(R::panel));
    p.drawRoundedRect(QRectF(rect()), 14, 14);
}

QString DuplicateGroupCard::reclaimableText() const { return m_reclaimable->text(); }

void DuplicateGroupCard::toggleKeep(const QUrl& url)
{
    // The model decides what a click leads to. If it returns the set unchanged, the click had no
    // effect, and there is nothing to redraw or to report.
    const QSet<QUrl> next = DuplicatesModel::toggleKeep(m_group, m_kept, url);
    if (next == m_kept)
        return;
    // The new set is stored first because refresh() reads m_kept. The signal goes out last, when
    // the card already shows the new state; the view then files the set under the group's id, so
    // that it survives the next rebuild.
    m_kept = next;
    refresh();
    Q_EMIT keptChanged(m_kept);
}

void DuplicateGroupCard::refresh()
{
    // One list feeds both the amount in the header and the items of the cleanup button, so the
    // size promised and the files handed over cannot drift apart. Recompute both whenever m_kept
    // changes.
    const auto removable = DuplicatesModel::removableMembers(m_group, m_kept);
    m_reclaimable->setText(L10n::duplicateGroupWasted(UiText::bytes(DuplicatesModel::reclaimableBytes(removable)), UiText::locale()));
    for (QAbstractButton* b : m_rows) {
        // The cast holds because the constructor appends only RowButton objects to m_rows.
        auto* row = static_cast<RowButton*>(b);
        const bool kept = m_kept.contains(row->property("memberUrl").toUrl());
        // An empty optional takes the fill away again, which is needed when a row goes from kept
        // back to copy.
        row->setFill(kept ? std::optional<DKColorRole>(R::success) : std::nullopt, 0.06);
        auto* mark = row->findChild<IconView*>();
        mark->setSymbol(kept ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("circle"));
        mark->setColor(Design::color(kept ? R::success : R::muted));
        const QString status = UiText::t(kept ? QStringLiteral("Behalten") : QStringLiteral("duplicates.member.copy"));
        row->findChild<Capsule*>()->setLook(status, Typography::brandBody(9, kept ? QFont::DemiBold : QFont::Normal),
                                            Design::color(kept ? R::success : R::muted),
                                            kept ? Design::color(R::success, 0.12) : Design::color(R::danger, 0.06));
        // The status comes first, so a screen reader says it before a long path. File names may
        // hold control characters, so the path goes through visibleControlCharacters() before it
        // is joined to the text.
        row->setAccessibleName(status + QStringLiteral(": ") + visibleControlCharacters(row->property("memberPath").toString()));
    }
    m_cleanup->setItems(DuplicatesModel::cleanupItems(m_group, removable));
}

// ---------------------------------------------------------------- FuzzyDuplicatesSection

namespace {

// Near matches are shown for inspection: unlike the exact group cards, these rows have no keep
// marks and no cleanup button, just the path, the size and the PathActions of each file.
QWidget* fuzzyCard(const FuzzyDuplicateGroup& group, QWidget* parent)
{
    auto* card = new Panel(R::panel, 0.6, 8, parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(6);
    auto* top = new QHBoxLayout;
    top->setSpacing(8);
    const DKColorRole role = colorRole(group.confidence());
    top->addWidget(new Capsule(UiText::t(localizationKey(group.confidence())), Typography::systemFont(9, QFont::DemiBold),
                               Design::color(role), Design::color(role, 0.15), 6, 2, card),
                   0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    const QString name = group.members().empty() ? QString() : group.members().front()->name();
    auto* title = new ElidedLabel(name, Qt::ElideRight, Design::color(R::text), card);
    title->setFont(Typography::systemFont(12, QFont::Medium));
    titles->addWidget(title);
    titles->addWidget(UiText::label(DuplicatesModel::fuzzyMetaText(group), Typography::brandBody(10), R::muted, 1.0, card));
    top->addLayout(titles, 1);
    column->addLayout(top);
    for (const FSNodePtr& m : group.members()) {
        if (!m)
            continue;
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(symbol(QStringLiteral("doc"), 10, R::muted, card, 14));
        auto* path = new ElidedLabel(m->path(), Qt::ElideMiddle, Design::color(R::muted), card);
        path->setFont(Typography::brandMono(10));
        row->addWidget(path, 1);
        row->addWidget(UiText::label(UiText::bytes(m->size()), Typography::brandMono(10), R::muted, 1.0, card));
        row->addWidget(new PathActions(m->path(), m->url(), card));
        column->addLayout(row);
    }
    return card;
}

} // namespace

FuzzyDuplicatesSection::FuzzyDuplicatesSection(const std::vector<FuzzyDuplicateGroup>& groups, QWidget* parent)
    : QWidget(parent)
{
    // Used only while this constructor runs. The section keeps no list of groups, so new results
    // need a new section, which rebuildFuzzy() creates.
    const auto visible = DuplicatesModel::visibleFuzzyGroups(groups);
    auto* panel = new Panel(R::panel, 0.4, 14, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(16, 14, 16, 14);
    column->setSpacing(0);
    m_header = new RowButton(6, panel);
    auto* head = new QHBoxLayout(m_header);
    head->setContentsMargins(0, 0, 0, 0);
    head->setSpacing(8);
    m_chevron = symbol(QStringLiteral("chevron.down"), 10, R::muted, m_header);
    head->addWidget(m_chevron);
    head->addWidget(passThrough(UiText::label(UiText::t(QStringLiteral("fuzzy.section.title")), Typography::systemFont(13, QFont::DemiBold),
                                              R::text, 1.0, m_header)));
    // Counts all groups that pass, while the loop below stops at kFuzzyDisplayLimit, so this
    // number can be larger than cardCount().
    m_count = UiText::label(QStringLiteral("(%1)").arg(visible.size()), Typography::brandBody(11), R::muted, 1.0, m_header);
    head->addWidget(passThrough(m_count));
    head->addStretch(1);
    auto* hint = new ElidedLabel(UiText::t(QStringLiteral("fuzzy.section.hint")), Qt::ElideRight, Design::color(R::muted), m_header);
    hint->setFont(Typography::brandBody(10));
    head->addWidget(passThrough(hint), 1);
    m_header->setAccessibleName(UiText::t(QStringLiteral("fuzzy.section.title")) + QLatin1Char(' ') + m_count->text());
    // The section opens and closes by itself, without asking the view. The state is not stored
    // anywhere else, so a section made anew by a rebuild starts open again.
    connect(m_header, &QAbstractButton::clicked, this, [this] { setExpanded(!m_expanded); });
    column->addWidget(m_header);

    m_body = new QWidget(panel);
    auto* cards = new QVBoxLayout(m_body);
    cards->setContentsMargins(0, 12, 0, 0);
    cards->setSpacing(10);
    for (size_t i = 0; i < visible.size() && i < size_t(DuplicatesModel::kFuzzyDisplayLimit); ++i)
        cards->addWidget(fuzzyCard(*visible[i], m_body));
    column->addWidget(m_body);
    setExpanded(true);
}

void FuzzyDuplicatesSection::setExpanded(bool expanded)
{
    m_expanded = expanded;
    m_body->setVisible(expanded);
    static_cast<IconView*>(m_chevron)->setSymbol(expanded ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"));
}

// Counts layout items, which equals the number of cards only as long as nothing but cards is added
// to this layout. A stretch or a spacer would be counted too.
int FuzzyDuplicatesSection::cardCount() const { return m_body->layout()->count(); }
QString FuzzyDuplicatesSection::headerCountText() const { return m_count->text(); }
QAbstractButton* FuzzyDuplicatesSection::header() const { return m_header; }

// ---------------------------------------------------------------- DuplicatesView

DuplicatesView::DuplicatesView(AppState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_lastOutcome(new ScreenCleanupOutcome(state, {AppState::Field::duplicateGroups}, this))
{
    // m_lastOutcome belongs to the view and not to the main area, so the result of a removal is
    // still there after the cards or the whole main area have been replaced.
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);
    connect(m_lastOutcome, &ScreenCleanupOutcome::changed, this, &DuplicatesView::showLastOutcome);
    // These are the fields whose change redraws the screen. cacheDate is among them because the
    // state of the near-duplicate area depends on whether there is one. A further field that
    // rebuild() comes to depend on needs a case here if its change alone should redraw.
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        switch (f) {
        case F::duplicateGroups:
        case F::fuzzyDuplicateGroups:
        case F::fuzzySearchCandidates:
        case F::isFindingFuzzyDuplicates:
        case F::cacheDate:
            // Later: a scan publishes several of these at once, and they are drawn once.
            scheduleRebuild();
            break;
        default:
            break;
        }
    });
    // Called directly rather than scheduled, so the view has its content before the constructor
    // returns.
    rebuild();
}

DuplicatesModel::Filters DuplicatesView::filters() const
{
    // Built afresh from the three fields at each call, so the list, the summary and the expand
    // button all work with the same limits.
    return {DuplicateFilter::minimumBytes(m_minWasted), DuplicateFilter::rawValue(m_minCopies), m_showSystemGroups};
}

void DuplicatesView::setMinWasted(DuplicateFilter::MinWasted value)
{
    // An unchanged value ends here, so choosing the active chip again does not throw away and
    // rebuild the list. A new value must be stored before rebuild(), which reads the filters from
    // the fields.
    if (value == m_minWasted)
        return;
    m_minWasted = value;
    rebuild();
}

void DuplicatesView::setMinCopies(DuplicateFilter::MinCopies value)
{
    if (value == m_minCopies)
        return;
    m_minCopies = value;
    rebuild();
}

void DuplicatesView::setShowSystemGroups(bool show)
{
    if (show == m_showSystemGroups)
        return;
    m_showSystemGroups = show;
    rebuild();
}

void DuplicatesView::resetFilters()
{
    // The fields are set directly because going through both setters could rebuild twice. The
    // chips follow when rebuild() sets their selected index. m_showSystemGroups keeps its value.
    m_minWasted = DuplicateFilter::MinWasted::all;
    m_minCopies = DuplicateFilter::MinCopies::two;
    rebuild();
}

void DuplicatesView::toggleExpandAll()
{
    const auto filtered = DuplicatesModel::filteredGroups(m_state.duplicateGroups(), filters());
    setExpanded(DuplicatesModel::toggleExpandAll(filtered, m_expanded), true);
}

void DuplicatesView::startFuzzySearch()
{
    // The button exists only in the offer state, but this method can also be called without it, so
    // the conditions are tested again: no search without candidates, and no second one while one
    // is running.
    if (m_state.fuzzySearchCandidates().empty() || m_state.isFindingFuzzyDuplicates())
        return;
    m_state.findFuzzyDuplicates();
}

DuplicateGroupCard* DuplicatesView::card(const QUuid& id) const
{
    // Only groups with a card can be found: one that is filtered out or not among the shown groups
    // gives nullptr. The pointer is good until the next rebuild(), which replaces the cards.
    for (DuplicateGroupCard* c : m_cards)
        if (c->group().id() == id)
            return c;
    return nullptr;
}

bool DuplicatesView::showsPlaceholder() const { return m_placeholder != nullptr; }
QString DuplicatesView::summaryText() const { return m_summary ? m_summary->text() : QString(); }
// isHidden() reflects the label's own visibility setting and not whether its window is on screen,
// so the text can also be read while the view is not shown. The outcome getters below rely on the
// same.
QString DuplicatesView::capText() const { return m_cap && !m_cap->isHidden() ? m_cap->text() : QString(); }
QString DuplicatesView::outcomeText() const { return m_outcome && !m_outcome->isHidden() ? m_outcomeText->summaryText() : QString(); }
QString DuplicatesView::outcomeDetailsText() const
{
    return m_outcome && !m_outcome->isHidden() ? m_outcomeText->reasonsText() : QString();
}

void DuplicatesView::scheduleRebuild()
{
    // One waiting rebuild is enough, as it reads the state when it runs. If a scan changes three
    // fields in a row, the first call starts the timer and the other two return here.
    if (m_pending)
        return;
    m_pending = true;
    // The zero timer fires once control is back in the event loop. The flag is tested again
    // because a filter change may have called rebuild() directly in the meantime; that clears
    // m_pending, and the timer then has nothing left to do.
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            rebuild();
    });
}

void DuplicatesView::setExpanded(QSet<QUuid> expanded, bool store)
{
    // Has to be compared before the move on the next line overwrites the old set.
    const bool changed = expanded != m_expanded;
    m_expanded = std::move(expanded);
    applyExpansion();
    // The navigation context is written only for a real change and only while a list is shown.
    // Before that, the stored ids have not been read back yet, and writing here could replace them
    // before rebuild() restores them.
    if (store && changed && m_listShown) {
        const QSet<QString> ids = DuplicatesModel::contextIDs(m_expanded);
        m_state.navigation().updateContext([&](NavigationContext& c) { c.expandedIDs = ids; });
    }
}

void DuplicatesView::applyExpansion()
{
    for (DuplicateGroupCard* c : m_cards)
        c->setExpanded(m_expanded.contains(c->group().id()));
    // There is no button while the placeholder or the empty state is shown, nor while rebuild() is
    // between the old list and the new one.
    if (!m_expandButton)
        return;
    const auto filtered = DuplicatesModel::filteredGroups(m_state.duplicateGroups(), filters());
    const bool all = DuplicatesModel::allVisibleExpanded(filtered, m_expanded);
    // The button names what a click will do, so it offers to collapse when everything is open
    // already.
    m_expandButton->setText(UiText::t(all ? QStringLiteral("duplicates.collapse.all") : QStringLiteral("duplicates.expand.all")));
    const QColor muted = Design::color(R::muted);
    // Rendered for the current pixel ratio, so that the 12 by 12 icon stays sharp on high-density
    // screens.
    m_expandButton->setIcon(QIcon(Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(all ? QStringLiteral("chevron.up.2")
                                                                                    : QStringLiteral("chevron.down.2")),
                                   QSize(12, 12), muted, devicePixelRatioF())));
}

void DuplicatesView::showLastOutcome()
{
    // The signal can arrive while the placeholder is up and the panel does not exist. Nothing is
    // lost: rebuild() calls this method again when it creates the main area. m_outcomeText is
    // created and cleared together with the panel, so one check covers both.
    if (!m_outcome)
        return;
    const auto& outcome = m_lastOutcome->outcome();
    if (outcome)
        m_outcomeText->showOutcome(*outcome);
    m_outcome->setVisible(outcome.has_value());
}

void DuplicatesView::updateSummary()
{
    // If the exact search has not been done, a count of zero would read as if there were no
    // duplicates, so the status is shown instead. The reset button is updated on this path too,
    // since the filters can be active all the same.
    if (const auto notChecked = DuplicatesModel::exactGroupsNotChecked(m_state.duplicatesStatus(), m_state.duplicateGroups())) {
        m_summary->setText(SourceStatusText::title(*notChecked, UiText::locale()));
        m_reset->setVisible(DuplicatesModel::activeFilterCount(filters()) > 0);
        return;
    }
    const auto filtered = DuplicatesModel::filteredGroups(m_state.duplicateGroups(), filters());
    // Count and total cover all groups that pass the filters, including those that get no card.
    // The hidden system groups are counted from the unfiltered list.
    m_summary->setText(DuplicatesModel::summaryText(static_cast<qint64>(filtered.size()), DuplicatesModel::totalWastedBytes(filtered),
                                      DuplicatesModel::hiddenSystemGroupCount(m_state.duplicateGroups(), filters())));
    m_reset->setVisible(DuplicatesModel::activeFilterCount(filters()) > 0);
}

void DuplicatesView::rebuildFuzzy()
{
    // takeAt() hands over the layout item but not its widget, so the two are freed separately. The
    // widget lives until the event loop deletes it, and is hidden at once so that it does not show
    // beside its successor.
    while (QLayoutItem* item = m_fuzzyColumn->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    // Cleared before the switch because just one case sets each of them again; otherwise they
    // would point to widgets that are about to be deleted.
    m_fuzzySection = nullptr;
    m_fuzzyButton = nullptr;
    using S = DuplicatesModel::FuzzyTriggerState;
    const S s = DuplicatesModel::fuzzyTriggerState(!m_state.fuzzyDuplicateGroups().empty(), !m_state.fuzzySearchCandidates().empty(),
                                     m_state.isFindingFuzzyDuplicates(), m_state.cacheDate().has_value());
    // A hidden widget takes up no room in the main column and no spacing either, so the state with
    // nothing to say leaves no gap.
    m_fuzzyArea->setVisible(s != S::nothing);
    switch (s) {
    case S::nothing:
        break;
    case S::results:
        m_fuzzySection = new FuzzyDuplicatesSection(m_state.fuzzyDuplicateGroups(), m_fuzzyArea);
        m_fuzzyColumn->addWidget(m_fuzzySection);
        break;
    case S::afterNextScan:
        m_fuzzyColumn->addWidget(wrapping(UiText::t(QStringLiteral("fuzzy.afterNextScan")), Typography::brandBody(12), R::muted, m_fuzzyArea));
        break;
    case S::searching: {
        auto* row = new QWidget(m_fuzzyArea);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(0, 12, 0, 12);
        line->setSpacing(10);
        auto* busy = new QProgressBar(row);
        // A range from 0 to 0 turns the bar into a busy indicator, as there is no progress value
        // to show.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedSize(60, 6);
        line->addWidget(busy);
        line->addWidget(UiText::label(UiText::t(QStringLiteral("fuzzy.searching")), Typography::brandBody(12), R::muted, 1.0, row));
        line->addStretch(1);
        m_fuzzyColumn->addWidget(row);
        break;
    }
    case S::offer: {
        auto* offer = new QWidget(m_fuzzyArea);
        auto* column = new QVBoxLayout(offer);
        column->setContentsMargins(0, 4, 0, 4);
        column->setSpacing(10);
        column->addWidget(wrapping(UiText::t(QStringLiteral("fuzzy.search.description")), Typography::brandBody(12), R::muted, offer));
        m_fuzzyButton = makeSecondaryButton(UiText::t(QStringLiteral("fuzzy.search.button")), offer);
        m_fuzzyButton->setFont(Typography::brandBody(12));
        m_fuzzyButton->setIcon(QIcon(Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("rectangle.on.rectangle.angled")),
                                                   QSize(14, 14), Design::color(R::text), devicePixelRatioF())));
        connect(m_fuzzyButton, &QPushButton::clicked, this, &DuplicatesView::startFuzzySearch);
        column->addWidget(m_fuzzyButton, 0, Qt::AlignLeft);
        m_fuzzyColumn->addWidget(offer);
        break;
    }
    }
}

void DuplicatesView::rebuild()
{
    // Cleared first, so a timer that is still waiting does not repeat the work done here.
    m_pending = false;
    const auto& groups = m_state.duplicateGroups();
    // All three must be empty. Candidates alone keep the main area up, because the offer to search
    // for near-duplicates sits there. Otherwise the main area is kept across rebuilds and only its
    // near-duplicate area and list are replaced, so a chip or checkbox whose signal led here is
    // not destroyed.
    if (groups.empty() && m_state.fuzzyDuplicateGroups().empty() && m_state.fuzzySearchCandidates().empty()) {
        if (m_main) {
            m_main->hide();
            m_main->deleteLater();
            m_main = nullptr;
            m_cards.clear();
            // Its parts go with it: nothing may reach them later, the outcome's panel included.
            m_wastedRow = m_copiesRow = nullptr;
            m_summary = nullptr;
            m_cap = nullptr;
            m_reset = m_fuzzyButton = nullptr;
            m_systemToggle = nullptr;
            m_fuzzyColumn = m_listColumn = nullptr;
            m_fuzzySection = nullptr;
            m_fuzzyArea = m_outcome = m_list = m_emptyState = nullptr;
            m_outcomeText = nullptr;
            m_expandButton = nullptr;
        }
        // Makes the next list that appears restore its open groups from the navigation context.
        m_listShown = false;
        if (m_placeholder) {
            m_placeholder->hide();
            m_placeholder->deleteLater();
        }
        // Not looked for in the scan shown: say so, rather than wait for results.
        const auto notChecked = DuplicatesModel::exactGroupsNotChecked(m_state.duplicatesStatus(), groups);
        // Made anew each time, even if a placeholder is already up, since the status it is chosen
        // by may have changed.
        m_placeholder = notChecked ? makeSourceUnavailableView(std::nullopt, sectionIcon(AppSection::duplicates), *notChecked, this)
                                   : makePlaceholderView(AppSection::duplicates, false, this);
        m_column->addWidget(m_placeholder, 1);
        return;
    }
    if (m_placeholder) {
        m_placeholder->hide();
        m_placeholder->deleteLater();
        m_placeholder = nullptr;
    }
    if (!m_main) {
        m_main = new QWidget(this);
        auto* main = new QVBoxLayout(m_main);
        main->setContentsMargins(0, 0, 0, 0);
        main->setSpacing(16);

        auto* panel = new Panel(R::panel, 0.6, 14, m_main);
        auto* filters = new QVBoxLayout(panel);
        filters->setContentsMargins(16, 12, 16, 12);
        filters->setSpacing(8);
        // A click runs the setter, which rebuilds; rebuild() in turn sets the selected index, so
        // the chip row and the field stay in step when resetFilters() changes the value as well.
        m_wastedRow = makeFilterChipRow<DuplicateFilter::MinWasted>(m_minWasted, [this](const DuplicateFilter::MinWasted& v) { setMinWasted(v); }, panel);
        filters->addWidget(m_wastedRow);
        m_copiesRow = makeFilterChipRow<DuplicateFilter::MinCopies>(m_minCopies, [this](const DuplicateFilter::MinCopies& v) { setMinCopies(v); }, panel);
        filters->addWidget(m_copiesRow);
        auto* summary = new QHBoxLayout;
        m_summary = UiText::label(QString(), Typography::brandBody(11), R::muted, 1.0, panel);
        m_summary->setWordWrap(true); // the count of hidden groups makes it long in narrow windows
        summary->addWidget(m_summary, 1);
        m_reset = makePlainButton(UiText::t(QStringLiteral("Filter zurücksetzen")), Typography::brandBody(11), Design::color(R::accent), panel);
        connect(m_reset, &QPushButton::clicked, this, &DuplicatesView::resetFilters);
        summary->addWidget(m_reset);
        filters->addLayout(summary);
        auto* toggleRow = new QHBoxLayout;
        toggleRow->setSpacing(6);
        m_systemToggle = new QCheckBox(panel);
        // The box has no text of its own, because QCheckBox does not wrap text and this one may be
        // long. The label beside it carries the text, and the name set here tells screen readers
        // what the box is for.
        m_systemToggle->setAccessibleName(UiText::t(QStringLiteral("duplicates.system.toggle")));
        connect(m_systemToggle, &QCheckBox::toggled, this, &DuplicatesView::setShowSystemGroups);
        toggleRow->addWidget(m_systemToggle);
        toggleRow->addWidget(symbol(QStringLiteral("exclamationmark.triangle.fill"), 10, R::warning, panel));
        auto* toggleText = wrapping(UiText::t(QStringLiteral("duplicates.system.toggle")), Typography::brandBody(11), R::muted, panel);
        toggleText->setBuddy(m_systemToggle);
        toggleRow->addWidget(toggleText, 1);
        filters->addLayout(toggleRow);
        main->addWidget(panel);

        m_fuzzyArea = new QWidget(m_main);
        m_fuzzyColumn = new QVBoxLayout(m_fuzzyArea);
        m_fuzzyColumn->setContentsMargins(0, 0, 0, 0);
        main->addWidget(m_fuzzyArea);

        // What the last removal did, the one place it shows: the cards rebuilt after a move
        // replace the one that ran it.
        m_outcome = new Panel(R::panel, 0.6, 8, m_main);
        auto* outcome = new QVBoxLayout(m_outcome);
        outcome->setContentsMargins(12, 8, 12, 8);
        outcome->setSpacing(4);
        m_outcomeText = new CleanupOutcomeView(Typography::brandBody(12), m_outcome);
        outcome->addWidget(m_outcomeText);
        main->addWidget(m_outcome);
        showLastOutcome();

        // A fixed place in the column for whatever is current, list or empty state. Adding those
        // straight to the main layout would put them below the stretch.
        auto* listHolder = new QWidget(m_main);
        m_listColumn = new QVBoxLayout(listHolder);
        m_listColumn->setContentsMargins(0, 0, 0, 0);
        main->addWidget(listHolder);
        main->addStretch(1);
        m_column->addWidget(m_main);
        rebuildFuzzy();
    } else {
        rebuildFuzzy();
    }
    // The enumerator's value serves as the chip index here, so the MinWasted values must count
    // from 0 in the order of the chips.
    m_wastedRow->setSelectedIndex(static_cast<int>(m_minWasted));
    {
        const auto copies = FilterOptions<DuplicateFilter::MinCopies>::all();
        // The number of copies is not a position, so the index is looked up among the options: the
        // third option gives 2.
        m_copiesRow->setSelectedIndex(static_cast<int>(std::find(copies.begin(), copies.end(), m_minCopies) - copies.begin()));
    }
    updateSummary();

    // Drop the list and build it anew for the groups that pass now.
    if (m_list) {
        m_list->hide();
        m_list->deleteLater();
    }
    if (m_emptyState) {
        m_emptyState->hide();
        m_emptyState->deleteLater();
    }
    // Cleared before anything below can use them: applyExpansion() and the text getters must not
    // reach widgets waiting for deletion, also when the method returns early with an empty list.
    m_list = m_emptyState = nullptr;
    m_expandButton = nullptr;
    m_cap = nullptr;
    m_cards.clear();

    const auto filtered = DuplicatesModel::filteredGroups(groups, filters());
    const QList<QUuid> ids = DuplicatesModel::ids(filtered);
    // Keep marks of groups that no longer exist are forgotten.
    for (auto it = m_kept.begin(); it != m_kept.end();) {
        // Tested against all groups and not just the filtered ones, so the user's marks survive a
        // filter that hides the group for a while. erase() returns the next position, so the
        // iterator moves on exactly once either way.
        const bool exists = std::any_of(groups.begin(), groups.end(), [&](const DuplicateGroup& g) { return g.id() == it.key(); });
        it = exists ? std::next(it) : m_kept.erase(it);
    }
    if (filtered.empty()) {
        // m_expanded is left alone here. When groups pass again, the list counts as newly shown
        // and goes through restoreExpansion() once more.
        m_listShown = false;
        m_filteredIDs = ids;
        EmptyStateView* empty = nullptr;
        // Near-duplicate candidates of the new tree, but its exact groups not yet looked for.
        if (const auto notChecked = DuplicatesModel::exactGroupsNotChecked(m_state.duplicatesStatus(), groups)) {
            empty = makeSourceUnavailableView(std::nullopt, sectionIcon(AppSection::duplicates), *notChecked, m_main);
        } else {
            empty = new EmptyStateView(QStringLiteral("line.3.horizontal.decrease.circle"), std::nullopt, QStringLiteral("Keine Treffer"),
                                       QString(), m_main);
            // The subtitle depends on how many system groups the filters hide, as these may be why
            // the list is empty.
            empty->setSubtitleText(DuplicatesModel::emptyListText(DuplicatesModel::hiddenSystemGroupCount(groups, filters())));
        }
        m_emptyState = empty;
        m_emptyState->setMinimumHeight(220);
        m_listColumn->addWidget(m_emptyState);
        return;
    }

    if (!m_listShown) {
        m_listShown = true;
        // For a newly shown list the model settles the open groups from the stored ids, the
        // current set and the groups that pass. The context is written only if the result differs:
        // if A and B are stored and only A is restored, it is rewritten to A; if both are, it
        // stays untouched.
        const QSet<QUuid> restored = DuplicatesModel::restoreExpansion(m_state.navigation().current().context.expandedIDs, m_expanded, filtered);
        m_filteredIDs = ids;
        m_expanded = restored;
        if (DuplicatesModel::contextIDs(restored) != m_state.navigation().current().context.expandedIDs) {
            const QSet<QString> stored = DuplicatesModel::contextIDs(restored);
            m_state.navigation().updateContext([&](NavigationContext& c) { c.expandedIDs = stored; });
        }
    } else if (ids != m_filteredIDs) {
        // Reached only when the ids or their order changed. With the same list as before, the open
        // set stays as the user left it, however often the state is refreshed.
        m_filteredIDs = ids;
        // No cards and no expand button exist at this point, so the call updates only the set and
        // the navigation context. The cards below are then created from the new set.
        setExpanded(DuplicatesModel::reconcileExpansion(m_expanded, filtered), true);
    }

    m_list = new QWidget(m_main);
    auto* list = new QVBoxLayout(m_list);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(12);
    auto* top = new QHBoxLayout;
    m_cap = UiText::label(DuplicatesModel::capText(DuplicatesModel::kDisplayLimit, static_cast<qint64>(filtered.size())), Typography::brandBody(11), R::muted, 1.0, m_list);
    // Without a text the label is hidden, and capText() then returns an empty string.
    m_cap->setVisible(!m_cap->text().isEmpty());
    top->addWidget(m_cap, 1);
    // Created without text or icon; applyExpansion() at the end supplies both.
    auto* expand = makePlainButton(QString(), Typography::brandBody(11), Design::color(R::muted), m_list);
    connect(expand, &QPushButton::clicked, this, &DuplicatesView::toggleExpandAll);
    m_expandButton = expand;
    top->addWidget(expand);
    list->addLayout(top);
    // A group without a card still counts in the summary and is part of what toggleExpandAll()
    // passes to the model.
    for (const DuplicateGroup* g : DuplicatesModel::shownGroups(filtered)) {
        // A choice the user has made wins over the model's default. The default is not put into
        // m_kept, so an untouched group has it worked out again at each rebuild. The card takes
        // its own copy of the group and does not depend on the state's list afterwards.
        const auto kept = m_kept.constFind(g->id());
        auto* c = new DuplicateGroupCard(m_state, *g, kept != m_kept.constEnd() ? *kept : DuplicatesModel::initialKeptURLs(*g),
                                         m_expanded.contains(g->id()), m_list);
        // The handlers hold the id and not g, because the group g points to may be gone from the
        // state by the time of a click.
        const QUuid id = g->id();
        connect(c, &DuplicateGroupCard::expansionRequested, this, [this, id](bool open) {
            // Works on a copy, since setExpanded() compares the new set with m_expanded to tell
            // whether there is something to store.
            QSet<QUuid> next = m_expanded;
            if (open)
                next.insert(id);
            else
                next.remove(id);
            setExpanded(next, true);
        });
        // Storing is all that is needed: the card has already redrawn itself, so no rebuild
        // follows.
        connect(c, &DuplicateGroupCard::keptChanged, this, [this, id](const QSet<QUrl>& kept) { m_kept.insert(id, kept); });
        c->cleanupButton()->reportTo(m_lastOutcome);
        m_cards << c;
        list->addWidget(c);
    }
    m_listColumn->addWidget(m_list);
    // Has to come after the loop: it goes through m_cards and gives the expand button its first
    // text and icon.
    applyExpansion();
}

} // namespace drovenkel
