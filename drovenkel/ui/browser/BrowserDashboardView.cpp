/*
 * Builds the browser dashboard as one column: two grids of figure cards and a table with one row
 * per browser. A rebuild reads the application state afresh, turns it into m_content and m_figures
 * and replaces the whole body from them, so no card or row is updated in place. What must outlast
 * a rebuild lives in the view itself: the open row, its tab and the last answers on who runs.
 * Those answers come in through callbacks, and a click on a row's pill changes only fields and
 * schedules a rebuild. Rows and table header choose between a wide and a narrow layout by their
 * own width.
 */
#include "ui/browser/BrowserDashboardView.h"

#include "state/AppState.h"
#include "ui/browser/BrowserIconThumb.h"
#include "ui/browser/BrowserInlineDetails.h"
#include "ui/browser/BrowserView.h"
#include "ui/design/AdaptiveGridLayout.h"
#include "ui/design/DKBadge.h"
#include "ui/design/DKStatusIndicator.h"
#include "ui/design/DeferredRebuild.h"
#include "ui/design/Design.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/PanelParts.h"
#include "ui/design/RoundedPanel.h"
#include "ui/design/SandboxPanel.h"
#include "ui/design/SharedViews.h"
#include "ui/design/SourceUnavailableView.h"
#include "ui/design/StatCard.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

// Column widths of the wide row and of the header above it.
constexpr int kEngine = 90, kData = 90, kCache = 90, kExt = 50, kProfiles = 60, kDetails = 78;
// Width reserved for the name column before a row turns compact; the name label's own minimum is
// capped 40 below it.
constexpr int kNameMinimum = 200;
// 682 in sum: 200 for the name, 90 three times, then 50, 60 and 78 for the fixed columns, and 24
// for the left and right margins of 12. A new column has to be added here too, or the name loses
// room to it.
constexpr int kWideMinimum = kNameMinimum + kEngine + kData + kCache + kExt + kProfiles + kDetails + 24;

QLabel* sectionHeader(const char* key, QWidget* parent)
{
    // The translated words are upper-cased, not the key, which must reach the lookup unchanged.
    auto* l = UiText::label(UiText::t(key).toUpper(), Typography::systemFont(10, QFont::DemiBold), R::muted, 1.0, parent);
    l->setContentsMargins(4, 0, 4, 0);
    return l;
}

// Changes the given label and hands the same one back, so that it can wrap a label's creation
// inside an addWidget call. Callers choose the horizontal side only; the vertical centre is added
// here.
QLabel* fixed(QLabel* label, int width, Qt::Alignment align)
{
    label->setFixedWidth(width);
    label->setAlignment(align | Qt::AlignVCenter);
    return label;
}

