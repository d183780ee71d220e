/*
 * Shows the device backups known to AppState and lets the user search for them and remove them one
 * at a time. The header's buttons start and cancel the search in AppState; a DeferredRebuild
 * watches the backup fields there, and rebuild() then replaces the whole body with one drawn from
 * the new state. IOSBackupsScreenModel picks the kind of content, and rebuild() lays out the
 * widgets for it. Removals report to m_lastOutcome, whose change also schedules a rebuild. Since
 * widgets last for one build, card() and its siblings find them in the current body by object name
 * and URL property.
 */
#include "ui/backups/IOSBackupsView.h"

#include "l10n/L10n.h"
#include "l10n/SourceStatusText.h"
#include "state/AppState.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/CleanupActionModel.h"
#include "ui/design/CleanupOutcomeView.h"
#include "ui/design/DKNoticeBox.h"
#include "ui/design/DeferredRebuild.h"
#include "ui/design/Design.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/Icons.h"
#include "ui/design/PanelParts.h"
#include "ui/design/PathActions.h"
#include "ui/design/RoundedPanel.h"
#include "ui/design/ScreenCleanupOutcome.h"
#include "ui/design/SharedViews.h"
#include "ui/design/SourceUnavailableView.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

const QString kSymbol = QStringLiteral("iphone");
// Dynamic property that ties a card and its remove button to the backup's URL. makeCard() writes
// it, and cardURLs(), card() and removeButton() read it back, so a change to its type has to be
// made on both sides.
const char* const kBackupURL = "dkBackupURL";

QLabel* iosBackupsLabel(const QString& text, const QFont& font, R role, QWidget* parent)
{
    auto* l = UiText::label(text, font, role, 1.0, parent);
    l->setWordWrap(true);
    return l;
}

// A figure of the summary row: its caption over its value.
QVBoxLayout* figure(const char* captionKey, const QString& value, Qt::Alignment alignment, QWidget* parent)
{
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    auto* caption = UiText::label(UiText::t(captionKey), Typography::brandBody(12), R::muted, 1.0, parent);
    caption->setAlignment(alignment);
    column->addWidget(caption);
    auto* figure = UiText::label(value, Typography::brandDisplay(20, QFont::DemiBold), R::text, 1.0, parent);
    figure->setAlignment(alignment);
    column->addWidget(figure);
    return column;
}

} // namespace

// m_lastOutcome and m_rebuild both have to exist before the first rebuild(), which reads the one
// and calls settle() on the other without a null test.
IOSBackupsView::IOSBackupsView(AppState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_lastOutcome(new ScreenCleanupOutcome(state, {AppState::Field::iosBackupEntries}, this))
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    using F = AppState::Field;
    // These are the state fields that rebuild() and its helpers draw from, apart from the
    // services. A further field shown on the screen needs a place here, or a change to it alone
    // would leave the old picture standing.
    m_rebuild = new DeferredRebuild(
        state, {F::iosBackupEntries, F::iosBackupAnalysisState, F::iosBackupLastAnalyzedAt, F::iosBackupSourceStatus}, this,
        [this] { rebuild(); });
    connect(m_lastOutcome, &ScreenCleanupOutcome::changed, m_rebuild, &DeferredRebuild::schedule);
    rebuild();
}

// A store build draws no header, so it has no button that starts a search. For the other contents
// the cancel call goes out whether or not a search is running.
IOSBackupsView::~IOSBackupsView()
{
    // Leaving the screen stops a running search; earlier results stay.
    if (m_content != IOSBackupsScreenModel::Content::storeBuild)
        m_state.cancelIOSBackupAnalysis();
}

// Empty before a first removal, and again once a rebuild has cleared the outcome because a search
// is running.
QString IOSBackupsView::lastOutcomeText() const
{
    const auto& outcome = m_lastOutcome->outcome();
    return outcome ? CleanupActionModel::outcomeText(*outcome) : QString();
}

