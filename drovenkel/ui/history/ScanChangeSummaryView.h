#pragma once

#include "core/KnowledgeResolution.h"
#include "core/ScanObservation.h"
#include "history/ScanChangeSummary.h"

#include <QPointer>
#include <QWidget>
#include <optional>
#include <vector>

namespace drovenkel {

class CauseDrillDownSheet;
class FittedListView;

// What changed since the last comparable scan, by section; a row opens the object's cause
// drill-down. Without a comparison it says why.
class ScanChangeSummaryView : public QWidget {
    Q_OBJECT
public:
    ScanChangeSummaryView(std::optional<ScanChangeSummary> summary,
                          std::optional<ScanChangeSummary::Unavailability> unavailableReason,
                          std::vector<ScanObservation> observations, std::vector<KnowledgeResolution> resolutions,
                          QWidget* parent = nullptr);

    // The list of sections and rows; none without changes.
    FittedListView* list() const { return m_list; }
    // Opens the drill-down of the record in a list row (headings do nothing).
    void activate(int row);
    CauseDrillDownSheet* openSheet() const { return m_sheet; }
    // The object names of the rows as listed, headings excluded.
    QStringList rowNames() const;

private:
    std::vector<ScanObservation> m_observations;
    std::vector<KnowledgeResolution> m_resolutions;
    FittedListView* m_list = nullptr;
    QPointer<CauseDrillDownSheet> m_sheet;
};

} // namespace drovenkel
