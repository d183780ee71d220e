/*
 * Shows the protected folders and the applications left out of update checks, and edits both
 * through the shared ExclusionList. A typed path goes through ExclusionListModel::parse() and a
 * picked one through the folder panel; both end in store(), which asks before covering the scan
 * root, writes and redraws. The rows are not edited in place: after a change reload() reads the
 * list again and builds a new host widget. Changes to folders are also announced to AppState,
 * which has to happen after the list was changed.
 */
#include "ui/settings/ExclusionListView.h"

#include "platform/PathNormalization.h"
#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/settings/ExclusionListModel.h"
#include "ui/settings/SettingsConfirmation.h"

#include <QDir>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

// One slot for the whole process, handed out by reference so that setFolderPanel() writes the same
// object askForFolder() reads. An empty function tests false and leads to the Qt dialog.
std::function<std::optional<QUrl>(QWidget*)>& folderPanel()
{
    static std::function<std::optional<QUrl>(QWidget*)> panel;
    return panel;
}

std::optional<QUrl> askForFolder(QWidget* parent)
{
    if (folderPanel())
        return folderPanel()(parent);
    // Qt's own dialog: a desktop portal would hand back a document-portal path that no scan
    // ever walks.
    QFileDialog dialog(parent ? parent->window() : nullptr, UiText::t(QStringLiteral("exclusions.panel.title")), QDir::homePath());
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    // Modal to the parent's window only, so other windows of the program stay usable while exec()
    // waits.
    dialog.setWindowModality(Qt::WindowModal);
    // A cancelled dialog and an empty selection both give nullopt, so constFirst() below has an
    // element to return.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return QUrl::fromLocalFile(dialog.selectedFiles().constFirst());
}

QFrame* divider(QWidget* parent, int inset)
{
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    // Both margins use %2, which a single arg() fills: an inset of 8 leaves 8 px free on the left
    // and on the right.
    line->setStyleSheet(QStringLiteral("background:%1;border:none;margin-left:%2px;margin-right:%2px;")
                            .arg(Design::color(R::divider).name(QColor::HexArgb))
                            .arg(inset));
    return line;
}

QLabel* header(const QString& key, QWidget* parent)
{
    auto* l = UiText::label(UiText::t(key), Typography::brandCaption(11, QFont::DemiBold), R::muted, 1.0, parent);
    l->setContentsMargins(8, 12, 8, 4);
    return l;
}

} // namespace

void ExclusionListView::setFolderPanel(std::function<std::optional<QUrl>(QWidget*)> panel)
{
    folderPanel() = std::move(panel);
}

ExclusionListView::ExclusionListView(AppState& state, ExclusionList& list, QWidget* parent)
    : QWidget(parent), m_state(state), m_list(list)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* input = new QHBoxLayout;
    input->setContentsMargins(0, 0, 0, 12); // the detail pane frames the screen already
    m_field = new QLineEdit(this);
    m_field->setPlaceholderText(UiText::t("Pfad eingeben oder Ordner wählen…"));
    m_field->setFont(Typography::brandMono(12));
    m_field->setAccessibleName(UiText::t("Pfad eingeben oder Ordner wählen…"));
    input->addWidget(m_field, 1);
    m_folder = makeSecondaryButton(UiText::t("Ordner…"), this);
    input->addWidget(m_folder);
    m_add = makePrimarySmallButton(UiText::t("Hinzufügen"), this);
    // The field starts empty and textChanged has not fired yet, so the button must be disabled by
    // hand here.
    m_add->setEnabled(false);
    input->addWidget(m_add);
    column->addLayout(input);

    m_message = UiText::label(QString(), Typography::brandBody(11), R::danger, 1.0, this);
    m_message->setWordWrap(true);
    m_message->setContentsMargins(0, 0, 0, 10);
    m_message->hide();
    column->addWidget(m_message);
    column->addWidget(divider(this, 0));

    m_rows = new QVBoxLayout;
    m_rows->setSpacing(0);
    column->addLayout(m_rows, 1);

    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) { m_add->setEnabled(!text.trimmed().isEmpty()); });
    connect(m_add, &QPushButton::clicked, this, &ExclusionListView::addTypedPath);
    // Return follows the button's state, so pressing it in a blank field does nothing instead of
    // showing the error for an empty path.
    connect(m_field, &QLineEdit::returnPressed, this, [this] {
        if (m_add->isEnabled())
            addTypedPath();
    });
    connect(m_folder, &QPushButton::clicked, this, [this] {
        if (const auto folder = askForFolder(this))
            addFolder(*folder);
    });
    // Needs m_rows, so it comes after the layout is built.
    reload();
}

