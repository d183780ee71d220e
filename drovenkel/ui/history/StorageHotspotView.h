#pragma once

#include "core/KnowledgeResolution.h"
#include "core/ScanObservation.h"
#include "history/StorageHotspot.h"
#include "ui/design/SharedViews.h"

#include <QPointer>
#include <vector>

class QAbstractButton;

namespace drovenkel {

class CauseDrillDownSheet;

// The hotspot card: every object that grew fast, with its growth, rate and share; a row opens
// the object's cause drill-down with the bytes it added.
class StorageHotspotView : public QWidget {
    Q_OBJECT
public:
    StorageHotspotView(std::vector<StorageHotspot> hotspots, std::vector<ScanObservation> observations,
                       std::vector<KnowledgeResolution> resolutions, QWidget* parent = nullptr);

    QList<QAbstractButton*> rows() const;
    PanelBox* panel() const { return m_panel; }
    // The open drill-down, if any.
    CauseDrillDownSheet* openSheet() const { return m_sheet; }

private:
    void open(const StorageHotspot& hotspot);

    std::vector<ScanObservation> m_observations;
    std::vector<KnowledgeResolution> m_resolutions;
    QWidget* m_list;
    PanelBox* m_panel;
    QPointer<CauseDrillDownSheet> m_sheet;
};

} // namespace drovenkel
