#pragma once

#include "core/APFSSnapshotGroup.h"
#include "state/AppState.h"

#include <QSet>
#include <QWidget>
#include <functional>
#include <vector>

class QAbstractButton;
class QVBoxLayout;

namespace drovenkel {

class DeferredRebuild;

// The local snapshots the backup analysis found, one card per volume that opens to list them,
// newest first. Where the system keeps none (no such facility here), it says so with the
// reason instead of an empty list.
class ApfsSnapshotsView : public QWidget {
    Q_OBJECT
public:
    explicit ApfsSnapshotsView(AppState& state, QWidget* parent = nullptr);

    // The header of a volume's card (a button that opens and closes it), by the volume's path.
    QAbstractButton* groupHeader(const QString& volumePath) const;
    bool isExpanded(const QString& volumePath) const { return m_expanded.contains(volumePath); }
    // Opens the local help at the snapshots' article; none on the empty screen.
    QAbstractButton* helpButton() const { return m_help; }
    void rebuild();

private:
    QWidget* makeCard(const APFSSnapshotGroup& group, QWidget* parent);

    AppState& m_state;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    QAbstractButton* m_help = nullptr;
    DeferredRebuild* m_rebuild = nullptr;
    QSet<QString> m_expanded; // volumes whose card is open, while they are listed
};

QWidget* makeApfsSnapshotsView(AppState& state, QWidget* parent);
// "–", one date, or "oldest – newest"; a single day shows once.
QString snapshotDateRange(const APFSSnapshotGroup& group);

// The pending system updates of the last scan, or why there are none to show.
QWidget* makeSoftwareUpdatesView(AppState& state, QWidget* parent);

// Hosts a screen built by `make` and builds it again when one of `fields` changes.
QWidget* makeRebuildingScreen(AppState& state, std::vector<AppState::Field> fields,
                              std::function<QWidget*(AppState&, QWidget*)> make, QWidget* parent);

} // namespace drovenkel
