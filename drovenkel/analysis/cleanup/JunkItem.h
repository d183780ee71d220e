#pragma once

#include "core/Grades.h"

#include <QString>
#include <QUrl>
#include <QUuid>

namespace drovenkel {

// One junk or cache item that can be moved to the Trash.
struct JunkItem {
    QUuid id;
    QUrl url;
    QString displayName;
    QString description;
    QString categoryID; // id of its JunkCategory
    RiskLevel riskLevel = RiskLevel::low;
    qint64 size = 0;
};

} // namespace drovenkel
