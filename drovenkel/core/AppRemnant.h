#pragma once

#include "core/FSNode.h"
#include "core/Grades.h"

#include <QString>
#include <QUuid>
#include <optional>
#include <vector>

namespace drovenkel {

// Files and folders left behind by an application that is no longer installed. Removing
// leftovers is never certain, so a remnant never carries the trust level `verified`.
class AppRemnant {
public:
    // Gives nothing when handed `verified` (e.g. from a damaged cache); the caller skips it.
    static std::optional<AppRemnant> make(QUuid id, QString appName, QString bundleID,
                                          std::vector<FSNodePtr> remnants, TrustLevel trustLevel);

    const QUuid& id() const { return m_id; }
    const QString& appName() const { return m_appName; }
    const QString& bundleID() const { return m_bundleID; }
    const std::vector<FSNodePtr>& remnants() const { return m_remnants; }
    void setRemnants(std::vector<FSNodePtr> remnants) { m_remnants = std::move(remnants); }
    TrustLevel trustLevel() const { return m_trustLevel; }

    // Sum of every remnant node's own size, folders included (saturating).
    qint64 totalRemnantSize() const;

private:
    AppRemnant() = default;

    QUuid m_id;
    QString m_appName;
    QString m_bundleID;
    std::vector<FSNodePtr> m_remnants;
    TrustLevel m_trustLevel = TrustLevel::review;
};

} // namespace drovenkel
