/*
 * Builds the privacy report screen: the applications' security profiles and, in the direct build,
 * panels for launch items, login items and system extensions. Showing the view starts a load;
 * results land in the shared state or in the view's members, and a scheduled rebuild then replaces
 * the whole content from them. Profiles come first and their icons follow under the same load
 * number, which makes callbacks of an older load drop their result. Service tables fill in small
 * batches, and a token renewed by each rebuild stops the batches of replaced tables.
 */
#include "ui/apps/AppPrivacyReportView.h"

#include "l10n/L10n.h"
#include "platform/AppIconProvider.h"
#include "l10n/SourceStatusText.h"
#include "state/AppState.h"
#include "state/TaskHandle.h"
#include "ui/apps/AppScreenParts.h"
#include "ui/apps/CombinedAppList.h"
#include "ui/design/Icons.h"
#include "ui/design/IconTable.h"
#include "ui/design/DeferredRebuild.h"
#include "ui/design/Design.h"
#include "ui/design/Dot.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/FlowRowLayout.h"
#include "ui/design/Icons.h"
#include "ui/design/PathActions.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/design/WrappingLabel.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace drovenkel {

using R = DKColorRole;
namespace P = AppScreenParts;

namespace {

// Role and opacity must be taken together: scopeLook, for one, draws the daemon at 0.8.
QColor lookColor(const AppPrivacyModel::Look& look)
{
    return Design::color(look.role, look.opacity);
}

// A capsule chip of a filter: its text and its count; filled with the accent when chosen.
class CountChip : public QAbstractButton {
public:
    // Whether the chip is chosen is fixed for its lifetime. It is not checkable, because a click
    // changes the view's filter and the rebuild that follows makes new chips with the new choice.
    CountChip(const QString& text, qint64 count, bool selected, QWidget* parent)
        : QAbstractButton(parent), m_text(text), m_count(QString::number(count)), m_selected(selected)
    {
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::StrongFocus);
        // The count is painted, not part of the button's text, so the accessible name carries
        // both, for example "All, 12".
        setAccessibleName(m_text + QStringLiteral(", ") + m_count);
        setText(m_text);
        setCheckable(false);
    }
    // Must agree with paintEvent: 10 on the left, the text, a gap of 4, the count, and 10 on the
    // right. A text 40 wide with a count 12 wide asks for 40 + 4 + 12 + 20 = 76. The height
    // follows the taller font plus 10.
    QSize sizeHint() const override
    {
        const QFontMetrics body(Typography::brandBody(11));
        const QFontMetrics mono(Typography::brandMono(10));
        return {body.horizontalAdvance(m_text) + 4 + mono.horizontalAdvance(m_count) + 20, std::max(body.height(), mono.height()) + 10};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Moved in by half a pixel so that the one pixel outline falls on whole pixels and is not
        // cut off at the widget's edge.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        p.setPen(m_selected ? Qt::NoPen : QPen(Design::color(R::divider), 1));
        p.setBrush(m_selected ? Design::color(R::accent) : Design::color(R::panel));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        // The base class draws nothing here, so keyboard focus has to be painted by hand. The ring
        // lies one further unit inside, which keeps its two pixel pen within the widget.
        if (hasFocus()) {
            p.setPen(QPen(Design::color(R::accent), 2));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(1, 1, -1, -1), r.height() / 2, r.height() / 2);
        }
        // On the accent fill the text takes the colour that onFill gives for it, and the count is
        // the same colour at 70 %; otherwise they use the ordinary text and muted roles.
        const QColor textColor = m_selected ? Design::onFill(Design::color(R::accent)) : Design::color(R::text);
        QColor countColor = m_selected ? textColor : Design::color(R::muted);
        if (m_selected)
            countColor.setAlphaF(0.7);
        const QFont body = Typography::brandBody(11);
        const QFont mono = Typography::brandMono(10);
        const int textWidth = QFontMetrics(body).horizontalAdvance(m_text);
        QRect left = rect().adjusted(10, 0, 0, 0);
        p.setFont(body);
        p.setPen(textColor);
        p.drawText(left, Qt::AlignVCenter | Qt::AlignLeft, m_text);
        p.setFont(mono);
        p.setPen(countColor);
        // Starts where sizeHint reserved the room: the text's measured width plus the gap of 4,
        // counted from the same left margin.
        p.drawText(left.adjusted(textWidth + 4, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, m_count);
    }

private:
    QString m_text;
    QString m_count;
    bool m_selected;
};

