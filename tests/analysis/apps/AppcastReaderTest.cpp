/*
 * Tests the comparison of version strings and, building on the same ordering, the choice of the
 * newest version from an appcast feed. The feed tests assemble XML from small builders: one makes
 * an entry, one wraps entries in an RSS document that binds the sparkle prefix, and a third runs
 * the reader on the result with a system version and a set of accepted channels. A table then
 * drives the selection rules. The remaining feed tests hand bytes straight to the reader to show
 * what is left of a feed that is cut off, malformed, inflated by entities or too large.
 */
#include "analysis/apps/AppcastReader.h"
#include "analysis/apps/VersionComparator.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>

using namespace drovenkel;

TEST(VersionComparator, NormalisedVersions)
{
    // Text without a numeric character is no version, so blanks and words such as "n/a" give
    // nullopt. Otherwise the text is trimmed at the ends, and words in front of the number stay.
    EXPECT_EQ(VersionComparator::normalized(std::nullopt), std::nullopt);
    EXPECT_EQ(VersionComparator::normalized(QStringLiteral("  ")), std::nullopt);
    EXPECT_EQ(VersionComparator::normalized(QStringLiteral("beta")), std::nullopt);
    EXPECT_EQ(VersionComparator::normalized(QStringLiteral("n/a")), std::nullopt);
    EXPECT_EQ(VersionComparator::normalized(QStringLiteral(" 1.2 ")), QStringLiteral("1.2"));
    EXPECT_EQ(VersionComparator::normalized(QStringLiteral("Build 5")), QStringLiteral("Build 5"));
    // Numeric characters beyond ASCII digits count too.
    EXPECT_EQ(VersionComparator::normalized(QStringLiteral("Ⅻ")), QStringLiteral("Ⅻ"));
}

TEST(VersionComparator, CompareTable)
{
    struct Case {
        const char* lhs;
        const char* rhs;
        int order;
    };
    // The order is the sign of lhs against rhs. Numbers compare by value, so 1.2.10 is above 1.2.9
    // and 1.01 equals 1.1; missing parts count as zero, so 1.0 equals 1.0.0. Text ranks below a
    // number and below the end of the version: 1.2a is below 1.2.1, and 1.0b1 is below 1.0. The
    // last pair is too long for a 64-bit integer, so number tokens can't be compared by converting
    // them to one.
    const Case cases[] = {
        {"1.2.10", "1.2.9", 1},     {"1.10", "1.9", 1},        {"1.01", "1.1", 0},
        {"V2.0", "2.0", 0},         {"vv1.2", "1.2", 0},       {"2.0a", "2.0b", -1},
        {"1.0-rc1", "1.0-beta2", 1}, {"1.2a", "1.2.1", -1},    {"1.0", "1.0.0", 0},
        {"1.0", "1.0.1", -1},       {"1.0b1", "1.0", -1},      {"1.0", "1.0 beta", 1},
        {"14.5 (23F79)", "14.5", 1}, {"", "0", 0},             {"abc", "", -1},
        {"1.0.0.1a", "1.0", 1},     {"010", "10", 0},          {"9", "10", -1},
        {"0", "00", 0},             {"2b3", "2b2", 1},         {"1..2", "1.2", 0},
        {"99999999999999999999999", "99999999999999999999998", 1},
    };
    for (const Case& c : cases) {
        const QString a = QString::fromUtf8(c.lhs), b = QString::fromUtf8(c.rhs);
        EXPECT_EQ(VersionComparator::compare(a, b), c.order) << c.lhs << " vs " << c.rhs;
        // Swapping the operands must flip the sign; an ordering that broke this would make the
        // newest version depend on the order of the items.
        EXPECT_EQ(VersionComparator::compare(b, a), -c.order) << c.rhs << " vs " << c.lhs;
    }
    using T = VersionComparator::Token;
    // Leading v characters are dropped even when they begin a word, so "version" becomes "ersion".
    // The space separates the tokens and yields none itself.
    EXPECT_EQ(VersionComparator::tokens(QStringLiteral("version 2")),
              (std::vector<T>{{T::Kind::text, QStringLiteral("ersion")}, {T::Kind::number, QStringLiteral("2")}}));
}

namespace {

// Items are inserted as raw XML without escaping, so a caller can also place broken markup inside
// the channel.
QByteArray feed(const QByteArray& items)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
           "<rss version=\"2.0\" xmlns:sparkle=\"http://www.andymatuschak.org/xml-namespaces/sparkle\">"
           "<channel><title>Tool</title>"
        + items + "</channel></rss>";
}

// The attribute text is written verbatim in front of the equals sign, so it may carry a complete
// attribute before the name: the short version row uses this to give one enclosure both
// sparkle:shortVersionString and sparkle:version. The extra XML becomes child elements of the
// item, ahead of the enclosure.
QByteArray item(const char* version, const QByteArray& extra = {}, const char* attribute = "sparkle:version")
{
    return QByteArray("<item><title>x</title>") + extra + "<enclosure url=\"https://example.com/t.zip\" "
        + attribute + "=\"" + version + "\" length=\"1\" type=\"application/octet-stream\"/></item>";
}

std::optional<QString> newest(const QByteArray& items, const char* system = "14.5.0", QSet<QString> channels = {})
{
    return AppcastReader::newestAppcastVersion(feed(items), QString::fromLatin1(system), channels);
}

} // namespace

