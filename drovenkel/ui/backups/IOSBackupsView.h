#pragma once

#include "ui/backups/IOSBackupsScreenModel.h"

#include <QUrl>
#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class CleanupActionButton;
class DeferredRebuild;
class ScreenCleanupOutcome;

// The device backups screen: a search the user starts, then one card per backup that an iPhone
// or iPad left on this computer, largest first, each of which can be moved to the Trash. A
// backup moved away leaves the list at once; leaving the screen cancels a running search.
class IOSBackupsView : public QWidget {
    Q_OBJECT
public:
    explicit IOSBackupsView(AppState& state, QWidget* parent = nullptr);
    ~IOSBackupsView() override;

    IOSBackupsScreenModel::Content content() const { return m_content; }
    QAbstractButton* startButton() const { return m_start; }
    QAbstractButton* cancelButton() const { return m_cancel; }
    QWidget* errorStrip() const { return m_errorStrip; }
    // The cards shown, in order, by the backup folder they stand for.
    QList<QUrl> cardURLs() const;
    QWidget* card(const QUrl& backup) const;
    CleanupActionButton* removeButton(const QUrl& backup) const;
    // What the last removal from this screen did, in words (empty before any).
    QString lastOutcomeText() const;

    void rebuild();

private:
    QWidget* makeHeader(QWidget* parent);
    QWidget* makeCard(const IOSBackupEntry& entry, QWidget* parent);

    AppState& m_state;
    IOSBackupsScreenModel::Content m_content = IOSBackupsScreenModel::Content::neverAnalyzed;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    QAbstractButton* m_start = nullptr;
    QAbstractButton* m_cancel = nullptr;
    QWidget* m_errorStrip = nullptr;
    ScreenCleanupOutcome* m_lastOutcome;
    DeferredRebuild* m_rebuild = nullptr;
};

} // namespace drovenkel