// Builds one launch item's row: a label cell with its marks and an optional second line, then
// scope, run at load, keep alive and the path actions. The five cells must stay in the order of
// the columns that buildLaunchPanel declares, since the row and the header are laid out from that
// same list.
QWidget* launchRow(const LaunchItem& item, const std::vector<P::Column>& columns)
{
    // An orphaned item gets a faint danger tint on its row as well as the mark beside its name.
    auto* row = new P::HoverRow(item.isOrphaned() ? std::optional<QColor>(Design::color(R::danger, 0.04)) : std::nullopt);
    auto* label = new QWidget;
    auto* texts = new QVBoxLayout(label);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    auto* name = UiText::label(item.label(), Typography::brandBody(12, QFont::Medium), item.isOrphaned() ? R::muted : R::text, 1.0, label);
    // The label's font is copied, changed and set again, because the strike-out for disabled items
    // is not part of the font passed in above.
    QFont f = name->font();
    f.setStrikeOut(item.isDisabled());
    name->setFont(f);
    title->addWidget(name);
    if (item.isOrphaned()) {
        auto* mark = P::symbolLine(QStringLiteral("exclamationmark.triangle.fill"), Design::color(R::danger),
                                   UiText::t("appsprivacy.launch.orphaned"), label);
        // symbolLine is a ready-made line, so its labels are restyled afterwards by searching for
        // them. Wrapping is turned off to keep the mark on one line beside the name.
        for (auto* l : mark->findChildren<QLabel*>()) {
            l->setFont(Typography::systemFont(9, QFont::Medium));
            UiText::setColor(l, Design::color(R::danger));
            l->setWordWrap(false);
        }
        mark->setToolTip(UiText::t("appsprivacy.launch.orphaned.hint"));
        title->addWidget(mark);
    }
    if (item.isDisabled())
        title->addWidget(new P::TintBadge(UiText::t("appsprivacy.launch.disabled"), Design::color(R::muted), 0.12,
                                          Typography::systemFont(9, QFont::Medium), label));
    if (item.hasMachServices()) {
        auto* mach = P::symbolLine(QStringLiteral("antenna.radiowaves.left.and.right"), Design::color(R::muted),
                                   UiText::t("appsprivacy.launch.mach"), label);
        for (auto* l : mach->findChildren<QLabel*>()) {
            l->setFont(Typography::systemFont(9));
            l->setWordWrap(false);
        }
        title->addWidget(mach);
    }
    if (item.scope() == LaunchItem::Scope::bundledAgent) {
        auto* hint = P::symbol(QStringLiteral("questionmark.circle"), 10, Design::color(R::muted), label);
        hint->setToolTip(UiText::t("appsprivacy.launch.bundled.hint"));
        title->addWidget(hint);
    }
    title->addStretch(1);
    texts->addLayout(title);
    // This line is created without an owner and joins the cell only if something was put in it;
    // see the branch below.
    auto* detail = new QHBoxLayout;
    detail->setSpacing(8);
    if (item.programPath()) {
        auto* path = new ElidedLabel(*item.programPath(), Qt::ElideMiddle, Design::color(R::muted), label);
        path->setFont(Typography::brandMono(10));
        detail->addWidget(path);
    }
    // Two conditions, because an interval may be absent or negative; in both cases no label is
    // added.
    if (item.startInterval())
        if (const auto interval = AppPrivacyModel::intervalText(*item.startInterval()))
            detail->addWidget(UiText::label(*interval, Typography::brandMono(10), R::muted, 1.0, label));
    // The stretch counts as an item of the layout. Adding it unconditionally would make the next
    // test true for an empty line, which would then take up spacing under the name.
    if (detail->count() > 0)
        detail->addStretch(1);
    if (detail->count() > 0)
        texts->addLayout(detail);
    else
        delete detail;

    // Symbol, colour and text come from one look, the same one that the summary and the filter
    // chips use, so the three places agree for a scope.
    const AppPrivacyModel::Look scope = AppPrivacyModel::scopeLook(item.scope());
    auto* scopeCell = new QWidget;
    auto* scopeLine = new QHBoxLayout(scopeCell);
    scopeLine->setContentsMargins(0, 0, 0, 0);
    scopeLine->setSpacing(4);
    scopeLine->addWidget(P::symbol(scope.symbol, 10, lookColor(scope), scopeCell));
    auto* scopeText = UiText::label(UiText::t(scope.key), Typography::brandBody(11), scope.role, scope.opacity, scopeCell);
    scopeLine->addWidget(scopeText);

    // Makes the icon for a yes or no column. The state is visible only as shape and colour, so the
    // accessible name says it in words. The icon is made without a parent and gets one when the
    // row takes over the layout.
    const auto mark = [](bool on, const char* onSymbol, QColor onColor, const char* yes, const char* no) {
        auto* icon = P::symbol(on ? QString::fromLatin1(onSymbol) : QStringLiteral("circle"), 12,
                               on ? onColor : Design::color(R::muted, 0.3));
        icon->setAccessibleName(UiText::t(on ? yes : no));
        return static_cast<QWidget*>(icon);
    };
    auto* actions = new PathActions(item.sourceFile().toLocalFile(), item.sourceFile());
    auto* layout = P::rowLayout(columns, {label, scopeCell,
                                          mark(item.runAtLoad(), "checkmark.circle.fill", Design::color(R::warning),
                                               "appsprivacy.launch.runatload.yes", "appsprivacy.launch.runatload.no"),
                                          mark(item.keepAlive(), "arrow.clockwise.circle.fill", Design::color(R::danger, 0.7),
                                               "appsprivacy.launch.keepalive.yes", "appsprivacy.launch.keepalive.no"),
                                          actions});
    layout->setContentsMargins(4, 8, 4, 8);
    // Installing the layout also makes the row the parent of the cells created above without one.
    row->setLayout(layout);
    return row;
}