// Builds the body anew on each call instead of patching it. The order matters: the focus is
// checked while the old body still stands, then that body is retired and the pointers into it are
// dropped before new widgets are made.
void IOSBackupsView::rebuild()
{
    const auto& entries = m_state.iosBackupEntries();
    const auto& analysis = m_state.iosBackupAnalysisState();
    const auto& status = m_state.iosBackupSourceStatus();
    // A new search makes the last removal's note old news at its start, before its list comes.
    if (analysis.kind() == OnDemandAnalysisState::Kind::running)
        m_lastOutcome->clear();
    m_rebuild->settle();
    m_content = IOSBackupsScreenModel::content(m_state.services().isDirectBuild, entries, analysis, status,
                           m_state.iosBackupLastAnalyzedAt().has_value());
    // The keyboard stays on the screen when the control it was on is drawn anew or its card
    // went away: it lands on the header's button.
    QWidget* focused = QApplication::focusWidget();
    // Asked before retireBody(), since the focus is measured against the old body. On the first
    // build m_body is null and the answer is false, so opening the screen does not pull the focus
    // to it.
    const bool hadFocus = m_body && focused && m_body->isAncestorOf(focused);
    retireBody(m_body, m_column);
    // These pointed into the body just retired. makeHeader() sets the buttons again and the
    // results case may set the strip; in a store build all three stay null, which is what the
    // accessors then return.
    m_start = m_cancel = nullptr;
    m_errorStrip = nullptr;

    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_body = body;
    m_column->addWidget(body);
    if (m_content == IOSBackupsScreenModel::Content::storeBuild) {
        column->addWidget(new EmptyStateView(kSymbol, std::nullopt, QStringLiteral("iosbackups.directonly.title"),
                                             QStringLiteral("iosbackups.directonly.subtitle"), body),
                          1);
        return;
    }
    column->addWidget(makeHeader(body));

    auto* below = new QWidget(body);
    auto* rest = new QVBoxLayout(below);
    rest->setContentsMargins(20, 16, 20, 20);
    rest->setSpacing(12);
    if (const auto& outcome = m_lastOutcome->outcome()) {
        auto* text = new CleanupOutcomeView(Typography::brandBody(12), below);
        text->setObjectName(QStringLiteral("iosbackups-outcome"));
        text->showOutcome(*outcome);
        // One failed item is enough for the warning tone: four moved and one failed still gives a
        // warning. Success needs an empty failed list.
        rest->addWidget(new DKNoticeBox(outcome->failed.empty() ? DKBadgeTone::success : DKBadgeTone::warning, text, below));
    }
    switch (m_content) {
    case IOSBackupsScreenModel::Content::results: {
        // The error appears as a strip above results that are still listed, instead of replacing
        // them. Content::failed uses the same subtitle on a screen without cards.
        if (IOSBackupsScreenModel::showsErrorStrip(entries, analysis)) {
            auto* text = iosBackupsLabel(UiText::t("analysis.error.subtitle"), Typography::brandBody(12), R::muted, below);
            m_errorStrip = new DKNoticeBox(DKBadgeTone::warning, text, below);
            m_errorStrip->setObjectName(QStringLiteral("iosbackups-error"));
            rest->addWidget(m_errorStrip);
        }
        if (const auto partial = IOSBackupsScreenModel::partialResultStatus(entries, status)) {
            // Some backups could not be read: the list is not the whole story.
            auto* text = iosBackupsLabel(SourceStatusText::reason(*partial, UiText::locale()), Typography::brandBody(12), R::muted, below);
            rest->addWidget(new DKNoticeBox(DKBadgeTone::warning, text, below));
        }
        auto* summary = new QHBoxLayout;
        summary->setSpacing(24);
        summary->addLayout(figure("iosbackups.total.label", UiText::bytes(IOSBackupsScreenModel::totalSize(entries)), Qt::AlignLeft, below));
        summary->addStretch(1);
        summary->addLayout(figure("iosbackups.count.label", QString::number(entries.size()), Qt::AlignRight, below));
        rest->addLayout(summary);
        rest->addWidget(dividerLine(below));
        auto* hint = new QHBoxLayout;
        hint->setSpacing(12);
        hint->addWidget(symbolIcon(QStringLiteral("exclamationmark.triangle"), 14, R::warning, below), 0, Qt::AlignTop);
        hint->addWidget(iosBackupsLabel(UiText::t("iosbackups.manage.hint"), Typography::brandBody(12), R::muted, below), 1);
        rest->addLayout(hint);
        rest->addWidget(dividerLine(below));
        // Cards follow the order of the entries as given, with no sorting here. cardURLs() reports
        // the same order, because findChildren() returns siblings in the order they were added.
        for (const auto& entry : entries)
            rest->addWidget(makeCard(entry, below));
        rest->addStretch(1);
        break;
    }
    case IOSBackupsScreenModel::Content::neverAnalyzed:
        rest->addWidget(new EmptyStateView(kSymbol, std::nullopt, QStringLiteral("iosbackups.manual.empty.title"),
                                           QStringLiteral("iosbackups.manual.empty.subtitle"), below),
                        1);
        break;
    case IOSBackupsScreenModel::Content::running:
        rest->addWidget(makePlaceholderView(AppSection::iosBackups, true, below), 1);
        break;
    case IOSBackupsScreenModel::Content::noBackups:
        rest->addWidget(new EmptyStateView(kSymbol, std::nullopt, QStringLiteral("iosbackups.empty.title"),
                                           QStringLiteral("iosbackups.empty.subtitle"), below),
                        1);
        break;
    case IOSBackupsScreenModel::Content::sourceUnavailable:
        // The folder was not there to look at, or could not be read: say which and why.
        rest->addWidget(makeSourceUnavailableView(kSymbol, std::nullopt, status.value_or(SourceStatus()), below), 1);
        break;
    case IOSBackupsScreenModel::Content::failed:
        rest->addWidget(new EmptyStateView(kSymbol, std::nullopt, QStringLiteral("analysis.error.title"),
                                           QStringLiteral("analysis.error.subtitle"), below),
                        1);
        break;
    case IOSBackupsScreenModel::Content::storeBuild:
        break;
    }
    // The header stays; the cards scroll below it.
    auto* scroll = new QScrollArea(body);
    // With resizing on, the content takes the width of the viewport, so labels wrap and long names
    // are shortened. Otherwise it would keep its own width, and what lay past the edge would have
    // no bar to reach it.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    scroll->setWidget(below);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget() turns this property on for the widget it takes, so switching it off
    // has to come after that call; done earlier, it would be undone.
    below->setAutoFillBackground(false);
    column->addWidget(scroll, 1);

    if (hadFocus) {
        // The cancel button takes the focus when there is no start button. If both are null, the
        // focus is left where it is.
        if (auto* next = m_start ? m_start : m_cancel)
            next->setFocus(Qt::OtherFocusReason);
    }
}

