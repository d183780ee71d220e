/*
 * Lets the user tick applications, agree to going online, run the update check and see its
 * results. Changes in AppState arrive through one signal and are gathered into a deferred rebuild,
 * which replaces the old content with cards built anew from the state and the view's own fields.
 * The ticks therefore live in m_selected, not in widgets, and pointers to widgets inside the
 * content hold just until the next rebuild. Ticking, ignoring and restoring update the existing
 * list in place instead. A check passes through requestCheck(), which settles consent before
 * startCheck() hands the selection to AppState.
 */
#include "ui/apps/AppUpdatesView.h"

#include "l10n/L10n.h"
#include "platform/AppIconProvider.h"
#include "platform/DefaultApplication.h"
#include "state/TaskHandle.h"
#include "scan/ExclusionList.h"
#include "state/AppState.h"
#include "ui/apps/AppScreenParts.h"
#include "ui/apps/AppUpdateList.h"
#include "ui/design/Icons.h"
#include "ui/design/IconTable.h"
#include "ui/apps/AppUpdatesModel.h"
#include "ui/design/Design.h"
#include "ui/design/Icons.h"
#include "ui/design/RoundedPanel.h"
#include "ui/design/SharedViews.h"
#include "ui/design/SourceUnavailableView.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
namespace P = AppScreenParts;

namespace {

// A function-local static handed out by reference, so setConsentAsker() can replace the question
// for all views, including those already built.
AppUpdatesView::ConsentAsker& consentAsker()
{
    static AppUpdatesView::ConsentAsker asker = [](const QString& title, const QString& message, QWidget* parent) {
        QMessageBox box(QMessageBox::Information, title, message, QMessageBox::NoButton, parent);
        box.setWindowModality(Qt::WindowModal);
        box.setTextFormat(Qt::PlainText);
        QPushButton* cancel = box.addButton(UiText::t("Abbrechen"), QMessageBox::RejectRole);
        QPushButton* go = box.addButton(UiText::t("updates.privacy.continue"), QMessageBox::AcceptRole);
        // Cancel is both the default and the escape button, so Escape or closing the box does not
        // count as consent. The result is true for the continue button alone.
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
        box.exec();
        return box.clickedButton() == go;
    };
    return asker;
}

AppUpdatesView::UrlOpener& urlOpener()
{
    static AppUpdatesView::UrlOpener opener = [](const QUrl& url) { openWithDefaultApplication(url); };
    return opener;
}

} // namespace

void AppUpdatesView::setConsentAsker(ConsentAsker asker)
{
    consentAsker() = std::move(asker);
}

void AppUpdatesView::setUrlOpener(UrlOpener opener)
{
    urlOpener() = std::move(opener);
}

// A null `exclusions` selects the shared list. State and list are kept as references, so both must
// outlive the view. The selection is prepared before the first rebuild, because the rows and the
// check button are set from m_selected.
AppUpdatesView::AppUpdatesView(AppState& state, ExclusionList* exclusions, QWidget* parent)
    : QWidget(parent), m_state(state), m_exclusions(exclusions ? *exclusions : ExclusionList::shared())
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        if (f == F::installedApps) {
            prepareSelection();
            scheduleRebuild();
        } else if (f == F::appUpdates || f == F::isCheckingUpdates || f == F::installedAppsStatus || f == F::lastScanDate) {
            scheduleRebuild();
        }
    });
    prepareSelection();
    rebuild();
}

// Carries the ticks over to a changed set of candidates. A change of the installed applications
// that leaves the candidate IDs alone keeps the ticks as they are. With no candidates both fields
// are emptied, so the next non-empty list starts without earlier ticks.
void AppUpdatesView::prepareSelection()
{
    const auto candidates = AppUpdatesModel::candidateApps(m_state.installedApps());
    const QStringList ids = AppUpdatesModel::candidateIDs(candidates);
    if (candidates.empty()) {
        m_selected.clear();
        m_candidateIDs.clear();
        return;
    }
    if (ids == m_candidateIDs)
        return;
    // The old ticks and the old IDs go in together, so m_candidateIDs must be overwritten after
    // this call, not before. Going from [a, b] to [a, b, c], the call still gets [a, b] as the
    // previous IDs.
    m_selected = AppUpdatesModel::prepareSelection(m_exclusions, candidates, m_selected, m_candidateIDs);
    m_candidateIDs = ids;
}

// The first change sets m_pending and starts a zero timer; later ones return early until the
// rebuild has run. Three state changes in a row thus cost one rebuild. The timer is bound to this
// view and does not fire once the view is destroyed.
void AppUpdatesView::scheduleRebuild()
{
    if (m_pending)
        return;
    m_pending = true;
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            rebuild();
    });
}