// Builds one login item's row of four cells, in the column order declared in buildLoginPanel. The
// running paths are those of the last load, not asked again per row.
QWidget* loginRow(const LoginItem& item, const QStringList& running, const std::vector<P::Column>& columns)
{
    auto* row = new P::HoverRow(item.isOrphaned() ? std::optional<QColor>(Design::color(R::danger, 0.04)) : std::nullopt);
    auto* nameCell = new QWidget;
    auto* texts = new QVBoxLayout(nameCell);
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(3);
    auto* line = new QHBoxLayout;
    line->setSpacing(6);
    line->addWidget(UiText::label(item.name(), Typography::brandBody(12, QFont::Medium), item.isOrphaned() ? R::muted : R::text, 1.0, nameCell));
    // Orphaned and running exclude each other here: the orphan mark wins and the running test is
    // not made at all for such an item.
    if (item.isOrphaned()) {
        auto* mark = P::symbolLine(QStringLiteral("exclamationmark.triangle.fill"), Design::color(R::danger),
                                   UiText::t("sysservices.login.orphaned"), nameCell);
        for (auto* l : mark->findChildren<QLabel*>()) {
            l->setFont(Typography::systemFont(9, QFont::Medium));
            UiText::setColor(l, Design::color(R::danger));
            l->setWordWrap(false);
        }
        line->addWidget(mark);
    } else if (AppPrivacyModel::isRunning(item, running)) {
        auto* dot = new Dot(6, Design::color(R::success), nameCell);
        dot->setObjectName(QStringLiteral("runningDot"));
        dot->setToolTip(UiText::t("Aktuell aktiv"));
        line->addWidget(dot);
    }
    line->addStretch(1);
    texts->addLayout(line);
    if (item.isHidden())
        texts->addWidget(UiText::label(UiText::t("sysservices.login.hidden"), Typography::brandBody(10), R::muted, 1.0, nameCell));

    // An item without a parent application shows a dash instead of an empty cell. The fixed width
    // is 4 below the 200 that buildLoginPanel declares for this column, so the two numbers belong
    // together.
    auto* parent = new ElidedLabel(item.parentAppName().value_or(QStringLiteral("\u2014")), Qt::ElideRight, Design::color(R::muted));
    parent->setFont(Typography::brandBody(11));
    parent->setFixedWidth(P::scaledColumnWidth(196));
    const AppPrivacyModel::Look source = AppPrivacyModel::loginSourceLook(item.source());
    auto* sourceCell = new QWidget;
    auto* sourceLine = new QHBoxLayout(sourceCell);
    sourceLine->setContentsMargins(0, 0, 0, 0);
    sourceLine->setSpacing(4);
    sourceLine->addWidget(P::symbol(source.symbol, 10, lookColor(source), sourceCell), 0, Qt::AlignTop);
    // Wraps in its column rather than losing its end ("Anmeldeobjekte (ältere Liste)").
    auto* sourceText = wrappingLabel(UiText::t(source.key), Typography::brandBody(11), R::muted, 1.0, sourceCell);
    sourceLine->addWidget(sourceText, 1);
    // Without an application URL there is nothing to open, but an empty widget still fills the
    // cell so that the row keeps its four cells.
    QWidget* actions = item.appURL() ? static_cast<QWidget*>(new PathActions(item.appURL()->toLocalFile(), *item.appURL()))
                                     : new QWidget;
    auto* layout = P::rowLayout(columns, {nameCell, parent, sourceCell, actions});
    layout->setContentsMargins(4, 8, 4, 8);
    row->setLayout(layout);
    return row;
}

// Builds one system extension's row of name, bundle identifier and category. Unlike the other two
// tables it has no column of path actions.
QWidget* extensionRow(const SystemExtensionItem& item, const std::vector<P::Column>& columns)
{
    auto* row = new P::HoverRow();
    auto* name = UiText::label(item.appName(), Typography::brandBody(12, QFont::Medium), R::text);
    // The name's own width is ignored by the layout, so a long name cannot push the two columns
    // after it out of line with the header.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* bundle = new ElidedLabel(item.bundleIdentifier(), Qt::ElideMiddle, Design::color(R::muted));
    bundle->setFont(Typography::brandMono(10));
    // Again 4 less than the declared column, which is 220 in buildExtensionsPanel.
    bundle->setFixedWidth(P::scaledColumnWidth(216));
    const AppPrivacyModel::Look look = AppPrivacyModel::extensionCategoryLook(item.category());
    auto* category = new QWidget;
    auto* line = new QHBoxLayout(category);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    line->addWidget(new Dot(7, lookColor(look), category));
    line->addWidget(UiText::label(UiText::t(look.key), Typography::brandBody(11), look.role, look.opacity, category));
    auto* layout = P::rowLayout(columns, {name, bundle, category});
    layout->setContentsMargins(4, 8, 4, 8);
    row->setLayout(layout);
    return row;
}

using RowMaker = std::function<QWidget*()>;

// Rows a table builds at once; the rest follow a few per turn of the event loop, so that
// hundreds of services never hold up the screen's paint (a row takes about a millisecond to
// make, and each batch lays the whole screen out again).
constexpr size_t kRowsAtOnce = 8;
constexpr size_t kRowsPerTurn = 4;

// The state of a table that is still being filled, shared by its successive timer calls. The
// makers own copies of what they show, so the items may change or vanish in the meantime. The
// index next is the first maker not yet run and never goes back.
struct PendingRows {
    std::vector<RowMaker> makers;
    std::weak_ptr<int> current; // expires when the table is replaced
    size_t next = 0;
    QPointer<QWidget> lastFocusable; // of the rows made so far
};

