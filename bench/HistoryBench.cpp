// drovenkel-bench history N OBJECTS: every history engine a scan runs (comparable series,
// insights, growth and change summary, hotspots, forecast, personal insights, collections)
// over a generated series of N daily snapshots of OBJECTS objects each, as one JSON line.

#include "BenchCommand.h"

#include "core/StablePathFingerprint.h"
#include "history/PersonalInsightsEngine.h"
#include "history/ScanHistory.h"
#include "history/StorageForecastEngine.h"
#include "platform/UuidText.h"
#include "core/JsonCoding.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

using namespace drovenkel;

namespace {

// Builds a scan history in memory and times the history engines over it. One seeded generator
// makes the objects, a single source and the whole run of snapshots, and the bench then hands that
// same unchanged data to the engines seven times. Each list of timings is sorted to give a median,
// while the result counts come from the last run. The snapshots must be newest first and hold at
// least one entry, because the front one is passed as the current scan.
constexpr double kDay = 86400.0;

// One folder scanned once a day: objects grow, shrink, come and go a little, and each scan
// lists them in much the same order with a few moved.
struct GeneratedHistory {
    std::vector<StorageSnapshot2> snapshots; // the newest first, as the pipeline passes them
    KnowledgeObjectMap objects;
    std::vector<StorageSource> sources;
};

// Sizes, order and gaps are all drawn from one stream with a fixed seed, so equal arguments give
// equal data and timings can be compared between runs; only the snapshot ids differ. Adding or
// moving a random() call shifts every draw after it.
GeneratedHistory generate(int count, int objects)
{
    std::mt19937_64 random(42);
    const QString scope = stablePathFingerprint(std::optional<QUrl>(QUrl::fromLocalFile(QStringLiteral("/home/anna"))));
    const QStringList tags{"development", "cache", "regenerable", "package-manager", "personal", "container"};

    GeneratedHistory h;
    std::vector<QString> ids;
    std::vector<qint64> bytes;
    for (int i = 0; i < objects; ++i) {
        ids.push_back(QStringLiteral("pack.object.%1").arg(i, 5, 10, QLatin1Char('0')));
        bytes.push_back(static_cast<qint64>(random() % 2'000'000'000));
        KnowledgeObject o;
        o.id = ids.back();
        o.displayName = QStringLiteral("Object %1").arg(i);
        // The second tag moves on once in six objects, so the pairs go through all 36
        // combinations: object 8 gets "regenerable" and "cache", object 7 gets "cache" twice.
        o.tags = {tags[i % tags.size()], tags[(i / 6) % tags.size()]};
        h.objects.emplace(o.id, o);
    }
    StorageSource source;
    source.id = QStringLiteral("generated");
    // Every third object becomes a category: of 10 objects, 0, 3, 6 and 9. They take the starting
    // sizes, before the daily changes below.
    for (int i = 0; i < objects; i += 3)
        source.categories.push_back(SourceCategory::restored(ids[i], ids[i], bytes[i], std::nullopt, RiskLevel::low,
                                                             TrustLevel::safe, BenefitLevel::high));
    h.sources.push_back(std::move(source));

    std::vector<int> order(objects);
    for (int i = 0; i < objects; ++i)
        order[i] = i;
    const Date first = Date::fromSecondsSince1970(1'700'000'000);
    for (int k = 0; k < count; ++k) {
        // Whole-number division: 300 objects get three swaps a day, while fewer than 100 keep
        // their order throughout.
        for (int swaps = 0; swaps < objects / 100; ++swaps)
            std::swap(order[random() % objects], order[random() % objects]);
        StorageSnapshot2 s;
        s.id = newUuid();
        // The random offset stays under an hour, far less than the step of a day, so times rise
        // strictly with k and the reversal at the end gives newest first.
        s.timestamp = first.addingSeconds(k * kDay + static_cast<double>(random() % 3600));
        s.appVersion = QStringLiteral("1.0.0");
        s.packID = QStringLiteral("drovenkel.core");
        s.packVersion = QStringLiteral("1.0.0");
        s.scopeID = scope;
        s.objectAggregates.reserve(objects);
        for (int i : order) {
            // A daily step lies between -19,000,000 and +21,000,000, so objects grow by about
            // 1,000,000 on average. The floor matters for small ones: 5,000,000 with a draw of
            // 4,000,000 would come to -10,000,000 and becomes 0. The size changes before the
            // absence draw, so a missing object returns with its changes added up.
            bytes[i] = std::max<qint64>(0, bytes[i] + static_cast<qint64>(random() % 40'000'001) - 19'000'000);
            if (random() % 50 == 0)
                continue; // absent from this scan
            // A text of its own, as read from the history file.
            s.objectAggregates.push_back({QString(ids[i].constData(), ids[i].size()), bytes[i],
                                          static_cast<KnowledgeRecoverability>(i % 5)});
        }
        // Needs the finished list, so absent objects do not count; the coverage below takes over
        // this total.
        s.totalBytes = StorageSnapshot2::totalOf(s.objectAggregates);
        s.coverage = ScanCoverage(scope, s.timestamp, s.totalBytes, 0, 0, ScannerScope::direct, std::nullopt);
        h.snapshots.push_back(std::move(s));
    }
    std::reverse(h.snapshots.begin(), h.snapshots.end());
    return h;
}

int runHistoryBench(const std::vector<std::string>& args)
{
    if (args.size() != 2) {
        std::fprintf(stderr, "usage: drovenkel-bench history N OBJECTS\n");
        return 2;
    }
    // At least one snapshot is needed, since front() on an empty vector is undefined.
    const int count = std::max(1, std::stoi(args[0]));
    const int objects = std::max(1, std::stoi(args[1]));
    const GeneratedHistory h = generate(count, objects);
    const UserProfilePreferences preferences = UserProfilePreferences::make(1, UserProfileID::developer, {}, {});

    const auto since = [](std::chrono::steady_clock::time_point start) {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    std::vector<double> times, forecastTimes, personalTimes;
    ScanHistoryResults last;
    for (int run = 0; run < 7; ++run) {
        const auto start = std::chrono::steady_clock::now();
        const auto forecast = StorageForecastEngine::forecast(h.snapshots);
        // The first timing covers the forecast and this call together, including the replacement
        // of the previous run's results.
        last = ScanHistory::evaluate(h.snapshots.front(), h.snapshots, h.objects, h.sources, preferences);
        times.push_back(since(start));
        (void)forecast;
        // The two engines that read the whole series, alone.
        const auto forecastStart = std::chrono::steady_clock::now();
        (void)StorageForecastEngine::forecast(h.snapshots);
        forecastTimes.push_back(since(forecastStart));
        const auto personalStart = std::chrono::steady_clock::now();
        (void)PersonalInsightsEngine::generate(h.snapshots, h.objects, preferences);
        personalTimes.push_back(since(personalStart));
    }
    std::sort(times.begin(), times.end());
    std::sort(forecastTimes.begin(), forecastTimes.end());
    std::sort(personalTimes.begin(), personalTimes.end());

    nlohmann::ordered_json line;
    line["bench"] = "history";
    line["snapshots"] = count;
    line["objects"] = objects;
    line["runs"] = times.size();
    // With seven sorted runs this is index 3, the middle one, so a single slow run does not move
    // it.
    line["medianMs"] = times[times.size() / 2];
    line["bestMs"] = times.front();
    line["forecastMedianMs"] = forecastTimes[forecastTimes.size() / 2];
    line["personalInsightsMedianMs"] = personalTimes[personalTimes.size() / 2];
    line["growthRecords"] = last.growthRecords.size();
    line["insights"] = last.insights.size();
    line["hotspots"] = last.hotspots.size();
    line["personalInsights"] = last.personalInsights.size();
    line["collections"] = last.collections.size();
    line["peakRssKiB"] = peakRssKiB();
    std::printf("%s\n", line.dump().c_str());
    return 0;
}

const BenchRegistration historyRegistration("history", "N OBJECTS", runHistoryBench);

} // namespace
