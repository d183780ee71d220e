#include "core/ScanRunMetrics.h"

#include "platform/SettingsStore.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

ScanRunMetrics sample()
{
    ScanRunMetrics m;
    m.id = QUuid::fromString(QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF"));
    m.startedAt = Date(790000000.25);
    m.totalDurationMs = 1999;
    m.filesScanned = 12;
    m.bytesScanned = 1LL << 40;
    m.skippedCount = 1;
    m.phases = {{QStringLiteral("Traversal"), 812, 12, ScanPhaseResultStatus::completed, std::nullopt, std::nullopt},
                {QStringLiteral("Duplikate"), 5100, 0, ScanPhaseResultStatus::budgetExceeded, 5000,
                 QStringLiteral("soft-budget-exceeded")}};
    return m;
}

} // namespace

TEST(ScanRunMetrics, JsonFormRoundTripsWithDatesAsSecondsSince2001)
{
    const ScanRunMetrics m = sample();
    const Json j = encode(m);
    EXPECT_EQ(j["id"], "6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_DOUBLE_EQ(j["startedAt"].get<double>(), 790000000.25);
    EXPECT_FALSE(j["phases"][0].contains("budgetMs"));
    EXPECT_EQ(j["phases"][1]["resultStatus"], "budgetExceeded");
    EXPECT_EQ(decode<ScanRunMetrics>(j), m);

    // Whatever the thread's coding, the summary keeps its numeric date.
    ScopedDateCoding iso(DateCoding::iso8601);
    EXPECT_TRUE(encode(m)["startedAt"].is_number());
    EXPECT_EQ(decodeDocument<ScanRunMetrics>(QByteArray::fromStdString(j.dump())), m);
}

TEST(ScanRunMetrics, PhaseOptionalsAndStrictness)
{
    const auto minimal = decode<ScanPhaseMetric>(Json::parse(R"({"label":"Mapping","durationMs":3})"));
    EXPECT_FALSE(minimal.itemCount || minimal.resultStatus || minimal.budgetMs || minimal.fallbackReason);
    EXPECT_EQ(encode(minimal), Json::parse(R"({"label":"Mapping","durationMs":3})"));
    EXPECT_FALSE(decode<ScanPhaseMetric>(Json::parse(R"({"label":"a","durationMs":1,"resultStatus":null})")).resultStatus);

    Json j = encode(sample());
    j["phases"][0]["resultStatus"] = "done";
    EXPECT_THROW(decode<ScanRunMetrics>(j), DecodingError);
    Json missing = encode(sample());
    missing.erase("skippedCount");
    EXPECT_THROW(decode<ScanRunMetrics>(missing), DecodingError);
    Json zero = encode(sample());
    zero["startedAt"] = 0;
    EXPECT_EQ(decode<ScanRunMetrics>(zero).startedAt, Date(0));
}

TEST(ScanRunMetrics, EqualityIsFieldByFieldAndOrdered)
{
    ScanRunMetrics a = sample();
    ScanRunMetrics b = sample();
    EXPECT_EQ(a, b);
    std::swap(b.phases[0], b.phases[1]);
    EXPECT_NE(a, b);
    b = sample();
    b.phases[0].itemCount.reset();
    EXPECT_NE(a, b);

    // Labels are equal as canonical text, whichever way an umlaut is composed.
    ScanPhaseMetric composed{QStringLiteral("Pr\u00fcfung"), 5, {}, {}, {}, {}};
    ScanPhaseMetric decomposed{QStringLiteral("Pru\u0308fung"), 5, {}, {}, {}, {}};
    EXPECT_EQ(composed, decomposed);
    decomposed.label = QStringLiteral("Prufung");
    EXPECT_NE(composed, decomposed);
}

TEST(ScanRunMetrics, PreferenceEntryStoresAndReadsBackLeniently)
{
    SettingsStore store{QString()};
    EXPECT_FALSE(loadLastScanMetrics(store));
    storeLastScanMetrics(store, sample());
    EXPECT_EQ(loadLastScanMetrics(store), sample());
    const QString key = QString::fromLatin1(kLastScanMetricsKey);
    EXPECT_FALSE(store.dataValue(key)->contains('\n')); // compact

    store.setData(key, QByteArray(R"({"id":"nope"})"));
    EXPECT_FALSE(loadLastScanMetrics(store));
    store.setString(key, QStringLiteral("text, not data"));
    EXPECT_FALSE(loadLastScanMetrics(store));
}