// Makes the next batch of rows and arranges for the one after it. With 20 rows the first call
// makes 8 and three later turns make 4 each. The block's layout must be a QVBoxLayout, as
// tableBlock creates it, because the cast is not checked.
void addRows(QWidget* block, const std::shared_ptr<PendingRows>& pending)
{
    auto* column = static_cast<QVBoxLayout*>(block->layout());
    // Only the first batch starts at index 0. It is made before the block is shown, so it needs
    // neither the explicit show nor the tab order repair below.
    const bool later = pending->next > 0;
    const size_t end = std::min(pending->makers.size(), pending->next + (later ? kRowsPerTurn : kRowsAtOnce));
    while (pending->next < end) {
        QWidget* row = pending->makers[pending->next++]();
        column->addWidget(row);
        column->addWidget(P::divider(block));
        // A widget added to the layout of a visible parent would otherwise be shown only on a
        // later turn of the event loop.
        if (later)
            row->show();
        // Rows made later join the tab order where they stand, not behind the panels that follow.
        for (QWidget* w : row->findChildren<QWidget*>()) {
            // Labels and plain containers are skipped, since the Tab key does not stop at them and
            // chaining to them would be of no use.
            if (!(w->focusPolicy() & Qt::TabFocus))
                continue;
            // The last widget is also noted during the first batch, so that the first row made
            // later has something to follow. The pointer becomes null if that widget is destroyed,
            // hence the test.
            if (later && pending->lastFocusable)
                QWidget::setTabOrder(pending->lastFocusable, w);
            pending->lastFocusable = w;
        }
    }
    // No timer is started once the last maker has run, nor for an empty table. With the block as
    // the timer's context, the call is dropped when the block is destroyed.
    if (pending->next < pending->makers.size())
        QTimer::singleShot(0, block, [block, pending] {
            // Covers a block that has been replaced but still exists: its token is gone, so it
            // makes no further rows that nobody would see.
            if (!pending->current.expired())
                addRows(block, pending);
        });
}

// Puts header, divider and first batch into a new block before returning, so a table is never
// shown without its first rows. The token must be a live one held by the caller: the block keeps
// only a weak reference, and with an empty token the rows after the first 8 would never come.
QWidget* tableBlock(QWidget* header, std::vector<RowMaker> rows, const std::shared_ptr<int>& current, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(header);
    column->addWidget(P::divider(w));
    auto pending = std::make_shared<PendingRows>();
    pending->makers = std::move(rows);
    pending->current = current;
    addRows(w, pending);
    return w;
}

// What an empty service list means: nothing there only where the places were read; not read
// (a failed collection) or not on this system otherwise.
const char* emptyKey(const std::optional<SystemServicesResult>& services, const char* unavailable, const char* empty)
{
    // Tested first because there is a status to ask only where a result exists.
    if (!services)
        return "appsprivacy.services.notloaded";
    return services->status.isAvailable() ? empty : unavailable;
}

QWidget* emptyText(const char* key, QWidget* parent)
{
    auto* label = P::note(UiText::t(key), 12, parent);
    label->setContentsMargins(0, 8, 0, 8);
    return label;
}

} // namespace

// Draws the state as it is at once, without loading; the first load comes with showEvent. A change
// of the installed applications later starts a profile load whether or not the view is visible.
AppPrivacyReportView::AppPrivacyReportView(AppState& state, ReportLoaders loaders, QWidget* parent)
    : QWidget(parent), m_state(state), m_loaders(ReportLoaders::withDefaults(std::move(loaders)))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    using F = AppState::Field;
    // These are the state's fields that the panels read. A panel that comes to depend on another
    // one needs it listed here, or it will not follow its changes. The object must exist before
    // rebuild runs, which uses it in its first line.
    m_rebuild = new DeferredRebuild(state, {F::installedApps, F::systemServices, F::isLoadingSystemServices}, this, [this] { rebuild(); });
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        // New applications: their profiles are computed again, not left from the last load.
        if (f == AppState::Field::installedApps)
            loadProfiles();
    });
    rebuild();
}

void AppPrivacyReportView::scheduleRebuild()
{
    m_rebuild->schedule();
}

// Loads on every show, so coming back to the screen refreshes it.
void AppPrivacyReportView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    load();
}

// The services loader gets only the state. Its outcome is not handled here but reaches the panels
// through the state's fields, whose changes cause a rebuild; the profiles come back through
// callbacks instead.
void AppPrivacyReportView::load()
{
    m_loaders.services(m_state);
    loadProfiles();
}

// Starts two independent computations under one number, the running applications and the profiles.
// Either may finish first, and each stores its part and schedules a rebuild. The loading flag is
// not raised again, so on a reload the earlier rows stay visible until the new ones arrive.
void AppPrivacyReportView::loadProfiles()
{
    // Taken before anything else, also before the early return for an empty list: from here on,
    // callbacks of earlier loads are out of date, including those for icons.
    const quint64 id = m_generation.next();
    QPointer<AppPrivacyReportView> self(this);
    // The running applications, read once for this load and off the main thread.
    runInBackground(this, [read = m_loaders.runningBundles] { return read(); }, [self, id](Outcome<QStringList> out) {
        // The view may have been destroyed in the meantime, so the guarded pointer is tested
        // before the generation is read through it.
        if (!self || !self->m_generation.isCurrent(id))
            return;
        // A failed read counts as no running applications: the login rows simply show no dots.
        self->m_runningBundles = out.value.value_or(QStringList());
        self->scheduleRebuild();
    });
    // With no applications the profile loader is not asked at all. The flag is lowered here
    // because no callback will do it, and a result still under way cannot refill the cleared list,
    // as its number is old.
    if (m_state.installedApps().empty()) {
        m_isLoadingPermissions = false;
        m_profiles.clear();
        scheduleRebuild();
        return;
    }
    // The callback receives no report when the computation failed; the branch for that case clears
    // what an earlier load left, so old profiles are not shown as if they were current.
    m_loaders.profiles(m_state, [self, id](std::optional<AppSecurityProfiles::Report> report) {
        if (!self || !self->m_generation.isCurrent(id))
            return; // an older computation never replaces a newer one
        if (report) {
            self->m_profiles = std::move(report->profiles);
            // One readable source of permissions is enough to count as available; the note above
            // the table appears only where there is none.
            self->m_isTCCAvailable = report->permissions.anyAvailable();
            // An empty reason is meaningful: the combined panel then falls back to its general
            // text.
            self->m_permissionsReason = report->permissionsStatus.isAvailable()
                                            ? QString()
                                            : SourceStatusText::reason(report->permissionsStatus, UiText::locale());
        } else {
            self->m_profiles.clear();
            self->m_isTCCAvailable = false;
            self->m_permissionsReason.clear();
        }
        // Lowered on success and on failure alike, otherwise the loading row would stay.
        self->m_isLoadingPermissions = false;
        self->scheduleRebuild();
        // Only now, because the icon search goes through the profiles just stored. The rows are
        // rebuilt first without waiting for it, and the same number lets a newer load discard the
        // icons as well.
        self->loadIcons(id);
    });
}

