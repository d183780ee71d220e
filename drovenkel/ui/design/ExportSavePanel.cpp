/*
 * Asks for a save path without blocking and hands the answer to a callback. showExportSavePanel()
 * either queues the answer of an installed hook or opens a window-modal dialog;
 * exportThroughSavePanel() builds on it and passes the chosen path to AppState::exportFile().
 */
#include "ui/design/ExportSavePanel.h"

#include "state/AppState.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTimer>

namespace drovenkel {

namespace {
// Empty until set; setting an empty function brings the panel back.
ExportSavePanelAnswer& answerHook()
{
    static ExportSavePanelAnswer hook;
    return hook;
}
} // namespace

void setExportSavePanelAnswer(ExportSavePanelAnswer answer) { answerHook() = std::move(answer); }

void showExportSavePanel(const QString& suggestedName, QWidget* parent, std::function<void(std::optional<QString>)> done)
{
    // A copy, so a queued answer still uses this hook if another is set meanwhile. The zero timer
    // keeps the promise that done runs after this function has returned.
    if (const ExportSavePanelAnswer hook = answerHook()) {
        QTimer::singleShot(0, [hook, suggestedName, done = std::move(done)] {
            if (done)
                done(hook(suggestedName));
        });
        return;
    }
    auto* panel = new QFileDialog(parent);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setAcceptMode(QFileDialog::AcceptSave);
    panel->setFileMode(QFileDialog::AnyFile);
    panel->setOption(QFileDialog::ShowDirsOnly, false);
    panel->setWindowModality(Qt::WindowModal);
    panel->setDirectory(QDir::home());
    panel->selectFile(suggestedName);
    // A name typed without its ending gets the suggested one.
    const QString suffix = QFileInfo(suggestedName).suffix();
    if (!suffix.isEmpty())
        panel->setDefaultSuffix(suffix);
    // Accepting can emit both fileSelected and finished, cancelling only finished. The shared flag
    // lets the first one answer and silences the other.
    auto answered = std::make_shared<bool>(false);
    QObject::connect(panel, &QFileDialog::fileSelected, panel, [done, answered](const QString& path) {
        if (*answered)
            return;
        *answered = true;
        if (done)
            done(path.isEmpty() ? std::nullopt : std::optional<QString>(path));
    });
    QObject::connect(panel, &QDialog::finished, panel, [done, answered](int) {
        if (*answered)
            return;
        *answered = true;
        if (done)
            done(std::nullopt);
    });
    panel->open();
}

void exportThroughSavePanel(AppState& state, const QString& suggestedName, QWidget* parent,
                            std::function<QByteArray()> makeContent, std::function<void(std::optional<ExportResult>)> done)
{
    // The state may be destroyed while the panel is open; the caller then gets the same empty
    // answer as after a cancel.
    QPointer<AppState> target(&state);
    showExportSavePanel(suggestedName, parent,
                        [target, makeContent = std::move(makeContent), done = std::move(done)](std::optional<QString> path) mutable {
                            if (!path || !target) {
                                if (done)
                                    done(std::nullopt);
                                return;
                            }
                            // makeContent is moved out, so this callback can serve one answer
                            // only; the panel's flag guarantees that.
                            target->exportFile(*path, std::move(makeContent), [done](const ExportResult& result) {
                                if (done)
                                    done(result);
                            });
                        });
}

} // namespace drovenkel
