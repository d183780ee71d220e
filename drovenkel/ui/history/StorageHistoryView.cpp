/*
 * Stacks the history cards and keeps them in step with AppState. A relevant change schedules a
 * rebuild, which asks StorageHistoryModel::make() what to show and creates the cards anew inside a
 * fresh content widget. The timeline is the exception: it moves from the old content to the new
 * one. Clearing the history goes through the state, and its callback sets or removes a failure
 * notice.
 */
#include "ui/history/StorageHistoryView.h"

#include "state/AppState.h"
#include "ui/design/DKNoticeBox.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/shared/HistoryText.h"
#include "ui/history/HistoryWidgets.h"
#include "ui/history/PersonalInsightsView.h"
#include "ui/history/ScanChangeSummaryView.h"
#include "ui/history/StorageForecastView.h"
#include "ui/history/StorageHistoryModel.h"
#include "ui/history/StorageHotspotView.h"
#include "ui/history/StorageStoryView.h"
#include "ui/history/StorageTimelineView.h"
#include "ui/history/TopMoversView.h"
#include "ui/shared/CauseDrillDownSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
namespace W = HistoryWidgets;

StorageHistoryView::StorageHistoryView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        // These are the fields that make() and rebuild() read. A card that draws on another field
        // needs a case here, or it will show old data.
        switch (f) {
        case F::storageSnapshots:
        case F::historicalSnapshots2:
        case F::latestSnapshot2:
        case F::currentInsights:
        case F::currentChangeSummary:
        case F::changeSummaryUnavailableReason:
        case F::currentObservations:
        case F::currentResolutions:
        case F::currentHotspots:
        case F::currentForecast:
        case F::personalInsights:
            scheduleRebuild();
            break;
        default:
            break;
        }
    });
    // Called directly, so the view has its content as soon as it is constructed.
    rebuild();
}

void StorageHistoryView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Loading is requested when the view is shown, not when it is constructed.
    m_state.loadHistoricalSnapshotsIfNeeded();
}

void StorageHistoryView::scheduleRebuild()
{
    // Further changes are dropped while a rebuild is waiting; that one reads the state when it
    // runs and so picks them up too.
    if (m_pending)
        return;
    m_pending = true;
    // One rebuild for the many fields a scan or a clear changes at once.
    QTimer::singleShot(0, this, [this] {
        // A direct rebuild() in the meantime clears the flag, and then this one has nothing left
        // to do.
        if (m_pending)
            rebuild();
    });
}

QString StorageHistoryView::subtitleText() const
{
    // The cast yields null for a null pointer, so without a subtitle label the answer is an empty
    // string.
    const auto* label = qobject_cast<const QLabel*>(m_subtitle.data());
    return label ? label->text() : QString();
}

