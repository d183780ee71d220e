#pragma once

#include "analysis/cleanup/CleanupOutcome.h"
#include "ui/design/Design.h"

#include <QFont>
#include <QWidget>

class QLabel;

namespace drovenkel {

// What a move to the Trash did, as every screen that moves shows it: the summary, and below it
// why each item that stayed was kept, in the engine's words. Both wrap rather than being cut
// off; the tooltip names each item that stayed by its whole path.
class CleanupOutcomeView : public QWidget {
    Q_OBJECT
public:
    explicit CleanupOutcomeView(const QFont& font, QWidget* parent = nullptr);

    void showOutcome(const CleanupOutcome& outcome);
    // A message in place of an outcome (a move stopped before it began).
    void showMessage(const QString& text, DKColorRole role);

    QString summaryText() const;
    // The reasons shown, one line each; empty when every item moved.
    QString reasonsText() const;

private:
    QLabel* m_summary;
    QLabel* m_reasons;
};

} // namespace drovenkel
