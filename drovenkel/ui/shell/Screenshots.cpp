/*
 * Registers the named screenshots of the window and of the shared components. Each entry pairs a
 * name and a fixture that fills an AppState with either a navigation target or a builder that
 * makes a widget. Window shots leave the builder empty; gallery shots leave the target empty and
 * hand over a function taking the state and a parent. Two builders stack live components in a
 * scrolling column, and two return widgets that paint their whole content themselves. Nothing is
 * built at registration, since entries only carry functions to be called later.
 */
#include "ui/shell/Screenshots.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/design/Banners.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/CleanupOutcomeView.h"
#include "ui/design/DKBadge.h"
#include "ui/design/DKNoticeBox.h"
#include "ui/design/DKResponsivePicker.h"
#include "ui/design/DKStatusIndicator.h"
#include "ui/design/Design.h"
#include "ui/design/DrovenkelAnimatedGlyph.h"
#include "ui/design/Emblem.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/PathActions.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/registry/ScreenRegistry.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

QLabel* caption(const QString& text, QWidget* parent)
{
    return UiText::label(text, Typography::brandDisplay(14, QFont::DemiBold), R::text, 1, parent);
}

// A gallery: a titled column of samples on the content colour, scrolling when long.
class Gallery : public QScrollArea {
public:
    // setWidgetResizable makes the page follow the viewport's width, so samples wrap and stretch
    // with the window instead of staying at their size hint. The layout is installed before
    // setWidget because Qt does not show a layout added to the page afterwards. setWidget also
    // takes ownership of the page, which is why it is created without a parent.
    explicit Gallery(QWidget* parent) : QScrollArea(parent)
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        auto* page = new QWidget;
        m_column = new QVBoxLayout(page);
        m_column->setContentsMargins(32, 28, 32, 28);
        m_column->setSpacing(14);
        setWidget(page);
        QPalette p = palette();
        p.setColor(QPalette::Window, Design::color(R::content));
        setPalette(p);
        setAutoFillBackground(true);
        // setWidget switches the page's autoFillBackground on, so this has to come after it. The
        // page then stays transparent and the content colour set on the scroll area shows through.
        page->setAutoFillBackground(false);
    }
    QWidget* page() const { return widget(); }
    // The extra 6 pixels come on top of the column's own spacing, so a caption sits closer to its
    // samples than to the section above.
    void section(const QString& title) { m_column->addSpacing(6), m_column->addWidget(caption(title, page())); }
    // With the default alignment a widget fills the column's width; passing one such as AlignLeft
    // keeps it at its preferred width.
    void add(QWidget* w, Qt::Alignment a = {}) { m_column->addWidget(w, 0, a); }
    void add(QLayout* l) { m_column->addLayout(l); }
    // Call this last. The stretch takes the spare height and keeps the samples at the top;
    // anything added later would land below it.
    void finish() { m_column->addStretch(1); }

private:
    QVBoxLayout* m_column;
};

// Lays samples side by side. The items may be created without a parent, since each is reparented
// to the row widget, which then owns them. The closing stretch collects the spare width, so items
// stay on the left at their preferred size.
QWidget* row(QWidget* parent, std::initializer_list<QWidget*> items, int spacing = 10)
{
    auto* w = new QWidget(parent);
    auto* r = new QHBoxLayout(w);
    r->setContentsMargins(0, 0, 0, 0);
    r->setSpacing(spacing);
    for (auto* i : items) {
        i->setParent(w);
        r->addWidget(i, 0, Qt::AlignVCenter);
    }
    r->addStretch(1);
    return w;
}

