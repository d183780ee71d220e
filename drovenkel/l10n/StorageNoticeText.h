#pragma once

#include "platform/StorageNotices.h"

#include <QLocale>
#include <QString>

namespace drovenkel {

// The sentence a notice about the program's own files is told in, in the locale's language.
QString storageNoticeText(const StorageNotice& notice, const QLocale& locale);

} // namespace drovenkel