QWidget* IOSBackupsView::makeHeader(QWidget* parent)
{
    auto* bar = new HeaderBar(parent);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(20, 12, 20, 12);
    row->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(iosBackupsLabel(UiText::t("iosbackups.manual.title"), Typography::brandBody(14, QFont::DemiBold), R::text, bar));
    texts->addWidget(iosBackupsLabel(UiText::t("iosbackups.manual.subtitle"), Typography::brandBody(12), R::muted, bar));
    if (const auto& at = m_state.iosBackupLastAnalyzedAt()) {
        auto* when = UiText::label(L10n::lastAnalyzed(L10n::formatAbbreviatedDateTime(*at, UiText::locale()), UiText::locale()),
                                   Typography::brandBody(11), R::muted, 1.0, bar);
        when->setObjectName(QStringLiteral("iosbackups-last-analyzed"));
        texts->addWidget(when);
    }
    row->addLayout(texts, 1);
    // The caption key depends on the entries and the search state, which is one reason the header
    // is drawn anew with the body. The callbacks only call into AppState; the screen follows
    // through the rebuild that a state change sets off.
    const AnalysisControls controls = addAnalysisControls(
        row, bar, IOSBackupsScreenModel::startButtonKey(m_state.iosBackupEntries(), m_state.iosBackupAnalysisState()), QStringLiteral("iosbackups"),
        [this] { m_state.startIOSBackupAnalysis(); }, [this] { m_state.cancelIOSBackupAnalysis(); });
    m_start = controls.start;
    m_cancel = controls.cancel;
    return bar;
}

