/*
 * Shows the backups screen and starts or cancels an analysis. A change in one of the watched state
 * fields leads to rebuild(), which picks a screen state, retires the old body and builds a new
 * one, so widgets are never updated in place. makeHeader() supplies the start button,
 * makeContent() the scrolling page and makeCard() one card per entry; the decisions behind them
 * come from BackupsScreenModel. Clicks go back to the state, as an analysis command or a
 * navigation, and the resulting field changes bring the next rebuild. Pointers into the body,
 * m_button among them, hold only until then.
 */
#include "ui/backups/BackupsView.h"

#include "l10n/L10n.h"
#include "l10n/SourceStatusText.h"
#include "state/AppState.h"
#include "ui/backups/BackupEducationView.h"
#include "ui/design/AdaptiveGridLayout.h"
#include "ui/design/BarChart.h"
#include "ui/design/DKBadge.h"
#include "ui/design/DKNoticeBox.h"
#include "ui/design/DKStatusIndicator.h"
#include "ui/design/DeferredRebuild.h"
#include "ui/design/Design.h"
#include "ui/design/PanelParts.h"
#include "ui/design/RoundedPanel.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/TimelineChart.h"
#include "ui/design/TrendBadge.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/design/WrappingLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

// A strip with a tint behind it and a line along its bottom edge.
class Strip : public QWidget {
public:
    // Only the two colours are stored; the height comes from the layout the caller puts inside.
    Strip(QColor fill, QColor line, QWidget* parent) : QWidget(parent), m_fill(fill), m_line(line) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), m_fill);
        // Painted after the fill so that it stays on top. In a strip 60 pixels high the line is
        // the row at y = 59.
        p.fillRect(QRect(0, height() - 1, width(), 1), m_line);
    }

private:
    QColor m_fill, m_line;
};

// A whole card that is one button: Tab reaches it, Enter or Space opens it.
class CardButton : public QPushButton {
public:
    // Has neither text nor icon of its own: makeCard() lays child widgets over it, and
    // paintEvent() draws just the card behind them.
    explicit CardButton(QWidget* parent) : QPushButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // A stroke is centred on its path. Moving the edge in by half a pixel puts the 1-pixel
        // outline on whole pixels and keeps it from being cut off at the widget's border.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        // Since the style's own drawing is replaced, the focus mark has to be drawn here: a
        // 2-pixel accent outline in place of the 1-pixel divider colour. Without it a keyboard
        // user could not see which card is selected.
        p.setPen(QPen(Design::color(hasFocus() ? R::accent : R::divider), hasFocus() ? 2 : 1));
        p.setBrush(Design::color(underMouse() ? R::cardHover : R::panel));
        p.drawRoundedRect(r, 14, 14);
    }
    // A push button answers Space by itself, but Enter only in certain dialog setups, so both
    // Enter keys are turned into a click here. Every other key goes to the base class, which keeps
    // Space and focus movement working.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            click();
        else
            QPushButton::keyPressEvent(e);
    }
};

// A link to another screen on a faint accent fill.
class QuickLink : public QPushButton {
public:
    explicit QuickLink(QWidget* parent) : QPushButton(parent)
    {
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        setFocusPolicy(Qt::StrongFocus);
    }
    // QPushButton works out its size from its own text and icon, which are empty here. The hint is
    // taken from the layout instead, once there is one.
    QSize sizeHint() const override { return layout() ? layout()->sizeHint() : QPushButton::sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // Without focus there is no outline at all, only the fill. The rectangle below is inset by
        // a full pixel because the focus pen is 2 pixels wide, half of it outside the path.
        p.setPen(hasFocus() ? QPen(Design::color(R::accent), 2) : Qt::NoPen);
        p.setBrush(Design::color(R::accent, underMouse() ? 0.14 : 0.08));
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 8, 8);
    }
    // Same handling as in CardButton: Enter clicks, and the base class gets the rest, Space
    // included.
    void keyPressEvent(QKeyEvent* e) override
    {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
            click();
        else
            QPushButton::keyPressEvent(e);
    }
};

