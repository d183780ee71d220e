/*
 * Shows the browser clean-up screen: a card per browser with its categories in a safe and a
 * caution group, and reports on earlier clean-ups above them. A change in the state or on a card
 * schedules a rebuild, which replaces the whole body and puts the keyboard focus back. Widgets do
 * not survive that, so what must last lives in m_cards (open, running) and m_rows (working), keyed
 * by bundle id and category. A clean button asks for confirmation, clean() hands the work to
 * AppState, and the finished outcome leads to another rebuild. Object names tie it together: focus
 * and the lookup methods at the end find widgets by them.
 */
#include "ui/browser/BrowserView.h"

#include "state/AppState.h"
#include "state/TaskHandle.h"
#include "ui/browser/BrowserIconThumb.h"
#include "ui/design/CleanupActionModel.h"
#include "ui/design/DeferredRebuild.h"
#include "ui/design/DKNoticeBox.h"
#include "ui/design/Design.h"
#include "ui/design/Icons.h"
#include "ui/design/PanelParts.h"
#include "ui/design/RoundedPanel.h"
#include "ui/design/SandboxPanel.h"
#include "ui/design/SharedViews.h"
#include "ui/design/SourceUnavailableView.h"
#include "ui/design/SymbolButton.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/shared/MapExplanation.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

namespace drovenkel {

using R = DKColorRole;

// Returns true when it filled the column with a state panel, so the caller must add nothing more,
// and false for entries, whose cards are the caller's job. The widgets are created under `body`,
// which must be the widget that owns `column`.
bool addBrowserStateBody(QVBoxLayout* column, BrowserScreenModel::Content content, const std::optional<SourceStatus>& status, QWidget* body)
{
    switch (content) {
    case BrowserScreenModel::Content::sandbox:
        column->addWidget(makeSandboxPanel(QStringLiteral("browser.sandbox.title"), QStringLiteral("browser.sandbox.detail"), body));
        // Keeps the panel at the top; the other states take the full height through their stretch
        // factor of 1.
        column->addStretch(1);
        return true;
    case BrowserScreenModel::Content::empty:
    case BrowserScreenModel::Content::noResults: {
        const bool empty = content == BrowserScreenModel::Content::empty;
        column->addWidget(new EmptyStateView(QStringLiteral("globe"), std::nullopt,
                                             empty ? QStringLiteral("browser.empty.title") : QStringLiteral("browser.noResults.title"),
                                             empty ? QStringLiteral("browser.empty.hint") : QStringLiteral("browser.noResults.hint"), body),
                          1);
        return true;
    }
    case BrowserScreenModel::Content::unavailable:
        // The browsers' places do not exist here, or were not looked at: say so and why, never "none found".
        column->addWidget(makeSourceUnavailableView(QStringLiteral("globe"), std::nullopt, SourceStatus::orNotChecked(status), body), 1);
        return true;
    case BrowserScreenModel::Content::entries:
        break;
    }
    return false;
}

namespace {

// A body's Tab stops in reading order (the order they were made), shown or about to be.
std::vector<QWidget*> browserBodyTabStops(QWidget* body)
{
    // isVisibleTo() asks whether a widget would show if the body did, so the list is also right
    // while the screen itself is hidden. Disabled controls are left out, since Tab skips them.
    std::vector<QWidget*> stops;
    for (QWidget* w : body->findChildren<QWidget*>())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled() && w->isVisibleTo(body))
            stops.push_back(w);
    return stops;
}

} // namespace