// Builds one sample of each shared control with fixed data. The state is needed only by the
// cleanup buttons; the other samples take their content from literals and translated texts.
QWidget* componentsGallery(AppState& state, QWidget* parent)
{
    auto* g = new Gallery(parent);
    QWidget* page = g->page();
    g->section(UiText::t("gallery.badges"));
    g->add(row(page, {new DKBadge(UiText::t("risk.level.low"), DKBadgeTone::success), new DKBadge(UiText::t("risk.level.medium"), DKBadgeTone::warning),
                      new DKBadge(UiText::t("risk.level.high"), DKBadgeTone::danger), new DKBadge(QStringLiteral("Homebrew"), DKBadgeTone::accent),
                      new DKBadge(UiText::t("detail.size"), DKBadgeTone::neutral), new DKBadge(UiText::t("risk.level.high"), DKBadgeTone::danger, true),
                      new DKBadge(QStringLiteral("1,2 GB"), DKBadgeTone::neutral, true)}));
    g->add(row(page, {new DKStatusIndicator(UiText::t("fda.status.granted.title"), DKBadgeTone::success),
                      new DKStatusIndicator(UiText::t("cache.banner.hint"), DKBadgeTone::warning),
                      new DKStatusIndicator(UiText::t("detail.unavailable.title"), DKBadgeTone::neutral)}, 24));
    g->add(row(page, {new RiskDot(RiskLevel::low), new RiskDot(RiskLevel::medium), new RiskDot(RiskLevel::high)}, 8));
    g->section(UiText::t("gallery.notices"));
    // Word wrap matters here: the explanations are long, and an unwrapped label would force the
    // page wider than the viewport.
    const auto notice = [&](DKBadgeTone tone, const char* key) {
        auto* text = UiText::label(UiText::t(key), Typography::brandBody(12), R::text, 0.85);
        text->setWordWrap(true);
        return new DKNoticeBox(tone, text, page);
    };
    g->add(notice(DKBadgeTone::neutral, "scan.skipped.sheet.explanation"));
    g->add(notice(DKBadgeTone::warning, "scan.skipped.sheet.permission.info"));
    g->section(UiText::t("gallery.controls"));
    g->add(row(page, {makePrimarySmallButton(UiText::t(QStringLiteral("Analysieren"))), makeSecondaryButton(UiText::t("details.show")),
                      new DKResponsivePicker(QStringLiteral("detail.size"), {{UiText::t("gallery.picker.all"), 0},
                                                                              {QStringLiteral("> 100 MB"), 1},
                                                                              {QStringLiteral("> 1 GB"), 2}})}, 14));
    // These two items feed both the buttons and the outcome below, so the gallery tells one
    // consistent story. The second size, 4200000000, is beyond the range of a signed 32-bit
    // integer.
    std::vector<CleanupItem> items{{QUrl::fromLocalFile(QStringLiteral("/home/anna/.cache/thumbnails")), 734003200},
                                   {QUrl::fromLocalFile(QStringLiteral("/home/anna/Downloads/installer.iso")), 4200000000}};
    // Three variants of the same button: one with its context strings filled in, one with the last
    // flag set, and one with no items at all, which shows how the button looks when there is
    // nothing to clean up.
    auto* cleanup = new CleanupActionButton(state, {UiText::t("gallery.cleanup.title"), items, QStringLiteral("gallery"),
                                                     QStringLiteral("gallery"), QStringLiteral("Galerie"), std::nullopt, false});
    auto* compact = new CleanupActionButton(state, {UiText::t("gallery.cleanup.title"), items, {}, {}, {}, std::nullopt, true});
    auto* empty = new CleanupActionButton(state, {UiText::t("gallery.cleanup.title"), {}, {}, {}, {}, std::nullopt, false});
    g->add(row(page, {cleanup, compact, empty}, 24));
    // After a move in which one item stayed: the summary, and why it stayed.
    CleanupOutcome outcome;
    // The freed bytes must match the trashed list: only the first item moved, so 734003200 is
    // reported and the 4200000000 of the failed one is left out. The failure text receives
    // installer.iso for its %@ placeholder.
    outcome.trashed = {items[0].url};
    outcome.bytesFreed = items[0].size;
    outcome.failed = {{items[1].url, L10n::format(UiText::t(QStringLiteral("Der Pfad \"%@\" existiert nicht (mehr).")),
                                                  {QStringLiteral("installer.iso")})}};
    auto* outcomeView = new CleanupOutcomeView(Typography::brandBody(11), page);
    outcomeView->showOutcome(outcome);
    g->add(outcomeView);
    g->section(UiText::t("gallery.paths"));
    // The path is deliberately deep: when the label is too narrow, ElideMiddle drops the centre
    // and keeps the start of the path and the end of the file name readable.
    g->add(new PathLabel(QStringLiteral("/home/anna/Projekte/drovenkel-site/node_modules/.cache/webpack/client-production-0.pack"),
                         Typography::brandMono(10), Qt::ElideMiddle, page));
    g->section(UiText::t("gallery.panels"));
    auto* facts = new QWidget;
    auto* factColumn = new QVBoxLayout(facts);
    factColumn->setContentsMargins(0, 0, 0, 0);
    factColumn->addWidget(new DetailFactRow(QStringLiteral("detail.version"), QStringLiteral("3.2.1"), facts));
    factColumn->addWidget(new DetailFactRow(QStringLiteral("detail.size"), UiText::bytes(1234567890), facts));
    factColumn->addWidget(new DetailFactRow(QStringLiteral("detail.identifier"), QStringLiteral("org.example.Editor"), facts));
    g->add(new PanelBox(QStringLiteral("detail.app.subtitle"), QStringLiteral("gallery.panel.subtitle"), facts,
                        new DKBadge(QStringLiteral("Homebrew"), DKBadgeTone::accent), page));
    auto* states = new QWidget;
    auto* stateRow = new QHBoxLayout(states);
    stateRow->addWidget(new DetailReportStateView(DetailReportState::loading, QStringLiteral("Wird geladen …"), std::nullopt, std::nullopt, {}, states));
    stateRow->addWidget(new DetailReportStateView(DetailReportState::empty, QStringLiteral("detail.unavailable.title"),
                                                  QStringLiteral("detail.unavailable.subtitle"), std::nullopt, {}, states));
    // Of the three states only the error passes an action title and a callback. The callback is
    // empty, so pressing the button in the gallery has no effect.
    stateRow->addWidget(new DetailReportStateView(DetailReportState::error, QStringLiteral("gallery.error.title"),
                                                  QStringLiteral("gallery.error.subtitle"), QStringLiteral("cache.banner.rescan"), [] {}, states));
    states->setMinimumHeight(180);
    g->add(states);
    g->finish();
    return g;
}