// Finds the icon sources for the profiles that will be listed and schedules another rebuild when
// they are known. Until then new applications appear with an empty icon.
void AppPrivacyReportView::loadIcons(quint64 id)
{
    // The background work gets copies of these three values, so it never reads the profiles, which
    // the main thread may replace meanwhile.
    struct Wanted {
        QString path;
        std::optional<QString> bundleID;
        QString name;
    };
    std::vector<Wanted> wanted;
    // Bounded like the table itself: of 250 profiles, only the first 200 have their icon looked
    // up.
    const qint64 listed = AppPrivacyModel::listedCount(qint64(m_profiles.size()));
    for (qint64 i = 0; i < listed; ++i) {
        const AppUsageInfo& app = m_profiles[size_t(i)].app;
        wanted.push_back({app.url.toLocalFile(), app.bundleID, app.name});
    }
    QPointer<AppPrivacyReportView> self(this);
    // Where each icon comes from is worked out once per load, off the main thread.
    runInBackground(
        this,
        [wanted] {
            // Keyed by the local path, which buildCombinedPanel builds in the same way for its
            // lookup; a change to the key has to be made in both places. Two profiles with one
            // path share an entry.
            QHash<QString, AppIconSource> sources;
            for (const auto& w : wanted)
                sources.insert(w.path, AppIconProvider::locate(w.path, w.bundleID, w.name));
            return sources;
        },
        [self, id](Outcome<QHash<QString, AppIconSource>> out) {
            // If the search failed, the sources of the previous load are kept rather than cleared.
            if (!self || !self->m_generation.isCurrent(id) || !out.value)
                return;
            self->m_iconSources = std::move(*out.value);
            self->scheduleRebuild();
        });
}

// Finds a filter chip by the object name that buildLaunchPanel gives it, so both must form the
// name alike. The result is null when the chips are absent, as with no launch items, and it is
// valid only until the next rebuild replaces the content.
QAbstractButton* AppPrivacyReportView::scopeChip(std::optional<LaunchItem::Scope> scope) const
{
    if (!m_content)
        return nullptr;
    const QString name = scope ? QStringLiteral("scope:") + rawValue(*scope) : QStringLiteral("scope:all");
    return m_content->findChild<QAbstractButton*>(name);
}

// Visibility is judged relative to the content, so the texts are found even while the window
// itself is not shown. Filter chips paint their own text and are not labels, so they do not appear
// here.
QStringList AppPrivacyReportView::visibleTexts() const
{
    QStringList texts;
    if (!m_content)
        return texts;
    for (auto* label : m_content->findChildren<QLabel*>())
        if (label->isVisibleTo(m_content))
            texts << label->text();
    return texts;
}

