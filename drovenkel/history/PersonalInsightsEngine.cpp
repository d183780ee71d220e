/*
 * Derives statements about storage behaviour from the comparable part of a snapshot history.
 * generate selects the series, checks how much time and how many days it covers, and condenses it
 * into one track per object in a single pass. The growth and reduction rules read those tracks,
 * while the dominance rule looks at the newest snapshot and the trend rule at the totals of the
 * series. The tracks point into the caller's snapshots, which must stay alive and unchanged until
 * the rules have run.
 */
#include "history/PersonalInsightsEngine.h"

#include "core/SaturatingMath.h"
#include "history/SnapshotTimeSeries.h"
#include "platform/UuidText.h"

#include <QHash>
#include <algorithm>
#include <cstring>
#include <set>

namespace drovenkel::PersonalInsightsEngine {

namespace {

constexpr double kSecondsPerDay = 86400.0;
// One hour: a floor for the divisor of daily rates, so observations close together cannot inflate
// a rate or divide by zero.
constexpr double kMinimumRateDays = 1.0 / 24.0;

// What one pass over the series keeps of one object id.
struct ObjectTrack {
    // Doubles as a "seen in this snapshot" mark, which spares clearing a set for every snapshot.
    qint64 lastSnapshot = -1; // the snapshot whose first aggregate of the id was seen last
    qint64 observations = 0;  // aggregates of at least one byte, one per snapshot
    qint64 firstBytes = 0;
    qint64 lastBytes = 0;
    double firstTime = 0;
    double lastTime = 0;
    // Counts increases from one observation to the next. Snapshots where the object is absent or
    // below one byte are passed over, not counted as a fall.
    qint64 risingSteps = 0;
    qint64 peak = 0;
    qint64 current = 0;       // bytes in the newest snapshot, 0 when absent there
};

// Plain equality of two ids; shared text is equal without reading it.
bool sameID(const QString& a, const QString& b)
{
    // Comparing the sizes first keeps memcmp within both buffers; the length is in bytes, hence
    // the factor sizeof(QChar).
    return a.size() == b.size()
        && (a.constData() == b.constData()
            || std::memcmp(a.constData(), b.constData(), static_cast<size_t>(a.size()) * sizeof(QChar)) == 0);
}

struct Tracks {
    // Borrowed from the aggregates of the snapshots, not owned. An id and its track share the same
    // index.
    std::vector<const QString*> ids;
    std::vector<ObjectTrack> tracks;
    std::vector<size_t> observationOrder; // ids in the order of their first observation
};

// One pass over every aggregate of the series, oldest snapshot first. Snapshots of one
// folder list their objects in much the same order, so each id is first looked for where the
// previous snapshot's order says it should stand, and only then in the hash.
Tracks track(const std::vector<const StorageSnapshot2*>& series)
{
    // Marks "no index" in the links and cursors below; 0 cannot serve because it is a real index.
    constexpr size_t kNone = std::numeric_limits<size_t>::max();
    constexpr int kSkipAtMost = 4; // objects of the old order already seen elsewhere
    Tracks t;
    // Decides identity whenever the guessed order fails. A wrong guess therefore costs time but
    // cannot change the result, since every guess is confirmed by sameID.
    QHash<QString, size_t> indexOf;
    // The order of the previous snapshot and of this one: the id after each id, and the first.
    std::vector<size_t> previousNext, currentNext;
    size_t previousFirst = kNone;
    for (size_t k = 0; k < series.size(); ++k) {
        const auto& aggregates = series[k]->objectAggregates;
        const double time = series[k]->timestamp.secondsSinceReferenceDate();
        const bool newest = k + 1 == series.size();
        const auto seenHere = [&](size_t idx) { return t.tracks[idx].lastSnapshot == static_cast<qint64>(k); };
        currentNext.assign(t.ids.size(), kNone);
        size_t currentFirst = kNone;
        size_t expected = previousFirst;
        // A second cursor into the old order, set after a hash lookup, while expected keeps its
        // place.
        size_t resumed = kNone;
        size_t before = kNone;
        for (size_t p = 0; p < aggregates.size(); ++p) {
            // Each id's text lives in a block of its own: ask for it ahead of its turn.
            constexpr size_t kAhead = 8;
            if (p + kAhead < aggregates.size())
                __builtin_prefetch(aggregates[p + kAhead].objectID.constData());
            const ObjectAggregate& a = aggregates[p];

            // Steps over objects that already appeared earlier in this snapshot. The cap also ends
            // the walk when a repeated id has made the links circular: A directly followed by A
            // links A to itself.
            for (int skip = 0; skip < kSkipAtMost && expected != kNone && seenHere(expected); ++skip)
                expected = previousNext[expected];
            const size_t afterExpected = expected == kNone ? kNone : previousNext[expected];
            size_t idx = kNone;
            // With old order A B C D and new order A C B D, A matches directly, C matches as the
            // one after the expected B, B goes to the hash, and D matches the cursor that stayed
            // in place.
            if (expected != kNone && sameID(*t.ids[expected], a.objectID))
                idx = expected;
            else if (afterExpected != kNone && sameID(*t.ids[afterExpected], a.objectID))
                idx = afterExpected; // the expected object is missing from this snapshot
            else if (resumed != kNone && sameID(*t.ids[resumed], a.objectID))
                idx = resumed;
            if (idx != kNone) {
                expected = previousNext[idx];
                resumed = kNone;
            } else {
                // operator[] inserts 0 for an unknown id, and 0 is also a valid index, so only the
                // change in size reveals a new id.
                const qsizetype known = indexOf.size();
                size_t& slot = indexOf[a.objectID];
                if (indexOf.size() != known) {
                    slot = t.ids.size();
                    t.ids.push_back(&a.objectID);
                    t.tracks.emplace_back();
                    // Both link vectors grow together with ids, because either may be indexed by
                    // the new object before the snapshot ends.
                    previousNext.push_back(kNone);
                    currentNext.push_back(kNone);
                }
                idx = slot;
                // Moved here, or the old order lost its place: either the old order goes on
                // where it was, or it resumes after this object.
                resumed = previousNext[idx];
            }
            (before == kNone ? currentFirst : currentNext[before]) = idx;
            before = idx;

            ObjectTrack& o = t.tracks[idx];
            if (seenHere(idx))
                continue; // a later aggregate of an id this snapshot already named
            o.lastSnapshot = static_cast<qint64>(k);
            // Set before the one-byte test, so an object listed with 0 bytes has a current size
            // but adds no observation.
            if (newest)
                o.current = a.bytes;
            if (a.bytes < 1)
                continue;
            if (o.observations == 0) {
                t.observationOrder.push_back(idx);
                o.firstBytes = a.bytes;
                o.firstTime = time;
            } else if (a.bytes > o.lastBytes) {
                ++o.risingSteps;
            }
            o.lastBytes = a.bytes;
            o.lastTime = time;
            o.peak = std::max(o.peak, a.bytes);
            ++o.observations;
        }
        // The order just recorded becomes the guess for the next snapshot; the old vector is
        // refilled by assign at the top of the loop.
        std::swap(previousNext, currentNext);
        previousFirst = currentFirst;
    }
    return t;
}

struct Namer {
    const KnowledgeObjectMap& objects;
    const UserProfilePreferences& preferences;

