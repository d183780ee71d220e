#pragma once

#include <QByteArray>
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

class AppState;
struct ExportResult;

// The whole export of a screen: the panel with `suggestedName`, then the state's export
// service writes what `makeContent` makes (off the main thread; it must own what it reads).
// `done` gets nothing when the user cancels, else the written path or the failure in plain
// words. The write goes on when the screen goes; `done` then must not touch it (guard it).
void exportThroughSavePanel(AppState& state, const QString& suggestedName, QWidget* parent,
                            std::function<QByteArray()> makeContent,
                            std::function<void(std::optional<ExportResult>)> done);

// Tests and the screenshot program answer for the panel: while set, no panel opens and the
// function gives the answer.
using ExportSavePanelAnswer = std::function<std::optional<QString>(const QString& suggestedName)>;
void setExportSavePanelAnswer(ExportSavePanelAnswer answer);

} // namespace drovenkel
