/*
 * Checks how a scan's extent is described and when two scans may be compared. A root folder is
 * reduced to a short fingerprint, the skipped directories are reduced to two counts, and the
 * confidence is worked out from the count of permission refusals. Comparison then draws on the
 * scanner scope, the volume and the fingerprint. The first test pins the fingerprints, on which
 * the later scope checks rest; the last one covers equality, age and the JSON form.
 */
#include "core/ScanCoverage.h"
#include "core/StablePathFingerprint.h"
#include "core/JsonCoding.h"

#include <algorithm>
#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

SkippedDirectory skipped(SkipReason reason)
{
    SkippedDirectory s;
    s.id = newUuid();
    s.url = QUrl::fromLocalFile(QStringLiteral("/home/anna/x"));
    s.reason = reason;
    return s;
}

// Date, size and skipped list are fixed, so two results differ only in folder, scope and volume,
// the inputs the comparability table varies.
ScanCoverage coverage(const char* root, ScannerScope scope, std::optional<VolumeIdentity> volume)
{
    return ScanCoverage(QUrl::fromLocalFile(QString::fromUtf8(root)), Date(1000), 0, {}, scope, std::move(volume));
}

VolumeIdentity volumeWithUUID(const char* uuid)
{
    return VolumeIdentity(QString::fromUtf8(uuid), std::nullopt, std::nullopt, true);
}

} // namespace

