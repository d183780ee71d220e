/*
 * Shows the uninstall dialog for one application: a list with the bundle and its library data, and
 * a footer with notes, total and move button. The choices live in m_sheet; the list and the footer
 * are thrown away and built again from it and from the flags (loading, working, running, error,
 * failures) whenever one of these changes. Library data are either passed in or requested from the
 * state, whose answer may come after the dialog has gone. Pressing the button hands the selected
 * items to the state's clean-up, and the outcome closes the dialog or comes back as text in the
 * footer.
 */
#include "ui/apps/AppDeinstallSheet.h"

#include "core/VisibleText.h"
#include "l10n/L10n.h"
#include "l10n/SourceStatusText.h"
#include "platform/RunningApplications.h"
#include "state/AppState.h"
#include "ui/apps/AppScreenParts.h"
#include "ui/design/Design.h"
#include "ui/design/Icons.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/PathActions.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
namespace P = AppScreenParts;

namespace {

// Returns a reference to the one shared source, so that setRunningBundles() can replace it by
// assignment.
AppDeinstallSheet::RunningBundles& runningSource()
{
    static AppDeinstallSheet::RunningBundles source = [] { return RunningApplications::bundlePaths(); };
    return source;
}

QWidget* itemRow(QCheckBox* box, const QString& symbol, const QString& title, const QString& detail, qint64 size, double opacity,
                 QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(20, 10, 20, 10);
    line->setSpacing(12);
    // The box arrives without a parent; from here the row owns it and deletes it with itself.
    box->setParent(row);
    box->setAccessibleName(L10n::format(UiText::t("a11y.trash.toggle"), {title, detail}));
    line->addWidget(box);
    auto* icon = P::symbol(symbol, 16, Design::color(R::signal, 0.6), row);
    icon->setFixedWidth(20);
    line->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(UiText::label(title, Typography::brandBody(13, QFont::Medium), R::text, 1.0, row));
    auto* path = new ElidedLabel(detail, Qt::ElideMiddle, Design::color(R::text, 0.4), row);
    path->setFont(Typography::brandMono(10));
    texts->addWidget(path);
    line->addLayout(texts, 1);
    line->addWidget(UiText::label(UiText::bytes(size), Typography::brandMono(12, QFont::DemiBold), R::muted, 1.0, row));
    // Full-strength rows get no effect at all, since a graphics effect makes Qt draw the whole row
    // through an offscreen pixmap.
    if (opacity < 1.0) {
        auto* effect = new QGraphicsOpacityEffect(row);
        effect->setOpacity(opacity);
        row->setGraphicsEffect(effect);
    }
    return row;
}

QLabel* muted(const QString& text, double size, QWidget* parent)
{
    auto* l = UiText::label(text, Typography::brandBody(size), R::muted, 1.0, parent);
    l->setWordWrap(true);
    return l;
}

} // namespace

// Applies to dialogs constructed afterwards, because the constructor asks the source only once. An
// empty function brings the default source back.
void AppDeinstallSheet::setRunningBundles(RunningBundles source)
{
    runningSource() = source ? std::move(source) : RunningBundles([] { return RunningApplications::bundlePaths(); });
}

