#pragma once

#include "platform/Date.h"

#include <QString>
#include <QtGlobal>

// The home folder, the afternoon of the scan and the units the screenshot fixtures share.
namespace drovenkel::ScreenshotConstants {

inline const QString kHome = QStringLiteral("/home/anna");
inline const Date kScanDate = Date::fromSecondsSince1970(1765450800);
inline constexpr qint64 MB = 1000LL * 1000;
inline constexpr qint64 GB = 1000LL * 1000 * 1000;

} // namespace drovenkel::ScreenshotConstants
