#pragma once

#include "core/APFSSnapshotGroup.h"
#include "platform/SourceStatus.h"

#include <QString>
#include <QTimeZone>
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace drovenkel {

// The local snapshots of one volume, as the system's backup tool lists them. There is no such
// tool on this system; the status then says so instead of listing no snapshots.
class APFSSnapshotScanner {
public:
    struct Environment {
        QString program = QStringLiteral("/usr/bin/tmutil");
        std::chrono::milliseconds timeout{8000};
        std::chrono::milliseconds killGrace{2000};
        // The volume's display name; the mount table's label when empty.
        std::function<std::optional<QString>(const QString& path)> volumeName;
    };

    struct Result {
        std::vector<APFSSnapshotGroup> groups; // none or one
        // `timedOut` when the tool was cut off: the names it printed until then are kept.
        SourceStatus status;
    };

    static constexpr const char* kToolName = "tmutil";

    APFSSnapshotScanner();
    explicit APFSSnapshotScanner(Environment environment);

    Result scan(const QString& volumePath, std::stop_token stop = {}) const;

    // Lines that begin with "com.apple.", dated by their "yyyy-MM-dd-HHmmss" part read in
    // `zone`; oldest first, undated ones before all others, ties in the tool's order.
    static std::vector<APFSSnapshot> parseSnapshots(const QString& text, const QTimeZone& zone = QTimeZone::systemTimeZone());
    QString volumeName(const QString& volumePath) const;

private:
    Environment m_environment;
};

} // namespace drovenkel