TEST(AppcastReader, FeedTable)
{
    const std::optional<QString> none;
    const auto v = [](const char* s) { return std::optional<QString>(QString::fromLatin1(s)); };
    struct Case {
        const char* name;
        QByteArray items;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"newest of several, not the last", item("2.1") + item("2.3") + item("2.2"), v("2.3")},
        {"the first of equal versions", item("2.0") + item("2.0.0"), v("2.0")},
        {"short version preferred", item("1.0", {}, "sparkle:shortVersionString=\"3.0\" sparkle:version"), v("3.0")},
        {"plain version attribute", item("4.0", {}, "version"), v("4.0")},
        {"no version attribute", "<item><enclosure url=\"x\" length=\"1\"/></item>", none},
        {"version only as an element",
         "<item><sparkle:version>5.0</sparkle:version><enclosure url=\"x\"/></item>", none},
        {"a channel is not the default one", item("9.0", "<sparkle:channel>beta</sparkle:channel>") + item("1.0"),
         v("1.0")},
        {"an empty channel is none", item("2.0", "<sparkle:channel>  </sparkle:channel>"), v("2.0")},
        // Written as CDATA the channel is still a channel: the beta is not offered.
        {"channel in CDATA", item("9.0", "<sparkle:channel><![CDATA[beta]]></sparkle:channel>") + item("1.0"),
         v("1.0")},
        {"needs a newer system", item("9.0", "<sparkle:minimumSystemVersion>15.0</sparkle:minimumSystemVersion>")
                                     + item("1.0"),
         v("1.0")},
        {"minimum in CDATA", item("9.0", "<sparkle:minimumSystemVersion><![CDATA[15.0]]></sparkle:minimumSystemVersion>")
                                 + item("1.0"),
         v("1.0")},
        {"minimum met", item("2.0", "<sparkle:minimumSystemVersion>14.5</sparkle:minimumSystemVersion>"), v("2.0")},
        {"empty minimum does not exclude",
         item("2.0", "<sparkle:minimumSystemVersion></sparkle:minimumSystemVersion>"), v("2.0")},
        {"maximum below", item("2.0", "<sparkle:maximumSystemVersion>14.4.9</sparkle:maximumSystemVersion>"), none},
        {"maximum equal", item("2.0", "<sparkle:maximumSystemVersion>14.5.0.0</sparkle:maximumSystemVersion>"),
         v("2.0")},
        {"empty maximum excludes", item("2.0", "<sparkle:maximumSystemVersion/>"), none},
        {"other prefix and case are not ours",
         "<Item><enclosure sparkle:version=\"7.0\"/></Item><item><enclosure sp:version=\"8.0\"/></item>", none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(newest(c.items), c.expected) << c.name;

    // A beta item like the one the table passes over is offered once its channel is in the
    // accepted set.
    EXPECT_EQ(newest(item("9.0", "<sparkle:channel>beta</sparkle:channel>"), "14.5.0", {QStringLiteral("beta")}),
              v("9.0"));
}

TEST(AppcastReader, BrokenAndHostileFeeds)
{
    // Cut off inside the second item: only the closed one counts.
    QByteArray cut = feed(item("1.0") + item("3.0"));
    // Keeping 20 bytes from the start of "3.0" ends the feed inside the enclosure tag, after the
    // version attribute but before the tag closes.
    cut.truncate(cut.indexOf("3.0") + 20);
    EXPECT_EQ(AppcastReader::newestAppcastVersion(cut, QStringLiteral("14.5.0"), {}), QStringLiteral("1.0"));
    // A malformed tag after a good item.
    EXPECT_EQ(AppcastReader::newestAppcastVersion(feed(item("1.0") + "<item><<broken"), QStringLiteral("14.5.0"), {}),
              QStringLiteral("1.0"));
    // External entities are never fetched, and growing internal ones stop.
    const QByteArray external = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>"
                                "<rss><channel><item><enclosure sparkle:version=\"&x;\"/></item></channel></rss>";
    // No version and some other text both pass, as long as nothing from the file shows up in it.
    const auto e = AppcastReader::newestAppcastVersion(external, QStringLiteral("14.5.0"), {});
    EXPECT_FALSE(e && e->contains(QStringLiteral("root:")));
    QByteArray laughs = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY a \"aaaaaaaaaa\">";
    // Each entity from b to j repeats the one before it ten times. Starting from ten characters in
    // a, b has 100 and j would have ten billion.
    for (char c = 'b'; c <= 'j'; ++c)
        laughs += QByteArray("<!ENTITY ") + c + " \"" + (QByteArray("&") + char(c - 1) + ";").repeated(10) + "\">";
    laughs += "]><rss><channel><item><enclosure sparkle:version=\"&j;\"/></item></channel></rss>";
    QElapsedTimer clock;
    clock.start();
    const auto bomb = AppcastReader::newestAppcastVersion(laughs, QStringLiteral("14.5.0"), {});
    EXPECT_LT(clock.elapsed(), 2000);
    EXPECT_FALSE(bomb && bomb->size() > 100000);
    // More than the cap is not read at all.
    const QByteArray huge = feed(item("1.0") + QByteArray(AppcastReader::kMaxFeedBytes, ' '));
    EXPECT_EQ(AppcastReader::newestAppcastVersion(huge, QStringLiteral("14.5.0"), {}), std::nullopt);
}

TEST(AppcastReader, SystemVersionHasThreeParts)
{
    // The version must have the shape the feed tests pass in, such as 14.5.0: three plain integers
    // without a name or suffix.
    const QStringList parts = AppcastReader::currentSystemVersion().split(QLatin1Char('.'));
    ASSERT_EQ(parts.size(), 3);
    for (const QString& p : parts) {
        bool ok = false;
        p.toInt(&ok);
        EXPECT_TRUE(ok);
    }
}
