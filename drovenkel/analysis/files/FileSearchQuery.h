#pragma once

#include <QString>
#include <vector>

namespace drovenkel {

// One condition of a file search (field and operation as their raw names).
struct FileSearchRule {
    QString id;
    QString field;
    QString operation;
    QString value;
    bool operator==(const FileSearchRule&) const = default;
};

enum class FileSearchCombination { all, any };

// What the user searches for.
struct FileSearchQuery {
    QString text;
    std::vector<FileSearchRule> rules;
    FileSearchCombination combination = FileSearchCombination::all;
    bool caseSensitive = false;

    // No text and no rule with a value (both trimmed).
    bool isEmpty() const
    {
        if (!text.trimmed().isEmpty())
            return false;
        for (const auto& r : rules)
            if (!r.value.trimmed().isEmpty())
                return false;
        return true;
    }
    bool operator==(const FileSearchQuery&) const = default;
};

} // namespace drovenkel
