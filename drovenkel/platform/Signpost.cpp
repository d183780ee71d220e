#include "platform/Signpost.h"

#include <QLoggingCategory>

namespace drovenkel {

namespace {
Q_LOGGING_CATEGORY(scannerPerformance, "app.drovenkel.Drovenkel.scanner.performance", QtInfoMsg)
} // namespace

void Signpost::begin(const char* interval)
{
    qCDebug(scannerPerformance, "begin %s", interval);
}

void Signpost::end(const char* interval, const QString& message)
{
    if (message.isEmpty())
        qCDebug(scannerPerformance, "end %s", interval);
    else
        qCDebug(scannerPerformance, "end %s %s", interval, qUtf8Printable(message));
}

} // namespace drovenkel
