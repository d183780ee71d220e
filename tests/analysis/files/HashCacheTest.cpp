/*
 * Checks a cache that keeps file digests by document identifier: what its JSON form preserves,
 * which entries it believes, and how it shrinks. Caches are filled in memory or parsed from
 * literal text, then encoded, matched or trimmed; nothing touches the disk. Full and partial
 * digests sit in two maps, and decoding treats faults in them differently, while the version check
 * and trimming cover both.
 */
#include "analysis/files/HashCache.h"
#include "core/JsonCoding.h"
#include "platform/DiagnosticLog.h"

#include <gtest/gtest.h>
#include <limits>

using namespace drovenkel;

namespace {

const QString kDigestA = QString(64, QLatin1Char('a'));
const QString kDigestB = QString(64, QLatin1Char('b'));

// Goes through indented text instead of only the Json value, so that printing and parsing the
// numbers is part of what is checked.
HashCache roundTrip(const HashCache& c)
{
    const std::string text = encode(c).dump(4);
    return decodeDocument<HashCache>(QByteArray::fromStdString(text));
}

HashCache decodeText(const char* text)
{
    return decodeDocument<HashCache>(QByteArray(text));
}

} // namespace

TEST(HashCache, RoundTripKeepsFractionalModificationDatesExactly)
{
    HashCache c;
    c.savedAt = Date::fromSecondsSince1970(1700000000.75);
    // Near 1.7 billion a double steps by about 0.00000024, so the literal is rounded at once. The
    // checks below compare with the stored value, not with these digits, and do so exactly because
    // matching is exact too.
    const Date modified = Date::fromSecondsSince1970(1712345678.123456789);
    const Date changed = Date::fromSecondsSince1970(1712345699.987654321);
    c.entries.insert(HashCache::key(4711), {4711, modified, changed, 2097152, kDigestA, kDigestB});
    c.entries.insert(HashCache::key(12), {12, Date::fromSecondsSince1970(0.1), Date::fromSecondsSince1970(0.2), 1048576, kDigestB, std::nullopt});
    c.partials.insert(HashCache::key(99), {Date::fromSecondsSince1970(1600000000.000001), Date::fromSecondsSince1970(1600000000.000003), 3145728, kDigestA});

    const Json j = encode(c);
    // The dates have to be written as numbers; a text with whole seconds, as used for savedAt,
    // would lose the fraction, and the entry would no longer match after a reload.
    EXPECT_TRUE(j["entries"]["4711"]["modificationDate"].is_number_float());
    EXPECT_TRUE(j["entries"]["4711"]["changeDate"].is_number_float());
    // The .75 is cut off, not rounded up: 1700000000 is 22:13:20.
    EXPECT_EQ(j["savedAt"], Json("2023-11-14T22:13:20Z"));
    EXPECT_FALSE(j["entries"]["12"].contains("partialSha256"));

    const HashCache back = roundTrip(c);
    ASSERT_EQ(back.entries.size(), 2);
    const HashCacheEntry& e = back.entries.value(QStringLiteral("4711"));
    EXPECT_EQ(e.documentID, 4711);
    EXPECT_EQ(e.modificationDate.secondsSince1970(), modified.secondsSince1970());
    EXPECT_EQ(e.changeDate.secondsSince1970(), changed.secondsSince1970());
    EXPECT_TRUE(HashCache::matches(e, modified, changed, 2097152));
    EXPECT_EQ(e.partialSha256, kDigestB);
    EXPECT_FALSE(back.entries.value(QStringLiteral("12")).partialSha256);
    EXPECT_EQ(back.partials.value(QStringLiteral("99")).partialSha256, kDigestA);
    EXPECT_EQ(back.partials.value(QStringLiteral("99")).modificationDate.secondsSince1970(),
              c.partials.value(QStringLiteral("99")).modificationDate.secondsSince1970());
    EXPECT_TRUE(HashCache::matches(back.partials.value(QStringLiteral("99")), c.partials.value(QStringLiteral("99")).modificationDate,
                                   c.partials.value(QStringLiteral("99")).changeDate, 3145728));
    // "savedAt" keeps whole seconds only.
    EXPECT_EQ(back.savedAt, Date::fromSecondsSince1970(1700000000));
    // A second round trip changes nothing: entries keep matching after every reload.
    EXPECT_EQ(encode(roundTrip(back)), encode(back));
}

