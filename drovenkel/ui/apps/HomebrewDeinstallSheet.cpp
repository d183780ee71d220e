/*
 * Offers a Homebrew package's uninstall command for copying and, for casks in a direct build, lets
 * the user move the library data found for it to the trash. It does not run the command itself.
 * Everything visible is derived from the members by rebuild(), so each step changes the state
 * first and then rebuilds the content. Footprint search and cleanup both report through callbacks
 * that may find the sheet already gone, which is why they hold it through a QPointer. A cleanup
 * ends by closing the sheet, by showing an error that allows another try, or by listing the items
 * that failed.
 */
#include "ui/apps/HomebrewDeinstallSheet.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/apps/AppDeinstallModel.h"
#include "ui/apps/AppScreenParts.h"
#include "ui/design/Design.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
namespace P = AppScreenParts;

// Opens the sheet without blocking the caller. It deletes itself on closing, so the returned
// pointer must not be kept beyond that without a guard. Passing found skips the search.
HomebrewDeinstallSheet* HomebrewDeinstallSheet::present(AppState& state, const HomebrewPackage& package, qint64 dependentCount,
                                                        QWidget* from, std::optional<std::vector<HomebrewFootprintItem>> found)
{
    auto* sheet = new HomebrewDeinstallSheet(state, package, dependentCount, from ? from->window() : nullptr, std::move(found));
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    sheet->open();
    return sheet;
}

HomebrewDeinstallSheet::HomebrewDeinstallSheet(AppState& state, HomebrewPackage package, qint64 dependentCount, QWidget* parent,
                                               std::optional<std::vector<HomebrewFootprintItem>> found)
    : QDialog(parent), m_state(state), m_package(std::move(package)), m_dependents(dependentCount)
{
    // Empty when no command can be offered for this package; rebuild() then shows a warning in
    // place of the command and the copy button.
    m_command = PackageManagerModel::uninstallCommand(m_package);
    // Without this the footprint section is left out and no search starts, so nothing can be
    // selected for the trash.
    m_applies = m_package.type == HomebrewPackageType::cask && m_state.services().isDirectBuild;
    const P::SheetFrame frame = P::sheetFrame(this, L10n::format(UiText::t("homebrew.deinstall.title"), {m_package.name}));
    m_cancel = frame.cancel;
    m_body = frame.body;

    if (m_applies && found) {
        m_choice = PackageManagerModel::makeChoice(std::move(*found));
    } else if (m_applies) {
        m_loading = true;
        // The user may close the sheet while the search runs; the guarded pointer turns null then
        // and the result is dropped.
        QPointer<HomebrewDeinstallSheet> self(this);
        m_state.homebrewFootprint(m_package, [self](std::optional<std::vector<HomebrewFootprintItem>> found) {
            if (!self)
                return;
            self->m_loading = false;
            // A failed search becomes an empty choice, and m_error carries the reason so that it
            // differs from a search that found nothing. Loading flag, choice and error are all set
            // before the signal and the rebuild that read them.
            self->m_choice = PackageManagerModel::makeChoice(found.value_or(std::vector<HomebrewFootprintItem>{}));
            if (!found)
                self->m_error = UiText::t("source.reason.librarySearchFailed");
            Q_EMIT self->footprintSearched(found.has_value());
            self->rebuild();
        });
    }
    // Shows the sheet at once, with a loading row if the search is still under way.
    rebuild();
}