QString ExclusionListView::message() const
{
    // isHidden() looks at the label's own flag, not at its parents, so the text is reported even
    // before the window is shown.
    return m_message->isHidden() ? QString() : m_message->text();
}

bool ExclusionListView::showsEmptyState() const
{
    // No separate flag is kept: reload() puts either an EmptyStateView or a plain QWidget into
    // m_listHost, and the type tells which.
    return m_listHost && qobject_cast<EmptyStateView*>(m_listHost);
}

void ExclusionListView::showMessage(const QString& text)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

// Returns false when the user declines the question; the list, the message and the rows are then
// left as they were.
bool ExclusionListView::store(const QUrl& url)
{
    const QString path = standardizedPath(url.toLocalFile());
    // Without a scan so far the root is nullopt, and then only "/" itself brings up the question.
    // With the root "/home/u", adding "/home" asks as well, while "/home/u/Musik" does not.
    const std::optional<QString> root = m_state.lastScanRoot() ? std::optional(m_state.lastScanRoot()->toLocalFile()) : std::nullopt;
    if (ExclusionListModel::coversScanRoot(path, root)
        && !SettingsConfirmation::ask(QStringLiteral("exclusions.confirm.root.title"), QStringLiteral("exclusions.confirm.root.message"),
                                      QStringLiteral("exclusions.confirm.root.add"), this))
        return false;
    const bool written = m_list.add(url);
    // A successful write passes an empty text, which also hides the message of an earlier attempt.
    showMessage(written ? QString() : UiText::t("exclusions.error.write"));
    reload();
    // The rows inside it lose their Trash buttons now, not at the next scan.
    m_state.protectedFoldersChanged();
    return true;
}

void ExclusionListView::addTypedPath()
{
    const auto parsed = ExclusionListModel::parse(m_field->text(), QDir::homePath(),
                                                  m_state.lastScanRoot() ? std::optional(m_state.lastScanRoot()->toLocalFile()) : std::nullopt);
    // A missing url means errorKey is set. The text stays in the field so that it can be
    // corrected.
    if (!parsed.url) {
        showMessage(UiText::t(parsed.errorKey));
        return;
    }
    // Clearing fires textChanged, which disables the add button again. After a declined question
    // the typed path is kept.
    if (store(*parsed.url))
        m_field->clear();
}

void ExclusionListView::addFolder(const QUrl& folder)
{
    // toLocalFile() in store() gives an empty string for a URL that is not a file, so such a URL
    // is dropped here.
    if (folder.isLocalFile())
        store(folder);
}

void ExclusionListView::removePath(const QString& path)
{
    m_list.removePath(path);
    showMessage(QString());
    reload();
    m_state.protectedFoldersChanged();
}

void ExclusionListView::restore(const ExclusionList::UpdateExclusion& entry)
{
    // The installation ID wins when an entry has both, and the bundle ID is used only without it.
    // An entry with neither removes nothing and only redraws. No protected folder changes here, so
    // AppState is not told.
    if (entry.installationID)
        m_list.removeUpdateExclusion(entry.installationID->rawValue);
    else if (entry.bundleID)
        m_list.removeLegacyUpdateExclusion(*entry.bundleID);
    reload();
}