// Swaps the screen's body for a fresh one that `fill` builds. `body` is the caller's own pointer:
// it may be null on the first call and points to the new widget on return. What is needed from the
// old body has to be read before it is retired.
void replaceBrowserBody(QWidget* screen, QWidget*& body, QVBoxLayout* screenColumn, int spacing,
                        const std::function<void(QVBoxLayout* column, QWidget* body)>& fill)
{
    // Where the keyboard is, also while a dialog of this window has it (the control that opened
    // it gets it back).
    QWidget* focused = screen->focusWidget();
    // Focus outside the old body is left where it is, so a rebuild in the background does not pull
    // the keyboard into this screen.
    const bool keep = focused && body && body->isAncestorOf(focused);
    // Copied now, because the widget is retired before the name is used.
    const QString focusName = keep ? focused->objectName() : QString();
    qsizetype place = 0;
    if (keep) {
        const auto stops = browserBodyTabStops(body);
        // If the focused widget is not among the stops, being disabled for example, this is the
        // number of stops, which the clamp below turns into the last one.
        place = std::find(stops.begin(), stops.end(), focused) - stops.begin();
    }
    retireBody(body, screenColumn);
    auto* fresh = new QWidget(screen);
    auto* column = new QVBoxLayout(fresh);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    // `body` still holds the old value while this runs, so the callback must build under the
    // widget it is handed and not under the screen's member.
    fill(column, fresh);
    body = fresh;
    screenColumn->addWidget(fresh);
    if (!keep)
        return;
    // Shown now, not when the layout gets to it: a window that comes back to the front before
    // then finds its focus on a hidden control and gives it to the first one of the window.
    fresh->show();
    // The control of the same name; where it went (a row that is working, or no longer
    // listed), the one at its place in reading order, so the keyboard stays on this screen.
    QWidget* next = focusName.isEmpty() ? nullptr : fresh->findChild<QWidget*>(focusName);
    // A control can come back disabled, as a clean button does once its category is held, and
    // cannot take the focus then.
    if (!next || !next->isEnabled()) {
        // The old place is clamped to the new list: place 5 with three stops left gives index 2.
        // The empty list is tested first, as its last index would be -1.
        const auto stops = browserBodyTabStops(fresh);
        // Nothing left to stop at (the last card went): the body itself, so Tab goes on from here.
        next = stops.empty() ? fresh : stops[size_t(std::min<qsizetype>(place, qsizetype(stops.size()) - 1))];
    }
    next->setFocus();
}

namespace {

// One confirmer for all views of the process, made on first use. While it is empty,
// askWithDialog() asks instead.
BrowserView::Confirmer& confirmer()
{
    static BrowserView::Confirmer c;
    return c;
}

// Blocks in the dialog's own event loop until it is answered, so the state may change and the
// screen may be rebuilt before this returns.
bool askWithDialog(const QString& title, const QString& message, QWidget* parent)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    // The title contains the browser's name; as plain text, a "<" in it is shown and not read as
    // markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(title);
    box.setInformativeText(message);
    auto* proceed = box.addButton(UiText::t("browser.confirm.proceed"), QMessageBox::DestructiveRole);
    auto* cancel = box.addButton(UiText::t("Abbrechen"), QMessageBox::RejectRole);
    // Return and Escape both land on cancel, so data goes only after a deliberate choice of the
    // other button.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Closing the dialog in another way is not the proceed button either and counts as no.
    return box.clickedButton() == proceed;
}

// The newline keeps the pair unambiguous: with a dot, "a.b" and "c" would give the same key as "a"
// and "b.c". m_rows, the object names and shownCategories() all rely on this form.
QString rowKey(const QString& bundleID, const QString& categoryKey)
{
    return bundleID + QLatin1Char('\n') + categoryKey;
}

// The clean button: a small rounded chip tinted by the category's safety.
class CleanChip : public EnterPushButton {
public:
    CleanChip(const QString& text, bool safe, QWidget* parent) : EnterPushButton(text, parent), m_safe(safe)
    {
        setFont(Typography::scaledSystemFont(11, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setFlat(true);
        // With a fixed policy a layout gives the chip exactly its sizeHint(), which therefore has
        // to include the padding.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(font());
        // The text is centred, so this leaves 12 pixels at either side and 5 above and below: a
        // text 40 wide and 14 high gives a chip of 64 by 24.
        return {fm.horizontalAdvance(text()) + 24, fm.height() + 10};
    }

protected:
    // Draws the chip without the widget style, so focus and the disabled look, which a style would
    // add, have to be painted here.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const R fill = m_safe ? R::signal : R::warning;
        const R ink = m_safe ? R::accent : R::warning;
        // Fades fill and text alike; a disabled chip's fill ends at 0.15 × 0.4 = 0.06.
        const qreal alpha = isEnabled() ? 1.0 : 0.4;
        p.setPen(hasFocus() ? QPen(Design::color(R::accent), 1.5) : Qt::NoPen);
        p.setBrush(Design::color(fill, 0.15 * alpha));
        // Inset by half the width of the focus pen, so that the 1.5 wide ring is not cut off at
        // the widget's edge.
        p.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), 7, 7);
        p.setPen(Design::color(ink, alpha));
        p.setFont(font());
        p.drawText(rect(), Qt::AlignCenter, text());
    }