AppDeinstallSheet* AppDeinstallSheet::present(AppState& state, const AppUsageInfo& app,
                                              const std::optional<std::vector<AppDataLocation>>& footprint, QWidget* from)
{
    auto* sheet = new AppDeinstallSheet(state, app, footprint, from ? from->window() : nullptr);
    // The dialog deletes itself on closing, and open() returns at once, so a caller that keeps the
    // returned pointer must expect it to go stale.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

AppDeinstallSheet::AppDeinstallSheet(AppState& state, AppUsageInfo app, std::optional<std::vector<AppDataLocation>> footprint,
                                     QWidget* parent)
    : QDialog(parent), m_state(state)
{
    const P::SheetFrame frame = P::sheetFrame(this, L10n::format(UiText::t("App deinstallieren: %@"), {app.name}));
    m_cancel = frame.cancel;
    m_list = frame.body;
    m_list->setSpacing(0);
    auto* column = frame.column;
    column->addWidget(P::divider(this));

    auto* footerHost = new QWidget(this);
    m_footer = new QVBoxLayout(footerHost);
    m_footer->setContentsMargins(24, 24, 24, 24);
    m_footer->setSpacing(12);
    column->addWidget(footerHost);

    // Taken once: an application that is started or quit while the dialog is open doesn't change
    // the warning.
    m_running = AppDeinstallModel::isRunning(app.url.toLocalFile(), runningSource()());
    // Made without locations first, so that the bundle row, its verdict and the total are there
    // while the library search still runs.
    m_sheet = AppDeinstallModel::make(app, {}, [](const QUrl& u, PathGuard::Purpose p) { return PathGuard::check(u, p); });

    if (footprint) {
        applyFootprint(*footprint, std::nullopt);
    } else if (m_state.services().isDirectBuild) {
        // Set before the request, so that the callback is what clears it, however early it comes.
        m_loading = true;
        // The search can outlast the dialog; the guarded pointer turns null then and the answer is
        // dropped.
        QPointer<AppDeinstallSheet> self(this);
        m_state.appDataFootprint(app, [self](std::optional<AppState::AppDataFootprint> found) {
            if (!self)
                return;
            self->m_loading = false;
            // No answer becomes a failed status instead of a plain empty list, so that
            // rebuildList() can show the reason.
            if (found)
                self->applyFootprint(found->locations, found->status);
            else
                self->applyFootprint({}, SourceStatus::failed(QStringLiteral("source.reason.librarySearchFailed")));
        });
    }
    // Needed for the paths above that haven't applied a footprint yet. Where one was applied, this
    // replaces the content with the same again.
    rebuildList();
    rebuildFooter();
}

// Replaces the whole sheet model, so ticks made before are lost and the starting ticks apply
// again. The bundle's verdict is taken anew as well. An empty status means that the footprint was
// passed in by the caller.
void AppDeinstallSheet::applyFootprint(const std::vector<AppDataLocation>& footprint, std::optional<SourceStatus> status)
{
    // The guard reads the disk: its verdicts are taken once here, not on every repaint.
    m_sheet = AppDeinstallModel::make(m_sheet.app, footprint, [](const QUrl& u, PathGuard::Purpose p) { return PathGuard::check(u, p); });
    m_footprintStatus = status;
    rebuildList();
    rebuildFooter();
}

void AppDeinstallSheet::rebuildList()
{
    // The old content is only scheduled for deletion, because this method also runs from the
    // toggled signal of a box inside it; deleting that box at once would destroy the sender during
    // its own signal. Hiding it keeps it off the screen until then.
    if (m_listContent) {
        m_listContent->hide();
        m_list->removeWidget(m_listContent);
        m_listContent->deleteLater();
    }
    // The pointers refer to boxes of the old content and must not outlive it.
    m_boxes.clear();
    m_listContent = new QWidget;
    auto* col = new QVBoxLayout(m_listContent);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* bundleBox = new QCheckBox;
    bundleBox->setChecked(true);
    bundleBox->setEnabled(false); // the bundle goes with every removal from here
    col->addWidget(itemRow(bundleBox, QStringLiteral("app.fill"), m_sheet.app.name, QStringLiteral("App-Bundle"), m_sheet.app.size,
                           m_sheet.bundleAllowed() ? 1.0 : 0.45, m_listContent));
    auto inset = [&] {
        auto* d = P::divider(m_listContent);
        auto* wrap = new QWidget(m_listContent);
        auto* l = new QHBoxLayout(wrap);
        l->setContentsMargins(20, 0, 20, 0);
        l->addWidget(d);
        col->addWidget(wrap);
    };
    inset();

    if (m_loading) {
        auto* row = new QWidget(m_listContent);
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(20, 20, 20, 20);
        line->setSpacing(8);
        auto* bar = new QProgressBar(row);
        // A range of 0 to 0 makes Qt show a busy bar without a percentage, as the length of the
        // search is unknown.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedSize(60, 6);
        line->addWidget(bar);
        line->addWidget(muted(UiText::t("Suche Library-Daten …"), 12, row), 1);
        col->addWidget(row);
    } else if (!m_sheet.locations.empty()) {
        for (const auto& l : m_sheet.locations) {
            auto* box = new QCheckBox;
            // Set before the signal is connected: otherwise filling in the starting tick would
            // itself call rebuildList() in the middle of this loop.
            box->setChecked(m_sheet.isSelected(l));
            box->setEnabled(m_sheet.isLocationEnabled(l));
            // The id is copied because `l` refers into m_sheet.locations, which applyFootprint()
            // replaces.
            const QString id = l.location.id;
            connect(box, &QCheckBox::toggled, this, [this, id](bool on) {
                m_sheet.setSelected(id, on);
                // The row's opacity depends on its tick and the footer's total on all ticks, so
                // both parts are built again.
                rebuildList();
                rebuildFooter();
            });
            m_boxes << box;
            // A refused row can show a tick and still be dimmed and locked; selectedItems() leaves
            // it out.
            col->addWidget(itemRow(box, QStringLiteral("folder"), AppDeinstallModel::locationTitle(l.location), l.location.path.toLocalFile(),
                                   l.location.size, m_sheet.opacity(l), m_listContent));
            inset();
        }
    } else {
        // A library that could not be looked at is not "no data".
        const QString text = m_footprintStatus && !m_footprintStatus->isAvailable()
            ? SourceStatusText::title(*m_footprintStatus, UiText::locale()) + QStringLiteral(": ")
                + SourceStatusText::reason(*m_footprintStatus, UiText::locale())
            : UiText::t("Keine Daten in ~/Library gefunden.");
        auto* label = muted(text, 12, m_listContent);
        label->setContentsMargins(20, 20, 20, 20);
        col->addWidget(label);
    }
    col->addStretch(1);
    // Adding the finished content to the layout also gives it its parent, which the constructor
    // call above left out.
    m_list->addWidget(m_listContent);
}

void AppDeinstallSheet::rebuildFooter()
{
    if (m_footerContent) {
        m_footerContent->hide();
        m_footer->removeWidget(m_footerContent);
        m_footerContent->deleteLater();
    }
    // These point into the old footer, and not every branch below sets them again. The accessors
    // read null as "not shown", so a stale pointer here would be followed after its label is
    // deleted.
    m_move = nullptr;
    m_total = nullptr;
    m_errorLabel = nullptr;
    m_blocked = nullptr;
    m_runningLabel = nullptr;
    m_footerContent = new QWidget;
    auto* col = new QVBoxLayout(m_footerContent);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    col->addWidget(P::symbolLine(QStringLiteral("trash.circle"), Design::color(R::muted),
                                 UiText::t("Alles bleibt im Papierkorb wiederherstellbar. Drovenkel löscht nie endgültig."),
                                 m_footerContent));
    // Only a warning: a running application doesn't disable the move button.
    if (m_running) {
        auto* w = P::symbolLine(QStringLiteral("exclamationmark.triangle.fill"), Design::color(R::warning),
                                L10n::format(UiText::t("apps.uninstall.running"), {m_sheet.app.name}), m_footerContent);
        m_runningLabel = w->findChild<QLabel*>();
        col->addWidget(w);
    }
    if (!m_failures.empty()) {
        auto* box = new QWidget(m_footerContent);
        auto* lines = new QVBoxLayout(box);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        lines->addWidget(UiText::label(UiText::t("apps.uninstall.partial"), Typography::brandBody(12, QFont::DemiBold), R::danger, 1.0, box));
        for (const auto& line : m_failureLines) {
            auto* l = UiText::label(line, Typography::brandBody(11), R::text, 1.0, box);
            l->setWordWrap(true);
            lines->addWidget(l);
        }
        col->addWidget(box);
    }

    // The move button and the total exist only for a bundle that may go. Otherwise the footer
    // gives the reason and a button that reveals the bundle, and totalText() is empty.
    if (m_sheet.bundleAllowed()) {
        auto* row = new QHBoxLayout;
        m_errorLabel = UiText::label(m_error, Typography::brandBody(11), R::danger, 1.0, m_footerContent);
        m_errorLabel->setWordWrap(true);
        m_errorLabel->setVisible(!m_error.isEmpty());
        row->addWidget(m_errorLabel, 1);
        // A hidden label takes no room in the layout, so a stretch keeps the total and the button
        // at the right edge.
        if (m_error.isEmpty())
            row->addStretch(1);
        const auto items = AppDeinstallModel::selectedItems(m_sheet);
        m_total = UiText::label(L10n::format(UiText::t("Gesamt: %@"), {UiText::bytes(AppDeinstallModel::total(items))}),
                                Typography::brandMono(12, QFont::DemiBold), R::text, 1.0, m_footerContent);
        row->addWidget(m_total);
        m_move = makePrimarySmallButton(m_working ? UiText::t("Wird verschoben …") : UiText::t("In den Papierkorb"), m_footerContent);
        m_move->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; padding: 8px 14px; }")
                                  .arg(Design::color(items.empty() ? R::muted : R::danger, items.empty() ? 0.3 : 1.0).name(QColor::HexArgb)));
        // Locked while a move runs, while the library search could still add rows, and after a
        // partial move, whose failures stay listed. After a move in which nothing went, m_failures
        // is empty and the button can be pressed again.
        m_move->setEnabled(!items.empty() && !m_working && !m_loading && m_failures.empty());
        m_move->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        m_move->setDefault(false);
        // Push buttons in a QDialog are auto-default unless told otherwise; Enter pressed
        // elsewhere in the dialog could then start the move.
        m_move->setAutoDefault(false);
        connect(m_move, &QPushButton::clicked, this, &AppDeinstallSheet::moveSelectedToTrash);
        P::pressOnEnter(m_move);
        row->addWidget(m_move);
        col->addLayout(row);
    } else {
        auto* row = new QHBoxLayout;
        row->setSpacing(12);
        row->addWidget(P::symbol(QStringLiteral("exclamationmark.shield.fill"), 16, Design::color(R::warning), m_footerContent));
        // The verdict's text is fetched on each rebuild, while the verdict itself stays the one
        // taken with the model.
        m_blocked = UiText::label(AppDeinstallModel::blockedText(m_sheet.bundleVerdict), Typography::brandBody(11), R::text,
                                  1.0, m_footerContent);
        m_blocked->setWordWrap(true);
        row->addWidget(m_blocked, 1);
        auto* reveal = makeSecondaryButton(UiText::t("apps.uninstall.showFinder"), m_footerContent);
        const QUrl url = m_sheet.app.url;
        connect(reveal, &QPushButton::clicked, this, [url] { PathActions::revealItem(url); });
        P::pressOnEnter(reveal);
        row->addWidget(reveal);
        col->addLayout(row);
    }
    m_footer->addWidget(m_footerContent);
}

