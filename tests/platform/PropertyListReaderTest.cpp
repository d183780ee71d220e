#include "platform/AppBundle.h"
#include "platform/PropertyListReader.h"
#include "platform/PlistFixtures.h"
#include "scan/TreeFixture.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <bit>
#include <cmath>
#include <functional>
#include <limits>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

const QByteArray kInfo = xmlPlist(R"(<dict>
  <key>CFBundleIdentifier</key><string>com.example.tool</string>
  <key>CFBundleName</key><string>Tööl</string>
  <key>CFBundleShortVersionString</key><string>1.2</string>
  <key>Count</key><integer>42</integer>
  <key>Minus</key><integer>-1</integer>
  <key>Ratio</key><real>0.5</real>
  <key>Enabled</key><true/>
  <key>Built</key><date>2024-03-01T12:00:00Z</date>
  <key>Ancient</key><date>1700-01-01T00:00:00Z</date>
  <key>Future</key><date>2200-01-01T00:00:00Z</date>
  <key>Blob</key><data>AAEC</data>
  <key>Types</key><array><string>a</string><dict><key>x</key><integer>1</integer></dict></array>
</dict>)");

} // namespace

TEST(PropertyListReader, XmlAndBinaryFormsReadAlike)
{
    const QByteArray binary = toBinaryPlist(kInfo);
    ASSERT_FALSE(binary.isEmpty());
    for (const QByteArray& bytes : {kInfo, binary}) {
        SCOPED_TRACE(PropertyListReader::isBinary(bytes) ? "binary" : "xml");
        const PropertyListReader::Result r = PropertyListReader::parse(bytes);
        ASSERT_TRUE(r.ok());
        const PropertyListValue& v = *r.value;
        EXPECT_EQ(v.string(QStringLiteral("CFBundleIdentifier")), QStringLiteral("com.example.tool"));
        EXPECT_EQ(v.string(QStringLiteral("CFBundleName")), QStringLiteral("Tööl"));
        EXPECT_EQ(v.integer(QStringLiteral("Count")), 42);
        // libplist keeps only unsigned integers; read as signed they come back right.
        EXPECT_EQ(v.integer(QStringLiteral("Minus")), -1);
        EXPECT_EQ(v.value(QStringLiteral("Ratio"))->toReal(), 0.5);
        EXPECT_EQ(v.boolean(QStringLiteral("Enabled")), true);
        EXPECT_EQ(v.date(QStringLiteral("Built")), Date::fromIso8601(QStringLiteral("2024-03-01T12:00:00Z")));
        // Dates beyond libplist's 32-bit seconds are read all the same.
        EXPECT_EQ(v.date(QStringLiteral("Ancient")), Date::fromIso8601(QStringLiteral("1700-01-01T00:00:00Z")));
        EXPECT_EQ(v.date(QStringLiteral("Future")), Date::fromIso8601(QStringLiteral("2200-01-01T00:00:00Z")));
        EXPECT_EQ(v.value(QStringLiteral("Blob"))->toData(), QByteArray("\x00\x01\x02", 3));
        const auto* types = v.array(QStringLiteral("Types"));
        ASSERT_NE(types, nullptr);
        ASSERT_EQ(types->size(), 2u);
        EXPECT_EQ(types->at(1).integer(QStringLiteral("x")), 1);

        // Typed reads never convert.
        EXPECT_EQ(v.string(QStringLiteral("Count")), std::nullopt);
        EXPECT_EQ(v.integer(QStringLiteral("CFBundleName")), std::nullopt);
        EXPECT_EQ(v.boolean(QStringLiteral("Count")), std::nullopt);
        EXPECT_EQ(v.dictionary(QStringLiteral("Types")), nullptr);
        EXPECT_EQ(v.string(QStringLiteral("Missing")), std::nullopt);
    }
}