AppUpdateListView* AppUpdatesView::resultList() const
{
    return m_content ? m_content->findChild<AppUpdateListView*>() : nullptr;
}

// isHidden() asks whether the label itself was hidden, not whether it is on screen, so the text is
// also reported while the window is not shown.
QString AppUpdatesView::saveErrorText() const
{
    return m_saveError && !m_saveError->isHidden() ? m_saveError->text() : QString();
}

QString AppUpdatesView::bannerText() const
{
    return m_banner ? m_banner->text() : QString();
}

void AppUpdatesView::requestCheck()
{
    if (m_state.isCheckingUpdates() || m_selected.isEmpty())
        return;
    if (m_state.isUpdatePrivacyAcknowledged()) {
        startCheck();
        return;
    }
    const bool direct = m_state.services().isDirectBuild;
    const QString message = UiText::t(direct ? "updates.privacy.message" : "updates.privacy.message.appstore");
    if (!consentAsker()(UiText::t("updates.privacy.title"), message, this))
        return;
    m_state.acknowledgeUpdatePrivacy();
    startCheck(); // this very check is agreed to, also where the agreement is not kept
}

void AppUpdatesView::startCheck()
{
    // Tested again because the consent question can run its own event loop: meanwhile the
    // applications may have changed and left m_selected empty, or a check may have begun.
    if (m_state.isCheckingUpdates() || m_selected.isEmpty())
        return;
    const AppUpdatesModel::ExclusionSets sets = AppUpdatesModel::exclusionSets(m_exclusions.updateExclusions());
    m_state.startAppUpdateCheck(m_state.installedApps(), m_selected, sets.installationIDs, sets.legacyBundleIDs, true);
}

// Drops the tick even if saving failed. An ID that matches no installed application changes
// neither the exclusions nor the save note; the rows are merely refreshed.
void AppUpdatesView::ignorePermanently(const QString& appID)
{
    for (const auto& app : m_state.installedApps()) {
        if (app.id.rawValue != appID)
            continue;
        showSaveResult(m_exclusions.excludeFromUpdates(app));
        m_selected.remove(app.id);
        break;
    }
    refreshSelection();
}

// An application can be excluded under its installation ID, under its bundle ID as a legacy entry,
// or both, so both are lifted. Whether the legacy entry is gone is found by asking the list again.
// The application is then ticked, whatever the save result.
void AppUpdatesView::restoreFromPermanent(const QString& appID)
{
    bool saved = m_exclusions.removeUpdateExclusion(appID);
    for (const auto& app : m_state.installedApps()) {
        if (app.id.rawValue == appID && app.bundleID && m_exclusions.isLegacyUpdateExcluded(*app.bundleID)) {
            m_exclusions.removeLegacyUpdateExclusion(*app.bundleID);
            saved = saved && !m_exclusions.isLegacyUpdateExcluded(*app.bundleID);
        }
    }
    showSaveResult(saved);
    m_selected.insert(AppInstallationID{appID});
    refreshSelection();
}

// Updates the card's widgets without building new ones. m_saveError is created together with
// m_selectionList, so testing the list covers both; the check button is tested separately because
// it is null while a check runs.
void AppUpdatesView::refreshSelection()
{
    if (!m_selectionList) {
        scheduleRebuild();
        return;
    }
    m_selectionList->listModel()->setRows(selectionRows());
    m_saveError->setVisible(m_saveFailed);
    if (m_checkButton)
        m_checkButton->setEnabled(!m_selected.isEmpty());
}

// Stores the result alone; the label follows in refreshSelection(), so call this first. A later
// successful save clears the note.
void AppUpdatesView::showSaveResult(bool saved)
{
    // The change holds for this session either way; the user learns it will not survive a restart.
    m_saveFailed = !saved;
}

std::vector<AppUpdatesSelectionModel::Row> AppUpdatesView::selectionRows() const
{
    std::vector<AppUpdatesSelectionModel::Row> rows;
    for (const auto& app : AppUpdatesModel::candidateApps(m_state.installedApps())) {
        const bool permanent = m_exclusions.isUpdateExcluded(app);
        // Exclusion wins over a tick: an excluded application that is still in m_selected gets
        // permanent = true and included = false.
        rows.push_back({app.id, app.name, permanent, !permanent && m_selected.contains(app.id)});
    }
    return rows;
}

