/*
 * Defines the record for a diagnostics log line and declares its JSON conversions.
 */
#pragma once

#include "core/Grades.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"

#include <QMap>
#include <QString>
#include <QUuid>

namespace drovenkel {

// One line of the diagnostics log.
struct DiagnosticEvent {
    // A default-built event has a null id, so code that creates one has to assign it.
    QUuid id;
    Date timestamp;
    DiagnosticLevel level = DiagnosticLevel::info;
    QString component;
    QString message;
    QMap<QString, QString> context;
};

void to_json(Json& j, const DiagnosticEvent& e);
void from_json(const Json& j, DiagnosticEvent& e);

} // namespace drovenkel