namespace {

QByteArray dateObject(double secondsSince2001)
{
    QByteArray o(1, static_cast<char>(0x33));
    const auto bits = std::bit_cast<quint64>(secondsSince2001);
    for (int s = 56; s >= 0; s -= 8)
        o.append(static_cast<char>((bits >> s) & 0xFF));
    return o;
}

std::optional<Date> iso(const char* text) { return Date::fromIso8601(QString::fromLatin1(text)); }

// The dates of a list read as an array of dates (nested arrays flattened in order).
std::vector<std::optional<Date>> datesOf(const QByteArray& bytes)
{
    std::vector<std::optional<Date>> out;
    const PropertyListReader::Result r = PropertyListReader::parse(bytes);
    if (!r.ok())
        return out;
    const std::function<void(const PropertyListValue&)> walk = [&](const PropertyListValue& v) {
        if (v.type() == PropertyListValue::Type::date)
            out.push_back(v.toDate());
        if (const auto* a = v.toArray())
            for (const auto& item : *a)
                walk(item);
        if (const auto* d = v.toDictionary())
            for (const auto& [key, item] : *d)
                walk(item);
    };
    walk(*r.value);
    return out;
}

} // namespace

// libplist hands dates out as 32-bit seconds since 2001; ours are read whole, in both forms.
TEST(PropertyListReader, DatesOfEveryCenturyAreRead)
{
    const char* texts[] = {"1900-01-01T00:00:00Z", "1932-12-31T23:59:59Z", "1933-01-01T00:00:00Z", "2001-01-01T00:00:00Z",
                           "2069-12-31T23:59:59Z", "2070-01-01T00:00:00Z", "2200-06-01T12:30:45Z", "0001-01-01T00:00:00Z"};
    QByteArray body = "<dict>";
    std::vector<std::optional<Date>> expected;
    for (const char* text : texts) {
        // Each date under its own key and once more inside an array: the order of a walk.
        body += "<key>" + QByteArray(text) + "</key><array><date>" + text + "</date><string>x</string></array>";
        expected.push_back(iso(text));
    }
    body += "</dict>";
    const QByteArray xml = xmlPlist(body);
    EXPECT_EQ(datesOf(xml), expected);
    EXPECT_EQ(datesOf(toBinaryPlist(xml)), expected);

    // Fractions of a second (ours keep them, libplist drops them), offsets and date-only texts.
    EXPECT_EQ(datesOf(xmlPlist("<array><date>2020-01-01T00:00:00.25Z</date><date>1900-06-01T00:00:00.5Z</date>"
                               "<date>2020-01-01T02:00:00+02:00</date><date>2020-01-01</date></array>")),
              (std::vector<std::optional<Date>>{iso("2020-01-01T00:00:00Z")->addingSeconds(0.25),
                                                iso("1900-06-01T00:00:00Z")->addingSeconds(0.5), iso("2020-01-01T00:00:00Z"),
                                                iso("2020-01-01T00:00:00Z")}));

    // Binary dates are seconds since 2001 as big-endian doubles; an object referred to twice is
    // read twice, as libplist copies it. Half a second before 2001 is not half a second after.
    const double y1900 = iso("1900-01-01T00:00:00Z")->secondsSinceReferenceDate();
    const double y2200 = iso("2200-06-01T12:30:45Z")->secondsSinceReferenceDate();
    const QByteArray binary = binaryPlistFromObjects({arrayObject({1, 2, 1}), dateObject(-0.5), arrayObject({4, 3}),
                                                      dateObject(y2200 + 0.25), dateObject(y1900)});
    EXPECT_EQ(datesOf(binary), (std::vector<std::optional<Date>>{Date(-0.5), Date(y1900), Date(y2200 + 0.25), Date(-0.5)}));
}