// The translation is looked up first and put in capitals afterwards, so the text table keeps
// normal spelling.
QLabel* sectionTitle(const QString& key, QWidget* parent)
{
    QFont f = Typography::brandBody(11, QFont::DemiBold);
    return UiText::label(UiText::t(key).toUpper(), f, R::muted, 1.0, parent);
}

QLabel* backupsLabel(const QString& text, const QFont& font, R role, QWidget* parent)
{
    auto* l = UiText::label(text, font, role, 1.0, parent);
    l->setWordWrap(true);
    return l;
}

// Goes with BackupsScreenModel::hintSymbol(), which picks the icon for the same priorities; a new
// priority needs a case in both.
DKColorRole hintTint(BackupHintPriority p)
{
    switch (p) {
    case BackupHintPriority::critical:
        return R::signal;
    case BackupHintPriority::warning:
        return R::warning;
    case BackupHintPriority::recommendation:
        return R::accent;
    case BackupHintPriority::information:
        break;
    }
    return R::muted;
}

// Types without a colour of their own are muted. Because of the default label, a new type ends up
// there without a compiler warning.
DKColorRole typeTint(BackupType t)
{
    switch (t) {
    case BackupType::timeMachine:
        return R::accent;
    case BackupType::carbonCopyCloner:
        return R::signal;
    case BackupType::superDuper:
        return R::warning;
    case BackupType::arq:
        return R::success;
    default:
        return R::muted;
    }
}

} // namespace

// Builds the first body at once instead of waiting for a change in the state.
BackupsView::BackupsView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    using F = AppState::Field;
    // The list names the state fields that rebuild() and its helpers read. Code that starts to
    // read another field has to add it here, or the screen will keep showing the old value. The
    // object must also exist before the first rebuild(), which calls settle() on it.
    m_rebuild = new DeferredRebuild(state,
                                    {F::backupEntries, F::backupHints, F::backupScanError, F::backupScanInProgress,
                                     F::hasCompletedBackupAnalysis, F::timeMachineDestinations, F::historicalSnapshots2,
                                     F::backupSourceStatuses},
                                    this, [this] { rebuild(); });
    rebuild();
}

// Finds a card by the entry name that makeCard() tagged it with. The search covers the current
// body only, so the result should not be kept across a rebuild.
QAbstractButton* BackupsView::card(const QString& name) const
{
    return taggedButton(m_body, QStringLiteral("backup-card"), name);
}

