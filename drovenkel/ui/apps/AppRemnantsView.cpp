/*
 * Shows the remnants screen by building a new content widget from the model at each rebuild and
 * swapping it for the previous one. A change of the remnants, their search status or the installed
 * applications queues a rebuild for the next turn of the event loop, so several changes in one
 * turn cost one rebuild. In the list, a panel ends in a removal button or, if its application is
 * back, in a warning line. Each button carries a recheck that collects the installed bundle ids
 * anew, since the screen's own answer may be old by then.
 */
#include "ui/apps/AppRemnantsView.h"

#include "analysis/apps/InstalledBundleIdentifiers.h"
#include "state/AppState.h"
#include "ui/apps/AppScreenParts.h"
#include "ui/design/Icons.h"
#include "ui/design/IconTable.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/Design.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/SharedViews.h"
#include "ui/design/SourceUnavailableView.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
namespace P = AppScreenParts;

namespace {

// Holds the one source shared by all views of the process. It returns a reference, so
// `setInstalledNow()` can assign through it.
AppRemnantsView::InstalledNow& installedNowSource()
{
    static AppRemnantsView::InstalledNow source = [] {
        QSet<QString> ids;
        // `isInstalled()` compares with lower-case ids, so an id left in mixed case would not
        // match.
        for (const auto& id : InstalledBundleIdentifiers::collect().ids)
            ids.insert(id.toLower());
        return ids;
    };
    return source;
}

QWidget* remnantRow(const AppRemnantsModel::Row& row, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* line = new QHBoxLayout(w);
    line->setContentsMargins(0, 0, 0, 0);
    auto* icon = P::symbol(row.isDirectory ? QStringLiteral("folder") : QStringLiteral("doc"), 14, Design::color(R::muted), w);
    icon->setFixedWidth(16);
    line->addWidget(icon);
    // Elided on the left: a long path loses its beginning and keeps the file name at its end.
    auto* path = new ElidedLabel(row.path, Qt::ElideLeft, Design::color(R::muted), w);
    path->setFont(Typography::brandMono(11));
    line->addWidget(path, 1);
    const QString size = UiText::bytes(row.size);
    line->addWidget(UiText::label(size, Typography::brandMono(11), R::muted, 1.0, w));
    w->setAccessibleName(row.path + QStringLiteral(", ") + size);
    return w;
}

} // namespace

// Also affects buttons that already exist, because a recheck fetches the source when it runs.
// `source` must hold a function, as it is called without a test.
void AppRemnantsView::setInstalledNow(InstalledNow source)
{
    installedNowSource() = std::move(source);
}

AppRemnantsView::AppRemnantsView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        if (f == F::appRemnants || f == F::appRemnantsStatus || f == F::installedApps || f == F::installedBundleIDs)
            scheduleRebuild();
    });
    rebuild();
}

void AppRemnantsView::scheduleRebuild()
{
    // Three changes in one turn queue one timer: the first sets the flag, the other two return
    // here.
    if (m_pending)
        return;
    m_pending = true;
    // The view is the timer's context, so nothing runs once it is destroyed. The flag is tested
    // again because a direct `rebuild()` in between has already done the work and cleared it.
    QTimer::singleShot(0, this, [this] {
        if (m_pending)
            rebuild();
    });
}

QList<CleanupActionButton*> AppRemnantsView::cleanupButtons() const
{
    return m_content ? m_content->findChildren<CleanupActionButton*>() : QList<CleanupActionButton*>{};
}