// Dates that cannot be read are dates without a value; where our reading cannot be lined up
// with libplist's, libplist's is kept.
TEST(PropertyListReader, UnreadableDatesAndMismatchesFallBack)
{
    // libplist makes 1970 of a text it cannot read and 2001 of an empty one.
    EXPECT_EQ(datesOf(xmlPlist("<array><date>soon</date><date/><date> </date><date>2020-13-01T00:00:00Z</date></array>")),
              (std::vector<std::optional<Date>>{std::nullopt, std::nullopt, std::nullopt, std::nullopt}));
    // A comment inside the element is left to libplist.
    EXPECT_EQ(datesOf(xmlPlist("<array><date>2020-01-01T00:00:00Z<!-- x --></date><date>2200-01-01T00:00:00Z</date></array>")),
              (std::vector<std::optional<Date>>{iso("2020-01-01T00:00:00Z"), iso("2200-01-01T00:00:00Z")}));
    // libplist keeps one of two equal keys: the counts differ, so every date is libplist's.
    EXPECT_EQ(datesOf(xmlPlist("<dict><key>a</key><date>2200-01-01T00:00:00Z</date><key>a</key><date>2021-01-01T00:00:00Z</date>"
                               "<key>b</key><date>2022-01-01T00:00:00Z</date></dict>")),
              (std::vector<std::optional<Date>>{iso("2021-01-01T00:00:00Z"), iso("2022-01-01T00:00:00Z")}));
    // Not a number, infinite or beyond the year 9999: no value.
    const QByteArray odd = binaryPlistFromObjects({arrayObject({1, 2, 3}), dateObject(std::nan("")),
                                                   dateObject(std::numeric_limits<double>::infinity()), dateObject(1e300)});
    EXPECT_EQ(datesOf(odd), (std::vector<std::optional<Date>>{std::nullopt, std::nullopt, std::nullopt}));
    // A date object of the wrong width, a truncated one: refused or read without a crash.
    for (const QByteArray& damaged :
         {binaryPlistFromObjects({arrayObject({1}), QByteArray("\x32\x00\x00\x00\x00", 5)}),
          binaryPlistFromObjects({arrayObject({1}), QByteArray("\x33\x41", 2)})}) {
        const PropertyListReader::Result r = PropertyListReader::parse(damaged);
        EXPECT_NE(r.ok(), r.error.has_value());
    }
}

TEST(PropertyListReader, HostileNestingIsRefusedBeforeLibplistSeesIt)
{
    // Both forms of a list nested 200,000 deep crash libplist's recursive parser.
    const int depth = 200000;
    const QByteArray deepXml = xmlPlist(QByteArray("<array>").repeated(depth) + QByteArray("</array>").repeated(depth));
    PropertyListReader::Limits limits;
    limits.maxBytes = 64 * 1024 * 1024;
    EXPECT_EQ(PropertyListReader::parse(deepXml, limits).error, PropertyListReader::Error::tooDeep);

    std::vector<QByteArray> chain;
    for (uint32_t i = 0; i + 1 < static_cast<uint32_t>(depth); ++i)
        chain.push_back(arrayObject({i + 1}));
    chain.push_back(arrayObject({}));
    EXPECT_EQ(PropertyListReader::parse(binaryPlistFromObjects(chain), limits).error,
              PropertyListReader::Error::malformed);

    // At the limit both forms still read.
    limits.maxDepth = 10;
    const QByteArray ten = xmlPlist(QByteArray("<array>").repeated(10) + QByteArray("</array>").repeated(10));
    EXPECT_TRUE(PropertyListReader::parse(ten, limits).ok());
    EXPECT_TRUE(PropertyListReader::parse(toBinaryPlist(ten), limits).ok());
    const QByteArray eleven = xmlPlist(QByteArray("<array>").repeated(11) + QByteArray("</array>").repeated(11));
    EXPECT_FALSE(PropertyListReader::parse(eleven, limits).ok());
    EXPECT_FALSE(PropertyListReader::parse(toBinaryPlist(eleven), limits).ok());
    // Tags inside comments, CDATA and attribute values are not elements.
    EXPECT_TRUE(PropertyListReader::xmlNestingWithin(
        "<a><!-- <b><b><b> --><![CDATA[<c><c><c>]]><d x=\"<e><e>\"/><?pi <f><f>?></a>", 2));
}