// Shows the banners and the sheet from live state, so what appears depends on the fixture; the
// registration below pairs this builder with the cached one.
QWidget* bannersGallery(AppState& state, QWidget* parent)
{
    auto* g = new Gallery(parent);
    QWidget* page = g->page();
    g->section(UiText::t("gallery.banners"));
    g->add(new CacheResultsBanner(state, page));
    g->add(new SkippedPathsBanner(state, page));
    g->add(new TrashInfoBanner(state, page));
    g->section(UiText::t("scan.skipped.sheet.title"));
    auto* sheet = new SkippedPathsSheet(state.visibleSkippedDirectories(), page);
    // Qt::Widget removes any window type, so the sheet is laid out as a child of the page and does
    // not open as a window of its own.
    sheet->setWindowFlags(Qt::Widget);
    // A programmatic click emits the same signals as a user's click, so the sheet is captured in
    // the state it has after its details button was pressed.
    sheet->detailsButton()->click();
    g->add(sheet, Qt::AlignLeft);
    g->section(UiText::t("gallery.empty"));
    auto* placeholders = new QWidget(page);
    auto* r = new QHBoxLayout(placeholders);
    r->addWidget(makePlaceholderView(AppSection::duplicates, false, placeholders));
    r->addWidget(makePlaceholderView(AppSection::largeFiles, true, placeholders));
    r->addWidget(new EmptyStateView(QStringLiteral("lock"), std::nullopt, QStringLiteral("navigation.unavailable.title"),
                                    QStringLiteral("navigation.unavailable.variant"), placeholders));
    placeholders->setMinimumHeight(200);
    g->add(placeholders);
    g->finish();
    return g;
}

// Every design icon and every symbol name, tinted as the screens draw them.
class IconSheet : public QWidget {
public:
    explicit IconSheet(QWidget* parent) : QWidget(parent) {}

protected:
    // Both passes share the running index i, which draw turns into a column and a row and then
    // advances, so the order of the calls is the order on the sheet.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Design::color(R::content));
        p.setRenderHint(QPainter::Antialiasing);
        const int cell = 64;
        // With a width of 1000 this gives (1000 - 48) / 64 = 14 columns between the 24-pixel
        // margins. The lower bound of 1 keeps the division and modulo by cols valid on a very
        // narrow widget.
        const int cols = std::max(1, (width() - 48) / cell);
        int i = 0;
        const auto draw = [&](const QString& path, const QString& name, const QColor& color) {
            const int x = 24 + (i % cols) * cell;
            // Rows are 56 pixels apart. With 14 columns, index 15 lands in column 1 of row 1, at x
            // = 88 and y = 80; its 22-pixel icon is centred in the cell, starting at x = 109.
            const int y = 24 + (i / cols) * (cell - 8);
            Icons::paint(p, QRectF(x + cell / 2.0 - 11, y, 22, 22), path, color);
            p.setPen(Design::color(R::muted));
            // The font is set before the name is elided because fontMetrics measures with the
            // painter's current font. The limit of 60 pixels leaves a gap between neighbouring
            // names.
            p.setFont(Typography::systemFont(9));
            p.drawText(QRectF(x, y + 25, cell, 14), Qt::AlignHCenter,
                       p.fontMetrics().elidedText(name, Qt::ElideRight, cell - 4));
            ++i;
        };
        for (const DKIcon icon : allCases<DKIcon>())
            draw(IconTable::resourcePath(icon), rawValue(icon), Design::color(R::accent));
        // Rounds up to a multiple of cols: with 14 columns, 20 becomes 28, while 28 stays 28 and
        // leaves no blank row.
        i = ((i + cols - 1) / cols) * cols; // symbols start on a new row
        // The lookup result is dereferenced directly, so every entry of symbols() must have a
        // resource path.
        for (const auto& s : IconTable::symbols())
            draw(*IconTable::symbolResourcePath(QString::fromUtf8(s.symbol)), QString::fromUtf8(s.symbol), Design::color(R::text));
    }
};

