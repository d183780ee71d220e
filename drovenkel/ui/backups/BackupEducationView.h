#pragma once

#include "analysis/backups/BackupSourceState.h"
#include "history/UserProfilePreferences.h"

#include <QWidget>
#include <vector>

namespace drovenkel {

class AppState;

// The page shown when an analysis found no backup: which places were looked at (and which
// do not exist here, with the reason), why and how to back up, and for technical profiles an
// rsync example. The settings button of a system backup tool has no target here: left out.
class BackupEducationView : public QWidget {
    Q_OBJECT
public:
    BackupEducationView(AppState& state, const std::vector<BackupSourceState>& sources, QWidget* parent = nullptr);

    static bool showsRsyncSection(const UserProfilePreferences& preferences);
    bool rsyncShown() const { return m_rsync; }

private:
    bool m_rsync = false;
};

} // namespace drovenkel