private:
    bool m_safe;
};

} // namespace

// Applies to existing views too, since the confirmer is looked up at the click. Passing an empty
// one brings the dialog back.
void BrowserView::setConfirmer(Confirmer c)
{
    confirmer() = std::move(c);
}

BrowserView::BrowserView(AppState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_lookup(new ExplanationLookup(this))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    using F = AppState::Field;
    // Lists the state fields the screen is drawn from; a field read while building but missing
    // here would leave the screen stale. The protected folders belong to it because makeRow()
    // disables buttons by them. It must exist before the first rebuild(), which uses it.
    m_rebuild = new DeferredRebuild(state, {F::browserEntries, F::lastScanDate, F::browserStatus, F::browserCleanupResults,
                                            F::protectedFolders},
                                    this, [this] { rebuild(); });
    // No answer shows nothing. The window is looked up when the answer comes, as the view may have
    // been placed in another one since.
    connect(m_lookup, &ExplanationLookup::answered, this, [this](std::optional<KnowledgeObject> object) {
        if (object)
            MapExplanation::present(m_state, *object, window());
    });
    rebuild();
}

// Changes kept by the view itself (a card folded, a browser found running, a row at work) take the
// same way as changes in the state.
void BrowserView::scheduleRebuild()
{
    m_rebuild->schedule();
}

void BrowserView::checkRunning(const BrowserEntry& entry)
{
    // Taken once when the card first appears; the state asks off the main thread.
    QPointer<BrowserView> self(this);
    // The callback gets a copy of the id, since the entry is a reference into the state's list and
    // may be gone when the answer comes.
    const QString id = entry.bundleID;
    // The answer is dropped if the view is gone, the running state is unknown, the card has left
    // or nothing changed. The contains() test has to come before the index operator, which would
    // insert a card for an unknown id.
    m_state.queryBrowserRunning(entry, [self, id](std::optional<bool> running) {
        if (!self || !running || !self->m_cards.contains(id) || self->m_cards[id].running == *running)
            return;
        self->m_cards[id].running = *running;
        self->scheduleRebuild();
    });
}

// Rebuilds everything from the state: picks the content, carries the card states over, then
// replaces the body.
void BrowserView::rebuild()
{
    m_rebuild->settle();
    const auto& entries = m_state.browserEntries();
    m_content = BrowserScreenModel::content(m_state.services().isDirectBuild, entries, m_state.lastScanDate(), m_state.browserStatus());
    // Cards of browsers that went keep nothing; new ones start open and not running.
    QHash<QString, CardState> cards;
    // A browser that stays listed keeps its card state and is not asked again; one that left and
    // came back is treated as new.
    for (const auto& e : entries) {
        if (m_cards.contains(e.bundleID)) {
            cards.insert(e.bundleID, m_cards.value(e.bundleID));
        } else {
            cards.insert(e.bundleID, CardState());
            // The query starts while m_cards still holds the old cards, and an answer for an id
            // not in there is dropped. This relies on answers coming later, after the assignment
            // below.
            if (m_content == BrowserScreenModel::Content::entries)
                checkRunning(e);
        }
    }
    m_cards = std::move(cards);

    // The callback may capture locals by reference because it is called before
    // replaceBrowserBody() returns. It builds under its own `body` parameter, not under m_body.
    replaceBrowserBody(this, m_body, m_column, 16, [&](QVBoxLayout* column, QWidget* body) {
        // What the clean-ups did stands above the cards: a refused category (or browser) the
        // rescan no longer lists still says why it stayed.
        if (m_content != BrowserScreenModel::Content::sandbox)
            for (const auto& result : m_state.browserCleanupResults())
                column->addWidget(makeReport(BrowserScreenModel::cleanupReport(result), body));
        if (addBrowserStateBody(column, m_content, m_state.browserStatus(), body))
            return;
        // Cards keep the order of the state's entries; the sorting by size in figures() is not
        // used here.
        for (const auto& e : entries)
            column->addWidget(makeCard(e, body));
        column->addStretch(1);
    });
}