QWidget* AppUpdatesView::buildSelectionCard(QWidget* parent)
{
    auto* card = new RoundedPanel(Design::color(R::panel), QColor(), 14, parent);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(8);
    column->addWidget(UiText::label(UiText::t("updates.selection.title"), Typography::brandBody(12, QFont::DemiBold), R::text, 1.0, card));
    m_saveError = P::note(UiText::t("updates.selection.save-failed"), 11, card);
    UiText::setColor(m_saveError, Design::color(R::danger));
    m_saveError->setVisible(m_saveFailed);
    column->addWidget(m_saveError);

    m_selectionList = new AppUpdatesSelectionList(card);
    m_selectionList->listModel()->setRows(selectionRows());
    connect(m_selectionList, &AppUpdatesSelectionList::includedChanged, this, [this](const AppInstallationID& id, bool on) {
        on ? (void)m_selected.insert(id) : (void)m_selected.remove(id);
        // Only the check button follows; the list already shows the tick.
        if (m_checkButton)
            m_checkButton->setEnabled(!m_selected.isEmpty());
    });
    connect(m_selectionList, &AppUpdatesSelectionList::ignoreRequested, this, [this](const QString& id) { ignorePermanently(id); });
    connect(m_selectionList, &AppUpdatesSelectionList::restoreRequested, this, [this](const QString& id) { restoreFromPermanent(id); });
    column->addWidget(m_selectionList);
    return card;
}

// Builds either a progress row with a cancel button or the check button with a count, and leaves
// the pointer to the other button null. The bar does not switch in place; a change of
// isCheckingUpdates leads to a rebuild.
QWidget* AppUpdatesView::buildCheckBar(QWidget* parent)
{
    auto* card = new RoundedPanel(Design::color(R::panel), QColor(), 14, parent);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(14, 14, 14, 14);
    row->setSpacing(14);
    m_checkButton = nullptr;
    m_cancelButton = nullptr;
    if (m_state.isCheckingUpdates()) {
        row->addWidget(P::loadingRow(QStringLiteral("updates.checking"), card));
        m_cancelButton = makeSecondaryButton(UiText::t("Abbrechen"), card);
        connect(m_cancelButton, &QPushButton::clicked, this, [this] { m_state.cancelAppUpdateCheck(); });
        row->addWidget(m_cancelButton);
    } else {
        m_checkButton = makePrimarySmallButton(UiText::t("updates.check.button"), card);
        m_checkButton->setIcon(Icons::icon(DKIcon::refresh, Design::onFill(Design::color(R::accent)), Design::color(R::muted)));
        m_checkButton->setEnabled(!m_selected.isEmpty());
        connect(m_checkButton, &QPushButton::clicked, this, [this] { requestCheck(); });
        row->addWidget(m_checkButton);
        row->addWidget(UiText::label(L10n::plural(QStringLiteral("updates.app.count"), qint64(m_state.installedApps().size()), UiText::locale()), Typography::brandBody(12), R::muted, 1.0, card));
    }
    row->addStretch(1);
    return card;
}

// Icons arrive in two passes: an entry whose icon source is not known yet gets an empty icon now,
// and when the background lookup has delivered, a rebuild fills it in.
QWidget* AppUpdatesView::buildResults(QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_banner = nullptr;
    const qint64 available = AppUpdatesModel::availableCount(m_state.appUpdates());
    if (available > 0) {
        auto* banner = new RoundedPanel(Design::color(R::warning, 0.1), QColor(), 8, w);
        auto* line = new QHBoxLayout(banner);
        line->setContentsMargins(12, 12, 12, 12);
        line->setSpacing(8);
        line->addWidget(P::symbol(QStringLiteral("exclamationmark.circle.fill"), 14, Design::color(R::warning), banner));
        m_banner = UiText::label(L10n::plural(QStringLiteral("updates.available.count"), available, UiText::locale()),
                                 Typography::brandBody(12, QFont::Medium), R::text, 1.0, banner);
        line->addWidget(m_banner, 1);
        column->addWidget(banner);
        column->addSpacing(6);
    }
    auto* list = new AppUpdateListView(w);
    list->setOpener([](const QUrl& url) { urlOpener()(url); });
    std::vector<QIcon> icons;
    std::vector<std::tuple<QString, std::optional<QString>, QString>> missing;
    for (const auto& entry : m_state.appUpdates()) {
        const QString path = entry.app.url.toLocalFile();
        if (const auto it = m_iconSources.constFind(path); it != m_iconSources.constEnd()) {
            icons.push_back(AppIconProvider::iconFor(*it));
        } else {
            // An empty icon holds the place, keeping icon and entry at the same index. With the
            // second of three sources unknown, the vector still has three elements.
            icons.emplace_back();
            if (!m_iconsRequested.contains(path)) {
                // Marked before the lookup starts, so a rebuild while it runs does not start
                // another for the same path.
                m_iconsRequested.insert(path);
                missing.emplace_back(path, entry.app.bundleID, entry.app.name);
            }
        }
    }
    list->listModel()->setEntries(m_state.appUpdates(), std::move(icons));
    if (!missing.empty()) {
        // Where the icons come from is worked out off the main thread, once per application.
        QPointer<AppUpdatesView> self(this);
        runInBackground(
            this,
            [missing] {
                QHash<QString, AppIconSource> sources;
                for (const auto& [path, bundleID, name] : missing)
                    sources.insert(path, AppIconProvider::locate(path, bundleID, name));
                return sources;
            },
            [self](Outcome<QHash<QString, AppIconSource>> out) {
                // The view may be gone when the result arrives; the QPointer is then null.
                if (!self || !out.value)
                    return;
                self->m_iconSources.insert(*out.value);
                self->scheduleRebuild();
            });
    }
    list->setAccessibleName(UiText::t("updates.results.title"));
    column->addWidget(list);
    return w;
}

