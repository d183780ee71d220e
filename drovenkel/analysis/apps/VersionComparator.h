#pragma once

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// Orders version strings as applications write them ("1.2.10", "V2.0b3", "14.5 (23F79)",
// "1.0-rc1"): runs of digits compare as numbers, runs of letters as text, a letter run is
// older than a number run at the same place, and a trailing letter run marks a pre-release.
// Results are −1 (left older), 0 (same), +1 (left newer).
namespace VersionComparator {

struct Token {
    enum class Kind { number, text };
    Kind kind;
    QString value;
    bool operator==(const Token&) const = default;
};

// Trimmed; absent when empty or without any numeric character.
std::optional<QString> normalized(const std::optional<QString>& version);
// Lower-cased, leading "v"s dropped, split into number and letter runs; anything else
// separates.
std::vector<Token> tokens(const QString& version);
int compareTokens(const Token& a, const Token& b);
// The order of the tokens one version has beyond the other: the first letter run gives −1, a
// number other than zeros +1, the end 0.
int tailOrder(const std::vector<Token>& tail);
int compare(const QString& lhs, const QString& rhs);

} // namespace VersionComparator
} // namespace drovenkel
