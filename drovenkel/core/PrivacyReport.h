#pragma once

#include "platform/Date.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// What the application does with data: no telemetry, no cloud sync, no account, and how
// long the local diagnostics log keeps events. The promises are fixed, not settings.
class PrivacyReport {
public:
    PrivacyReport(std::optional<Date> lastScanDate, std::vector<QString> scannedPaths)
        : m_lastScanDate(lastScanDate), m_scannedPaths(std::move(scannedPaths))
    {
    }

    bool noTelemetry() const { return true; }
    bool noCloudSync() const { return true; }
    bool noAccount() const { return true; }
    const std::optional<Date>& lastScanDate() const { return m_lastScanDate; }
    const std::vector<QString>& scannedPaths() const { return m_scannedPaths; }
    qint64 diagnosticRetentionDays() const { return 7; }

private:
    std::optional<Date> m_lastScanDate;
    std::vector<QString> m_scannedPaths;
};

} // namespace drovenkel
