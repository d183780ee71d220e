#pragma once

#include "core/KnowledgeResolution.h"
#include "core/ScanObservation.h"
#include "knowledge/CauseDrillDown.h"

#include <QDialog>
#include <optional>
#include <vector>

class QStackedLayout;

namespace drovenkel {

class ExplainInspectorContent;

// Where one object's space comes from: its explanation, then the observations the scan
// attributes to it with their sizes and the total. The knowledge objects are read off the
// main thread each time the sheet is shown; a result that arrives after it closed is dropped.
class CauseDrillDownSheet : public QDialog {
    Q_OBJECT
public:
    static constexpr QSize kSize{480, 600};

    CauseDrillDownSheet(QString objectID, QString displayName, std::optional<qint64> bytes,
                        std::vector<ScanObservation> observations, std::vector<KnowledgeResolution> resolutions,
                        QWidget* parent = nullptr);

    const std::optional<CauseDrillDown>& drillDown() const { return m_drillDown; }
    bool isLoading() const { return !m_drillDown; }
    QWidget* content() const { return m_content; }

    // The rows as shown: the source name, the scanner, the size; then the total.
    struct EvidenceLine {
        QString name;
        QString scanner;
        QString size;
        bool measured = false;
    };
    std::vector<EvidenceLine> evidenceLines() const;

    // Shows a drill-down computed elsewhere (what the load does when the objects arrive).
    void setDrillDown(CauseDrillDown drillDown);

    // The opener's size of a growth record: the end size when it is positive, else none.
    static std::optional<qint64> claimedBytesOfGrowth(qint64 bytesEnd);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void load();

    QString m_objectID;
    QString m_displayName;
    std::optional<qint64> m_bytes;
    std::vector<ScanObservation> m_observations;
    std::vector<KnowledgeResolution> m_resolutions;
    std::optional<CauseDrillDown> m_drillDown;
    QStackedLayout* m_stack;
    QWidget* m_content = nullptr;
    quint64 m_generation = 0;
    bool m_open = false;
};

} // namespace drovenkel