// Answers for the footer as last built: the label exists only if the application was running when
// the dialog was constructed.
bool AppDeinstallSheet::isRunningWarningShown() const { return m_runningLabel != nullptr; }
QString AppDeinstallSheet::errorText() const { return m_error; }
QStringList AppDeinstallSheet::failureLines() const { return m_failureLines; }
QString AppDeinstallSheet::blockedText() const { return m_blocked ? m_blocked->text() : QString(); }
QString AppDeinstallSheet::totalText() const { return m_total ? m_total->text() : QString(); }

void AppDeinstallSheet::moveSelectedToTrash()
{
    // The items handed over are the ones the user saw ticked when pressing the button.
    const auto items = AppDeinstallModel::selectedItems(m_sheet);
    // The second test stops a second clean-up from starting while the first is still under way.
    if (items.empty() || m_working)
        return;
    // The texts of an earlier attempt go before the footer is rebuilt, so that it shows only the
    // running move.
    m_error.clear();
    m_failures.clear();
    m_failureLines.clear();
    m_working = true;
    rebuildFooter();
    // The callback holds no plain `this`, as the user may close the dialog before the clean-up
    // reports back.
    QPointer<AppDeinstallSheet> self(this);
    m_state.performCleanup(items, QStringLiteral("installedApps"), QStringLiteral("app.deinstall"), m_sheet.app.name,
                           [self](const CleanupOutcome& outcome) {
                               // The move runs to its end even when the sheet is gone.
                               if (!self)
                                   return;
                               // Cleared before the outcome is looked at, so that the rebuilt
                               // footer no longer shows the button as working.
                               self->m_working = false;
                               const auto view = AppDeinstallModel::outcomeView(outcome);
                               switch (view.kind) {
                               case AppDeinstallModel::OutcomeView::Kind::closed:
                                   // Accepting closes the dialog and, when it was opened through
                                   // present(), schedules its deletion; returning skips a footer
                                   // rebuild nobody would see.
                                   self->accept();
                                   return;
                               case AppDeinstallModel::OutcomeView::Kind::nothingMoved:
                                   // Leaves m_failures empty, which is what keeps the move button
                                   // usable for another attempt.
                                   self->m_error = view.message;
                                   break;
                               case AppDeinstallModel::OutcomeView::Kind::partial:
                                   self->m_failures = view.failures;
                                   // File names may contain control characters such as line
                                   // breaks, so path and reason both pass through
                                   // visibleControlCharacters() before they are joined into one
                                   // line.
                                   for (const auto& f : view.failures)
                                       self->m_failureLines << visibleControlCharacters(f.url.toLocalFile()) + QStringLiteral(" — ")
                                               + visibleControlCharacters(f.reason);
                                   // What moved is gone from the list; only the rest can be tried again.
                                   self->m_cancel->setText(UiText::t("Schließen"));
                                   break;
                               }
                               self->rebuildFooter();
                           });
}

} // namespace drovenkel