// Replaces everything below the outer column. The screen state is worked out first, then the old
// body is retired and the new one filled according to that state. All states except directOnly get
// the header, and with it the start or cancel button.
void BackupsView::rebuild()
{
    m_rebuild->settle();
    const auto& entries = m_state.backupEntries();
    m_screen = BackupsScreenModel::screenState(m_state.services().isDirectBuild, entries, m_state.backupScanInProgress(),
                              m_state.hasCompletedBackupAnalysis(), m_state.backupScanError());
    retireBody(m_body, m_column);
    // The old button went with the old body. makeHeader() sets the pointer again; on the
    // directOnly screen, which has no header, it stays null.
    m_button = nullptr;
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    switch (m_screen) {
    case BackupsScreenModel::ScreenState::directOnly:
        column->addWidget(new EmptyStateView(QStringLiteral("externaldrive.badge.timemachine"), std::nullopt,
                                             QStringLiteral("backups.directonly.title"), QStringLiteral("backups.directonly.subtitle"),
                                             body),
                          1);
        break;
    case BackupsScreenModel::ScreenState::scanning: {
        // The header stays, so that the first analysis can be cancelled too.
        column->addWidget(makeHeader(body));
        auto* centre = new QWidget(body);
        auto* stack = new QVBoxLayout(centre);
        stack->setSpacing(12);
        stack->addStretch(1);
        auto* progress = new QProgressBar(centre);
        // A range from 0 to 0 puts the bar into Qt's busy mode, as there is no known end to
        // measure against.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(120, 6);
        stack->addWidget(progress, 0, Qt::AlignHCenter);
        stack->addWidget(UiText::label(UiText::t("backups.scanning"), Typography::brandBody(13), R::muted, 1.0, centre), 0,
                         Qt::AlignHCenter);
        stack->addStretch(1);
        column->addWidget(centre, 1);
        break;
    }
    case BackupsScreenModel::ScreenState::notAnalyzed:
        column->addWidget(makeHeader(body));
        column->addWidget(new EmptyStateView(std::nullopt, DKIcon::restore, QStringLiteral("backups.notAnalyzed.title"),
                                             QStringLiteral("backups.notAnalyzed.subtitle"), body),
                          1);
        break;
    case BackupsScreenModel::ScreenState::nothingFound: {
        column->addWidget(makeHeader(body));
        auto* scroll = new QScrollArea(body);
        // The page follows the width of the viewport, which its wrapping texts need in order to
        // break; with the horizontal bar switched off there is no other way to reach text that is
        // too wide.
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The sources are read once at this point. The page follows later changes because
        // backupSourceStatuses is a watched field and leads to a new page.
        auto* page = new BackupEducationView(m_state, m_state.backupSourceStatuses(), scroll);
        scroll->setWidget(page);
        scroll->viewport()->setAutoFillBackground(false);
        column->addWidget(scroll, 1);
        break;
    }
    // Reached with entries or with an error. In the second case the list may be empty: the summary
    // then shows zeros, and the charts and sections drop out by their own checks.
    case BackupsScreenModel::ScreenState::content: {
        column->addWidget(makeHeader(body));
        if (const auto& error = m_state.backupScanError()) {
            // One base gives both texts: a denied access, for example, uses
            // backup.hint.fdaError.title and backup.hint.fdaError.subtitle.
            const QString base = BackupsScreenModel::errorKeyBase(*error);
            auto* banner = new Strip(Design::color(R::warning, 0.1), Design::color(R::warning, 0.25), body);
            banner->setObjectName(QStringLiteral("backup-error"));
            auto* row = new QHBoxLayout(banner);
            row->setContentsMargins(16, 10, 16, 10);
            row->setSpacing(12);
            row->addWidget(symbolIcon(QStringLiteral("exclamationmark.triangle.fill"), 15, R::warning, banner));
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(backupsLabel(UiText::t(base + QStringLiteral(".title")), Typography::brandBody(12, QFont::DemiBold), R::text, banner));
            texts->addWidget(backupsLabel(UiText::t(base + QStringLiteral(".subtitle")), Typography::brandBody(11), R::muted, banner));
            row->addLayout(texts, 1);
            column->addWidget(banner);
        }
        // Tests whether there is a value, not whether the text is empty: a backup that runs
        // without naming its phase still gets the banner, with the title alone.
        if (const auto phase = BackupsScreenModel::runningPhase(m_state.timeMachineDestinations())) {
            auto* banner = new Strip(Design::color(R::accent, 0.08), Design::color(R::divider), body);
            banner->setObjectName(QStringLiteral("backup-running"));
            auto* row = new QHBoxLayout(banner);
            row->setContentsMargins(16, 10, 16, 10);
            row->setSpacing(12);
            auto* progress = new QProgressBar(banner);
            progress->setRange(0, 0);
            progress->setTextVisible(false);
            progress->setFixedSize(16, 6);
            row->addWidget(progress);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(UiText::label(UiText::t("backup.banner.running.title"), Typography::brandBody(12, QFont::DemiBold), R::text,
                                           1.0, banner));
            if (!phase->isEmpty()) {
                const QString key = QStringLiteral("tm.phase.") + *phase;
                const QString text = UiText::t(key);
                // A lookup that returns the key itself means there is no translation, and the raw
                // phase is shown. A phase "X" is looked up as tm.phase.X and, if that text is
                // missing, appears as "X" and not as the key.
                texts->addWidget(UiText::label(text == key ? *phase : text, Typography::brandBody(11), R::muted, 1.0, banner));
            }
            row->addLayout(texts, 1);
            column->addWidget(banner);
        }
        // Summary strip.
        const BackupsScreenModel::Summary s = BackupsScreenModel::summary(m_state.backupEntries());
        auto* strip = new QWidget(body);
        strip->setObjectName(QStringLiteral("backup-summary"));
        auto* tiles = new QHBoxLayout(strip);
        tiles->setContentsMargins(20, 14, 20, 14);
        tiles->setSpacing(0);
        std::vector<std::pair<QString, QString>> values{
            {QStringLiteral("backups.summary.count"), QString::number(s.count)},
            {QStringLiteral("backups.summary.connected"), QString::number(s.connected)},
            {QStringLiteral("backups.summary.external"), QString::number(s.external)},
            {QStringLiteral("backups.summary.total"), UiText::bytes(s.totalBytes)},
        };
        // The fifth tile exists only when some entry has a date, so no placeholder is needed for a
        // missing one.
        if (s.latest)
            values.push_back({QStringLiteral("backups.summary.latest"), L10n::abbreviatedDate(*s.latest, QLocale())});
        for (size_t i = 0; i < values.size(); ++i) {
            // A separator goes before each tile but the first: four tiles have three, five have
            // four.
            if (i > 0) {
                auto* sep = new QWidget(strip);
                sep->setFixedWidth(1); // as tall as the tiles, whose captions may wrap
                sep->setMinimumHeight(40);
                sep->setAutoFillBackground(true);
                // The automatic background is painted with the palette's Window colour, so
                // changing that one role is enough to turn a plain widget into a line.
                QPalette pal = sep->palette();
                pal.setColor(QPalette::Window, Design::color(R::divider));
                sep->setPalette(pal);
                tiles->addWidget(sep);
            }
            auto* tile = new QWidget(strip);
            auto* t = new QVBoxLayout(tile);
            t->setContentsMargins(14, 0, 14, 0);
            t->setSpacing(3);
            // The captions wrap, so that five tiles fit the smallest window at the largest text.
            t->addWidget(wrappingLabel(UiText::t(values[i].first), Typography::brandBody(11), R::muted, 1.0, tile));
            // Captions may wrap to different numbers of lines. The stretch pushes each value to
            // the bottom of its tile, so the figures stay on one line across the strip.
            t->addStretch(1);
            t->addWidget(UiText::label(values[i].second, Typography::brandDisplay(18, QFont::DemiBold), R::text, 1.0, tile));
            tiles->addWidget(tile, 1);
        }
        column->addWidget(strip);
        column->addWidget(dividerLine(body));
        auto* scroll = new QScrollArea(body);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroll->setWidget(makeContent(scroll));
        scroll->viewport()->setAutoFillBackground(false);
        column->addWidget(scroll, 1);
        // The history is asked for once per view, and only when there is content to show it with.
        // The flag goes up before the call, so a rebuild set off by the load does not ask again;
        // the loaded snapshots arrive through the watched historicalSnapshots2 field.
        if (!m_askedForHistory) {
            m_askedForHistory = true;
            m_state.loadHistoricalSnapshotsIfNeeded();
        }
        break;
    }
    }
    // Stored last, when the body is complete; card() searches it and the next rebuild() retires
    // it.
    m_body = body;
    m_column->addWidget(body);
}

