#pragma once

#include "platform/Date.h"

#include <QString>
#include <QUrl>
#include <QtGlobal>

// The home folder, the afternoon of the scan and the units that the screenshot fixtures share.
namespace drovenkel::ScreenshotCommon {

inline const QString kHome = QStringLiteral("/home/anna");
inline const Date kScanDate = Date::fromSecondsSince1970(1765450800);
inline constexpr qint64 MB = 1000LL * 1000;
inline constexpr qint64 GB = 1000LL * 1000 * 1000;

// A place under the home folder.
inline QUrl home(const QString& relative)
{
    return QUrl::fromLocalFile(kHome + QLatin1Char('/') + relative);
}

} // namespace drovenkel::ScreenshotCommon