// Builds a card from the entry and a copy of its CardState. Its controls do not alter the card
// itself; they change m_cards and ask for a rebuild.
QWidget* BrowserView::makeCard(const BrowserEntry& entry, QWidget* parent)
{
    const CardState state = m_cards.value(entry.bundleID);
    auto* card = new RoundedPanel(Design::color(R::panel), QColor(), 14, parent);
    card->setObjectName(QStringLiteral("card:") + entry.bundleID);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(16, 16, 16, 16);
    header->setSpacing(12);
    header->addWidget(new BrowserIconThumb(entry.bundleID, entry.appURL, 28, card));
    auto* titles = new QVBoxLayout;
    titles->setSpacing(1);
    auto* nameRow = new QHBoxLayout;
    nameRow->setSpacing(6);
    nameRow->addWidget(UiText::label(entry.name, Typography::systemFont(14, QFont::DemiBold), R::text, 1.0, card));
    if (state.running) {
        auto* badge = UiText::label(UiText::t("browser.running.badge"), Typography::systemFont(9, QFont::Bold), R::warning, 1.0, card);
        badge->setContentsMargins(5, 2, 5, 2);
        // A label paints no background by itself; the fill takes the palette's Window colour, set
        // below to a light warning tint.
        badge->setAutoFillBackground(true);
        QPalette pal = badge->palette();
        pal.setColor(QPalette::Window, Design::color(R::warning, 0.15));
        badge->setPalette(pal);
        badge->setObjectName(QStringLiteral("running"));
        nameRow->addWidget(badge);
    }
    nameRow->addStretch(1);
    titles->addLayout(nameRow);
    auto* dataLine = UiText::label(BrowserScreenModel::dataLine(entry), Typography::brandBody(11), R::muted, 1.0, card);
    dataLine->setObjectName(QStringLiteral("dataLine"));
    titles->addWidget(dataLine);
    header->addLayout(titles, 1);

    // The click handlers capture this copy, because `entry` is a reference that need not live
    // until the click.
    const QString id = entry.bundleID;
    auto* details = makePlainButton(UiText::t("Details"), Typography::brandBody(11), Design::color(R::accent), card);
    details->setObjectName(QStringLiteral("details:") + id);
    connect(details, &QAbstractButton::clicked, this, [this, id] {
        m_state.navigate(NavigationTarget::fromSection(AppSection::browser, NavigationDetailTarget::browser(id)),
                         NavigationSource::report);
    });
    header->addWidget(details);
    auto* info = new SymbolButton(QStringLiteral("info.circle"), 13, Design::color(R::muted), UiText::t("browser.row.info.label"), card);
    info->setObjectName(QStringLiteral("info:") + id);
    connect(info, &QAbstractButton::clicked, this, [this] { m_lookup->request(QStringLiteral("browser.cache")); });
    header->addWidget(info);
    auto* expand = new SymbolButton(state.expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down"), 11,
                                    Design::color(R::muted),
                                    UiText::t(state.expanded ? "browser.card.collapse" : "browser.card.expand"), card);
    // The name is the same whether the card is open or folded, so after the rebuild the focus
    // finds the button again and a second press folds it back.
    expand->setObjectName(QStringLiteral("expand:") + id);
    connect(expand, &QAbstractButton::clicked, this, [this, id] {
        m_cards[id].expanded = !m_cards[id].expanded;
        scheduleRebuild();
    });
    header->addWidget(expand);
    column->addLayout(header);

    // A folded card has no rows at all, so cleanButton(), rowHeld() and shownCategories() find
    // nothing for it.
    if (state.expanded) {
        column->addWidget(indentedDividerLine(card));
        const auto safe = BrowserScreenModel::safeCategories(entry);
        const auto caution = BrowserScreenModel::cautionCategories(entry);
        if (!safe.empty())
            column->addWidget(makeGroup(entry, safe, true, card));
        if (!caution.empty()) {
            // The line separates two groups, so it is left out when the caution group stands
            // alone.
            if (!safe.empty())
                column->addWidget(indentedDividerLine(card));
            column->addWidget(makeGroup(entry, caution, false, card));
        }
        if (safe.empty() && caution.empty()) {
            // Padded by its layout: the style sheet resets a label's own margins.
            auto* padded = new QVBoxLayout;
            padded->setContentsMargins(16, 16, 16, 16);
            auto* note = UiText::label(BrowserScreenModel::emptyNote(entry), Typography::brandBody(12), R::muted, 1.0, card);
            note->setObjectName(QStringLiteral("emptyNote"));
            note->setWordWrap(true);
            padded->addWidget(note);
            column->addLayout(padded);
        }
    }
    return card;
}