QWidget* IOSBackupsView::makeCard(const IOSBackupEntry& entry, QWidget* parent)
{
    auto* card = new RoundedPanel(Design::color(R::panel), Design::color(R::divider), 14, parent);
    card->setObjectName(QStringLiteral("iosbackups-card"));
    card->setProperty(kBackupURL, entry.url);
    card->setAccessibleName(entry.deviceName);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* head = new QHBoxLayout;
    head->setContentsMargins(16, 16, 16, 16);
    head->setSpacing(14);
    auto* phone = symbolIcon(kSymbol, 20, R::accent, card);
    phone->setBoxSize({32, 24});
    head->addWidget(phone);
    auto* names = new QVBoxLayout;
    names->setSpacing(2);
    // Names come from the device: plain text, shortened in the middle when they do not fit.
    auto* name = new ElidedLabel(entry.deviceName, Qt::ElideMiddle, Design::color(R::text), card);
    name->setFont(Typography::brandBody(13, QFont::DemiBold));
    name->setObjectName(QStringLiteral("iosbackups-device"));
    names->addWidget(name);
    if (entry.lastBackupDate)
        names->addWidget(UiText::label(L10n::mediumDate(*entry.lastBackupDate, UiText::locale()), Typography::brandBody(12),
                                       R::muted, 1.0, card));
    if (const QString detail = IOSBackupsScreenModel::detailLine(entry); !detail.isEmpty()) {
        auto* detailLabel = new ElidedLabel(detail, Qt::ElideRight, Design::color(R::muted), card);
        detailLabel->setFont(Typography::brandMono(11));
        detailLabel->setObjectName(QStringLiteral("iosbackups-detail"));
        names->addWidget(detailLabel);
    }
    head->addLayout(names, 1);
    auto* sizes = new QVBoxLayout;
    sizes->setSpacing(2);
    auto* size = UiText::label(UiText::bytes(entry.size), Typography::brandMono(13, QFont::DemiBold), R::text, 1.0, card);
    size->setAlignment(Qt::AlignRight);
    sizes->addWidget(size);
    auto* caption = UiText::label(UiText::t("iosbackups.backup.size"), Typography::brandBody(11), R::muted, 1.0, card);
    caption->setAlignment(Qt::AlignRight);
    sizes->addWidget(caption);
    head->addLayout(sizes);
    column->addLayout(head);

    auto* divider = new QHBoxLayout;
    divider->setContentsMargins(16, 0, 16, 0);
    divider->addWidget(dividerLine(card));
    column->addLayout(divider);

    auto* actions = new QHBoxLayout;
    actions->setContentsMargins(16, 8, 16, 10);
    actions->setSpacing(12);
    actions->addWidget(new PathActions(entry.url.toLocalFile(), entry.url, card), 0, Qt::AlignVCenter);
    actions->addStretch(1);
    CleanupActionButton::Config config;
    config.title = UiText::t("iosbackups.delete");
    // One item goes to the button, so it concerns this backup alone. URL, size and identity are
    // those of the entry at this build; a changed list brings a new card with new values.
    config.items = {CleanupItem(entry.url, entry.size, PathGuard::Purpose::general, entry.identity)};
    config.sourceID = QStringLiteral("ios-backups");
    config.categoryID = QStringLiteral("backup");
    config.displayName = entry.deviceName;
    // A device's backups here may be all there is of it: say so before anything moves.
    config.additionalWarning = L10n::format(UiText::t("iosbackups.delete.onlyBackup"), {entry.deviceName});
    // Whether the button is enabled is decided at build time. That keeps up with the search
    // because the analysis state is among the watched fields, so a change to it draws the card
    // anew.
    auto* remove = new CleanupActionButton(m_state, std::move(config), card);
    remove->setObjectName(QStringLiteral("iosbackups-remove"));
    // A search that runs meanwhile may list the folder again (or count it half-moved): nothing
    // moves until it is over.
    remove->setEnabled(m_state.iosBackupAnalysisState().kind() != OnDemandAnalysisState::Kind::running);
    remove->setProperty(kBackupURL, entry.url);
    // The card goes with a backup that moved: the screen shows what happened.
    remove->reportTo(m_lastOutcome);
    actions->addWidget(remove, 0, Qt::AlignVCenter);
    column->addLayout(actions);
    return card;
}

QList<QUrl> IOSBackupsView::cardURLs() const
{
    QList<QUrl> urls;
    if (!m_body)
        return urls;
    // Looking under m_body rather than the whole view keeps widgets of an earlier body out of the
    // answer.
    for (auto* c : m_body->findChildren<QWidget*>(QStringLiteral("iosbackups-card")))
        urls << c->property(kBackupURL).toUrl();
    return urls;
}

QWidget* IOSBackupsView::card(const QUrl& backup) const
{
    if (!m_body)
        return nullptr;
    // URLs are compared as QUrl values, so the same folder written with and without a trailing
    // slash does not match. Pass a URL as it stands in an entry or in cardURLs().
    for (auto* c : m_body->findChildren<QWidget*>(QStringLiteral("iosbackups-card")))
        if (c->property(kBackupURL).toUrl() == backup)
            return c;
    return nullptr;
}

// Null when no card for that backup is shown, for instance in a store build. The button belongs to
// the current body, so the pointer is not to be kept across a rebuild.
CleanupActionButton* IOSBackupsView::removeButton(const QUrl& backup) const
{
    if (!m_body)
        return nullptr;
    for (auto* b : m_body->findChildren<CleanupActionButton*>(QStringLiteral("iosbackups-remove")))
        if (b->property(kBackupURL).toUrl() == backup)
            return b;
    return nullptr;
}

} // namespace drovenkel