// The logo, the application icon at its sizes and the tray icon on both panels.
class LogoSheet : public QWidget {
public:
    explicit LogoSheet(QWidget* parent) : QWidget(parent) {}

protected:
    // All positions are fixed, so the widget needs at least 720 by 460 pixels to show everything.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Design::color(R::content));
        int x = 32;
        for (const int size : {256, 128, 64, 48, 32, 16}) {
            // Every size is centred on y = 168: the 16-pixel icon starts at 40 + 120 = 160. Naming
            // the standard theme explicitly pins the colours of the application icon.
            p.drawImage(QPointF(x, 40 + (256 - size) / 2.0),
                        Emblem::appIcon(size, Design::color(R::signal, DKThemeID::standard, false),
                                        Design::color(R::signalDeep, DKThemeID::standard, false)));
            x += size + 24;
        }
        const QRectF dark(32, 340, 220, 60), light(280, 340, 220, 60);
        p.fillRect(dark, QColor(0x202124));
        p.fillRect(light, QColor(0xF2F2F2));
        for (const int size : {32, 24, 22, 16}) {
            // Offsets are chosen by size, and 140 is the fallback for 16. A new size needs its own
            // case, or it is drawn over the 16-pixel icon.
            const qreal off = (size == 32 ? 12 : size == 24 ? 60 : size == 22 ? 100 : 140);
            p.drawImage(QPointF(dark.left() + off, dark.center().y() - size / 2.0), Emblem::trayIcon(size, Qt::white));
            p.drawImage(QPointF(light.left() + off, light.center().y() - size / 2.0), Emblem::trayIcon(size, QColor(0x202124)));
        }
        Emblem::paint(p, QRectF(560, 300, 160, 160), Design::color(R::accent));
    }
};

} // namespace

void ScreenRegistry::registerShellScreenshots()
{
    registerScreenshot({QStringLiteral("window-first-start"), Fixtures::fresh, NavigationTarget::fromSection(AppSection::overview), {}});
    registerScreenshot({QStringLiteral("window-scanning"), Fixtures::scanning, NavigationTarget::fromSection(AppSection::largeFiles), {}});
    registerScreenshot({QStringLiteral("window-scanned"), Fixtures::scanned, NavigationTarget::fromSection(AppSection::duplicates), {}});
    registerScreenshot({QStringLiteral("window-cached"), Fixtures::cached, NavigationTarget::fromSection(AppSection::overview), {}});
    // Saved results that could not be read: the start screen says so above everything else.
    registerScreenshot({QStringLiteral("window-saved-results-unreadable"),
                        [](AppState& s) {
                            // The fixture runs first and the notice is put on top of it. Both
                            // paths lie in the same folder, the second being the first with a
                            // suffix.
                            Fixtures::fresh(s);
                            const QString folder = QStringLiteral("/home/anna/.local/share/Drovenkel/");
                            s.setStorageNotices({{StorageNotice::Kind::savedResultsUnreadable,
                                                  folder + QStringLiteral("scan-cache.json"),
                                                  folder + QStringLiteral("scan-cache.json.unreadable-20260105-101500")}});
                        },
                        NavigationTarget::fromSection(AppSection::overview), {}});
    registerScreenshot({QStringLiteral("window-settings"), Fixtures::fresh, NavigationTarget::fromSection(AppSection::settings), {}});
    registerScreenshot({QStringLiteral("window-app-detail"),
                        [](AppState& s) {
                            // The fixture has to run before front(), which is undefined on an
                            // empty list. The navigation happens here because its target is the id
                            // of an app that exists only once the state is filled; that is why the
                            // entry's own target is nullopt.
                            Fixtures::scanned(s);
                            const auto& app = s.installedApps().front();
                            s.navigate(NavigationTarget::fromSection(AppSection::installedApps,
                                                                     NavigationDetailTarget::app(app.id.rawValue)),
                                       NavigationSource::programmatic);
                        },
                        std::nullopt, {}});
    registerScreenshot({QStringLiteral("gallery-components"), Fixtures::scanned, std::nullopt, componentsGallery});
    registerScreenshot({QStringLiteral("gallery-banners"), Fixtures::cached, std::nullopt, bannersGallery});
    // The cast gives the lambda the same QWidget pointer return type as the gallery functions
    // above.
    registerScreenshot({QStringLiteral("gallery-icons"), Fixtures::fresh, std::nullopt,
                        [](AppState&, QWidget* parent) { return static_cast<QWidget*>(new IconSheet(parent)); }});
    registerScreenshot({QStringLiteral("gallery-logo"), Fixtures::fresh, std::nullopt,
                        [](AppState&, QWidget* parent) { return static_cast<QWidget*>(new LogoSheet(parent)); }});
}

} // namespace drovenkel