void AppRemnantsView::rebuild()
{
    m_pending = false;
    m_screen = AppRemnantsModel::make(m_state, m_state.services().isDirectBuild);
    // The old content may hold the button whose signal led here, so it is deleted later, not now.
    // Until then it is hidden and out of the layout, so that it does not show beside the new
    // content.
    if (m_content) {
        m_content->hide();
        m_column->removeWidget(m_content);
        m_content->deleteLater();
    }
    QWidget* content = nullptr;
    switch (m_screen.state) {
    case AppRemnantsModel::State::unavailable:
        content = new EmptyStateView(std::nullopt, DKIcon::minus, QStringLiteral("remnants.unavailable.title"),
                                     QStringLiteral("remnants.unavailable.hint"), this);
        break;
    case AppRemnantsModel::State::placeholder: content = makePlaceholderView(AppSection::appRemnants, false, this); break;
    case AppRemnantsModel::State::sourceUnavailable:
        // The model sets `source` for this state; the dereference relies on it.
        content = makeSourceUnavailableView(std::nullopt, DKIcon::minus, *m_screen.source, this);
        break;
    case AppRemnantsModel::State::noneFound:
        content = new EmptyStateView(std::nullopt, DKIcon::minus, QStringLiteral("remnants.none.title"),
                                     QStringLiteral("remnants.none.hint"), this);
        break;
    case AppRemnantsModel::State::list: {
        content = new QWidget(this);
        auto* column = new QVBoxLayout(content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        auto* intro = UiText::label(UiText::t("Dateien gelöschter Apps. Nichts wird automatisch entfernt."),
                                    Typography::systemFont(12), R::muted, 1.0, content);
        intro->setWordWrap(true);
        column->addWidget(intro);
        for (const auto& panel : m_screen.panels) {
            auto* body = new QWidget;
            auto* rows = new QVBoxLayout(body);
            rows->setContentsMargins(0, 0, 0, 0);
            rows->setSpacing(6);
            for (const auto& row : panel.rows)
                rows->addWidget(remnantRow(row, body));
            auto* buttonLine = new QHBoxLayout;
            buttonLine->setContentsMargins(0, 4, 0, 0);
            buttonLine->addStretch(1);
            if (panel.isInstalledAgain) {
                buttonLine->addWidget(P::symbolLine(QStringLiteral("exclamationmark.triangle"), Design::color(R::warning),
                                                    UiText::t("remnants.reinstalled"), body),
                                      1);
            } else {
                CleanupActionButton::Config config;
                config.title = UiText::t("Reste in den Papierkorb");
                config.items = panel.items;
                config.sourceID = QStringLiteral("app-remnants");
                config.categoryID = panel.bundleID;
                config.displayName = panel.appName;
                // The application may have come back since the scan: then its data are live.
                const QString bundleID = panel.bundleID;
                // The recheck runs long after this loop. It has its own copy of the id, because
                // `panel` lies in `m_screen`, which the next rebuild overwrites. The state must
                // outlive the button.
                AppState* state = &m_state;
                auto* button = new CleanupActionButton(m_state, std::move(config), body);
                button->setRecheck([bundleID, state]() -> std::optional<QString> {
                    QSet<QString> installed = installedNowSource()();
                    // Either list is enough to report the application as installed: one that came
                    // back after the scan may be missing from the state but is in the fresh
                    // collection.
                    installed.unite(AppRemnantsModel::installedIdentifiers(state->installedApps(), state->installedBundleIDs()));
                    if (AppRemnantsModel::isInstalled(bundleID, installed))
                        return UiText::t("remnants.reinstalled");
                    return std::nullopt;
                });
                buttonLine->addWidget(button);
            }
            rows->addLayout(buttonLine);
            auto* box = new PanelBox(QString(), std::nullopt, body, nullptr, content);
            box->setTitleText(panel.appName); // a name from the disk, never looked up
            box->setSubtitleText(panel.subtitle);
            column->addWidget(box);
        }
        column->addStretch(1);
        break;
    }
    }
    // Comes after the switch because it reaches only buttons that exist at the time of the call.
    P::pressOnEnterBelow(content);
    m_content = content;
    m_column->addWidget(content);
    content->show(); // now, not at the next turn: the scroll view sizes from it
}

} // namespace drovenkel