// Builds the applications' panel: legend, a note where permissions could not be read, the header,
// and then a loading row or the list. It also records the number of listed rows and the truncation
// text in the view, so it is not free of side effects.
QWidget* AppPrivacyReportView::buildCombinedPanel(QWidget* parent)
{
    const bool direct = m_state.services().isDirectBuild;
    auto* body = new QWidget(parent);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Legend.
    auto* legend = new QWidget(body);
    // The style rule names this object so that the background does not spread to the child
    // widgets. A plain QWidget paints a style sheet background only with the attribute set below,
    // and the colour is written with its alpha.
    legend->setObjectName(QStringLiteral("legend"));
    legend->setAttribute(Qt::WA_StyledBackground);
    legend->setStyleSheet(QStringLiteral("#legend { background: %1; border-radius: 6px; }").arg(Design::color(R::panel).name(QColor::HexArgb)));
    auto* legendColumn = new QVBoxLayout(legend);
    legendColumn->setContentsMargins(10, 8, 10, 8);
    legendColumn->setSpacing(6);
    auto* evidence = new FlowRowLayout(14, 6);
    const auto legendItem = [&](const QString& symbol, const QColor& color, const char* key) {
        auto* item = new QWidget(legend);
        auto* line = new QHBoxLayout(item);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        line->addWidget(P::symbol(symbol, 11, color, item));
        line->addWidget(UiText::label(UiText::t(key), Typography::brandBody(10), R::muted, 1.0, item));
        evidence->addWidget(item);
    };
    legendItem(QStringLiteral("checkmark.seal.fill"), Design::color(R::success), "appsprivacy.legend.signed");
    legendItem(QStringLiteral("xmark.seal"), Design::color(R::warning), "appsprivacy.legend.unsigned");
    legendItem(QStringLiteral("questionmark.circle"), Design::color(R::muted), "appsprivacy.legend.unavailable");
    // Explains the symbols of the sandbox column, which is likewise present only in the direct
    // build.
    if (direct) {
        legendItem(QStringLiteral("checkmark.shield.fill"), Design::color(R::success), "appsprivacy.legend.sandboxed");
        legendItem(QStringLiteral("shield.slash"), Design::color(R::muted, 0.6), "appsprivacy.legend.notsandboxed");
    }
    legendColumn->addLayout(evidence);
    auto* swatches = new FlowRowLayout(14, 6);
    swatches->addWidget(UiText::label(UiText::t("appsprivacy.legend.perms.label"), Typography::brandBody(10, QFont::DemiBold), R::muted, 1.0, legend));
    const auto swatch = [&](R role, const char* key) {
        auto* item = new QWidget(legend);
        auto* line = new QHBoxLayout(item);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        line->addWidget(new Dot(8, Design::color(role), item));
        line->addWidget(UiText::label(UiText::t(key), Typography::brandBody(10), R::muted, 1.0, item));
        swatches->addWidget(item);
    };
    swatch(R::success, "appsprivacy.legend.perms.granted");
    swatch(R::danger, "appsprivacy.legend.perms.denied");
    swatch(R::muted, "appsprivacy.legend.perms.requested");
    legendColumn->addLayout(swatches);
    auto* rule = P::divider(legend);
    legendColumn->addWidget(rule);
    auto* categories = new FlowRowLayout(8, 6);
    for (const auto category : allPrivacyCategories) {
        auto* item = new QWidget(legend);
        // A common minimum width lets short category names line up roughly in columns when the
        // layout wraps them.
        item->setMinimumWidth(110);
        auto* line = new QHBoxLayout(item);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(4);
        line->addWidget(P::symbol(AppPrivacyModel::categorySymbol(category), 10, Design::color(R::muted), item));
        line->addWidget(UiText::label(UiText::t(AppPrivacyModel::categoryKey(category)), Typography::brandBody(10), R::muted, 1.0, item));
        line->addStretch(1);
        categories->addWidget(item);
    }
    legendColumn->addLayout(categories);
    column->addWidget(legend);
    column->addSpacing(10);

    // The note is added above the table and does not replace it: origin, signature and bundle
    // identifier are still worth showing without permissions.
    if (!m_isTCCAvailable) {
        // Why, where the system says so: the databases do not exist here, or may not be read.
        column->addWidget(P::note(m_permissionsReason.isEmpty() ? UiText::t("appsprivacy.tcc.unavailable") : m_permissionsReason, 11, body));
        column->addSpacing(10);
    }
    // The header's columns depend on the build: the sandbox column stands between origin and
    // signature only in the direct one. The list below is given the same flag and has to match
    // this order.
    std::vector<P::Column> columns{{QStringLiteral("appsprivacy.col.app"), 0}, {QStringLiteral("appsprivacy.col.origin"), 110}};
    if (direct)
        columns.push_back({QStringLiteral("appsprivacy.col.sandbox"), 80, Qt::AlignHCenter});
    columns.push_back({QStringLiteral("appsprivacy.col.signed"), 80, Qt::AlignHCenter});
    columns.push_back({QStringLiteral("appsprivacy.col.bundleid"), 190});
    column->addWidget(P::divider(body));
    column->addWidget(P::headerRow(columns, 6, body));
    column->addWidget(P::divider(body));
    // Reset before the branch, so that while loading, no row count or truncation text from an
    // earlier build remains.
    m_listedRows = 0;
    m_truncation.clear();
    if (m_isLoadingPermissions) {
        column->addWidget(P::loadingRow(QStringLiteral("appsperm.loading"), body));
    } else {
        const qint64 listed = AppPrivacyModel::listedCount(qint64(m_profiles.size()));
        // The count is clamped to the list limit and taken from this very vector, so the end of
        // the range never passes its end. The rows are copied because the model takes them over
        // while the view needs its profiles for the next rebuild.
        std::vector<AppSecurityProfile> rows(m_profiles.begin(), m_profiles.begin() + listed);
        std::vector<QIcon> icons;
        for (const auto& profile : rows) {
            const auto source = m_iconSources.constFind(profile.app.url.toLocalFile());
            // One icon is added per row even where no source is known yet, since the two vectors
            // are matched by position.
            icons.push_back(source == m_iconSources.constEnd() ? QIcon() : AppIconProvider::iconFor(*source));
        }
        auto* list = new CombinedAppList(body);
        list->rowsModel()->setRows(std::move(rows), std::move(icons), direct);
        list->setAccessibleName(UiText::t("appsprivacy.combined.title"));
        column->addWidget(list);
        m_listedRows = int(listed);
        // With 250 profiles the note speaks of 50; with 200 or fewer there is none.
        if (const qint64 rest = AppPrivacyModel::truncatedCount(qint64(m_profiles.size())); rest > 0) {
            m_truncation = L10n::plural(QStringLiteral("apps.privacy.truncated"), rest, UiText::locale());
            auto* note = P::note(m_truncation, 11, body);
            note->setContentsMargins(10, 10, 10, 10);
            column->addWidget(note);
        }
    }
    return body;
}