// An entry holds only for the same size, modification and change time: a file rewritten with
// its modification time put back differs in its change time alone.
TEST(HashCache, MatchesOnlyTheSameSizeAndInstants)
{
    // A millisecond is far above the step of a double of this size, so each shifted date below
    // really is a different value. There is no tolerance: 0.001 s has to be enough to reject an
    // entry.
    const Date m = Date::fromSecondsSince1970(1712345678.5);
    const Date c = Date::fromSecondsSince1970(1712345690.25);
    const HashCacheEntry full{1, m, c, 10, kDigestA, std::nullopt};
    const PartialHashEntry partial{m, c, 10, kDigestB};
    struct Case {
        const char* name;
        Date modified;
        Date changed;
        qint64 size;
        bool matches;
    };
    const Case cases[] = {
        {"all the same", m, c, 10, true},
        {"other size", m, c, 11, false},
        {"modified a millisecond later", m.addingSeconds(0.001), c, 10, false},
        {"modified a second earlier", m.addingSeconds(-1), c, 10, false},
        {"changed later, modification time put back", m, c.addingSeconds(0.001), 10, false},
        {"changed earlier", m, c.addingSeconds(-30), 10, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(HashCache::matches(full, k.modified, k.changed, k.size), k.matches) << k.name;
        EXPECT_EQ(HashCache::matches(partial, k.modified, k.changed, k.size), k.matches) << k.name;
    }
}

// The readable texts here carry version 3, as entries without the current version are dropped and
// the checks would find an empty cache.
TEST(HashCache, LenientAndStrictParts)
{
    // Missing "partials": all entries, no partials.
    auto c = decodeText(R"({"entries": {"1": {"documentID": 1, "fileSize": 5, "sha256": "x", "modificationDate": 3.5}},
                            "savedAt": "2024-01-01T00:00:00Z", "version": 3})");
    EXPECT_EQ(c.entries.size(), 1);
    EXPECT_TRUE(c.partials.isEmpty());
    EXPECT_EQ(c.entries.value(QStringLiteral("1")).modificationDate, Date::fromSecondsSince1970(3.5));

    // One broken partial entry drops the whole partial map but keeps the entries.
    c = decodeText(R"({"entries": {"1": {"documentID": 1, "fileSize": 5, "sha256": "x"}},
                       "partials": {"2": {"fileSize": 5, "partialSha256": "y"}, "3": {"partialSha256": "z"}},
                       "savedAt": "2024-01-01T00:00:00Z", "version": 3})");
    // Partial entry 2 is complete and goes only because entry 3 beside it lacks its size. A full
    // entry without its digest, by contrast, fails the whole document, as the list further down
    // shows.
    EXPECT_EQ(c.entries.size(), 1);
    EXPECT_TRUE(c.partials.isEmpty());

    // A non-numeric or missing modification or change date reads as 1970-01-01.
    c = decodeText(R"({"entries": {"1": {"documentID": 1, "fileSize": 5, "sha256": "x", "modificationDate": "yesterday",
                                         "changeDate": "today"},
                                   "2": {"documentID": 2, "fileSize": 5, "sha256": "x", "partialSha256": null}},
                       "savedAt": "2024-01-01T00:00:00Z", "version": 3})");
    // Reading as 1970 keeps the entry but makes it useless for a file with a real date, since
    // matching wants equal instants.
    EXPECT_EQ(c.entries.value(QStringLiteral("1")).modificationDate, Date::fromSecondsSince1970(0));
    EXPECT_EQ(c.entries.value(QStringLiteral("2")).modificationDate, Date::fromSecondsSince1970(0));
    EXPECT_EQ(c.entries.value(QStringLiteral("1")).changeDate, Date::fromSecondsSince1970(0));
    EXPECT_EQ(c.entries.value(QStringLiteral("2")).changeDate, Date::fromSecondsSince1970(0));
    EXPECT_FALSE(c.entries.value(QStringLiteral("2")).partialSha256);

    // None of these texts has a version. Well-formed entries without one are merely dropped, but
    // the first text shows that a malformed entry fails the document even where the version would
    // have dropped it.
    const char* unreadable[] = {
        // an entry without "sha256"
        R"({"entries": {"1": {"documentID": 1, "fileSize": 5}}, "savedAt": "2024-01-01T00:00:00Z"})",
        // no "entries"
        R"({"partials": {}, "savedAt": "2024-01-01T00:00:00Z"})",
        // "savedAt" as a number, with a fraction, or missing
        R"({"entries": {}, "savedAt": 725846400})",
        R"({"entries": {}, "savedAt": "2024-01-01T00:00:00.5Z"})",
        R"({"entries": {}})",
        // a document identifier that is not an integer
        R"({"entries": {"1": {"documentID": "1", "fileSize": 5, "sha256": "x"}}, "savedAt": "2024-01-01T00:00:00Z"})",
        R"([1, 2])",
        R"({"entries": )",
    };
    for (const char* text : unreadable)
        EXPECT_THROW(decodeText(text), DecodingError) << text;
}