// Replaces the whole content from the current state. It may run inside a click on one of its own
// buttons, as moveSelectedToTrash does, so the old widgets are hidden now but deleted only once
// control is back in the event loop. Anything that has to survive, such as the ticked items, must
// live in a member.
void HomebrewDeinstallSheet::rebuild()
{
    if (m_content) {
        m_content->hide();
        m_body->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = new QWidget;
    auto* col = new QVBoxLayout(m_content);
    col->setContentsMargins(20, 16, 20, 24);
    col->setSpacing(12);

    if (m_dependents > 0)
        col->addWidget(P::symbolLine(QStringLiteral("exclamationmark.triangle.fill"), Design::color(R::warning),
                                     L10n::format(UiText::t("homebrew.dependents.warning"), {m_dependents}), m_content));

    col->addWidget(UiText::label(UiText::t("homebrew.command.section"), Typography::brandBody(11, QFont::Medium), R::muted, 1.0, m_content));
    // The previous button goes away with the old content, and without a command no new one is
    // made.
    m_copy = nullptr;
    if (m_command) {
        auto* box = new QWidget(m_content);
        // A plain QWidget does not paint its palette's window colour unless this is on.
        box->setAutoFillBackground(true);
        QPalette pal = box->palette();
        pal.setColor(QPalette::Window, Design::color(R::base, 0.6));
        box->setPalette(pal);
        auto* line = new QHBoxLayout(box);
        line->setContentsMargins(10, 8, 10, 8);
        auto* cmd = UiText::label(*m_command, Typography::brandMono(12), R::text, 1.0, box);
        cmd->setTextInteractionFlags(Qt::TextSelectableByMouse);
        line->addWidget(cmd, 1);
        m_copy = makePlainButton(UiText::t("homebrew.command.copy"), Typography::brandBody(11), Design::color(R::accent), box);
        const QString text = *m_command;
        // A rebuild within the two seconds replaces the button, and the new one starts with the
        // normal caption; the guard keeps the timer from touching the old one.
        QPointer<QPushButton> button(m_copy);
        connect(m_copy, &QPushButton::clicked, this, [this, text, button] {
            // Exactly the command: no line break that would run it on paste.
            QApplication::clipboard()->setText(text);
            if (button)
                button->setText(UiText::t("homebrew.command.copied"));
            QTimer::singleShot(2000, button, [button] {
                if (button)
                    button->setText(UiText::t("homebrew.command.copy"));
            });
        });
        P::pressOnEnter(m_copy);
        line->addWidget(m_copy);
        col->addWidget(box);
        col->addWidget(P::note(UiText::t("homebrew.command.hint"), 11, m_content));
    } else {
        col->addWidget(P::symbolLine(QStringLiteral("exclamationmark.triangle.fill"), Design::color(R::warning),
                                     UiText::t("homebrew.command.unsafeName"), m_content));
    }

    if (m_applies) {
        col->addWidget(P::divider(m_content));
        col->addWidget(UiText::label(UiText::t("homebrew.footprint.section"), Typography::brandBody(11, QFont::Medium), R::muted, 1.0, m_content));
        // Tested before the empty list, because while the search runs there are no items yet and
        // the sheet would claim that nothing was found.
        if (m_loading) {
            col->addWidget(P::loadingRow(QStringLiteral("Suche Library-Daten …"), m_content));
        } else if (m_choice.items.empty()) {
            col->addWidget(P::note(UiText::t("homebrew.footprint.empty"), 11, m_content));
        } else {
            col->addWidget(P::note(UiText::t("homebrew.footprint.cleanup.hint"), 11, m_content));
            for (const auto& item : m_choice.items) {
                auto* row = new QWidget(m_content);
                auto* line = new QHBoxLayout(row);
                line->setContentsMargins(0, 4, 0, 4);
                line->setSpacing(12);
                const QString path = item.url.toLocalFile();
                const QString name = QFileInfo(path).fileName();
                auto* box = new QCheckBox(row);
                // Set before toggled is connected. The other way round, each ticked box would
                // request a rebuild while being built, and that rebuild the next one, without end.
                box->setChecked(m_choice.isSelected(item));
                box->setAccessibleName(L10n::format(UiText::t("a11y.trash.toggle"), {name, path}));
                connect(box, &QCheckBox::toggled, this, [this, path](bool on) {
                    // The choice is stored under the item's local path, so it outlives the
                    // checkbox. The rebuild, which updates the total and the move button, waits
                    // for the event loop so that the checkbox can finish handling its click first.
                    m_choice.selections.insert(path, on);
                    QTimer::singleShot(0, this, [this] { rebuild(); });
                });
                line->addWidget(box);
                line->addWidget(P::symbol(QStringLiteral("folder"), 16, Design::color(R::accent, 0.7), row));
                auto* texts = new QVBoxLayout;
                texts->setSpacing(2);
                texts->addWidget(UiText::label(name, Typography::brandBody(13, QFont::Medium), R::text, 1.0, row));
                auto* full = new ElidedLabel(path, Qt::ElideMiddle, Design::color(R::text, 0.4), row);
                full->setFont(Typography::brandMono(10));
                texts->addWidget(full);
                // Every trust level other than verified is shown as uncertain, in the warning
                // colour.
                const bool verified = item.trustLevel == TrustLevel::verified;
                texts->addWidget(UiText::label(UiText::t(verified ? "homebrew.footprint.verified" : "homebrew.footprint.uncertain"),
                                               Typography::brandBody(9, QFont::Medium), verified ? R::success : R::warning, 1.0, row));
                line->addLayout(texts, 1);
                line->addWidget(UiText::label(UiText::bytes(item.sizeBytes), Typography::brandMono(12, QFont::DemiBold), R::muted, 1.0, row));
                col->addWidget(row);
            }
        }
    }
    col->addWidget(P::divider(m_content));
    col->addWidget(P::symbolLine(QStringLiteral("trash.circle"), Design::color(R::muted), UiText::t("homebrew.footprint.trash.note"),
                                 m_content));
    // Filled only after a cleanup in which some items failed; one line per item with its path and
    // the reason.
    if (!m_failureLines.isEmpty()) {
        col->addWidget(UiText::label(UiText::t("apps.uninstall.partial"), Typography::brandBody(12, QFont::DemiBold), R::danger, 1.0, m_content));
        for (const auto& l : m_failureLines)
            col->addWidget(P::note(l, 11, m_content));
    }
    auto* action = new QHBoxLayout;
    // Added even when there is no error: the label takes the spare width and so keeps total and
    // button at the right edge.
    auto* error = UiText::label(m_error, Typography::brandBody(11), R::danger, 1.0, m_content);
    error->setWordWrap(true);
    action->addWidget(error, 1);
    const auto items = PackageManagerModel::selectedItems(m_choice);
    if (!items.empty())
        action->addWidget(UiText::label(L10n::format(UiText::t("Gesamt: %@"), {UiText::bytes(AppDeinstallModel::total(items))}),
                                        Typography::brandMono(12, QFont::DemiBold), R::text, 1.0, m_content));
    m_move = makePrimarySmallButton(m_working ? UiText::t("Wird verschoben …") : UiText::t("In den Papierkorb"), m_content);
    // The colour follows the selection: faint grey with nothing ticked, red otherwise. HexArgb is
    // needed because the default colour name drops the alpha, which would turn the 0.3 grey
    // opaque.
    m_move->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: white; border-radius: 8px; padding: 8px 14px; }")
                              .arg(Design::color(items.empty() ? R::muted : R::danger, items.empty() ? 0.3 : 1.0).name(QColor::HexArgb)));
    m_move->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // After a partial cleanup the button stays off, since m_choice still lists the items already
    // moved and a second press would submit them again. A cleanup that moved nothing leaves no
    // failure lines, so it can be tried again.
    m_move->setEnabled(!items.empty() && !m_working && m_failureLines.isEmpty());
    connect(m_move, &QPushButton::clicked, this, &HomebrewDeinstallSheet::moveSelectedToTrash);
    P::pressOnEnter(m_move);
    action->addWidget(m_move);
    col->addLayout(action);
    col->addStretch(1);
    m_body->addWidget(m_content);
}