// Builds the strip with the explanation and the one button that both starts and cancels an
// analysis. It also sets m_button, so a body should contain no more than one header.
QWidget* BackupsView::makeHeader(QWidget* parent)
{
    auto* bar = new Strip(Design::color(R::panel, 0.55), Design::color(R::divider), parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(UiText::label(UiText::t("backups.manual.title"), Typography::brandBody(12, QFont::DemiBold), R::text, 1.0, bar));
    texts->addWidget(backupsLabel(UiText::t("backups.manual.subtitle"), Typography::brandBody(11), R::muted, bar));
    row->addLayout(texts, 1);
    // Fixes the button's text and icon for the life of this header. They change with the scan
    // because backupScanInProgress is a watched field and brings a new header.
    const bool running = m_state.backupScanInProgress();
    auto* button = makePrimarySmallButton(UiText::t(running ? "backups.manual.cancel" : "backups.manual.action"), bar);
    button->setObjectName(QStringLiteral("backup-start"));
    button->setIcon(Icons::icon(running ? DKIcon::close : DKIcon::refresh, Design::onFill(Design::color(R::accent)),
                                Design::color(R::muted), 14));
    connect(button, &QAbstractButton::clicked, this, [this] {
        // Read again at the press: the run may have ended since the header was built.
        if (m_state.backupScanInProgress())
            m_state.cancelBackupAnalysis();
        else
            m_state.startBackupAnalysis();
    });
    m_button = button;
    row->addWidget(button, 0, Qt::AlignVCenter);
    return bar;
}

// Builds the scrolling part from top to bottom: charts, history, sections, hints, notice and
// links. A block without data is left out completely, title included, so the column shows no empty
// headings. The notice and the links are always there.
QWidget* BackupsView::makeContent(QWidget* parent)
{
    const auto& entries = m_state.backupEntries();
    auto* page = new QWidget(parent);
    page->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(20);

    // Charts row.
    const auto byType = BackupsScreenModel::typeChart(entries);
    const auto byMedium = BackupsScreenModel::mediumChart(entries);
    // A chart with one bar compares nothing, so the row is made only if at least one of the two
    // has two bars.
    if (byType.size() > 1 || byMedium.size() > 1) {
        // Side by side where both fit with whole labels, else one above the other.
        auto* row = new AdaptiveGridLayout(240, 16, 16);
        // Checks each chart again, because the condition above lets the row through when just one
        // qualifies. With three types on a single medium, only the chart by type is added.
        const auto add = [&](const char* title, const std::vector<BackupsScreenModel::ChartRow>& rows) {
            if (rows.size() < 2)
                return;
            std::vector<BarChart::Bar> bars;
            for (const auto& r : rows)
                bars.push_back({UiText::t(r.labelKey), r.bytes});
            auto* chart = new BarChart(UiText::t(title), std::move(bars), page);
            chart->setObjectName(QStringLiteral("backup-chart"));
            row->addWidget(chart);
        };
        add("backups.chart.by.type", byType);
        add("backups.chart.by.medium", byMedium);
        column->addLayout(row);
    }

    // History.
    const auto& snapshots = m_state.historicalSnapshots2();
    const auto history = BackupsScreenModel::history(snapshots);
    // The same minimum that trend() has, so a line is drawn only where there is something to
    // connect and a trend can be given.
    if (history.size() >= 2) {
        auto* panel = new QWidget(page);
        panel->setObjectName(QStringLiteral("backup-history"));
        auto* stack = new QVBoxLayout(panel);
        stack->setContentsMargins(0, 0, 0, 0);
        stack->setSpacing(8);
        auto* head = new QHBoxLayout;
        head->addWidget(sectionTitle(QStringLiteral("backup.history.title"), panel));
        head->addStretch(1);
        if (const auto trend = BackupsScreenModel::trend(history)) {
            // Indexed by the numeric value of the trend, so the order must match
            // BackupsScreenModel::Trend: growing is 0, stable 1 and shrinking 2.
            static const char* keys[] = {"backup.trend.growing", "backup.trend.stable", "backup.trend.shrinking"};
            // Carries the trend over by number, not by name. It holds only while both enumerations
            // list their values in the same order, so reorder them together.
            const auto t = static_cast<TrendBadge::Trend>(static_cast<int>(*trend));
            head->addWidget(new TrendBadge(t, UiText::t(keys[static_cast<int>(*trend)]), panel));
        }
        stack->addLayout(head);
        auto* box = new RoundedPanel(Design::color(R::panel, 0.6), QColor(), 8, panel);
        auto* inner = new QVBoxLayout(box);
        inner->setContentsMargins(12, 12, 12, 12);
        auto* chart = new TimelineChart(box);
        TimelineSeries series;
        series.color = R::accent;
        series.area = true;
        for (const auto& p : history)
            series.points.emplace_back(p.date.secondsSinceReferenceDate(), double(p.bytes));
        chart->setSeries({series});
        // The chart works in doubles for both axes; the value is turned back into whole bytes
        // before it is formatted. The horizontal values are seconds since the reference date.
        chart->setValueFormatter([](double v) { return UiText::bytes(qint64(v)); });
        chart->setHoverReadOut(true);
        chart->setMinimumHeight(110);
        inner->addWidget(chart);
        stack->addWidget(box);
        // Given the full snapshot list, not the points of the chart, because the points carry sums
        // and no types.
        const BackupsScreenModel::Changes changes = BackupsScreenModel::changes(snapshots);
        if (!changes.appeared.empty() || !changes.disappeared.empty()) {
            // A line each, wrapping: side by side they made the panel wider than the screen.
            auto* lines = new QVBoxLayout;
            lines->setSpacing(4);
            // Turns raw type values into one comma-separated text by looking each up under
            // "backup.type." plus the value.
            const auto names = [](const std::vector<QString>& types) {
                QStringList out;
                for (const auto& t : types)
                    out << UiText::t(QStringLiteral("backup.type.") + t);
                return out.join(QStringLiteral(", "));
            };
            // Adds one line with an icon, or nothing if the list is empty, so a change in one
            // direction only does not leave a bare caption for the other.
            const auto add = [&](const std::vector<QString>& types, const char* key, const char* icon, R role) {
                if (types.empty())
                    return;
                auto* row = new QHBoxLayout;
                row->setSpacing(8);
                row->addWidget(symbolIcon(QString::fromLatin1(icon), 11, role, panel), 0, Qt::AlignTop);
                row->addWidget(wrappingLabel(UiText::t(key) + QStringLiteral(": ") + names(types), Typography::brandBody(11), role,
                                             1.0, panel),
                               1);
                lines->addLayout(row);
            };
            add(changes.appeared, "backup.history.appeared", "plus.circle.fill", R::success);
            add(changes.disappeared, "backup.history.disappeared", "minus.circle.fill", R::warning);
            stack->addLayout(lines);
        }
        column->addWidget(panel);
    }

    // Sections by reachability.
    // Set-up destinations without a backup yet come last, so they are not mistaken for backups.
    const std::pair<BackupsScreenModel::Section, const char*> sections[] = {{BackupsScreenModel::Section::connected, "backups.section.connected"},
                                                           {BackupsScreenModel::Section::unchecked, "backups.section.unchecked"},
                                                           {BackupsScreenModel::Section::offline, "backups.section.offline"},
                                                           {BackupsScreenModel::Section::none, "backups.section.notpresent"}};
    // Runs in the order of the table and skips sections without entries. The four rows cover all
    // values of Section; one added to the enumeration has to be added here too, or its entries
    // would not be listed at all.
    for (const auto& [which, key] : sections) {
        const auto list = BackupsScreenModel::entriesIn(entries, which);
        if (list.empty())
            continue;
        auto* stack = new QVBoxLayout;
        stack->setSpacing(8);
        stack->addWidget(sectionTitle(QString::fromLatin1(key), page));
        // The list is a copy that ends with this pass of the loop, so a card must take what it
        // needs from the entry while it is being built.
        for (const auto& e : list)
            stack->addWidget(makeCard(e, page));
        column->addLayout(stack);
    }

    // Hints, as the state orders them.
    if (!m_state.backupHints().empty()) {
        auto* stack = new QVBoxLayout;
        stack->setSpacing(8);
        stack->addWidget(sectionTitle(QStringLiteral("backups.hints.title"), page));
        for (const auto& hint : m_state.backupHints()) {
            // One tint serves three places at different strengths: 0.06 for the fill, 0.18 for the
            // outline and full for the icon.
            const R tint = hintTint(hint.priority);
            auto* row = new RoundedPanel(Design::color(tint, 0.06), Design::color(tint, 0.18), 8, page);
            row->setObjectName(QStringLiteral("backup-hint"));
            auto* h = new QHBoxLayout(row);
            h->setContentsMargins(12, 12, 12, 12);
            h->setSpacing(10);
            auto* icon = symbolIcon(BackupsScreenModel::hintSymbol(hint.priority), 14, tint, row);
            // The symbols differ in width. A fixed box of 20 by 16 makes the texts of all hints
            // start at the same x.
            icon->setBoxSize({20, 16});
            h->addWidget(icon, 0, Qt::AlignTop);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(2);
            texts->addWidget(backupsLabel(UiText::t(hint.titleKey), Typography::brandBody(13, QFont::DemiBold), R::text, row));
            if (hint.subtitleKey)
                texts->addWidget(backupsLabel(UiText::t(*hint.subtitleKey), Typography::brandBody(11), R::muted, row));
            h->addLayout(texts, 1);
            stack->addWidget(row);
        }
        column->addLayout(stack);
    }

    // Read-only notice.
    auto* notice = new RoundedPanel(Design::color(R::accent, 0.07), QColor(), 8, page);
    auto* n = new QHBoxLayout(notice);
    n->setContentsMargins(12, 12, 12, 12);
    n->setSpacing(8);
    n->addWidget(symbolIcon(QStringLiteral("info.circle"), 13, R::accent, notice));
    n->addWidget(backupsLabel(UiText::t("backups.readonly.hint"), Typography::brandBody(11), R::muted, notice), 1);
    column->addWidget(notice);

    // Quick links.
    auto* links = new QHBoxLayout;
    links->setSpacing(10);
    // The label key, icon and target of each link stand together, so a further link is one more
    // row here and no new code.
    const std::tuple<const char*, const char*, AppSection> quick[] = {
        {"backups.link.snapshots", "camera.on.rectangle", AppSection::apfsSnapshots},
        {"backups.link.history", "chart.line.uptrend.xyaxis", AppSection::storageHistory},
        {"backups.link.storagemap", "map", AppSection::analyze},
    };
    for (const auto& [key, icon, target] : quick) {
        auto* b = new QuickLink(page);
        b->setObjectName(QStringLiteral("backup-link"));
        // The visible text sits in a child label and the button's own text is empty, so a screen
        // reader needs the name set here.
        b->setAccessibleName(UiText::t(key));
        auto* face = new QHBoxLayout(b);
        face->setContentsMargins(10, 6, 10, 6);
        face->setSpacing(6);
        face->addWidget(symbolIcon(QString::fromLatin1(icon), 12, R::accent, b));
        face->addWidget(UiText::label(UiText::t(key), Typography::brandBody(11), R::accent, 1.0, b));
        for (auto* child : b->findChildren<QWidget*>())
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Keeps the surrounding layout from squeezing the link below the size of its icon and
        // text.
        b->setMinimumSize(face->sizeHint());
        // Before C++20 a lambda cannot capture a structured binding, so the target is copied into
        // a plain variable first. It is captured by value, since `quick` is gone by the time of
        // the click.
        const AppSection section = target;
        connect(b, &QAbstractButton::clicked, this,
                [this, section] { m_state.navigate(NavigationTarget::fromSection(section), NavigationSource::dashboard); });
        links->addWidget(b);
    }
    links->addStretch(1);
    column->addLayout(links);
    column->addStretch(1);
    return page;
}

// Builds one entry's card: type icon, name with badges and date in the middle, size and connection
// state on the right. The children are only for show; the button beneath them takes the mouse, the
// keys and the click.
QWidget* BackupsView::makeCard(const BackupEntry& entry, QWidget* parent)
{
    auto* card = new CardButton(parent);
    card->setObjectName(QStringLiteral("backup-card"));
    card->setAccessibleName(entry.name);
    // Makes the card findable through card(), which searches for the same name under
    // "backup-card".
    tagButton(card, entry.name);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);
    auto* icon = symbolIcon(BackupsScreenModel::typeSymbol(entry.type), 18, typeTint(entry.type), card);
    // Gives all type icons the same 28 by 20 space, so the names line up from card to card.
    icon->setBoxSize({28, 20});
    row->addWidget(icon);
    auto* middle = new QVBoxLayout;
    middle->setSpacing(3);
    // A long name is cut with an ellipsis on the right instead of widening the card; the
    // accessible name above keeps the full text.
    auto* name = new ElidedLabel(entry.name, Qt::ElideRight, Design::color(R::text), card);
    name->setFont(Typography::brandBody(13, QFont::DemiBold));
    middle->addWidget(name);
    auto* badges = new QHBoxLayout;
    badges->setSpacing(6);
    badges->addWidget(new DKBadge(UiText::t(localizationKey(entry.type)), DKBadgeTone::accent, false, card));
    badges->addWidget(new DKBadge(UiText::t(localizationKey(entry.medium)), DKBadgeTone::neutral, true, card));
    if (entry.filesystem)
        badges->addWidget(UiText::label(*entry.filesystem, Typography::brandMono(9), R::muted, 1.0, card));
    badges->addStretch(1);
    middle->addLayout(badges);
    if (entry.lastModified)
        middle->addWidget(UiText::label(L10n::formatAbbreviatedDateTime(*entry.lastModified, UiText::locale()), Typography::brandBody(11),
                                        R::muted, 1.0, card));
    row->addLayout(middle, 1);
    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(3);
    // A size below 1 is left out, as in detailFacts(), so an entry without a known size does not
    // read as 0 bytes.
    if (entry.size >= 1) {
        auto* size = UiText::label(UiText::bytes(entry.size), Typography::brandMono(13, QFont::DemiBold), R::text, 1.0, card);
        size->setAlignment(Qt::AlignRight);
        trailing->addWidget(size, 0, Qt::AlignRight);
    }
    // The badge is derived from the section, so it agrees with the heading under which the card is
    // listed.
    const BackupsScreenModel::Badge badge = BackupsScreenModel::connectionBadge(entry);
    trailing->addWidget(new DKStatusIndicator(UiText::t(badge.key), badge.tone, card), 0, Qt::AlignRight);
    row->addLayout(trailing);
    row->addWidget(symbolIcon(QStringLiteral("chevron.right"), 10, R::muted, card));
    // Must come after the last child is added, because it marks only those that exist now. A child
    // left out would take the mouse press itself, and that part of the card would not work as a
    // button.
    for (auto* child : card->findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
    // CardButton has no sizeHint() of its own, and the one it inherits does not count the layout's
    // contents. Without this minimum the card could be squeezed to the height of an empty button.
    card->setMinimumHeight(row->sizeHint().height());
    // Copied because the entry is a reference that ends long before the click. The navigation
    // passes on the id and not the name, so two backups with equal names still lead to their own
    // reports.
    const QUuid id = entry.id;
    connect(card, &QAbstractButton::clicked, this, [this, id] {
        m_state.navigate(NavigationTarget::fromSection(AppSection::backups, NavigationDetailTarget::backup(id)),
                         NavigationSource::report);
    });
    return card;
}

} // namespace drovenkel