// Builds the launch items' panel: summary counts, filter chips, and then a loading row, the table
// or a text saying why there is nothing. The chosen scope is a member of the view and so survives
// rebuilds and reloads.
QWidget* AppPrivacyReportView::buildLaunchPanel(QWidget* parent)
{
    const auto& services = m_state.systemServices();
    auto* body = new QWidget(parent);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    constexpr LaunchItem::Scope kScopes[] = {LaunchItem::Scope::userLaunchAgent, LaunchItem::Scope::systemLaunchAgent,
                                             LaunchItem::Scope::systemLaunchDaemon, LaunchItem::Scope::bundledAgent};
    // Counts only where the places were read: no "0" for what could not be counted.
    if (!m_state.isLoadingSystemServices() && services && services->status.isAvailable()) {
        // The summary covers the whole list and ignores the chosen filter; a scope without items
        // shows a muted 0.
        auto* summary = new FlowRowLayout(16, 6);
        for (const auto scope : kScopes) {
            const AppPrivacyModel::Look look = AppPrivacyModel::scopeLook(scope);
            const qint64 n = AppPrivacyModel::launchItemCount(services, scope);
            auto* item = new QWidget(body);
            auto* line = new QHBoxLayout(item);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(6);
            line->addWidget(P::symbol(look.symbol, 11, lookColor(look), item));
            line->addWidget(UiText::label(QString::number(n), Typography::brandMono(12, QFont::DemiBold), n > 0 ? R::text : R::muted, 1.0, item));
            line->addWidget(UiText::label(UiText::t(look.key), Typography::brandBody(11), R::muted, 1.0, item));
            summary->addWidget(item);
        }
        column->addLayout(summary);
    }
    // Depends on the unfiltered list. If a chosen scope has no items, the table is empty but the
    // chips remain, so the filter can still be cleared.
    if (services && !services->launchAgents.empty()) {
        auto* chips = new FlowRowLayout(6, 6);
        const auto chip = [&](std::optional<LaunchItem::Scope> scope, const QString& key) {
            // Comparing the optionals also covers the chip for all items: it is the chosen one
            // exactly when no scope is set.
            auto* c = new CountChip(UiText::t(key), AppPrivacyModel::launchItemCount(services, scope), m_selectedScope == scope, body);
            c->setObjectName(scope ? QStringLiteral("scope:") + rawValue(*scope) : QStringLiteral("scope:all"));
            // The rebuild is scheduled, not run directly, because it replaces the content that
            // holds the very chip whose signal is being handled. A click on the chip for all items
            // leaves the filter empty in either case.
            connect(c, &QAbstractButton::clicked, this, [this, scope] {
                m_selectedScope = AppPrivacyModel::toggledSelection(m_selectedScope, scope);
                scheduleRebuild();
            });
            chips->addWidget(c);
        };
        chip(std::nullopt, QStringLiteral("appsprivacy.launch.all"));
        for (const auto scope : kScopes)
            chip(scope, AppPrivacyModel::scopeLook(scope).key);
        column->addLayout(chips);
    }
    const auto items = AppPrivacyModel::filteredLaunchItems(services, m_selectedScope);
    // Loading takes precedence over items from an earlier result, so old rows are not shown as the
    // new ones.
    if (m_state.isLoadingSystemServices()) {
        column->addWidget(P::loadingRow(QStringLiteral("appsprivacy.launch.loading"), body));
    } else if (!items.empty()) {
        const std::vector<P::Column> columns{{QStringLiteral("appsprivacy.launch.col.label"), 0},
                                             {QStringLiteral("appsprivacy.launch.col.scope"), 160},
                                             {QStringLiteral("appsprivacy.launch.col.runatload"), 80, Qt::AlignHCenter},
                                             {QStringLiteral("appsprivacy.launch.col.keepalive"), 80, Qt::AlignHCenter},
                                             {QString(), 60, Qt::AlignRight}};
        std::vector<RowMaker> rows;
        // Each maker captures its item and the columns by value. It may run several turns later,
        // when the local list here no longer exists.
        for (const auto& item : items)
            rows.push_back([item, columns] { return launchRow(item, columns); });
        column->addWidget(tableBlock(P::headerRow(columns, 4), std::move(rows), m_tablesCurrent, body));
    } else {
        column->addWidget(emptyText(emptyKey(services, "appsprivacy.launch.unavailable", "appsprivacy.launch.empty"),
                                    body));
    }
    return body;
}

