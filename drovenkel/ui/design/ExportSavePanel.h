#pragma once

#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace drovenkel {

// Asks for the file an export goes to: a save panel with `suggestedName` in its name field
// (in the home folder), folders can be made in it, an existing file needs a confirmation.
// `done` gets the chosen path, or nothing when the user cancels; it runs later, on the main
// thread. The panel neither creates nor writes the file.
void showExportSavePanel(const QString& suggestedName, QWidget* parent,
                         std::function<void(std::optional<QString> path)> done);

// Tests and the screenshot program answer for the panel: while set, no panel opens and the
// function gives the answer.
using ExportSavePanelAnswer = std::function<std::optional<QString>(const QString& suggestedName)>;
void setExportSavePanelAnswer(ExportSavePanelAnswer answer);

} // namespace drovenkel