// Builds a notice from finished texts and reads neither the entries nor the categories, so it
// works for a browser that is no longer listed.
QWidget* BrowserView::makeReport(const BrowserScreenModel::CleanupReport& report, QWidget* parent)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* title = UiText::label(report.title, Typography::brandBody(12, QFont::DemiBold), R::text, 1.0, content);
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(true);
    column->addWidget(title);
    auto* summary = UiText::label(report.summary, Typography::brandBody(12), R::text, 1.0, content);
    summary->setObjectName(QStringLiteral("summary"));
    summary->setWordWrap(true);
    column->addWidget(summary);
    // Without reasons the label is left out, so no empty line stands below the summary.
    if (!report.reasons.isEmpty()) {
        const QString reasons = report.reasons.join(QLatin1Char('\n'));
        auto* why = UiText::label(reasons, Typography::brandBody(12), R::text, 1.0, content);
        why->setObjectName(QStringLiteral("reasons"));
        why->setWordWrap(true);
        why->setToolTip(UiText::plainToolTip(reasons));
        column->addWidget(why);
    }
    auto* box = new DKNoticeBox(DKBadgeTone::warning, content, parent);
    // The same key as the row's, under another prefix, lets cleanupReport() find the box while
    // both are on screen.
    box->setObjectName(QStringLiteral("report:") + rowKey(report.bundleID, report.categoryKey));
    // A Tab stop: the keyboard reads why items stayed, and lands here when the row it was on goes.
    box->setFocusPolicy(Qt::TabFocus);
    // The labels inside take no focus of their own, so the box's accessible name carries the whole
    // text: title, summary and reasons, joined by ". ".
    box->setAccessibleName((QStringList{report.title, report.summary} + report.reasons).join(QStringLiteral(". ")));
    return box;
}

QWidget* BrowserView::makeGroup(const BrowserEntry& entry, const std::vector<BrowserCleanupCategory>& categories, bool safe,
                                QWidget* parent)
{
    auto* group = new QWidget(parent);
    // The suffix tells the two groups of one browser apart.
    group->setObjectName(QStringLiteral("group:") + entry.bundleID + (safe ? QStringLiteral(":safe") : QStringLiteral(":caution")));
    auto* column = new QVBoxLayout(group);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* heading = new QVBoxLayout;
    heading->setContentsMargins(16, 12, 16, 4);
    heading->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    if (!safe) {
        auto* sign = new IconView(group);
        sign->setSymbol(QStringLiteral("exclamationmark.triangle.fill"));
        sign->setColor(Design::color(R::warning));
        sign->setIconSize(10);
        titleRow->addWidget(sign);
    }
    titleRow->addWidget(UiText::label(UiText::t(safe ? "browser.cleanup.safe.title" : "browser.cleanup.caution.title").toUpper(),
                                      Typography::systemFont(10, QFont::DemiBold), safe ? R::muted : R::warning, 1.0, group));
    titleRow->addStretch(1);
    heading->addLayout(titleRow);
    auto* hint = UiText::label(UiText::t(safe ? "browser.cleanup.safe.hint" : "browser.cleanup.caution.hint"),
                               Typography::brandBody(11), R::muted, 1.0, group);
    hint->setWordWrap(true);
    heading->addWidget(hint);
    column->addLayout(heading);
    // The last row gets a line below it too.
    for (const auto& category : categories) {
        column->addWidget(makeRow(entry, category, group));
        column->addWidget(indentedDividerLine(group, 16));
    }
    return group;
}