TEST(StablePathFingerprint, KnownValuesAndPathRules)
{
    struct Case { std::optional<QUrl> url; const char* expected; };
    // The values are literals because the fingerprint is stored as scopeID: a changed algorithm
    // would no longer match records already saved. No URL gives the word "unknown", while an empty
    // path is still hashed, so the two stay distinct.
    const Case cases[] = {
        {std::nullopt, "unknown"},
        {QUrl::fromLocalFile(QStringLiteral("/")), "2a0c975e"},
        {QUrl(QStringLiteral("file:")), "811c9dc5"}, // empty path
        {QUrl::fromLocalFile(QStringLiteral("abc")), "1a47e90b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(stablePathFingerprint(c.url), QLatin1String(c.expected)) << (c.url ? c.url->toString().toStdString() : "none");

    const QString anna = stablePathFingerprint(QUrl::fromLocalFile(QStringLiteral("/Users/anna")));
    // A trailing slash does not count, but letter case does. The root "/" has its own value in the
    // table above, so it is not shortened to the empty path.
    EXPECT_EQ(stablePathFingerprint(QUrl::fromLocalFile(QStringLiteral("/Users/anna/"))), anna);
    EXPECT_EQ(stablePathFingerprint(QUrl(QStringLiteral("file:///Users/anna/"))), anna);
    EXPECT_NE(stablePathFingerprint(QUrl::fromLocalFile(QStringLiteral("/Users/Anna"))), anna);
    // Percent-encoding is undone before hashing; non-ASCII names hash their UTF-8 bytes.
    EXPECT_EQ(stablePathFingerprint(QUrl(QStringLiteral("file:///a%20b"))),
              stablePathFingerprint(QUrl::fromLocalFile(QStringLiteral("/a b"))));
    const QString umlaut = stablePathFingerprint(QUrl::fromLocalFile(QStringLiteral("/Bücher")));
    EXPECT_EQ(umlaut.size(), 8);
    EXPECT_EQ(umlaut, stablePathFingerprint(QUrl(QStringLiteral("file:///B%C3%BCcher"))));
}

TEST(ScanCoverage, CountsSkippedDirectoriesAndDerivesConfidence)
{
    std::vector<SkippedDirectory> list;
    // Six entries of each reason, none of them a permission refusal. Twelve skipped directories
    // therefore still give high confidence.
    for (int i = 0; i < 12; ++i)
        list.push_back(skipped(i % 2 ? SkipReason::systemProtected : SkipReason::unknown));
    const ScanCoverage noRefusals(QUrl::fromLocalFile(QStringLiteral("/home/anna")), Date(5), 77, list, ScannerScope::direct, std::nullopt);
    EXPECT_EQ(noRefusals.skippedCount, 12);
    EXPECT_EQ(noRefusals.permissionDeniedCount, 0);
    EXPECT_EQ(noRefusals.confidence(), CoverageConfidence::high);
    EXPECT_EQ(noRefusals.scopeID, stablePathFingerprint(QUrl::fromLocalFile(QStringLiteral("/home/anna"))));
    EXPECT_EQ(noRefusals.totalBytes, 77);

    list.push_back(skipped(SkipReason::permissionDenied));
    list.push_back(skipped(SkipReason::permissionDenied));
    // Twelve earlier entries plus two refusals make 14 skipped, with the refusals counted in both
    // numbers.
    const ScanCoverage two(std::nullopt, Date(5), 0, list, ScannerScope::appStore, std::nullopt);
    EXPECT_EQ(two.permissionDeniedCount, 2);
    EXPECT_EQ(two.skippedCount, 14);
    EXPECT_EQ(two.scopeID, QStringLiteral("unknown"));

    struct Case { qint64 refusals; CoverageConfidence expected; };
    // The steps are 0 for high, 1 to 4 for moderate and 5 upwards for limited, with both edges
    // tested. A negative count, which a decoded record could carry, lands in limited and is not
    // taken for zero.
    const Case cases[] = {
        {0, CoverageConfidence::high}, {1, CoverageConfidence::moderate}, {4, CoverageConfidence::moderate},
        {5, CoverageConfidence::limited}, {1000, CoverageConfidence::limited}, {-1, CoverageConfidence::limited},
    };
    for (const auto& c : cases) {
        ScanCoverage cov;
        cov.permissionDeniedCount = c.refusals;
        EXPECT_EQ(cov.confidence(), c.expected) << c.refusals;
    }
}

TEST(ScanCoverage, ConfidenceOrderAndKeys)
{
    // allCases lists high first, while sorting puts limited first. The position in that list is
    // thus the reverse of the rank, and lowerConfidence follows the rank.
    std::vector<CoverageConfidence> v = allCases<CoverageConfidence>();
    EXPECT_EQ(v, (std::vector<CoverageConfidence>{CoverageConfidence::high, CoverageConfidence::moderate, CoverageConfidence::limited}));
    std::sort(v.begin(), v.end());
    EXPECT_EQ(v, (std::vector<CoverageConfidence>{CoverageConfidence::limited, CoverageConfidence::moderate, CoverageConfidence::high}));
    EXPECT_EQ(lowerConfidence(CoverageConfidence::high, CoverageConfidence::moderate), CoverageConfidence::moderate);
    EXPECT_EQ(lowerConfidence(CoverageConfidence::limited, CoverageConfidence::high), CoverageConfidence::limited);
    EXPECT_EQ(localizationKey(CoverageConfidence::moderate), QStringLiteral("coverage.confidence.moderate"));
    EXPECT_EQ(localizationKey(ScannerScope::appStore), QStringLiteral("coverage.scope.appStore"));
}

TEST(ScanCoverage, Comparability)
{
    const VolumeIdentity noKey(std::nullopt, QStringLiteral("A"), std::nullopt, false);
    const VolumeIdentity noKeyEither(std::nullopt, QStringLiteral("B"), std::nullopt, false);
    const VolumeIdentity share(std::nullopt, std::nullopt, QUrl(QStringLiteral("smb://nas/media")), true);
    struct Case {
        const char* name;
        ScanCoverage a;
        ScanCoverage b;
        bool comparable;
    };
    // Different scopes are never comparable here. When both sides have a volume, the volumes
    // decide and the folder is ignored; when one side has none, the fingerprints decide. A volume
    // is told apart by UUID or mount point, not by name: A and B have neither key, so they count
    // as the same.
    const Case cases[] = {
        {"same folder, different builds", coverage("/home/anna", ScannerScope::direct, volumeWithUUID("U1")),
         coverage("/home/anna", ScannerScope::appStore, volumeWithUUID("U1")), false},
        {"same volume, different folders", coverage("/home/anna", ScannerScope::direct, volumeWithUUID("U1")),
         coverage("/srv/data", ScannerScope::direct, volumeWithUUID("U1")), true},
        {"same folder, different volumes", coverage("/home/anna", ScannerScope::direct, volumeWithUUID("U1")),
         coverage("/home/anna", ScannerScope::direct, volumeWithUUID("U2")), false},
        {"same folder, only one knows its volume", coverage("/home/anna", ScannerScope::direct, volumeWithUUID("U1")),
         coverage("/home/anna", ScannerScope::direct, std::nullopt), true},
        {"different folders, one without volume", coverage("/home/anna", ScannerScope::direct, volumeWithUUID("U1")),
         coverage("/home/bob", ScannerScope::direct, std::nullopt), false},
        {"both volumes without UUID or mount point", coverage("/a", ScannerScope::direct, noKey),
         coverage("/b", ScannerScope::direct, noKeyEither), true},
        {"share against a UUID volume", coverage("/a", ScannerScope::direct, share),
         coverage("/a", ScannerScope::direct, volumeWithUUID("U1")), false},
        {"same share", coverage("/a", ScannerScope::direct, share), coverage("/b", ScannerScope::direct, share), true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.isComparable(c.b), c.comparable) << c.name;
        // The relation has to be symmetric, which matters most where just one side has a volume.
        EXPECT_EQ(c.b.isComparable(c.a), c.comparable) << c.name;
    }
}

TEST(ScanCoverage, EqualityAgeAndJson)
{
    const ScanCoverage a(QStringLiteral("1a47e90b"), Date(800000000.5), 123, 4, 1, ScannerScope::direct,
                         VolumeIdentity(QStringLiteral("U1"), QStringLiteral("Daten"), std::nullopt, true));
    ScanCoverage b = a;
    EXPECT_EQ(a, b);
    // Equality is exact to the stored time. Near 800000000 a double still resolves well below a
    // microsecond, so the millisecond is not rounded away.
    b.timestamp = a.timestamp.addingSeconds(0.001);
    EXPECT_NE(a, b);
    EXPECT_DOUBLE_EQ(a.age(a.timestamp.addingSeconds(60)), 60);
    // A reference time before the scan gives a negative age; it is not clamped to zero.
    EXPECT_DOUBLE_EQ(a.age(a.timestamp.addingSeconds(-5)), -5);

    const ScanCoverage whole(QStringLiteral("x"), Date(800000000), 123, 4, 1, ScannerScope::appStore, std::nullopt);
    const Json j = encode(whole);
    // Date counts from the start of 2001: 800000000 seconds are 9259 days and 22400 seconds, which
    // is 2026-05-09 at 06:13:20.
    EXPECT_EQ(j["timestamp"], Json("2026-05-09T06:13:20Z"));
    EXPECT_EQ(j["scannerScope"], Json("appStore"));
    EXPECT_FALSE(j.contains("volumeIdentity"));
    EXPECT_EQ(decode<ScanCoverage>(j), whole);

    Json withNull = j;
    withNull["volumeIdentity"] = nullptr;
    EXPECT_EQ(decode<ScanCoverage>(withNull).volumeIdentity, std::nullopt);
    const ScanCoverage withVolume(QStringLiteral("x"), Date(800000000), 1, 0, 0, ScannerScope::direct, volumeWithUUID("U9"));
    EXPECT_EQ(decode<ScanCoverage>(encode(withVolume)), withVolume);
}