// Switches between two arrangements. Without applications, a status or empty view sits directly in
// m_column; with them, m_scroll sits there and the content lives inside its host widget. The
// widget pointers are cleared first, because they refer to the content about to be replaced.
void AppUpdatesView::rebuild()
{
    m_pending = false;
    m_checkButton = m_cancelButton = nullptr;
    m_saveError = m_banner = nullptr;
    m_selectionList = nullptr;
    if (m_state.installedApps().empty()) {
        if (m_scroll) {
            m_scroll->hide();
            m_column->removeWidget(m_scroll);
            m_scroll->deleteLater();
            m_scroll = nullptr;
        }
        if (m_content)
            m_content->deleteLater();
        // Before a scan there is nothing to check yet; after one, the screen says what it found.
        const QString symbol = QStringLiteral("arrow.clockwise.circle");
        switch (AppUpdatesModel::noApps(m_state.lastScanDate().has_value(), m_state.installedAppsStatus())) {
        case AppUpdatesModel::NoApps::notChecked:
            m_content = makeSourceUnavailableView(symbol, std::nullopt, SourceStatus::orNotChecked(m_state.installedAppsStatus()), this);
            break;
        case AppUpdatesModel::NoApps::noneFound:
            m_content = new EmptyStateView(symbol, std::nullopt, QStringLiteral("apps.dashboard.empty.title"),
                                           QStringLiteral("updates.noapps.hint"), this);
            break;
        case AppUpdatesModel::NoApps::noScan:
            m_content = new EmptyStateView(symbol, std::nullopt, QStringLiteral("updates.empty.title"),
                                           QStringLiteral("updates.empty.hint"), this);
            break;
        }
        m_column->addWidget(m_content);
        m_content->show();
        return;
    }
    if (!m_scroll) {
        if (m_content) {
            m_content->hide();
            m_column->removeWidget(m_content);
            m_content->deleteLater();
            // Set to null so that the removal further down does not look for this view in the
            // host's layout, where it never was.
            m_content = nullptr;
        }
        // The screen scrolls itself (the window gives it no scroll view). It stays while the
        // content is rebuilt, so a click in a long list keeps its place.
        m_scroll = new QScrollArea(this);
        m_scroll->setWidgetResizable(true);
        m_scroll->setFrameShape(QFrame::NoFrame);
        m_scroll->viewport()->setAutoFillBackground(false);
        auto* host = new QWidget;
        host->setAutoFillBackground(false);
        auto* hostColumn = new QVBoxLayout(host);
        hostColumn->setContentsMargins(0, 0, 0, 0);
        m_scroll->setWidget(host);
        m_column->addWidget(m_scroll);
        m_scroll->show();
    }
    QWidget* host = m_scroll->widget();
    // Read before the old content goes, as a smaller scroll range would clamp the value.
    const int position = m_scroll->verticalScrollBar()->value();
    // Leaves the layout at once, so it takes no space beside the new content; the deletion itself
    // waits for the event loop.
    if (m_content) {
        m_content->hide();
        host->layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    auto* content = new QWidget(host);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* notice = new RoundedPanel(Design::color(R::accent, 0.08), QColor(), 8, content);
    auto* noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(12, 12, 12, 12);
    noticeRow->setSpacing(10);
    noticeRow->addWidget(P::symbol(QStringLiteral("network"), 14, Design::color(R::accent), notice), 0, Qt::AlignTop);
    noticeRow->addWidget(P::note(UiText::t(m_state.services().isDirectBuild ? "updates.privacy.notice" : "updates.privacy.notice.appstore"),
                                 11, notice),
                         1);
    column->addWidget(notice);
    column->addWidget(buildSelectionCard(content));
    column->addWidget(buildCheckBar(content));
    if (!m_state.appUpdates().empty())
        column->addWidget(buildResults(content));
    column->addStretch(1);
    P::pressOnEnterBelow(content);
    host->layout()->addWidget(content);
    content->show();
    m_content = content;
    // setValue() clamps to the present range, so the layout is brought up to date first; otherwise
    // the old position could be cut to a range that does not fit the new content.
    host->layout()->activate();
    m_scroll->verticalScrollBar()->setValue(position);
}

} // namespace drovenkel