// Builds the login items' panel in the same way as the launch panel, but without summary counts
// and with an explanatory note that stands there in every state, including loading.
QWidget* AppPrivacyReportView::buildLoginPanel(QWidget* parent)
{
    const auto& services = m_state.systemServices();
    auto* body = new QWidget(parent);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    auto* noteBox = new QWidget(body);
    noteBox->setObjectName(QStringLiteral("smnote"));
    noteBox->setAttribute(Qt::WA_StyledBackground);
    noteBox->setStyleSheet(QStringLiteral("#smnote { background: %1; border-radius: 6px; }").arg(Design::color(R::panel).name(QColor::HexArgb)));
    auto* noteRow = new QHBoxLayout(noteBox);
    noteRow->setContentsMargins(10, 10, 10, 10);
    noteRow->setSpacing(8);
    noteRow->addWidget(P::symbol(QStringLiteral("info.circle"), 11, Design::color(R::muted), noteBox), 0, Qt::AlignTop);
    noteRow->addWidget(P::note(UiText::t("sysservices.login.smservice.note"), 11, noteBox), 1);
    column->addWidget(noteBox);

    constexpr LoginItem::Source kSources[] = {LoginItem::Source::legacyPlist, LoginItem::Source::bundledHelper,
                                              LoginItem::Source::smAppService};
    if (services && !services->loginItems.empty()) {
        auto* chips = new FlowRowLayout(6, 6);
        const auto chip = [&](std::optional<LoginItem::Source> source, const QString& key) {
            auto* c = new CountChip(UiText::t(key), AppPrivacyModel::loginItemCount(services, source), m_selectedLoginSource == source, body);
            // The name uses the enumerator's number, so reordering the enumeration changes the
            // names by which these chips can be found.
            c->setObjectName(source ? QStringLiteral("source:") + QString::number(int(*source)) : QStringLiteral("source:all"));
            connect(c, &QAbstractButton::clicked, this, [this, source] {
                m_selectedLoginSource = AppPrivacyModel::toggledSelection(m_selectedLoginSource, source);
                scheduleRebuild();
            });
            chips->addWidget(c);
        };
        chip(std::nullopt, QStringLiteral("appsprivacy.launch.all"));
        for (const auto source : kSources)
            chip(source, AppPrivacyModel::loginSourceLook(source).key);
        column->addLayout(chips);
    }
    const auto items = AppPrivacyModel::filteredLoginItems(services, m_selectedLoginSource);
    if (m_state.isLoadingSystemServices()) {
        column->addWidget(P::loadingRow(QStringLiteral("appsprivacy.launch.loading"), body));
    } else if (!items.empty()) {
        const std::vector<P::Column> columns{{QStringLiteral("sysservices.login.col.name"), 0},
                                             {QStringLiteral("sysservices.login.col.parent"), 200},
                                             {QStringLiteral("sysservices.login.col.source"), 130},
                                             {QString(), 60, Qt::AlignRight}};
        std::vector<RowMaker> rows;
        // The list of running paths is captured as it stands now. If it arrives later, the load's
        // callback schedules a rebuild and new rows are made with it.
        for (const auto& item : items)
            rows.push_back([item, running = m_runningBundles, columns] { return loginRow(item, running, columns); });
        column->addWidget(tableBlock(P::headerRow(columns, 4), std::move(rows), m_tablesCurrent, body));
    } else {
        column->addWidget(emptyText(emptyKey(services, "sysservices.login.unavailable", "sysservices.login.empty"),
                                    body));
    }
    return body;
}

// Builds the system extensions' panel. There is no filter, so the stored list goes straight into
// the table, with the same three outcomes as the other service panels: loading, rows or a reason.
QWidget* AppPrivacyReportView::buildExtensionsPanel(QWidget* parent)
{
    const auto& services = m_state.systemServices();
    auto* body = new QWidget(parent);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    if (m_state.isLoadingSystemServices()) {
        column->addWidget(P::loadingRow(QStringLiteral("appsprivacy.launch.loading"), body));
    } else if (services && !services->systemExtensions.empty()) {
        const std::vector<P::Column> columns{{QStringLiteral("sysservices.login.col.name"), 0},
                                             {QStringLiteral("appsprivacy.col.bundleid"), 220},
                                             {QStringLiteral("sysservices.extensions.col.category"), 140}};
        std::vector<RowMaker> rows;
        for (const auto& item : services->systemExtensions)
            rows.push_back([item, columns] { return extensionRow(item, columns); });
        column->addWidget(tableBlock(P::headerRow(columns, 4), std::move(rows), m_tablesCurrent, body));
    } else {
        column->addWidget(emptyText(emptyKey(services, "sysservices.extensions.unavailable", "sysservices.extensions.empty"),
                                    body));
    }
    return body;
}

// Replaces the whole content from the current state and members; nothing is updated in place.
// Position and focus of the old widgets are not carried over here, only the filters, which live in
// the view.
void AppPrivacyReportView::rebuild()
{
    m_rebuild->settle();
    // Assigning a new token drops the last strong reference to the old one, so tables still being
    // filled stop at their next turn. It has to come before the panels are built, because their
    // tables take a reference to it. The number inside is never read.
    m_tablesCurrent = std::make_shared<int>(0);
    retireBody(m_content, m_column);
    const bool direct = m_state.services().isDirectBuild;
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    // Without installed applications the first panel is left out entirely, while the service
    // panels below do not depend on it.
    if (!m_state.installedApps().empty())
        column->addWidget(new PanelBox(QStringLiteral("appsprivacy.combined.title"),
                                       direct ? QStringLiteral("appsprivacy.combined.subtitle.direct")
                                              : QStringLiteral("appsprivacy.combined.subtitle.appstore"),
                                       buildCombinedPanel(content), nullptr, content));
    // The three service panels exist only in the direct build; elsewhere the report consists of
    // the applications' panel alone.
    if (direct) {
        column->addWidget(new PanelBox(QStringLiteral("appsprivacy.launch.title"), QStringLiteral("appsprivacy.launch.subtitle"),
                                       buildLaunchPanel(content), nullptr, content));
        column->addWidget(new PanelBox(QStringLiteral("sysservices.login.title"), QStringLiteral("sysservices.login.subtitle"),
                                       buildLoginPanel(content), nullptr, content));
        column->addWidget(new PanelBox(QStringLiteral("sysservices.extensions.title"), QStringLiteral("sysservices.extensions.subtitle"),
                                       buildExtensionsPanel(content), nullptr, content));
    }
    column->addStretch(1);
    P::pressOnEnterBelow(content);
    // From here on scopeChip and visibleTexts search the new content.
    m_content = content;
    m_column->addWidget(content);
    content->show(); // now, not at the next turn: the scroll view sizes from it
}

} // namespace drovenkel
