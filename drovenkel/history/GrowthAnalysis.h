#pragma once

#include "history/GrowthRecord.h"
#include "history/StorageSnapshot2.h"
#include "knowledge/KnowledgeObject.h"

#include <QStringView>
#include <variant>
#include <vector>

namespace drovenkel {

// Compares a snapshot with the previous comparable one, object by object. Pure; every
// record gets a fresh id.
namespace GrowthAnalysis {

inline constexpr QStringView ruleAppeared = u"appeared";
inline constexpr QStringView ruleDisappeared = u"disappeared";
inline constexpr QStringView ruleGrew = u"grew";
inline constexpr QStringView ruleShrunk = u"shrunk";
inline constexpr QStringView ruleStable = u"stable";

// A change of at most this fraction of the previous bytes is stable.
inline constexpr double stableTolerance = 0.05;

enum class Incompatibility {
    differentScope,
    differentVolume,
    differentCoverage,
    differentAccountingSchema,
    differentTaxonomy,
    missingCoverage,
    nonPositivePeriod,
};

struct Records {
    std::vector<GrowthRecord> records; // never empty
    double period = 0;                 // seconds, greater than 0
    CoverageConfidence minCoverage = CoverageConfidence::limited;
};
// Comparable, but neither snapshot holds an object.
struct Empty {};

using ComparisonResult = std::variant<Records, Incompatibility, Empty>;

// `current` is the newer snapshot. Records follow the current snapshot's order, then the
// objects that disappeared in the previous snapshot's order; the first aggregate of an id
// counts.
ComparisonResult compare(const StorageSnapshot2& current, const StorageSnapshot2& previous,
                         const KnowledgeObjectMap& objects);

// The weaker of the two snapshots' coverage grades; a snapshot without coverage is limited.
CoverageConfidence pairCoverageConfidence(const StorageSnapshot2& current, const StorageSnapshot2& previous);

std::vector<GrowthRecord> growingRecords(const std::vector<GrowthRecord>& records);
std::vector<GrowthRecord> shrinkingRecords(const std::vector<GrowthRecord>& records);
std::vector<GrowthRecord> appearedRecords(const std::vector<GrowthRecord>& records);
std::vector<GrowthRecord> disappearedRecords(const std::vector<GrowthRecord>& records);
// Largest magnitude first; equal magnitudes keep their order.
std::vector<GrowthRecord> sortedByDelta(std::vector<GrowthRecord> records);
std::vector<GrowthRecord> sortedByRelativeDelta(std::vector<GrowthRecord> records);

} // namespace GrowthAnalysis
} // namespace drovenkel
