/*
 * Checks three layers that build on each other: reading a file up to a byte limit, parsing JSON
 * within limits on size and nesting, and fetching typed fields from the parsed value. Failures
 * come back as error values, and a failed file read stays visible through the JSON reader's
 * result. Fields of the wrong type or outside the wanted range read as absent. Files are created
 * in a fixture tree, except for a few system paths whose behaviour an ordinary file can't show.
 */
#include "platform/CappedFileReader.h"
#include "platform/CappedJsonReader.h"
#include "platform/JsonFields.h"
#include "scan/TreeFixture.h"
#include "core/JsonCoding.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace drovenkel;
using drovenkel::testing::TreeFixture;

TEST(CappedFileReader, ReadsWholeFilesUpToTheCapAndNothingLonger)
{
    TreeFixture t;
    QFile f(t.path(QStringLiteral("data.bin")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QByteArray content;
    // Since 7 is odd, the products run through all 256 byte values before they repeat. Zero bytes
    // and values above 127 are thus covered as well.
    for (int i = 0; i < 300000; ++i)
        content.append(static_cast<char>(i * 7));
    f.write(content);
    // Closing flushes what QFile still buffers; without it the reader could find a shorter file.
    f.close();

    // The limit is inclusive: 300000 bytes pass with a limit of 300000, and with 299999 the result
    // is an error without data, not a shortened prefix.
    const FileReadResult whole = CappedFileReader::read(t.path(QStringLiteral("data.bin")), content.size());
    ASSERT_TRUE(whole.ok());
    EXPECT_EQ(whole.data, content);

    const FileReadResult over = CappedFileReader::read(t.path(QStringLiteral("data.bin")), content.size() - 1);
    EXPECT_EQ(over.error, FileReadError::tooLarge);
    EXPECT_TRUE(over.data.isEmpty());

    t.file(QStringLiteral("empty"), 0);
    // A limit of 0 still admits an empty file, and its empty data is a success, told apart from a
    // failure only by the error.
    const FileReadResult empty = CappedFileReader::read(t.path(QStringLiteral("empty")), 0);
    ASSERT_TRUE(empty.ok());
    EXPECT_TRUE(empty.data.isEmpty());
}

TEST(CappedFileReader, FilesThatReportNoLengthAreStillReadToTheEnd)
{
    // The kernel reports 0 bytes for it, yet it has content: one read() is not enough.
    const FileReadResult r = CappedFileReader::read(QByteArray("/proc/self/status"), 1024 * 1024);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.data.contains("Name:"));
    EXPECT_TRUE(r.data.contains("VmRSS") || r.data.contains("Pid:"));
    // The limit has to count the bytes actually read, because the reported length of 0 would pass
    // any limit.
    EXPECT_EQ(CappedFileReader::read(QByteArray("/proc/self/status"), 10).error, FileReadError::tooLarge);
}

TEST(CappedFileReader, OnlyRegularFilesAreRead)
{
    TreeFixture t;
    t.file(QStringLiteral("real"), 10);
    t.symlink(t.path(QStringLiteral("real")), QStringLiteral("link"));
    t.mkdir(QStringLiteral("folder"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(t.path(QStringLiteral("fifo"))).constData(), 0600), 0);

    struct Case {
        QByteArray path;
        CappedFileReader::Links links;
        std::optional<FileReadError> error;
    };
    // No error means the file is read. The same link succeeds or fails depending on the mode
    // alone. For "real/below" the parent is a regular file, which the system reports differently
    // from a missing name, yet both come out as notFound. /dev/zero never ends, so it must be
    // refused by its type and not by running into the limit.
    const Case cases[] = {
        {QFile::encodeName(t.path(QStringLiteral("real"))), CappedFileReader::Links::refuse, std::nullopt},
        {QFile::encodeName(t.path(QStringLiteral("link"))), CappedFileReader::Links::follow, std::nullopt},
        {QFile::encodeName(t.path(QStringLiteral("link"))), CappedFileReader::Links::refuse, FileReadError::notRegularFile},
        {QFile::encodeName(t.path(QStringLiteral("folder"))), CappedFileReader::Links::follow, FileReadError::notRegularFile},
        // A FIFO without a writer would block a plain open or read for ever.
        {QFile::encodeName(t.path(QStringLiteral("fifo"))), CappedFileReader::Links::follow, FileReadError::notRegularFile},
        {QByteArray("/dev/zero"), CappedFileReader::Links::follow, FileReadError::notRegularFile},
        {QFile::encodeName(t.path(QStringLiteral("missing"))), CappedFileReader::Links::follow, FileReadError::notFound},
        {QFile::encodeName(t.path(QStringLiteral("real/below"))), CappedFileReader::Links::follow, FileReadError::notFound},
        {QByteArray(), CappedFileReader::Links::follow, FileReadError::notFound},
    };
    QElapsedTimer clock;
    clock.start();
    for (const Case& c : cases) {
        const FileReadResult r = CappedFileReader::read(c.path, 1024, c.links);
        EXPECT_EQ(r.error, c.error) << c.path.constData();
        if (!c.error) {
            // This is the size given to "real", reached once directly and once through the link.
            EXPECT_EQ(r.data.size(), 10);
        }
    }
    // The bound covers all cases together, so a read that waits on the FIFO for a while before
    // giving up fails as well.
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST(CappedJsonReader, NestingIsCheckedBeforeParsing)
{
    struct Case {
        QByteArray text;
        int maxDepth;
        bool within;
    };
    // Objects and arrays count alike: {"a":{"b":[{}]}} opens two objects, an array and another
    // object, which makes 4. In the case with "\\" the backslash is itself escaped, so the next
    // quote ends the string and the brackets after it count. Surplus closing brackets are not
    // refused here, since only the depth is judged.
    const Case cases[] = {
        {"[[[1]]]", 3, true},
        {"[[[1]]]", 2, false},
        {R"({"a":{"b":[{}]}})", 4, true},
        {R"({"a":{"b":[{}]}})", 3, false},
        // Brackets inside strings, also after escaped quotes, are text.
        {R"(["[[[[", "\"[[[[", "\\", "{{{{"])", 1, true},
        {R"(["\\"[[]])", 1, false},
        {"]]]][[", 2, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CappedJsonReader::nestingWithin(c.text, c.maxDepth), c.within) << c.text.constData();

    // A million nested arrays would overflow the stack of a recursive parser.
    const QByteArray hostile = QByteArray(1'000'000, '[') + QByteArray(1'000'000, ']');
    CappedJsonReader::Limits limits;
    // The text is 2,000,000 bytes long. The limit is set above that so that the depth, not the
    // size, decides the result.
    limits.maxBytes = 4 * 1024 * 1024;
    EXPECT_EQ(CappedJsonReader::parse(hostile, limits).error, CappedJsonReader::Error::tooDeep);
}

TEST(CappedJsonReader, ResultsAndErrors)
{
    const CappedJsonReader::Result ok = CappedJsonReader::parse(R"({"name": "Tool", "size": 12})");
    ASSERT_TRUE(ok.ok());
    EXPECT_EQ(JsonFields::string(*ok.value, "name"), QStringLiteral("Tool"));

    EXPECT_EQ(CappedJsonReader::parse("{\"a\": ").error, CappedJsonReader::Error::malformed);
    EXPECT_EQ(CappedJsonReader::parse("").error, CappedJsonReader::Error::malformed);
    // A complete value followed by other text is refused as a whole; the leading {} is not
    // returned.
    EXPECT_EQ(CappedJsonReader::parse("{} trailing").error, CappedJsonReader::Error::malformed);
    CappedJsonReader::Limits small;
    small.maxBytes = 4;
    // The text is valid JSON but 6 bytes long against a limit of 4.
    EXPECT_EQ(CappedJsonReader::parse("[1, 2]", small).error, CappedJsonReader::Error::tooLarge);

    TreeFixture t;
    EXPECT_EQ(CappedJsonReader::readFile(t.path(QStringLiteral("missing.json"))).error,
              CappedJsonReader::Error::fileUnreadable);
    // The general error says only that the file couldn't be read; the reason from the file reader
    // is kept beside it.
    EXPECT_EQ(CappedJsonReader::readFile(t.path(QStringLiteral("missing.json"))).fileError, FileReadError::notFound);
    t.file(QStringLiteral("big.json"), 100);
    // A file above the limit gives the same error as a text above it, not fileUnreadable.
    EXPECT_EQ(CappedJsonReader::readFile(t.path(QStringLiteral("big.json")), small).error,
              CappedJsonReader::Error::tooLarge);
}

TEST(JsonFields, WrongTypesAndOutOfRangeNumbersReadAsAbsent)
{
    // The value of "huge" is the largest unsigned 64-bit number, which a signed 64-bit integer
    // can't hold.
    const auto json = nlohmann::json::parse(R"({
        "text": "a", "number": 5, "negative": -3, "huge": 18446744073709551615, "fraction": 1.5,
        "whole": 2.0, "exponent": 1e300, "flag": true, "null": null, "list": [1], "object": {"x": 1}
    })");
    EXPECT_EQ(JsonFields::string(json, "text"), QStringLiteral("a"));
    EXPECT_EQ(JsonFields::string(json, "number"), std::nullopt);
    EXPECT_EQ(JsonFields::string(json, "null"), std::nullopt);
    EXPECT_EQ(JsonFields::string(json, "missing"), std::nullopt);

    EXPECT_EQ(JsonFields::integer(json, "number"), 5);
    EXPECT_EQ(JsonFields::integer(json, "negative"), -3);
    EXPECT_EQ(JsonFields::integer(json, "negative", 0), std::nullopt);
    // A value outside the bounds is absent and not clamped: 5 with an upper bound of 4 doesn't
    // become 4.
    EXPECT_EQ(JsonFields::integer(json, "number", 0, 4), std::nullopt);
    EXPECT_EQ(JsonFields::integer(json, "huge"), std::nullopt);
    EXPECT_EQ(JsonFields::integer(json, "fraction"), std::nullopt);
    // A number written with a decimal point counts as an integer if nothing is lost, so 2.0 gives
    // 2 while 1.5 is not rounded. 1e300 has no fraction either but is far beyond the integer
    // range.
    EXPECT_EQ(JsonFields::integer(json, "whole"), 2);
    EXPECT_EQ(JsonFields::integer(json, "exponent"), std::nullopt);
    EXPECT_EQ(JsonFields::integer(json, "text"), std::nullopt);
    EXPECT_EQ(JsonFields::integer(json, "flag"), std::nullopt);

    EXPECT_EQ(JsonFields::number(json, "fraction"), 1.5);
    // As a floating-point number 1e300 is representable, so here it is the upper bound that rules
    // it out.
    EXPECT_EQ(JsonFields::number(json, "exponent", 0, 1e10), std::nullopt);
    EXPECT_EQ(JsonFields::boolean(json, "flag"), true);
    EXPECT_EQ(JsonFields::boolean(json, "number"), std::nullopt);
    // Arrays and objects come back as pointers, with null for a missing match; neither is accepted
    // in place of the other.
    EXPECT_NE(JsonFields::array(json, "list"), nullptr);
    EXPECT_EQ(JsonFields::array(json, "object"), nullptr);
    EXPECT_NE(JsonFields::object(json, "object"), nullptr);
    EXPECT_EQ(JsonFields::object(json, "list"), nullptr);
    // Members of something that is no object are all absent.
    EXPECT_EQ(JsonFields::string(nlohmann::json::array({"text"}), "text"), std::nullopt);
}
