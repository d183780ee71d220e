#pragma once

#include <QString>
#include <QUuid>
#include <optional>

namespace drovenkel {

// UUIDs are written as canonical hyphenated upper-case text.
inline QString uuidText(const QUuid& id)
{
    return id.toString(QUuid::WithoutBraces).toUpper();
}

// Reads the canonical hyphenated form (either case); anything else gives nothing.
inline std::optional<QUuid> uuidFromText(const QString& text)
{
    if (text.size() != 36)
        return std::nullopt;
    const QUuid id = QUuid::fromString(text);
    if (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return id;
}

inline QUuid newUuid() { return QUuid::createUuid(); }

} // namespace drovenkel