void StorageHistoryView::rebuild()
{
    m_pending = false;
    const StorageHistoryModel::Screen screen = StorageHistoryModel::make(m_state);
    // Kept for the test at the end. Only the step from filled to empty asks the store again; if
    // that finds nothing, the next rebuild starts out empty and doesn't repeat the request.
    const bool wasEmpty = m_empty;
    m_empty = screen.isEmpty;

    // The timeline keeps its range and selection across rebuilds.
    if (m_timeline)
        m_timeline->setParent(nullptr);
    // The timeline had to be detached first, because deleting the content deletes its children
    // too. Deletion is deferred because the clear button lives in here, and its click may still be
    // running if the callback of clearHistory() comes back at once.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    // These point into the old content. Resetting them leaves null for each card that isn't built
    // this time.
    m_clear = nullptr;
    m_story = nullptr;
    m_changes = nullptr;
    m_movers = nullptr;
    m_hotspots = nullptr;
    m_forecast = nullptr;
    m_personal = nullptr;

    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    // The notice is added before the branch, so it shows above the empty state as well as above
    // the cards.
    if (!m_failure.isEmpty())
        column->addWidget(makeFailureNotice(m_failure, content));

    // The detached timeline has no parent that would free it, so it is deleted here. When history
    // returns, a new one starts without the old range and selection.
    if (screen.isEmpty) {
        delete m_timeline;
        m_timeline = nullptr;
        column->addWidget(new EmptyStateView(QStringLiteral("chart.line.uptrend.xyaxis"), std::nullopt,
                                             QStringLiteral("storage.history.empty.title"),
                                             QStringLiteral("storage.history.empty.hint"), content),
                          1);
    } else {
        auto* header = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* subtitle = UiText::label(HistoryText::plural(QStringLiteral("storage.history.subtitle"), screen.snapshotCount),
                                       Typography::brandBody(12), R::muted, 1.0, content);
        m_subtitle = subtitle;
        texts->addWidget(subtitle);
        auto* retention = UiText::label(UiText::t("storage.history.retention"), Typography::brandBody(11), R::muted, 1.0, content);
        retention->setWordWrap(true);
        texts->addWidget(retention);
        header->addLayout(texts, 1);
        // One colour serves both the button's text and its icon.
        const QColor danger = Design::color(R::danger, 0.8);
        auto* clear = makePlainButton(UiText::t("protocol.clear.all"), Typography::brandBody(12), danger, content);
        clear->setIcon(QIcon(Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("trash")), QSize(12, 12),
                                           danger, devicePixelRatioF())));
        connect(clear, &QAbstractButton::clicked, this, &StorageHistoryView::clearHistory);
        m_clear = clear;
        header->addWidget(clear, 0, Qt::AlignTop);
        column->addLayout(header);

        if (m_timeline)
            m_timeline->setSnapshots(screen.legacySnapshots, m_state.historicalSnapshots2());
        else
            m_timeline = new StorageTimelineView(screen.legacySnapshots, m_state.historicalSnapshots2());
        // Gives the timeline to the new content, whether it was kept or has just been created
        // without a parent.
        m_timeline->setParent(content);
        column->addWidget(m_timeline);
        const auto& c = screen.cards;
        if (c.story) {
            m_story = new StorageStoryView(StorageHistoryModel::storyInsights(m_state.currentInsights()), content);
            column->addWidget(m_story);
        }
        // This card also appears with just a reason, when there is no summary to show.
        if (c.changeSummary) {
            m_changes = new ScanChangeSummaryView(m_state.currentChangeSummary(), m_state.changeSummaryUnavailableReason(),
                                                  m_state.currentObservations(), m_state.currentResolutions(), content);
            column->addWidget(m_changes);
        }
        // The flag implies a summary, which makes the dereference valid; the forecast flag below
        // does the same for its optional.
        if (c.topMovers) {
            m_movers = new TopMoversView(*m_state.currentChangeSummary(), content);
            column->addWidget(m_movers);
        }
        if (c.hotspots) {
            m_hotspots = new StorageHotspotView(m_state.currentHotspots(), m_state.currentObservations(),
                                                m_state.currentResolutions(), content);
            column->addWidget(m_hotspots);
        }
        if (c.forecast) {
            m_forecast = new StorageForecastView(*m_state.currentForecast(), content);
            column->addWidget(m_forecast);
        }
        if (c.personalInsights) {
            m_personal = new PersonalInsightsView(m_state.personalInsights(), content);
            column->addWidget(m_personal);
        }

        auto* note = new QHBoxLayout;
        note->setContentsMargins(0, 4, 0, 0);
        note->setSpacing(8);
        // The icon, its colour and the text all follow the same flag and have to be changed
        // together.
        note->addWidget(W::icon(QString::fromLatin1(screen.hasSchema2Quality ? "checkmark.seal.fill" : "exclamationmark.circle"), 11,
                                screen.hasSchema2Quality ? R::success : R::muted, 1.0, content));
        auto* noteText = UiText::label(UiText::t(screen.hasSchema2Quality ? "history.quality.schema2" : "history.quality.schema1"),
                                       Typography::brandBody(11), R::muted, 1.0, content);
        noteText->setWordWrap(true);
        note->addWidget(noteText, 1);
        column->addLayout(note);
        column->addStretch(1);
    }
    m_content = content;
    m_column->addWidget(content, 1);
    // Falling back to the empty state looks in the store once more.
    if (screen.isEmpty && !wasEmpty && isVisible())
        m_state.loadHistoricalSnapshotsIfNeeded();
}

void StorageHistoryView::clearHistory()
{
    // Nothing is cleared until the user confirms.
    if (!W::confirmDeletion(QStringLiteral("storage.history.clear.confirm.title"), QStringLiteral("storage.history.clear.confirm.body"),
                            this))
        return;
    // The callback may arrive after the view is gone; the QPointer is null by then and the
    // callback returns.
    QPointer<StorageHistoryView> self(this);
    m_state.clearStorageHistory([self](const std::optional<ErrorInfo>& failure) {
        if (!self)
            return;
        const QString text = failure ? UiText::t("storage.history.clear.failed") : QString();
        // The rebuild here is for the notice, so the same text as before needs none. A success
        // after a failure changes the text to empty and removes the notice.
        if (text == self->m_failure)
            return;
        // Stored before the rebuild, which reads it.
        self->m_failure = text;
        self->rebuild();
    });
}

} // namespace drovenkel
