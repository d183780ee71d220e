#pragma once

#include "state/ExportResult.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <functional>
#include <optional>

class QPushButton;
class QWidget;

namespace drovenkel {

class AppState;

// The export half of a list screen (installed apps, packages): its link-style buttons, one
// export at a time (a press while one runs is refused, its buttons are disabled meanwhile),
// and the outcome of the last one as a status row. A cancelled save panel changes nothing.
class ListExport : public QObject {
    Q_OBJECT
public:
    ListExport(AppState& state, QWidget* owner);

    // A plain button in the accent colour with a symbol before its text.
    static QPushButton* makeButton(const QString& symbol, const QString& text, QWidget* parent);
    // A button that starts an export: disabled while one runs.
    void addButton(QPushButton* button);

    // The save panel with `suggestedName`, then `makeContent` (off the main thread; it must own
    // what it reads) written by the state's export service. False when one is running.
    bool start(const QString& suggestedName, std::function<QByteArray()> makeContent);
    bool isRunning() const { return m_running; }

    const std::optional<ExportResult>& status() const { return m_status; }
    // The written file's name, or the failure in words; empty without an outcome.
    QString statusText() const;
    // The row for the outcome: the file's name with "Schließen" (which clears it), or the
    // failure on the danger tint; nullptr without an outcome.
    QWidget* makeStatusRow(QWidget* parent);

Q_SIGNALS:
    // An export ended with an outcome, or the outcome was closed.
    void statusChanged();

private:
    void finish(const std::optional<ExportResult>& result);
    void enableButtons();

    AppState& m_state;
    QWidget* m_owner;
    std::optional<ExportResult> m_status;
    bool m_running = false;
    QList<QPointer<QPushButton>> m_buttons;
};

} // namespace drovenkel
