#pragma once

#include "core/StorageSource.h"

#include <QLocale>
#include <QString>

namespace drovenkel {

// The name of a storage source in the language of `locale`: the name of its knowledge object,
// else the source's own table name (which is German).
QString storageSourceName(const StorageSource& source, const QLocale& locale);

// The same for a category: the name of the knowledge object its id names, else its table name.
QString storageCategoryName(const SourceCategory& category, const QLocale& locale);

// The name of the knowledge object `id` in the language of `locale`, else `fallback`: for names
// carried apart from their source, as in a report.
QString knowledgeObjectName(const QString& id, const QString& fallback, const QLocale& locale);

} // namespace drovenkel
