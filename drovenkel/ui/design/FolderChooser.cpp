/*
 * Asks for one local folder and hands it to the state to scan. A replacement panel, when set,
 * answers instead of the file dialog; an empty answer ends the request before the state is
 * touched.
 */
#include "ui/design/FolderChooser.h"

#include "platform/PathNormalization.h"
#include "state/AppState.h"
#include "ui/design/UiText.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

namespace drovenkel::FolderChooser {

namespace {

std::function<std::optional<QUrl>(const AppState&, QWidget*)>& panel()
{
    // Created on first use and empty until setPanel fills it. Setting an empty function brings the
    // file dialog back.
    static std::function<std::optional<QUrl>(const AppState&, QWidget*)> p;
    return p;
}

} // namespace

void setPanel(std::function<std::optional<QUrl>(const AppState&, QWidget*)> p)
{
    panel() = std::move(p);
}

std::optional<QUrl> askForFolder(const AppState& state, QWidget* parent)
{
    if (panel())
        return panel()(state, parent);
    QString start = QDir::homePath();
    // A remembered folder that has since been deleted, or is no directory, leaves the home folder
    // as the start.
    if (const auto last = state.lastScanBookmarkURL(); last && QFileInfo(last->toLocalFile()).isDir())
        start = last->toLocalFile();
    QFileDialog dialog(parent, UiText::t(QStringLiteral("Wähle den Ordner, der analysiert werden soll")), start);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setLabelText(QFileDialog::Accept, UiText::t(QStringLiteral("Analysieren")));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedUrls().isEmpty())
        return std::nullopt;
    // A URL that is not local has no native path to rebuild and passes through unchanged.
    const QUrl chosen = dialog.selectedUrls().constFirst();
    // The dialog answers in text: a folder named with bytes that are not UTF-8 gets them back.
    return chosen.isLocalFile() ? fileUrlFromNativePath(nativePathOfDecoded(chosen.toLocalFile())) : chosen;
}

void chooseFolderAndScan(AppState& state, QWidget* parent)
{
    if (const auto folder = askForFolder(state, parent))
        state.chooseFolderAndScan(*folder);
}

} // namespace drovenkel::FolderChooser
