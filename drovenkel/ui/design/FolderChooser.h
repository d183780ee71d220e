#pragma once

#include <QUrl>
#include <functional>
#include <optional>

class QWidget;

namespace drovenkel {

class AppState;

// The folder panel before a scan: one folder, opening at the last scanned folder or the home
// folder. A chosen folder is stored and scanned by the state; cancelling changes nothing.
namespace FolderChooser {

std::optional<QUrl> askForFolder(const AppState& state, QWidget* parent);
void chooseFolderAndScan(AppState& state, QWidget* parent);
// Replaces the panel (tests and the screenshot program).
void setPanel(std::function<std::optional<QUrl>(const AppState&, QWidget*)> panel);

} // namespace FolderChooser
} // namespace drovenkel