// Hands the ticked items to the cleanup and turns its outcome into the next state of the sheet. An
// empty selection or a cleanup already running makes it return without effect.
void HomebrewDeinstallSheet::moveSelectedToTrash()
{
    const auto items = PackageManagerModel::selectedItems(m_choice);
    if (items.empty() || m_working)
        return;
    m_error.clear();
    // Set before the rebuild so that the new button appears disabled with the progress caption,
    // and a further call is turned away until the outcome arrives.
    m_working = true;
    rebuild();
    QPointer<HomebrewDeinstallSheet> self(this);
    m_state.performCleanup(items, QStringLiteral("packageManager"), QStringLiteral("homebrew.footprint"), m_package.name,
                           [self](const CleanupOutcome& outcome) {
                               if (!self)
                                   return;
                               self->m_working = false;
                               const auto view = AppDeinstallModel::outcomeView(outcome);
                               // Sent for a partial success as well, listing just what was moved,
                               // and before accept(), which closes the sheet and so leads to its
                               // deletion.
                               if (!outcome.trashed.empty())
                                   Q_EMIT self->trashed(QList<QUrl>(outcome.trashed.begin(), outcome.trashed.end()));
                               if (view.kind == AppDeinstallModel::OutcomeView::Kind::closed) {
                                   self->accept();
                                   // The sheet is closing, so there is nothing left to rebuild.
                                   return;
                               }
                               if (view.kind == AppDeinstallModel::OutcomeView::Kind::nothingMoved)
                                   self->m_error = view.message;
                               else
                                   for (const auto& f : view.failures)
                                       self->m_failureLines << f.url.toLocalFile() + QStringLiteral(" — ") + f.reason;
                               // Some items may be gone already, so leaving is no longer a
                               // cancellation. The button belongs to the sheet's frame, not to the
                               // rebuilt content, and therefore has to be changed here.
                               if (!self->m_failureLines.isEmpty())
                                   self->m_cancel->setText(UiText::t("Schließen"));
                               self->rebuild();
                           });
}

} // namespace drovenkel
