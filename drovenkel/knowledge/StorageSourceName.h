#pragma once

#include "core/StorageSource.h"

#include <QLocale>
#include <QString>

namespace drovenkel {

// The name of a storage source in the language of `locale`: the name of its knowledge object,
// else the source's own table name (which is German).
QString storageSourceName(const StorageSource& source, const QLocale& locale);

} // namespace drovenkel