// Builds a row as name and size, the note if the category is held, and then either the progress
// bar or the clean button. The working state comes from m_rows, so a rebuild during a clean-up
// shows the bar again.
QWidget* BrowserView::makeRow(const BrowserEntry& entry, const BrowserCleanupCategory& category, QWidget* parent)
{
    const QString key = rowKey(entry.bundleID, category.key);
    const RowState state = m_rows.value(key);
    auto* rowWidget = new QWidget(parent);
    rowWidget->setObjectName(QStringLiteral("row:") + key);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(16, 10, 16, 10);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(UiText::label(BrowserScreenModel::categoryName(category), Typography::brandBody(12, QFont::Medium), R::text, 1.0, rowWidget));
    texts->addWidget(UiText::label(UiText::bytes(category.estimatedSize), Typography::brandMono(11), R::muted, 1.0, rowWidget));
    row->addLayout(texts);
    row->addStretch(1);
    // Uses the running state the card holds now; when checkRunning() learns otherwise it schedules
    // a rebuild, and the note and the button follow.
    const auto held = BrowserScreenModel::heldReason(entry, category, m_cards.value(entry.bundleID).running);
    if (held) {
        auto* note = UiText::label(*held, Typography::brandBody(10), R::warning, 1.0, rowWidget);
        note->setObjectName(QStringLiteral("held"));
        note->setWordWrap(true);
        note->setMaximumWidth(360);
        row->addWidget(note, 0, Qt::AlignVCenter);
    }
    // The bar takes the button's place, so a row at work cannot be started again. If the button
    // had the keyboard, replaceBrowserBody() moves the focus to a neighbouring stop.
    if (state.working) {
        auto* progress = new QProgressBar(rowWidget);
        // A range from 0 to 0 makes Qt show a busy indicator without a percentage.
        progress->setRange(0, 0);
        progress->setTextVisible(false);
        progress->setFixedSize(70, 6);
        progress->setObjectName(QStringLiteral("working"));
        row->addWidget(progress);
    } else {
        auto* clean = new CleanChip(UiText::t("browser.row.clean"), category.isSafe, rowWidget);
        clean->setObjectName(QStringLiteral("clean:") + key);
        // Paths that all lie in folders the user protected are not offered.
        const bool protectedPaths = !category.paths.empty()
            && std::all_of(category.paths.begin(), category.paths.end(), [this](const QUrl& p) { return m_state.isProtected(p); });
        clean->setEnabled(!category.paths.empty() && !held && !protectedPaths);
        // The hint explains protected folders alone; a held category already has its note in the
        // row.
        if (protectedPaths)
            clean->setToolTip(CleanupActionModel::notOfferedHint(CleanupActionModel::NotOffered::protectedFolder));
        clean->setAccessibleName(UiText::t("browser.row.clean") + QStringLiteral(", ") + BrowserScreenModel::categoryName(category));
        // Copies, because the entry and category are references into data that a rescan can
        // replace, even while the confirmation is open. What was confirmed is then exactly what
        // clean() receives.
        const BrowserEntry e = entry;
        const BrowserCleanupCategory c = category;
        connect(clean, &QAbstractButton::clicked, this, [this, e, c] {
            // Read at the click, so the message tells the state known now and not the one from
            // when the row was built.
            const bool running = m_cards.value(e.bundleID).running;
            const auto& ask = confirmer() ? confirmer() : askWithDialog;
            if (ask(BrowserScreenModel::confirmationTitle(e, c), BrowserScreenModel::confirmationMessage(e, c, running), window()))
                this->clean(e, c);
        });
        row->addWidget(clean);
    }
    return rowWidget;
}

