#pragma once

#include "l10n/StringsTable.h"

#include <QString>
#include <memory>
#include <optional>

namespace drovenkel {

// The localisation table of one language. A default-constructed bundle has no table: every
// lookup answers with its key or value.
class L10nBundle {
public:
    L10nBundle() = default;
    L10nBundle(QString language, std::shared_ptr<const StringsTable> table)
        : m_language(std::move(language)), m_table(std::move(table)) {}

    // The language code of the table ("de", "en"); empty without a table.
    const QString& language() const { return m_language; }

    std::optional<QString> text(const QString& key) const { return m_table ? m_table->text(key) : std::nullopt; }

    // The bundle's own lookup: the table's text, else `value` when it is not empty, else the key.
    QString localizedString(const QString& key, const QString& value = {}) const
    {
        if (auto t = text(key))
            return *t;
        return value.isEmpty() ? key : value;
    }

private:
    QString m_language;
    std::shared_ptr<const StringsTable> m_table;
};

} // namespace drovenkel
