#pragma once

#include "ui/backups/BackupsScreenModel.h"

#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class DeferredRebuild;

// The backups screen: the analysis the user starts (and may cancel, also the first one), then
// the backups found by reachability with a summary, charts, history, hints and links.
class BackupsView : public QWidget {
    Q_OBJECT
public:
    explicit BackupsView(AppState& state, QWidget* parent = nullptr);

    BackupsScreenModel::ScreenState screenState() const { return m_screen; }
    QAbstractButton* headerButton() const { return m_button; }
    // The card of a backup, by its name (the first one with it); none when not listed.
    QAbstractButton* card(const QString& name) const;
    QWidget* body() const { return m_body; }
    void rebuild();

private:
    QWidget* makeHeader(QWidget* parent);
    QWidget* makeContent(QWidget* parent);
    QWidget* makeCard(const BackupEntry& entry, QWidget* parent);

    AppState& m_state;
    BackupsScreenModel::ScreenState m_screen = BackupsScreenModel::ScreenState::notAnalyzed;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    QAbstractButton* m_button = nullptr;
    DeferredRebuild* m_rebuild = nullptr;
    bool m_askedForHistory = false;
};

// The read-only report of one backup; nullptr when the id is no longer listed.
QWidget* makeBackupDetailReport(AppState& state, const QUuid& id, QWidget* parent);

} // namespace drovenkel