// The control that opens and closes a row's details: its words and a chevron on a capsule.
class DetailsPill : public EnterPushButton {
public:
    // The open or closed state is fixed for the life of the button, since a click leads to new
    // rows with new pills. The visible word is the same in both states, so the accessible name is
    // what tells them apart in words.
    DetailsPill(bool expanded, QWidget* parent) : EnterPushButton(parent), m_expanded(expanded)
    {
        setText(UiText::t("browser.dashboard.details"));
        setAccessibleName(UiText::t(expanded ? "browser.dashboard.details.hide" : "browser.dashboard.details.show"));
        setFont(Typography::systemFont(12 * Typography::currentTextSizeFactor(), QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Room for the text, a gap of 4, a chevron of 10 and 10 of padding at either end. A text 50
    // wide gives 84; paintEvent then centres the 64 of text, gap and chevron, which puts x at 10.
    // The two sums must change together.
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        return {fm.horizontalAdvance(text()) + 4 + 10 + 20, fm.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // The inset is half the focus pen's width of 1.5, which keeps the whole stroke inside the
        // widget instead of cutting its outer half.
        const QRectF r = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
        p.setPen(hasFocus() ? QPen(Design::color(R::accent), 1.5) : Qt::NoPen);
        p.setBrush(Design::color(R::accent, 0.1));
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        const QFontMetrics fm(font());
        const int textWidth = fm.horizontalAdvance(text());
        const qreal x = (width() - textWidth - 4 - 10) / 2.0;
        p.setPen(Design::color(R::accent));
        p.setFont(font());
        p.drawText(QRectF(x, 0, textWidth, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        Icons::paint(p, QRectF(x + textWidth + 4, (height() - 10) / 2.0, 10, 10),
                     IconTable::symbolResourcePathOrQuestionMark(m_expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down")),
                     Design::color(R::accent));
    }

private:
    bool m_expanded;
};

// One browser of the table: the wide layout of seven columns, or a compact one when the
// table is narrower than the wide layout needs.
class DashboardRow : public QWidget {
public:
    // Builds both layouts at once from the same entry, so that a later resize only shows and hides
    // widgets. The entry is read here and not kept; onDetail lives on in the click connections of
    // the two pills.
    DashboardRow(const BrowserEntry& entry, bool expanded, bool running, std::function<void()> onDetail, QWidget* parent)
        : QWidget(parent)
    {
        // rowOrder finds the rows by this prefix and cuts the id out of the name again.
        setObjectName(QStringLiteral("row:") + entry.bundleID);
        setAttribute(Qt::WA_Hover);
        const BrowserScreenModel::RowCells cells = BrowserScreenModel::rowCells(entry);
        // Called once for each layout, so a row holds two pills of the same object name, and
        // detailsButton has to choose between them. The owner is also the connection's context,
        // which ends the connection with it.
        const auto pill = [&](QWidget* owner) {
            auto* b = new DetailsPill(expanded, owner);
            b->setObjectName(QStringLiteral("details:") + entry.bundleID);
            QObject::connect(b, &QAbstractButton::clicked, owner, onDetail);
            return b;
        };

        m_wide = new QWidget(this);
        auto* wide = new QHBoxLayout(m_wide);
        wide->setContentsMargins(12, 10, 12, 10);
        wide->setSpacing(0);
        auto* cell = new QHBoxLayout;
        cell->setSpacing(10);
        cell->addWidget(new BrowserIconThumb(entry.bundleID, entry.appURL, 24, m_wide));
        auto* names = new QVBoxLayout;
        names->setSpacing(2);
        auto* nameRow = new QHBoxLayout;
        nameRow->setSpacing(6);
        auto* name = new ElidedLabel(entry.name, Qt::ElideRight, Design::color(R::text), m_wide);
        name->setFont(Typography::brandBody(13, QFont::Medium));
        // Its own width when there is room, so the badges follow it; narrower, it elides.
        name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // The full name plus 6, but at most 160: a name 80 wide keeps at least 86, one 300 wide
        // may shrink to 160. The 40 taken off the column's 200 leave room for the icon of 24 and
        // the gap of 10 beside it.
        name->setMinimumWidth(std::min(QFontMetrics(name->font()).horizontalAdvance(entry.name) + 6, kNameMinimum - 40));
        nameRow->addWidget(name);
        if (running)
            nameRow->addWidget(new DKStatusIndicator(UiText::t("browser.detail.running"), DKBadgeTone::success, m_wide));
        if (entry.isDefaultBrowser)
            nameRow->addWidget(new DKBadge(UiText::t("browser.dashboard.badge.default"), DKBadgeTone::accent, false, m_wide));
        nameRow->addStretch(1);
        names->addLayout(nameRow);
        if (entry.version)
            names->addWidget(UiText::label(QStringLiteral("v") + *entry.version, Typography::brandMono(10), R::muted, 1.0, m_wide));
        cell->addLayout(names, 1);
        wide->addLayout(cell, 1);
        // The badge sits in a holder of the column's width, so it keeps its own size at the left
        // while the columns after it stay in line.
        auto* engine = new QWidget(m_wide);
        engine->setFixedWidth(kEngine);
        auto* engineRow = new QHBoxLayout(engine);
        engineRow->setContentsMargins(0, 0, 0, 0);
        engineRow->addWidget(new DKBadge(BrowserScreenModel::engineText(entry.engineType), BrowserScreenModel::engineTone(entry.engineType), false, engine));
        engineRow->addStretch(1);
        wide->addWidget(engine);
        // Adds one column of figures; a cell marked muted overrides the colour asked for. The
        // calls below must keep the order and widths of the titles in TableHeader.
        const auto figure = [&](const BrowserScreenModel::Cell& c, R role, int width, Qt::Alignment align) {
            wide->addWidget(fixed(UiText::label(c.text, Typography::brandMono(12), c.muted ? R::muted : role, 1.0, m_wide), width, align));
        };
        figure(cells.data, R::text, kData, Qt::AlignRight);
        figure(cells.cache, R::signal, kCache, Qt::AlignRight);
        figure(cells.extensions, R::text, kExt, Qt::AlignHCenter);
        figure(cells.profiles, R::text, kProfiles, Qt::AlignHCenter);
        auto* control = new QWidget(m_wide);
        control->setFixedWidth(kDetails);
        auto* controlRow = new QHBoxLayout(control);
        controlRow->setContentsMargins(0, 0, 0, 0);
        controlRow->addWidget(pill(control), 0, Qt::AlignCenter);
        wide->addWidget(control);

        // The compact layout leaves out the default badge, the version and the cache, extension
        // and profile figures, and puts the engine and the data size on a second line under the
        // name.
        m_compact = new QWidget(this);
        auto* compact = new QHBoxLayout(m_compact);
        compact->setContentsMargins(12, 10, 12, 10);
        compact->setSpacing(10);
        compact->addWidget(new BrowserIconThumb(entry.bundleID, entry.appURL, 24, m_compact));
        auto* lines = new QVBoxLayout;
        lines->setSpacing(5);
        auto* top = new QHBoxLayout;
        top->setSpacing(6);
        auto* compactName = new ElidedLabel(entry.name, Qt::ElideRight, Design::color(R::text), m_compact);
        compactName->setFont(Typography::brandBody(13, QFont::Medium));
        compactName->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        // Capped at 120 here and not at 160, since this layout serves the narrower tables.
        compactName->setMinimumWidth(std::min(QFontMetrics(compactName->font()).horizontalAdvance(entry.name) + 6, 120));
        top->addWidget(compactName);
        if (running)
            top->addWidget(new DKStatusIndicator(UiText::t("browser.detail.running"), DKBadgeTone::success, m_compact));
        top->addStretch(1);
        lines->addLayout(top);
        auto* bottom = new QHBoxLayout;
        bottom->setSpacing(7);
        bottom->addWidget(new DKBadge(BrowserScreenModel::engineText(entry.engineType), BrowserScreenModel::engineTone(entry.engineType), false, m_compact));
        bottom->addWidget(UiText::label(cells.data.text, Typography::brandMono(11), R::muted, 1.0, m_compact));
        bottom->addStretch(1);
        lines->addLayout(bottom);
        compact->addLayout(lines, 1);
        compact->addSpacing(8);
        compact->addWidget(pill(m_compact));

        // The wide layout's columns must not hold the row wide: the row's width decides which
        // layout shows, so the wide one asks for no minimum width of its own.
        m_wide->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(m_wide);
        stack->addWidget(m_compact);
        m_compact->hide();
    }
    // Before the row is on screen isVisible is false for both layouts, so the second half asks
    // instead whether the wide one was hidden explicitly, as resizeEvent does in a narrow row.
    bool isCompact() const { return m_compact->isVisible() || (!isVisible() && !m_wide->isVisibleTo(this)); }

protected:
    // The row's new width alone decides: at 682 the wide layout shows, at 681 the compact one. One
    // of the two is hidden after each resize.
    void resizeEvent(QResizeEvent* event) override
    {
        const bool wide = event->size().width() >= kWideMinimum;
        m_wide->setVisible(wide);
        m_compact->setVisible(!wide);
        QWidget::resizeEvent(event);
    }
    void paintEvent(QPaintEvent*) override
    {
        // The tint depends on where the mouse is at paint time, so enterEvent and leaveEvent both
        // have to ask for a repaint.
        if (underMouse()) {
            QPainter p(this);
            p.fillRect(rect(), Design::color(R::panel, 0.5));
        }
    }
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    QWidget* m_wide;
    QWidget* m_compact;
};

// The header over the rows: the column titles, or the table's name alone when narrow.
class TableHeader : public QWidget {
public:
    // Mirrors the row's wide layout: margins of 12 at the sides, no spacing, a stretching first
    // column and the same width constants after it. Header and rows share the table's width, so
    // the titles stand over their figures; a width changed in one place only would shift them.
    explicit TableHeader(QWidget* parent) : QWidget(parent)
    {
        const QFont font = Typography::brandCaption(10, QFont::DemiBold);
        m_columns = new QWidget(this);
        auto* row = new QHBoxLayout(m_columns);
        row->setContentsMargins(12, 8, 12, 8);
        row->setSpacing(0);
        row->addWidget(UiText::label(UiText::t("browser.dashboard.col.browser"), font, R::muted, 1.0, m_columns), 1);
        row->addWidget(fixed(UiText::label(UiText::t("browser.dashboard.col.engine"), font, R::muted, 1.0, m_columns), kEngine, Qt::AlignLeft));
        row->addWidget(fixed(UiText::label(UiText::t("browser.dashboard.col.data"), font, R::muted, 1.0, m_columns), kData, Qt::AlignRight));
        row->addWidget(fixed(UiText::label(UiText::t("browser.dashboard.col.cache"), font, R::muted, 1.0, m_columns), kCache, Qt::AlignRight));
        row->addWidget(fixed(UiText::label(UiText::t("browser.dashboard.col.ext"), font, R::muted, 1.0, m_columns), kExt, Qt::AlignHCenter));
        row->addWidget(fixed(UiText::label(UiText::t("browser.dashboard.col.profiles"), font, R::muted, 1.0, m_columns), kProfiles,
                             Qt::AlignHCenter));
        // The pills' column has no title, yet its 78 must be held free, or the name column would
        // grow by that much and push the other titles to the right of their figures.
        row->addSpacing(kDetails);
        m_single = UiText::label(UiText::t("browser.dashboard.section.browsers"), font, R::muted, 1.0, this);
        m_single->setContentsMargins(12, 8, 12, 8);
        m_columns->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred); // as the rows' wide layout
        auto* stack = new QVBoxLayout(this);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->addWidget(m_columns);
        stack->addWidget(m_single);
        m_single->hide();
    }

protected:
    // Uses the rows' threshold, so the titles go at the very width at which the rows drop their
    // columns.
    void resizeEvent(QResizeEvent* event) override
    {
        const bool wide = event->size().width() >= kWideMinimum;
        m_columns->setVisible(wide);
        m_single->setVisible(!wide);
        QWidget::resizeEvent(event);
    }

private:
    QWidget* m_columns;
    QLabel* m_single;
};

} // namespace

// m_rebuild has to exist before the two calls at the end: an answer collected by checkRunning can
// lead to scheduleRebuild, and rebuild itself calls settle on it.
BrowserDashboardView::BrowserDashboardView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    using F = AppState::Field;
    m_rebuild = new DeferredRebuild(state, {F::browserEntries, F::lastScanDate, F::browserStatus}, this, [this] { rebuild(); });
    // Only a new list of browsers asks again who runs; a change of scan date or status is drawn
    // with the answers at hand.
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        if (f == AppState::Field::browserEntries)
            checkRunning();
    });
    checkRunning();
    rebuild();
}

void BrowserDashboardView::checkRunning()
{
    // A snapshot of who runs, asked through the state whenever the list is built anew; the
    // count shows once every browser has answered.
    const quint64 request = ++m_runningRequest;
    // Unset means not yet known, unlike the empty set below, which says that there was nothing to
    // ask. makeTable shows no running badge in either case.
    m_running.reset();
    const auto& entries = m_state.browserEntries();
    if (entries.empty()) {
        m_running = QSet<QString>{};
        return;
    }
    // Shared by the callbacks of this round: how many answers are still due, and the ids that run.
    // The count is complete before the first query, so it reaches zero only at the last answer,
    // even if answers come at once.
    auto answers = std::make_shared<std::pair<size_t, QSet<QString>>>(entries.size(), QSet<QString>{});
    // A callback may come after the view is gone; the guarded pointer is null by then.
    QPointer<BrowserDashboardView> self(this);
    for (const auto& e : entries) {
        const QString id = e.bundleID;
        // A newer round raises m_runningRequest, so late answers of an older one are dropped and
        // cannot overwrite its result.
        m_state.queryBrowserRunning(e, [self, request, answers, id](std::optional<bool> running) {
            if (!self || request != self->m_runningRequest)
                return;
            // An answer without a value counts as given but not as running: true, no value and
            // false from three browsers bring the count from 3 to 0 and leave one id in the set.
            if (running && *running)
                answers->second.insert(id);
            if (--answers->first == 0) {
                self->m_running = answers->second;
                self->scheduleRebuild();
            }
        });
    }
}

// For use inside clicks and callbacks: the pill that was clicked is part of the body that rebuild
// replaces, so the work is handed to m_rebuild instead of being done on the spot.
void BrowserDashboardView::scheduleRebuild()
{
    m_rebuild->schedule();
}

// Content and figures are computed before the body, because the builder reads m_content and
// makeTable walks m_figures.
void BrowserDashboardView::rebuild()
{
    m_rebuild->settle();
    const auto& entries = m_state.browserEntries();
    m_content = BrowserScreenModel::content(m_state.services().isDirectBuild, entries, m_state.lastScanDate(), m_state.browserStatus());
    m_figures = BrowserScreenModel::figures(entries, m_running);
    replaceBrowserBody(this, m_body, m_column, 20, [&](QVBoxLayout* column, QWidget* body) {
        // A true result means that this call has filled the body, and the cards and the table are
        // left out.
        if (addBrowserStateBody(column, m_content, m_state.browserStatus(), body))
            return;
        // Lets a card's action capture the application state alone and not this view.
        AppState& state = m_state;
        const auto grid = [&](const std::vector<BrowserScreenModel::Card>& cards, const char* headerKey, int cardMinimum) {
            auto* section = new QVBoxLayout;
            section->setSpacing(8);
            section->addWidget(sectionHeader(headerKey, body));
            // As many cards in a row as fit: larger text or a narrow window wraps them.
            auto* g = new AdaptiveGridLayout(cardMinimum, 10, 10);
            for (const auto& card : cards) {
                StatCardContent c;
                c.icon = card.icon;
                c.value = card.value;
                c.label = UiText::t(card.labelKey);
                c.detail = card.sublabel;
                c.iconRole = card.tint;
                c.detailRole = R::muted;
                c.detailIsSentence = true;
                // The lines take the card's whole width: a figure beside the icon and the chevron
                // had a narrow column in a wide card.
                c.iconAbove = true;
                std::function<void()> action;
                if (card.opensCleanup)
                    action = [&state] { state.navigate(NavigationTarget::fromSection(AppSection::browser), NavigationSource::dashboard); };
                auto* w = new StatCard(c, action, body);
                w->setObjectName(card.labelKey);
                // At a large text size the grid takes fewer, wider columns rather than cutting a word.
                w->setMinimumWidth(w->minimumWidthForWholeWords());
                g->addWidget(w);
            }
            section->addLayout(g);
            column->addLayout(section);
        };
        // Four and three cards side by side at the smallest window in the standard text size.
        grid(BrowserScreenModel::overviewCards(m_figures), "browser.dashboard.section.overview", 150);
        grid(BrowserScreenModel::detailCards(m_figures), "browser.dashboard.section.details", 200);
        auto* section = new QVBoxLayout;
        section->setSpacing(8);
        section->addWidget(sectionHeader("browser.dashboard.section.browsers", body));
        section->addWidget(makeTable(body));
        column->addLayout(section);
        // Takes up spare height, so that the sections stay together at the top.
        column->addStretch(1);
    });
}

// Makes one row per entry in the order of m_figures.sorted and puts the details directly beneath
// the open one. The table starts without a parent and gets one when the panel's layout takes it in
// at the end.
QWidget* BrowserDashboardView::makeTable(QWidget* parent)
{
    auto* table = new QWidget;
    auto* rows = new QVBoxLayout(table);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    rows->addWidget(new TableHeader(table));
    rows->addWidget(dividerLine(table));
    for (const BrowserEntry* entry : m_figures.sorted) {
        // The click handler runs long after this loop, so it holds a copy of the id and not the
        // entry pointer.
        const QString id = entry->bundleID;
        const bool expanded = m_expanded && *m_expanded == id;
        const bool running = m_running && m_running->contains(id);
        // With row a open, a click on a closes it and a click on b moves the details there; a
        // single optional id keeps two browsers from being open together. The tab goes back to the
        // overview each time, so a newly opened row does not inherit the last one's.
        rows->addWidget(new DashboardRow(*entry, expanded, running, [this, id] {
            m_expanded = m_expanded && *m_expanded == id ? std::nullopt : std::optional<QString>(id);
            m_tab = BrowserScreenModel::Tab::overview;
            scheduleRebuild();
        }, table));
        if (expanded) {
            auto* details = new BrowserInlineDetails(*entry, running, table);
            details->setObjectName(QStringLiteral("inline-details"));
            // Brings back the tab that was open before the rebuild. The connection is made
            // afterwards, so this call does not report back to m_tab.
            details->selectTab(m_tab);
            connect(details, &BrowserInlineDetails::tabSelected, this, [this](BrowserScreenModel::Tab tab) { m_tab = tab; });
            rows->addWidget(details);
        }
        rows->addWidget(dividerLine(table));
    }
    // The table's panel has no title: the section header above names it.
    auto* panel = new RoundedPanel(Design::color(R::panel), QColor(), 14, parent);
    auto* pad = new QVBoxLayout(panel);
    pad->setContentsMargins(18, 10, 18, 10);
    pad->addWidget(table);
    return panel;
}

// Gives the cards in the order rebuild made them, the overview's before the details', and an empty
// list while there is no body.
QList<StatCard*> BrowserDashboardView::cards() const
{
    return m_body ? m_body->findChildren<StatCard*>() : QList<StatCard*>{};
}

QStringList BrowserDashboardView::rowOrder() const
{
    QStringList ids;
    if (!m_body)
        return ids;
    // Children are found in the order they were made, which for the rows is the order shown.
    // Cutting four characters turns row:abc into abc.
    for (auto* w : m_body->findChildren<QWidget*>())
        if (w->objectName().startsWith(QLatin1String("row:")))
            ids << w->objectName().mid(4);
    return ids;
}

// Visibility is asked relative to the body, so the pill of the current layout is found even while
// the window is not shown. Failing that, the first pill of that name is returned, or null for an
// id that is not listed.
QAbstractButton* BrowserDashboardView::detailsButton(const QString& bundleID) const
{
    if (!m_body)
        return nullptr;
    for (auto* b : m_body->findChildren<QAbstractButton*>(QStringLiteral("details:") + bundleID))
        if (b->isVisibleTo(m_body))
            return b;
    return m_body->findChild<QAbstractButton*>(QStringLiteral("details:") + bundleID);
}

// Null while no row is open.
BrowserInlineDetails* BrowserDashboardView::inlineDetails() const
{
    return m_body ? m_body->findChild<BrowserInlineDetails*>(QStringLiteral("inline-details")) : nullptr;
}

} // namespace drovenkel
