#pragma once

#include "core/ScanRunMetrics.h"

#include <QWidget>

class QLabel;
class QScrollArea;
class QTimer;

namespace drovenkel {

// One scan run at a glance: duration, files, bytes and skipped folders, when it started
// (kept current every minute), and a table of its phases with a bar of each one's share.
class ScanMetricsView : public QWidget {
    Q_OBJECT
public:
    explicit ScanMetricsView(ScanRunMetrics metrics, QWidget* parent = nullptr);
    QString startedText() const;
    QStringList tileValues() const;
    int phaseRowCount() const;
    // The phase rows' scrolling area: eight rows tall where there is room, at least three.
    QScrollArea* phaseTable() const { return m_table; }

private:
    void refreshStarted();

    ScanRunMetrics m_metrics;
    QLabel* m_started;
    QTimer* m_timer;
    QList<QLabel*> m_tileValues;
    int m_rows = 0;
    QScrollArea* m_table = nullptr;
};

} // namespace drovenkel