// Entries of another version are not trusted: those written before change times were kept
// would vouch for a file rewritten with its modification time put back. They are dropped with a
// line in the log, and the document still reads.
TEST(HashCache, EntriesOfAnotherVersionAreDropped)
{
    // Holds the members without the outer braces, so each case can append its own version before
    // the text is closed.
    const char* const body = R"("entries": {"1": {"documentID": 1, "fileSize": 5, "sha256": "a", "partialSha256": "p1",
                                                  "modificationDate": 3.5, "changeDate": 4.5},
                                            "2": {"documentID": 2, "fileSize": 6, "sha256": "b"}},
                                "partials": {"3": {"fileSize": 7, "partialSha256": "q3"}},
                                "savedAt": "2024-01-01T00:00:00Z")";
    struct Case {
        const char* name;
        const char* version; // text after the body, "" for none
        bool kept;
    };
    const Case cases[] = {
        {"this version", R"(, "version": 3)", true},
        {"without change times (version 2)", R"(, "version": 2)", false},
        {"the first form, without a version", "", false},
        {"a null version", R"(, "version": null)", false},
        {"a later version", R"(, "version": 4)", false},
        {"a version that is no number", R"(, "version": "3")", false},
    };
    struct Log final : DiagnosticLog {
        QStringList messages;
        void log(DiagnosticLevel, const QString&, const QString& message, const LogContext&) override { messages << message; }
    } log;
    // The log lives on this stack frame and must be uninstalled before the test returns. An ASSERT
    // in the loop could return early and leave a dangling pointer installed, whereas EXPECT
    // carries on to the clean-up.
    DiagnosticLog* const previous = DiagnosticLog::install(&log);
    for (const Case& c : cases) {
        log.messages.clear();
        const HashCache cache = decodeText((std::string("{") + body + c.version + "}").c_str());
        QStringList entries = cache.entries.keys();
        entries.sort();
        QStringList partials = cache.partials.keys();
        EXPECT_EQ(entries, c.kept ? QStringList({"1", "2"}) : QStringList()) << c.name;
        EXPECT_EQ(partials, c.kept ? QStringList({"3"}) : QStringList()) << c.name;
        EXPECT_EQ(cache.savedAt, Date::fromSecondsSince1970(1704067200)) << c.name;
        // One line covers the whole document, although another version loses three entries here,
        // two full and one partial.
        EXPECT_EQ(log.messages.size(), c.kept ? 0 : 1) << c.name;
    }
    DiagnosticLog::uninstall(log);
    DiagnosticLog::install(previous);

    // What is written carries this version, the digests' form unchanged, and reads back whole.
    EXPECT_EQ(HashCache::kDigestVersion, 2);
    HashCache written = decodeText((std::string("{") + body + R"(, "version": 3})").c_str());
    EXPECT_EQ(encode(written)["version"], Json(HashCache::kFileVersion));
    EXPECT_EQ(roundTrip(written).entries.size(), 2);
    EXPECT_EQ(roundTrip(written).entries.value(QStringLiteral("1")).changeDate, Date::fromSecondsSince1970(4.5));
}

TEST(HashCache, SizeBoundCoversTheWidestEncoding)
{
    HashCache c = HashCache::empty();
    // The longest 64-bit value in decimal: 19 digits and a sign, 20 characters. It serves as key,
    // identifier and size at once.
    const qint64 big = std::numeric_limits<qint64>::min();
    // The first date needs 17 digits, a point, a sign and a three-digit exponent, 24 characters in
    // all. In the digest text the quote, backslash and line break double when escaped, and the
    // last two characters take two and three bytes in UTF-8, so a bound counting characters would
    // fall short.
    c.entries.insert(HashCache::key(big), {big, Date::fromSecondsSince1970(-1.2345678901234567e-300),
                                           Date::fromSecondsSince1970(-2.2250738585072014e-308), big,
                                           QStringLiteral("\"\\\n\u00e4\u20ac"), kDigestA});
    c.entries.insert(HashCache::key(7), {7, Date::fromSecondsSince1970(1712345678.123456789),
                                         Date::fromSecondsSince1970(1712345679.123456789), 1, kDigestA, std::nullopt});
    c.partials.insert(QStringLiteral("k\u00fc"), {Date::fromSecondsSince1970(1.7976931348623157e308),
                                                 Date::fromSecondsSince1970(-1.7976931348623157e308), big, kDigestB});
    for (int indent : {1, 2, 4})
        EXPECT_LE(static_cast<qint64>(encode(c).dump(indent).size()), c.encodedSizeBound()) << indent;

    // Ordinary entries are not overestimated by much, so a full cache is not trimmed early.
    HashCache typical = HashCache::empty();
    for (qint64 id = 1000000; id < 1001000; ++id)
        typical.entries.insert(HashCache::key(id), {id, Date::fromSecondsSince1970(1712345678.25 + id),
                                                    Date::fromSecondsSince1970(1712345679.75 + id), 123456789, kDigestA, kDigestB});
    const auto actual = static_cast<double>(encode(typical).dump(4).size());
    EXPECT_LT(static_cast<double>(typical.encodedSizeBound()), actual * 1.15);
}

