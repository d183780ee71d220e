#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QString>
#include <QUuid>
#include <vector>

namespace drovenkel {

// What a rule of a file search looks at.
enum class FileSearchField { name, path, fileExtension };

// How a rule's value is matched; every operation but `regularExpression` takes the value
// literally.
enum class FileSearchOperation { contains, beginsWith, endsWith, exact, regularExpression };

// How the rules of a query combine with one another (the free text always has to match too).
enum class FileSearchCombination { all, any };

template <> struct EnumTable<FileSearchField> {
    static constexpr std::array<EnumCase<FileSearchField>, 3> cases{{
        {FileSearchField::name, "name"},
        {FileSearchField::path, "path"},
        {FileSearchField::fileExtension, "fileExtension"}}};
};

template <> struct EnumTable<FileSearchOperation> {
    static constexpr std::array<EnumCase<FileSearchOperation>, 5> cases{{
        {FileSearchOperation::contains, "contains"},
        {FileSearchOperation::beginsWith, "beginsWith"},
        {FileSearchOperation::endsWith, "endsWith"},
        {FileSearchOperation::exact, "exact"},
        {FileSearchOperation::regularExpression, "regularExpression"}}};
};

template <> struct EnumTable<FileSearchCombination> {
    static constexpr std::array<EnumCase<FileSearchCombination>, 2> cases{{
        {FileSearchCombination::all, "all"},
        {FileSearchCombination::any, "any"}}};
};

// The word that names a field in a query's description ("extension", not the raw value).
QString descriptionWord(FileSearchField field);
// `text` as a pattern that matches it literally: each character with a meaning in a regular
// expression behind a backslash.
QString escapedPattern(const QString& text);

// One condition of a file search, as the user typed it.
struct FileSearchRule {
    QUuid id;
    FileSearchField field = FileSearchField::name;
    FileSearchOperation operation = FileSearchOperation::contains;
    QString value; // untrimmed; trimmed only to tell whether the rule is blank

    // Whether the trimmed value is empty: such a rule counts nowhere.
    bool isBlank() const;
    // The regular expression of the rule: the escaped value with the operation's anchors, or
    // the value itself for `regularExpression`.
    QString pattern() const;

    bool operator==(const FileSearchRule&) const = default;
};

// What the user searches for: a free text matched in the name or path, and rules.
struct FileSearchQuery {
    QString text;
    std::vector<FileSearchRule> rules;
    FileSearchCombination combination = FileSearchCombination::all;
    bool caseSensitive = false;

    // The rules that are not blank, in order.
    std::vector<FileSearchRule> activeRules() const;
    // No text (trimmed) and no active rule: nothing to search for.
    bool isEmpty() const;

    bool operator==(const FileSearchQuery&) const = default;
};

// Coded with every key required; an unknown raw value cannot be decoded.
void to_json(Json& j, const FileSearchRule& rule);
void from_json(const Json& j, FileSearchRule& rule);
void to_json(Json& j, const FileSearchQuery& query);
void from_json(const Json& j, FileSearchQuery& query);

} // namespace drovenkel
