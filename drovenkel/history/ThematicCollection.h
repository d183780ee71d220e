#pragma once

#include <QLocale>
#include <QString>

namespace drovenkel {

// The space of every storage-source category whose knowledge object carries one tag.
struct ThematicCollection {
    QString id;  // the tag
    QString tag;
    qint64 totalBytes = 0;
    qint64 objectCount = 0; // distinct category ids

    // The tag's label in the language of `locale`.
    QString displayName(const QLocale& locale) const;

    friend bool operator==(const ThematicCollection&, const ThematicCollection&) = default;
};

} // namespace drovenkel