TEST(HashCache, RetainAndTrimDropTheRightEntries)
{
    HashCache c = HashCache::empty();
    for (qint64 id = 1; id <= 6; ++id) {
        // Id 1 gets 6000 s and id 6 gets 1000 s. Odd identifiers go into the full map and even
        // ones into the partial map, so the oldest entry overall is a partial one.
        const Date d = Date::fromSecondsSince1970(1000.0 * static_cast<double>(7 - id)); // id 6 is the oldest
        if (id % 2)
            c.entries.insert(HashCache::key(id), {id, d, d, 10, kDigestA, std::nullopt});
        else
            c.partials.insert(HashCache::key(id), {d, d, 10, kDigestB});
    }
    c.retainKeys({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("4"), QStringLiteral("5"), QStringLiteral("6")});
    EXPECT_FALSE(c.entries.contains(QStringLiteral("3")));
    EXPECT_EQ(c.entries.size() + c.partials.size(), 5);

    EXPECT_EQ(c.trimToBudget(c.encodedSizeBound()), 0);
    // A budget equal to the bound was met without loss; one byte less costs exactly one entry. Age
    // is compared across both maps, so 6 goes before anything in the full map.
    const qint64 budget = c.encodedSizeBound() - 1;
    EXPECT_EQ(c.trimToBudget(budget), 1);
    EXPECT_FALSE(c.partials.contains(QStringLiteral("6"))); // the oldest went first
    EXPECT_LE(c.encodedSizeBound(), budget);

    // A budget below one entry empties the cache rather than refusing to shrink.
    c.trimToBudget(0);
    // Zero cannot be met, as even an empty cache encodes to some text; trimming must end all the
    // same.
    EXPECT_TRUE(c.entries.isEmpty());
    EXPECT_TRUE(c.partials.isEmpty());
}

TEST(HashCache, TrimMeasuredByTheWritersEncoding)
{
    HashCache c = HashCache::empty();
    for (qint64 id = 1; id <= 2000; ++id)
        c.entries.insert(HashCache::key(id), {id, Date::fromSecondsSince1970(static_cast<double>(id)),
                                              Date::fromSecondsSince1970(static_cast<double>(id)), 1 << 20, kDigestA, kDigestB});
    // Counts the bytes at an indentation of 2. Passed to the trim, it replaces the bound as the
    // measure of what fits.
    const auto compact = [](const HashCache& h) { return static_cast<qint64>(encode(h).dump(2).size()); };
    const qint64 exact = compact(c);
    // This gap gives the next check its meaning: measured by the bound, the same budget would
    // already be exceeded.
    ASSERT_GT(c.encodedSizeBound(), exact);

    // Fits the writer's form although not the bound: nothing is dropped.
    EXPECT_EQ(c.trimToBudget(exact, compact), 0);
    // Over budget: the oldest go, and the result fits without being emptied.
    const qint64 budget = exact * 3 / 4;
    const qsizetype dropped = c.trimToBudget(budget, compact);
    EXPECT_GT(dropped, 0);
    EXPECT_LE(compact(c), budget);
    // Trimming must not overshoot: the result has to use more than nine tenths of the budget. If
    // the full cache took 800,000 bytes, the budget would be 600,000 and the trimmed cache would
    // have to end above 540,000.
    EXPECT_GT(compact(c), budget * 9 / 10);
    // Identifiers equal their dates in seconds, so 1 is the oldest and 2000 the newest.
    EXPECT_FALSE(c.entries.contains(QStringLiteral("1")));
    EXPECT_TRUE(c.entries.contains(QStringLiteral("2000")));
}