// Starts the clean-up of one category and returns at once; the row shows as working until the
// callback comes.
void BrowserView::clean(const BrowserEntry& entry, const BrowserCleanupCategory& category)
{
    const QString key = rowKey(entry.bundleID, category.key);
    // A row that is already working is left alone, so a second confirmed click does not start the
    // same clean-up twice.
    if (category.paths.empty() || m_rows.value(key).working)
        return;
    // Set before the state is asked, so that the callback's reset comes after it however soon it
    // runs.
    m_rows[key] = RowState{true};
    const auto ids = BrowserScreenModel::cleanupIdentifiers(entry, category);
    // The work belongs to the state: it finishes (and rescans) even when this screen is gone,
    // and its outcome stays there for the screen shown next.
    QPointer<BrowserView> self(this);
    // Passes on whether the category is held while its browser runs, not whether the browser runs
    // now. The callback ignores the outcome, since rebuild() reads the reports from the state's
    // clean-up results.
    m_state.cleanBrowserCategory(entry, category, BrowserScreenModel::isHeldWhileRunning(category),
                                 BrowserScreenModel::makeItems(category), ids.sourceID, ids.categoryID, ids.displayName,
                                 [self, key](const CleanupOutcome&) {
                                     if (!self)
                                         return;
                                     self->m_rows[key] = RowState{false};
                                     self->scheduleRebuild();
                                 });
    // Brings the progress bar up in place of the button.
    scheduleRebuild();
}

// Null when the card is folded, the category is not listed or the row is working, as no button
// exists then.
QAbstractButton* BrowserView::cleanButton(const QString& bundleID, const QString& categoryKey) const
{
    return m_body ? m_body->findChild<QAbstractButton*>(QStringLiteral("clean:") + rowKey(bundleID, categoryKey)) : nullptr;
}

// Unlike the clean button this exists on folded cards as well, since it sits in the header.
QAbstractButton* BrowserView::expandButton(const QString& bundleID) const
{
    return m_body ? m_body->findChild<QAbstractButton*>(QStringLiteral("expand:") + bundleID) : nullptr;
}

QAbstractButton* BrowserView::detailsButton(const QString& bundleID) const
{
    return m_body ? m_body->findChild<QAbstractButton*>(QStringLiteral("details:") + bundleID) : nullptr;
}

QLabel* BrowserView::rowLabel(const QString& bundleID, const QString& categoryKey, const QString& name) const
{
    // Finds the row first and the label inside it, because names such as "held" occur in several
    // rows.
    auto* row = m_body ? m_body->findChild<QWidget*>(QStringLiteral("row:") + rowKey(bundleID, categoryKey)) : nullptr;
    return row ? row->findChild<QLabel*>(name) : nullptr;
}

QWidget* BrowserView::cleanupReport(const QString& bundleID, const QString& categoryKey) const
{
    return m_body ? m_body->findChild<QWidget*>(QStringLiteral("report:") + rowKey(bundleID, categoryKey)) : nullptr;
}

// Null means that the category is not held or that its row is not on screen.
QLabel* BrowserView::rowHeld(const QString& bundleID, const QString& categoryKey) const
{
    return rowLabel(bundleID, categoryKey, QStringLiteral("held"));
}

// Reads m_rows and not the widgets, so it is right for a folded card and before the scheduled
// rebuild has run.
bool BrowserView::isRowWorking(const QString& bundleID, const QString& categoryKey) const
{
    return m_rows.value(rowKey(bundleID, categoryKey)).working;
}

bool BrowserView::isCardExpanded(const QString& bundleID) const
{
    // An id without a card gives the value of a default CardState.
    return m_cards.value(bundleID).expanded;
}

// Lists the category keys of the rows on screen in the order they were built, the safe group
// before the caution group.
QStringList BrowserView::shownCategories(const QString& bundleID) const
{
    QStringList keys;
    if (!m_body)
        return keys;
    // The newline closes the id, so the rows of "ab" are not taken for those of "a"; what follows
    // it is the category key.
    const QString prefix = QStringLiteral("row:") + bundleID + QLatin1Char('\n');
    for (auto* w : m_body->findChildren<QWidget*>())
        if (w->objectName().startsWith(prefix))
            keys << w->objectName().mid(prefix.size());
    return keys;
}

} // namespace drovenkel