TEST(PropertyListReader, SharedAndCyclicBinaryObjectsAreRefused)
{
    // Every level refers to the next one twice: 40 objects that libplist would copy into
    // 2^40 nodes.
    std::vector<QByteArray> bomb;
    for (uint32_t i = 0; i < 39; ++i)
        bomb.push_back(arrayObject({i + 1, i + 1}));
    bomb.push_back(QByteArray(1, static_cast<char>(0x09)));
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(PropertyListReader::parse(binaryPlistFromObjects(bomb)).error, PropertyListReader::Error::malformed);
    EXPECT_LT(clock.elapsed(), 2000);

    // An array that holds itself, and one whose reference points past the table.
    EXPECT_FALSE(PropertyListReader::parse(binaryPlistFromObjects({arrayObject({0})})).ok());
    EXPECT_FALSE(PropertyListReader::parse(binaryPlistFromObjects({arrayObject({7})})).ok());
    // A dictionary whose key is no string.
    QByteArray dict;
    dict.append(static_cast<char>(0xD1));
    dict.append(QByteArray("\x00\x00\x00\x01\x00\x00\x00\x01", 8));
    EXPECT_FALSE(PropertyListReader::parse(binaryPlistFromObjects({dict, QByteArray(1, '\x09')})).ok());

    // Sharing a leaf, as every writer does for equal strings, is fine.
    std::vector<QByteArray> shared{arrayObject({1, 1, 1}), QByteArray("\x51" "a", 2)};
    const PropertyListReader::Result r = PropertyListReader::parse(binaryPlistFromObjects(shared));
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(r.value->toArray()->size(), 3u);
    EXPECT_EQ(r.value->toArray()->at(2).toString(), QStringLiteral("a"));
}

TEST(PropertyListReader, DamagedInputNeverCrashes)
{
    const QByteArray xml = kInfo;
    const QByteArray binary = toBinaryPlist(kInfo);
    QRandomGenerator random(20240301);
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = round % 2 ? binary : xml;
        const int edits = 1 + static_cast<int>(random.bounded(8));
        for (int e = 0; e < edits; ++e) {
            const auto at = static_cast<qsizetype>(random.bounded(static_cast<quint32>(bytes.size())));
            switch (random.bounded(3)) {
            case 0: bytes[at] = static_cast<char>(random.bounded(256)); break;
            case 1: bytes.truncate(std::max<qsizetype>(at, 1)); break;
            default: bytes.insert(at, static_cast<char>(random.bounded(256))); break;
            }
        }
        const PropertyListReader::Result r = PropertyListReader::parse(bytes);
        EXPECT_NE(r.ok(), r.error.has_value());
    }

    for (const QByteArray& junk : {QByteArray(), QByteArray("bplist00"), QByteArray("<plist>"), QByteArray(64, '\xff'),
                                   QByteArray("bplist00") + QByteArray(32, '\0')})
        EXPECT_FALSE(PropertyListReader::parse(junk).ok());
}

// libplist's copying string getter aborts on a NUL character inside a string; both forms can
// hold one. The text ends there.
TEST(PropertyListReader, StringsWithANulCharacterEndAtIt)
{
    const QByteArray xml = QByteArray("<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>id</key><string>com.ex")
        + '\0' + QByteArray("ample</string></dict></plist>");
    const QByteArray binary = toBinaryPlist(xmlPlist(R"(<dict><key>id</key><string>com.exXample</string></dict>)"))
                                  .replace("com.exXample", QByteArray("com.ex\0ample", 12));
    // UTF-16 in the binary form: "äX" with the X made U+0000.
    const QByteArray utf16 = toBinaryPlist(xmlPlist(R"(<dict><key>id</key><string>com.exäXample</string></dict>)"))
                                 .replace(QByteArray("\0X", 2), QByteArray(2, '\0'));
    for (const QByteArray& bytes : {xml, binary, utf16}) {
        const PropertyListReader::Result r = PropertyListReader::parse(bytes);
        ASSERT_TRUE(r.ok());
        EXPECT_TRUE(r.value->string(QStringLiteral("id"))->startsWith(QStringLiteral("com.ex")));
        EXPECT_FALSE(r.value->string(QStringLiteral("id"))->contains(QChar(0)));
    }
}