void ExclusionListView::reload()
{
    m_paths = m_list.excludedPaths();
    m_updates = m_list.updateExclusions();
    // The click that led here may come from a button inside the old host, so the host must outlive
    // the running handler: deleteLater() waits for the event loop. Leaving the layout at once
    // keeps the old host from taking space next to the new one. Both branches below then set
    // m_listHost again, so it never keeps pointing at the host being deleted.
    if (m_listHost) {
        m_rows->removeWidget(m_listHost);
        m_listHost->deleteLater();
    }
    if (m_paths.isEmpty() && m_updates.empty()) {
        m_listHost = new EmptyStateView(QStringLiteral("shield.lefthalf.filled"), std::nullopt, QStringLiteral("Keine Einträge"),
                                        QStringLiteral("exclusions.empty.subtitle"), this);
        m_listHost->setMinimumHeight(260);
        m_rows->addWidget(m_listHost);
        return;
    }
    m_listHost = new QWidget(this);
    auto* list = new QVBoxLayout(m_listHost);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    // Takes a layout without a parent. setLayout() hands it to the row and moves its widgets from
    // m_listHost to the row, so all of them go when the host is deleted.
    auto addRow = [&](QLayout* content) {
        auto* row = new QWidget(m_listHost);
        content->setContentsMargins(8, 10, 8, 10);
        row->setLayout(content);
        list->addWidget(row);
        list->addWidget(divider(m_listHost, 8));
    };
    if (!m_paths.isEmpty()) {
        list->addWidget(header(QStringLiteral("exclusions.paths.section"), m_listHost));
        for (const QString& path : m_paths) {
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            auto* icon = new IconView(m_listHost);
            icon->setSymbol(QStringLiteral("folder.badge.minus"));
            icon->setColor(Design::color(R::warning));
            row->addWidget(icon);
            // Eliding in the middle keeps both the start of the path and the folder's own name
            // readable.
            auto* text = new ElidedLabel(path, Qt::ElideMiddle, Design::color(R::text), m_listHost);
            text->setFont(Typography::brandMono(12));
            row->addWidget(text, 1);
            auto* remove = new QPushButton(m_listHost);
            remove->setFlat(true);
            remove->setCursor(Qt::PointingHandCursor);
            remove->setIcon(QIcon(Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("minus.circle.fill")),
                                                QSize(16, 16), Design::color(R::danger), devicePixelRatioF())));
            // The button has only an icon, so this name is what a screen reader can announce.
            remove->setAccessibleName(UiText::t("exclusions.path.remove"));
            remove->setToolTip(remove->accessibleName());
            // Captures a copy of the path: removePath() runs reload(), which replaces m_paths
            // while the handler is still at work, and a reference into it would not survive that.
            connect(remove, &QPushButton::clicked, this, [this, path] { removePath(path); });
            row->addWidget(remove);
            addRow(row);
        }
    }
    if (!m_updates.empty()) {
        list->addWidget(header(QStringLiteral("exclusions.updates.section"), m_listHost));
        for (const auto& entry : m_updates) {
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            auto* icon = new IconView(m_listHost);
            icon->setSymbol(QStringLiteral("arrow.clockwise.circle"));
            icon->setColor(Design::color(R::warning));
            row->addWidget(icon);
            auto* names = new QVBoxLayout;
            names->setSpacing(2);
            names->addWidget(UiText::label(entry.appName, Typography::brandBody(13, QFont::Medium), R::text, 1.0, m_listHost));
            names->addWidget(UiText::label(entry.bundleID.value_or(QStringLiteral("—")), Typography::brandMono(10), R::muted, 1.0, m_listHost));
            row->addLayout(names, 1);
            auto* restore = makeSecondaryButton(UiText::t("exclusions.updates.restore"), m_listHost);
            // The local button hides the method of the same name, hence this->restore. The entry
            // is copied because reload() replaces m_updates during the call.
            connect(restore, &QPushButton::clicked, this, [this, entry] { this->restore(entry); });
            row->addWidget(restore);
            addRow(row);
        }
    }
    // Takes the spare height, so a short list stays at the top instead of spreading its rows.
    list->addStretch(1);
    m_rows->addWidget(m_listHost);
}

} // namespace drovenkel
