/*
 * Exercises the JSON layer from single values up to a whole record. Reads are strict: a wrong
 * type, a missing required key or an unknown enum text throws DecodingError instead of yielding a
 * default. Dates depend on a coding that a scope guard switches, so the same Date can be written
 * as text or as a number.
 */
#include "core/DiagnosticEvent.h"
#include "core/Grades.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>

using namespace drovenkel;

TEST(JsonCoding, StrictScalarReads)
{
    // The value of "big" is 2^64 - 1, beyond the qint64 range; it must throw rather than wrap to
    // -1.
    const Json doc = Json::parse(R"({"i": 3, "f": 1.5, "s": "x", "b": true, "n": null, "big": 18446744073709551615})");
    EXPECT_EQ(required<qint64>(doc, "i"), 3);
    EXPECT_THROW(required<qint64>(doc, "f"), DecodingError);
    EXPECT_THROW(required<qint64>(doc, "s"), DecodingError);
    EXPECT_THROW(required<qint64>(doc, "big"), DecodingError);
    EXPECT_THROW(required<bool>(doc, "i"), DecodingError);
    EXPECT_THROW(required<QString>(doc, "n"), DecodingError);
    EXPECT_THROW(required<QString>(doc, "missing"), DecodingError);
    // Null and a missing key both read as absent, but a present value of the wrong type still
    // throws.
    EXPECT_FALSE(optional<QString>(doc, "n"));
    EXPECT_FALSE(optional<QString>(doc, "missing"));
    EXPECT_THROW(optional<QString>(doc, "i"), DecodingError);
    // Widening an integer to double is accepted; the reverse, 1.5 as qint64, is not.
    EXPECT_DOUBLE_EQ(required<double>(doc, "i"), 3.0);
}

TEST(JsonCoding, DatesFollowTheScopedCoding)
{
    const Date d = Date::fromSecondsSince1970(1000000000);
    EXPECT_EQ(encode(d), Json("2001-09-09T01:46:40Z"));
    {
        // The guard holds only until the closing brace; the last check of this test proves that
        // the text form is back afterwards.
        ScopedDateCoding guard(DateCoding::secondsSince2001);
        EXPECT_EQ(encode(d), Json(d.secondsSinceReferenceDate()));
        EXPECT_EQ(decode<Date>(encode(d)), d);
        EXPECT_THROW(decode<Date>(Json("2001-09-09T01:46:40Z")), DecodingError);
    }
    EXPECT_EQ(decode<Date>(Json("2001-09-09T01:46:40Z")), d);
}

TEST(JsonCoding, UrlsAndUuids)
{
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/home/a/My File#1.txt"));
    // The # has to be escaped as %23, or it would start a URL fragment and cut the path short.
    EXPECT_EQ(encode(url), Json("file:///home/a/My%20File%231.txt"));
    EXPECT_EQ(decode<QUrl>(encode(url)), url);
    EXPECT_THROW(decode<QUrl>(Json("relative/path")), DecodingError);

    const QUuid id = QUuid::createUuid();
    const Json j = encode(id);
    EXPECT_EQ(QString::fromStdString(j.get<std::string>()), uuidText(id));
    EXPECT_EQ(QString::fromStdString(j.get<std::string>()), QString::fromStdString(j.get<std::string>()).toUpper());
    EXPECT_EQ(decode<QUuid>(j), id);
    EXPECT_THROW(decode<QUuid>(Json("not-a-uuid")), DecodingError);
}

TEST(JsonCoding, DiagnosticEventRoundTripAndStrictLevel)
{
    DiagnosticEvent e{newUuid(), Date::fromSecondsSince1970(1700000000), DiagnosticLevel::warning,
                      QStringLiteral("ScanEngine"), QStringLiteral("Übersprungen"), {}};
    const Json j = encode(e);
    // An empty context is still written as an object, not as null.
    EXPECT_TRUE(j["context"].is_object());
    const auto back = decode<DiagnosticEvent>(j);
    EXPECT_EQ(back.id, e.id);
    EXPECT_EQ(back.message, e.message);
    EXPECT_EQ(back.level, DiagnosticLevel::warning);

    // Each broken copy starts from the good record, so only the one change can cause the throw.
    Json bad = j;
    bad["level"] = "Warning";
    EXPECT_THROW(decode<DiagnosticEvent>(bad), DecodingError);
    Json missing = j;
    missing.erase("component");
    EXPECT_THROW(decode<DiagnosticEvent>(missing), DecodingError);
}