    PersonalInsight about(PersonalInsight::Kind kind, const QString& objectID) const
    {
        PersonalInsight i;
        i.id = newUuid();
        i.kind = kind;
        i.objectID = objectID;
        const KnowledgeObject* object = findKnowledgeObject(objects, objectID);
        i.objectDisplayName = object ? object->displayName : objectID;
        // An object missing from the knowledge base has no tags to match and gets 1, which sorts
        // it behind those a profile cares about.
        i.profileRelevance = object ? preferences.relevance(object->tags) : 1;
        return i;
    }
};

// Picks the object with the largest growth from first to last observation among those that rose in
// enough of their steps.
std::optional<PersonalInsight> consistentGrowth(const Tracks& t, const Namer& namer)
{
    std::optional<size_t> chosen;
    qint64 chosenGrowth = 0;
    for (size_t idx : t.observationOrder) {
        const ObjectTrack& o = t.tracks[idx];
        if (o.observations < minimumObjectSnapshots)
            continue;
        // Four observations make three steps, and two rises give 0.67, so all three must rise;
        // with five observations, three rises of four give exactly 0.75 and pass. The minimum
        // above keeps the divisor positive.
        if (static_cast<double>(o.risingSteps) / static_cast<double>(o.observations - 1) < consistencyRatio)
            continue;
        const qint64 growth = saturatingSubtract(o.lastBytes, o.firstBytes);
        if (growth < minimumChangeBytes)
            continue;
        // The strict comparison, together with observationOrder, leaves a tie with the object
        // observed first.
        if (!chosen || growth > chosenGrowth) {
            chosen = idx;
            chosenGrowth = growth;
        }
    }
    if (!chosen)
        return std::nullopt;
    const ObjectTrack& o = t.tracks[*chosen];
    const double seconds = o.lastTime - o.firstTime;
    const double days = std::max(seconds / kSecondsPerDay, kMinimumRateDays);
    PersonalInsight i = namer.about(PersonalInsight::Kind::consistentGrowth, *t.ids[*chosen]);
    i.bytes = o.current;
    i.deltaBytes = chosenGrowth;
    // Growth of 300 MB over 10 days becomes 30 MB per day.
    i.dailyRateBytes = clampedInt64(static_cast<double>(chosenGrowth) / days);
    i.evidenceSnapshots = o.observations;
    i.evidencePeriod = seconds;
    return i;
}

// Measures the drop from an object's peak, whenever it occurred, to its newest size. An object
// gone from the newest snapshot has current 0, so its whole peak counts as the reduction.
std::optional<PersonalInsight> largestReduction(const Tracks& t, const Namer& namer, qint64 seriesLength,
                                                double seriesSeconds)
{
    std::optional<size_t> chosen;
    qint64 chosenReduction = 0;
    for (size_t idx : t.observationOrder) {
        const ObjectTrack& o = t.tracks[idx];
        // The newest bytes come from the file and may be negative: the difference saturates.
        const qint64 reduction = saturatingSubtract(o.peak, o.current);
        if (o.observations < 2 || reduction < minimumChangeBytes)
            continue;
        if (!chosen || reduction > chosenReduction) {
            chosen = idx;
            chosenReduction = reduction;
        }
    }
    if (!chosen)
        return std::nullopt;
    PersonalInsight i = namer.about(PersonalInsight::Kind::largestReduction, *t.ids[*chosen]);
    i.bytes = t.tracks[*chosen].peak;
    // Reported as a negative change: a peak of 900 MB and 250 MB now give bytes of 900 MB and a
    // delta of -650 MB.
    i.deltaBytes = saturatingNegate(chosenReduction);
    i.evidenceSnapshots = seriesLength;
    i.evidencePeriod = seriesSeconds;
    return i;
}

std::optional<PersonalInsight> currentDominant(const StorageSnapshot2& newest, const Namer& namer)
{
    // Guards both the division by the total and the call to front() below.
    if (newest.totalBytes < 1 || newest.objectAggregates.empty())
        return std::nullopt;
    const ObjectAggregate* largest = &newest.objectAggregates.front();
    for (const ObjectAggregate& a : newest.objectAggregates)
        if (a.bytes > largest->bytes)
            largest = &a;
    // Both limits must hold: 600 MB of 2 GB is 0.3 and passes, 600 MB of 4 GB is 0.15 and does
    // not.
    if (static_cast<double>(largest->bytes) / static_cast<double>(newest.totalBytes) < dominantShare
        || largest->bytes < dominantMinimumBytes)
        return std::nullopt;
    PersonalInsight i = namer.about(PersonalInsight::Kind::currentDominant, largest->objectID);
    i.bytes = largest->bytes;
    i.evidenceSnapshots = 1;
    i.evidencePeriod = 0;
    return i;
}

// Compares the daily growth of the total in the older and the newer half of the series, using only
// the end points of each half. Needs at least two snapshots, as mid - 1 would wrap around for
// fewer; the caller passes at least minimumSnapshots.
std::optional<PersonalInsight> growthTrend(const std::vector<const StorageSnapshot2*>& series)
{
    const size_t n = series.size();
    // Five snapshots split into 0 to 1 and 2 to 4; the interval between the halves belongs to
    // neither rate.
    const size_t mid = n / 2;
    const auto seconds = [&](size_t from, size_t to) { return series[to]->timestamp.secondsSince(series[from]->timestamp); };
    const auto rate = [&](size_t from, size_t to) {
        // Subtracts as doubles, so totals far apart cannot overflow an integer.
        return (static_cast<double>(series[to]->totalBytes) - static_cast<double>(series[from]->totalBytes))
            / (seconds(from, to) / kSecondsPerDay);
    };
    // The negated form also rejects NaN, and it runs before rate divides by these spans.
    if (!(seconds(0, mid - 1) > 0) || !(seconds(mid, n - 1) > 0))
        return std::nullopt;
    const double earlier = rate(0, mid - 1);
    const double later = rate(mid, n - 1);
    // Both halves must grow; otherwise the ratio would not describe growth speeding up or slowing
    // down.
    if (!(earlier > 0) || !(later > 0))
        return std::nullopt;
    // From 100 MB to 130 MB per day the ratio is 1.3 and growth accelerates; at 75 MB it is 0.75
    // and growth decelerates. Ratios strictly between 0.8 and 1.2 give no insight.
    const double ratio = later / earlier;
    PersonalInsight i;
    if (ratio >= 1.0 + trendMargin)
        i.kind = PersonalInsight::Kind::growthAccelerating;
    else if (ratio <= 1.0 - trendMargin)
        i.kind = PersonalInsight::Kind::growthDecelerating;
    else
        return std::nullopt;
    i.id = newUuid();
    i.bytes = series.back()->totalBytes;
    i.dailyRateBytes = clampedInt64(later);
    // The difference between the two daily rates, not between two sizes.
    i.deltaBytes = saturatingSubtract(clampedInt64(later), clampedInt64(earlier));
    i.evidenceSnapshots = static_cast<qint64>(n);
    i.evidencePeriod = seconds(0, n - 1);
    i.profileRelevance = 1;
    return i;
}

} // namespace

std::vector<PersonalInsight> generate(const std::vector<StorageSnapshot2>& snapshots, const KnowledgeObjectMap& objects,
                                      const UserProfilePreferences& preferences)
{
    std::vector<PersonalInsight> out;
    const auto positions = SnapshotTimeSeries::comparablePositions(snapshots);
    if (!positions.isAvailable() || positions.series.size() < 2)
        return out;
    std::vector<const StorageSnapshot2*> series;
    series.reserve(positions.series.size());
    for (size_t p : positions.series)
        series.push_back(&snapshots[p]);

    const double spanSeconds = series.back()->timestamp.secondsSince(series.front()->timestamp);
    if (!(spanSeconds / kSecondsPerDay >= minimumPeriodDays))
        return out;
    std::set<qint64> days;
    // Day numbers count 86400-second units from the reference date, not local calendar days.
    for (const StorageSnapshot2* s : series)
        days.insert(clampedInt64(s->timestamp.secondsSinceReferenceDate() / kSecondsPerDay));
    // Many scans on two days do not suffice. Only steady growth and the trend need this; two
    // snapshots a week apart are enough for the other two rules.
    const bool wellSampled = series.size() >= static_cast<size_t>(minimumSnapshots)
        && days.size() >= static_cast<size_t>(minimumDistinctDays);

    const Tracks tracks = track(series);
    const Namer namer{objects, preferences};
    const auto add = [&out](std::optional<PersonalInsight> i) {
        if (i)
            out.push_back(std::move(*i));
    };
    if (wellSampled)
        add(consistentGrowth(tracks, namer));
    add(largestReduction(tracks, namer, static_cast<qint64>(series.size()), spanSeconds));
    add(currentDominant(*series.back(), namer));
    if (wellSampled)
        add(growthTrend(series));

    // Being stable, the sort leaves insights equal in relevance and bytes in the order the rules
    // were added above.
    std::stable_sort(out.begin(), out.end(), [](const PersonalInsight& a, const PersonalInsight& b) {
        if (a.profileRelevance != b.profileRelevance)
            return a.profileRelevance < b.profileRelevance;
        return a.bytes > b.bytes;
    });
    return out;
}

std::vector<PersonalInsight> generate(const std::vector<StorageSnapshot2>& snapshots, const KnowledgeObjectMap& objects,
                                      UserProfileID primaryProfile)
{
    // Delegates to the overload above, so both share the same thresholds and ordering.
    return generate(snapshots, objects, UserProfilePreferences::make(1, primaryProfile, {}, {}));
}

} // namespace drovenkel::PersonalInsightsEngine
