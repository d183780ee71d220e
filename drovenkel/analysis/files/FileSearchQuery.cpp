/*
 * Turns the conditions of a file search into regular expression text and converts queries to and
 * from JSON. pattern() passes literal values through escapedPattern() and then adds the anchors,
 * while a regular expression goes out as typed; nothing is compiled here. activeRules() and
 * isEmpty() both rest on isBlank(), so they agree on which rules count. Each to_json and from_json
 * pair shares its key names, which must change together.
 */
#include "analysis/files/FileSearchQuery.h"
#include "core/JsonCoding.h"

#include <QRegularExpression>

namespace drovenkel {

QString descriptionWord(FileSearchField field)
{
    switch (field) {
    case FileSearchField::name: return QStringLiteral("name");
    case FileSearchField::path: return QStringLiteral("path");
    case FileSearchField::fileExtension: return QStringLiteral("extension");
    }
    // Reached only by a value outside the enumeration; the word is then a null string.
    return {};
}

bool FileSearchRule::isBlank() const { return value.trimmed().isEmpty(); }

QString escapedPattern(const QString& text)
{
    // The characters with a meaning in a pattern; letters, digits, blanks and the rest of
    // Unicode stand for themselves already, and read better unescaped.
    static const QString special = QStringLiteral("\\*?+[](){}^$|./");
    QString out;
    out.reserve(text.size() + 4);
    for (const QChar c : text) {
        // The backslash goes in ahead of its character, so a.b becomes a\.b and a backslash
        // becomes two.
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

QString FileSearchRule::pattern() const
{
    // Returned before the escaping, which would turn the operators of the expression into plain
    // characters.
    if (operation == FileSearchOperation::regularExpression)
        return value;
    const QString escaped = escapedPattern(value);
    switch (operation) {
    case FileSearchOperation::contains: return escaped;
    case FileSearchOperation::beginsWith: return QLatin1Char('^') + escaped;
    case FileSearchOperation::endsWith: return escaped + QLatin1Char('$');
    // With both anchors the match has to span the whole text: Q1.pdf becomes ^Q1\.pdf$.
    case FileSearchOperation::exact: return QLatin1Char('^') + escaped + QLatin1Char('$');
    case FileSearchOperation::regularExpression: break;
    }
    return value;
}

std::vector<FileSearchRule> FileSearchQuery::activeRules() const
{
    std::vector<FileSearchRule> out;
    for (const FileSearchRule& rule : rules)
        if (!rule.isBlank())
            out.push_back(rule);
    return out;
}

bool FileSearchQuery::isEmpty() const
{
    if (!text.trimmed().isEmpty())
        return false;
    // Stops at the first rule that counts and copies none, unlike activeRules().
    for (const FileSearchRule& rule : rules)
        if (!rule.isBlank())
            return false;
    return true;
}

void to_json(Json& j, const FileSearchRule& rule)
{
    j = Json::object();
    j["id"] = encode(rule.id);
    j["field"] = encode(rule.field);
    j["operation"] = encode(rule.operation);
    j["value"] = encode(rule.value);
}

void from_json(const Json& j, FileSearchRule& rule)
{
    rule.id = required<QUuid>(j, "id");
    rule.field = required<FileSearchField>(j, "field");
    rule.operation = required<FileSearchOperation>(j, "operation");
    rule.value = required<QString>(j, "value");
}

void to_json(Json& j, const FileSearchQuery& query)
{
    j = Json::object();
    j["text"] = encode(query.text);
    // Blank rules are written too, not just the active ones.
    j["rules"] = encode(query.rules);
    j["combination"] = encode(query.combination);
    j["caseSensitive"] = query.caseSensitive;
}

void from_json(const Json& j, FileSearchQuery& query)
{
    query.text = required<QString>(j, "text");
    query.rules = required<std::vector<FileSearchRule>>(j, "rules");
    query.combination = required<FileSearchCombination>(j, "combination");
    query.caseSensitive = required<bool>(j, "caseSensitive");
}

} // namespace drovenkel