// libplist aborts on a dictionary key with a NUL character when it hands it out: the binary
// check refuses such a key in either string form.
TEST(PropertyListReader, BinaryKeysWithANulCharacterAreRefused)
{
    const QByteArray sound = toBinaryPlist(xmlPlist(R"(<dict><key>aXb</key><integer>1</integer><key>äXb</key><integer>2</integer></dict>)"));
    ASSERT_TRUE(PropertyListReader::parse(sound).ok());
    QByteArray ascii = sound;
    ascii.replace("aXb", QByteArray("a\0b", 3));
    QByteArray utf16 = sound;
    utf16.replace(QByteArray("\0X\0b", 4), QByteArray(4, '\0'));
    for (const QByteArray& bytes : {ascii, utf16}) {
        ASSERT_NE(bytes, sound);
        const PropertyListReader::Result r = PropertyListReader::parse(bytes);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.error, PropertyListReader::Error::malformed);
    }
}

TEST(PropertyListReader, FilesAreCappedAndMustExist)
{
    TreeFixture t;
    QFile f(t.path(QStringLiteral("Info.plist")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kInfo);
    f.close();
    EXPECT_TRUE(PropertyListReader::readFile(t.path(QStringLiteral("Info.plist"))).ok());
    PropertyListReader::Limits small;
    small.maxBytes = 100;
    EXPECT_EQ(PropertyListReader::readFile(t.path(QStringLiteral("Info.plist")), small).error,
              PropertyListReader::Error::tooLarge);
    const auto missing = PropertyListReader::readFile(t.path(QStringLiteral("nothing.plist")));
    EXPECT_EQ(missing.error, PropertyListReader::Error::fileUnreadable);
    EXPECT_EQ(missing.fileError, FileReadError::notFound);
}

TEST(AppBundle, InformationListInEveryLayout)
{
    TreeFixture t;
    const auto write = [&](const QString& relative, const QByteArray& bytes) {
        const QString p = t.path(relative);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QStringLiteral("Mac.app/Contents/Info.plist"), kInfo);
    write(QStringLiteral("Binary.app/Contents/Info.plist"), toBinaryPlist(kInfo));
    write(QStringLiteral("Device.app/Info.plist"), kInfo);
    write(QStringLiteral("Kit.framework/Resources/Info.plist"), kInfo);
    write(QStringLiteral("List.app/Contents/Info.plist"), xmlPlist("<array/>"));
    write(QStringLiteral("Broken.app/Contents/Info.plist"), "not a list");
    write(QStringLiteral("WrongType.app/Contents/Info.plist"),
          xmlPlist("<dict><key>CFBundleIdentifier</key><integer>3</integer></dict>"));
    t.mkdir(QStringLiteral("Bare.app"));
    t.file(QStringLiteral("File.app"), 10);

    for (const char* name : {"Mac.app", "Binary.app", "Device.app", "Kit.framework"}) {
        const auto bundle = AppBundle::open(t.path(QLatin1String(name)));
        ASSERT_TRUE(bundle) << name;
        EXPECT_EQ(bundle->bundleIdentifier(), QStringLiteral("com.example.tool")) << name;
        EXPECT_EQ(bundle->infoString(QStringLiteral("CFBundleShortVersionString")), QStringLiteral("1.2")) << name;
    }

    const auto list = AppBundle::open(t.path(QStringLiteral("List.app")));
    ASSERT_TRUE(list);
    EXPECT_FALSE(list->infoDictionary());
    EXPECT_EQ(list->infoError(), PropertyListReader::Error::malformed);
    const auto broken = AppBundle::open(t.path(QStringLiteral("Broken.app")));
    ASSERT_TRUE(broken);
    EXPECT_FALSE(broken->infoDictionary());
    EXPECT_TRUE(broken->infoError());
    const auto wrong = AppBundle::open(t.path(QStringLiteral("WrongType.app")));
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->bundleIdentifier(), std::nullopt);
    EXPECT_TRUE(wrong->infoContains(QStringLiteral("CFBundleIdentifier")));
    const auto bare = AppBundle::open(t.path(QStringLiteral("Bare.app")));
    ASSERT_TRUE(bare);
    EXPECT_FALSE(bare->infoDictionary());
    EXPECT_FALSE(bare->infoError());
    EXPECT_FALSE(AppBundle::open(t.path(QStringLiteral("File.app"))));
    EXPECT_FALSE(AppBundle::open(t.path(QStringLiteral("Missing.app"))));
}
