#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>

namespace drovenkel {

// One localisation table: one entry per line of the form  "key" = "text";  with the escapes
// \" \\ \n (and \t), between /* block */ and // line comments. A line that does not follow
// the form is skipped and reported in `problems`; a duplicate key keeps its first text.
class StringsTable {
public:
    static StringsTable parse(const QByteArray& utf8);

    // Adds the entries of another table of the same language (one file of several): a key
    // this table already has keeps its first text and counts as a duplicate. `source` names
    // the file in the problem descriptions.
    void merge(const StringsTable& other, const QString& source);

    std::optional<QString> text(const QString& key) const;
    const QHash<QString, QString>& entries() const { return m_entries; }
    // Human-readable descriptions of skipped entries and duplicate keys, with line numbers.
    const QStringList& problems() const { return m_problems; }
    const QStringList& duplicateKeys() const { return m_duplicates; }

private:
    QHash<QString, QString> m_entries;
    QStringList m_problems;
    QStringList m_duplicates;
};

} // namespace drovenkel
