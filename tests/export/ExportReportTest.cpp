#include "ReportFixtures.h"
#include "export/ExportEngine.h"
#include "core/JsonCoding.h"
#include "platform/PathNormalization.h"

#include <QScopeGuard>
#include <QTemporaryDir>
#include <sys/mount.h>
#include <unistd.h>
#include <vector>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::exporttest;

namespace {

Json parsed(const QByteArray& data)
{
    return Json::parse(data.toStdString());
}

TEST(ExportFormatTest, RawValuesAreExactAndCaseSensitive)
{
    EXPECT_EQ(exportFormatFromRaw(QStringLiteral("Brewfile")), ExportFormat::brewfile);
    EXPECT_EQ(exportFormatFromRaw(QStringLiteral("Markdown")), ExportFormat::markdown);
    EXPECT_FALSE(exportFormatFromRaw(QStringLiteral("brewfile")));
    EXPECT_FALSE(exportFormatFromRaw(QStringLiteral("json")));
    EXPECT_EQ(fileExtension(ExportFormat::brewfile), QStringLiteral("txt"));
    EXPECT_EQ(descriptionKey(ExportFormat::csv), QStringLiteral("export.format.csv.description"));
    EXPECT_TRUE(isBrewfile(ExportFormat::brewfile));
    EXPECT_FALSE(isBrewfile(ExportFormat::json));
}

TEST(ExportReportCodingTest, RoundTripKeepsValuesAndLeavesAbsentOptionalsOut)
{
    ExportReport report = fullReport();
    report.scanRoot.reset();
    const Json j = parsed(ExportEngine::jsonReport(report));
    EXPECT_FALSE(j.contains("scanRoot"));
    const Json& bare = j["installedApps"][1];
    for (const char* key : {"lastUsedDate", "daysSinceLastUse", "version", "origin", "bundleID"})
        EXPECT_FALSE(bare.contains(key)) << key;
    EXPECT_FALSE(j["topLargeFiles"][1].contains("lastAccessed"));
    EXPECT_FALSE(j["insights"][1].contains("formattedDelta"));

    const ScopedDateCoding iso(DateCoding::iso8601);
    const ExportReport back = decode<ExportReport>(j);
    EXPECT_FALSE(back.scanRoot);
    EXPECT_EQ(back.installedApps, report.installedApps);
    EXPECT_EQ(back.sources, report.sources);
    EXPECT_EQ(back.junkCategories, report.junkCategories);
    EXPECT_EQ(back.insights, report.insights);
    EXPECT_EQ(back.topMovers, report.topMovers);
    EXPECT_EQ(back.cleanupHistory.size(), 1u);
}

TEST(ExportReportCodingTest, DecodingIsStrict)
{
    const ScopedDateCoding iso(DateCoding::iso8601);
    const Json good = parsed(ExportEngine::jsonReport(fullReport()));
    Json missing = good;
    missing.erase("topMovers");
    EXPECT_THROW(decode<ExportReport>(missing), DecodingError);
    Json fractional = good;
    fractional["sources"][0]["totalBytes"] = 1.5;
    EXPECT_THROW(decode<ExportReport>(fractional), DecodingError);
    Json tooLarge = good;
    tooLarge["diskFreeBytes"] = 18446744073709551615ull;
    EXPECT_THROW(decode<ExportReport>(tooLarge), DecodingError);
    Json nullOptional = good;
    nullOptional["scanRoot"] = nullptr;
    EXPECT_FALSE(decode<ExportReport>(nullOptional).scanRoot);
}

TEST(JsonReportTest, SortedKeysIsoDatesAndReadablePaths)
{
    const QByteArray data = ExportEngine::jsonReport(emptyReport());
    const Json j = parsed(data);
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys.push_back(it.key());
    const std::vector<std::string> expected{"appVersion", "cleanupHistory", "collections", "diskCapacityBytes",
                                            "diskFreeBytes", "duplicateGroupCount", "duplicateWastedBytes",
                                            "generatedAt", "insights", "installedApps", "junkCategories",
                                            "sources", "topLargeFiles", "topMovers"};
    EXPECT_EQ(keys, expected);
    // Written in this order, not only read so.
    EXPECT_LT(data.indexOf("\"appVersion\""), data.indexOf("\"cleanupHistory\""));
    EXPECT_LT(data.indexOf("\"sources\""), data.indexOf("\"topMovers\""));
    EXPECT_EQ(j["generatedAt"], "2026-03-14T09:26:53Z");
    EXPECT_TRUE(data.contains("\n  \"appVersion\""));
    EXPECT_FALSE(data.startsWith("\xEF\xBB\xBF"));

    expectGolden(QStringLiteral("report.json"), ExportEngine::jsonReport(fullReport()));
    const Json full = parsed(ExportEngine::jsonReport(fullReport()));
    EXPECT_EQ(full["scanRoot"], "/home/ada/Pro`jekte");
    EXPECT_EQ(full["cleanupHistory"][0]["timestamp"], "2026-03-11T09:25:53Z");
}

TEST(JsonReportTest, NamesThatAreNotUtf8StayValidJson)
{
    const FSNodePtr root = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/tmp")), QStringLiteral("tmp"), true, 0,
                                          std::nullopt, std::nullopt);
    ReportInputs in;
    in.largeFiles = {FSNode::createChild(root.get(), "a\xff\xfe" "b", false, 10, std::nullopt, std::nullopt)};
    const QByteArray data = ExportEngine::jsonReport(ExportEngine::makeReport(in, germanContext()));
    const Json j = Json::parse(data.toStdString(), nullptr, false);
    ASSERT_FALSE(j.is_discarded());
    const std::string name = j["topLargeFiles"][0]["name"];
    EXPECT_EQ(name.front(), 'a');
    EXPECT_EQ(name.back(), 'b');
    EXPECT_NE(name.find("\xEF\xBF\xBD"), std::string::npos);
    // The path still leads to the file: written as its file URL, whose escapes give the bytes back.
    const QString path = QString::fromStdString(j["topLargeFiles"][0]["path"].get<std::string>());
    EXPECT_EQ(path, QStringLiteral("file:///tmp/a%FF%FEb"));
    EXPECT_EQ(nativePathFromStored(path), QByteArray("/tmp/a\xff\xfe" "b"));
    // The scan root and the search-result list say it the same way.
    in.scanRoot = fileUrlFromNativePath("/tmp/r\xff");
    EXPECT_EQ(ExportEngine::makeReport(in, germanContext()).scanRoot, QStringLiteral("file:///tmp/r%FF"));
    const QString csv = ExportEngine::searchResultsExport(in.largeFiles, QString(), ExportFormat::csv, germanContext());
    EXPECT_TRUE(csv.contains(QStringLiteral("file:///tmp/a%FF%FEb"))) << csv.toStdString();
}

TEST(ReportFilesTest, FileNameCarriesTheUtcDate)
{
    // 00:30 local time two hours east of UTC is 22:30 UTC the day before.
    const Date lateEvening = Date::fromIso8601(QStringLiteral("2026-03-14T00:30:00+02:00")).value();
    EXPECT_EQ(ExportEngine::reportFileName(ExportFormat::markdown, lateEvening), QStringLiteral("drovenkel-bericht-2026-03-13.md"));
    EXPECT_EQ(ExportEngine::reportFileName(ExportFormat::brewfile, pinnedNow()), QStringLiteral("drovenkel-bericht-2026-03-14.txt"));
}

TEST(ReportFilesTest, WritesAtomicallyAndRefusesTheBrewfileFormat)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bericht.md"));
    const ExportContext context = germanContext();
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old content");
    }
    try {
        ExportEngine::writeReport(emptyReport(), ExportFormat::brewfile, path, context);
        FAIL() << "the Brewfile format has no report";
    } catch (const ExportError& e) {
        EXPECT_EQ(e.kind(), ExportError::Kind::unsupportedFormat);
        EXPECT_FALSE(e.localizedDescription(QLocale(QLocale::German)).isEmpty());
    }
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "old content");
    old.close();

    for (const ExportFormat format : {ExportFormat::markdown, ExportFormat::csv, ExportFormat::json})
        ExportEngine::writeReport(fullReport(), format, path, context);
    QFile latest(path);
    ASSERT_TRUE(latest.open(QIODevice::ReadOnly));
    EXPECT_EQ(latest.readAll(), ExportEngine::jsonReport(fullReport()));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("bericht.md")});

    const QString missingFolder = dir.filePath(QStringLiteral("missing/bericht.md"));
    EXPECT_THROW(ExportEngine::writeReport(emptyReport(), ExportFormat::markdown, missingFolder, context), ExportError);
}

// Files of the user's beside a report that only look like leftovers of a write stay as they were,
// in every format, and an export leaves nothing but the report.
TEST(ReportFilesTest, LookAlikeFilesBesideAReportStay)
{
    const ExportContext context = germanContext();
    for (const ExportFormat format : {ExportFormat::markdown, ExportFormat::csv, ExportFormat::json}) {
        QTemporaryDir dir;
        const QString name = QStringLiteral("rep.") + fileExtension(format);
        const QStringList theirs{name + QStringLiteral(".tmp-backup"), name + QStringLiteral(".tmp-2024Q1"),
                                 name + QStringLiteral(".tmp-abcdef"), name + QStringLiteral(".tmp-Z9y8X7"),
                                 QLatin1Char('.') + name + QStringLiteral(".drovenkel-0123456789ab"), name + QStringLiteral(".bak")};
        for (const QString& other : theirs) {
            QFile f(dir.filePath(other));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(other.toUtf8());
        }
        for (int round = 0; round < 2; ++round) // a new file, then one written over
            ExportEngine::writeReport(fullReport(), format, dir.filePath(name), context);
        QStringList expected = theirs;
        expected << name;
        expected.sort();
        QStringList after = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        after.sort();
        EXPECT_EQ(after, expected) << name.toStdString();
        for (const QString& other : theirs) {
            QFile f(dir.filePath(other));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << other.toStdString();
            EXPECT_EQ(f.readAll(), other.toUtf8()) << other.toStdString();
        }
    }
}

// A file the export will not write over is named in the user's language, not in the writer's
// own words; a failure of the system keeps the system's reason.
TEST(ExportEngineWrite, ARefusedFileIsToldInTheUsersLanguage)
{
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return dir.filePath(QString::fromLatin1(name)); };
    {
        QFile f(at("linked.md"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(at("linked.md"), at("shortcut.md")));
    ASSERT_EQ(::link(QFile::encodeName(at("linked.md")).constData(), QFile::encodeName(at("twin.md")).constData()), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.md")));
    struct Case {
        const char* name;
        AtomicFile::ChosenFileRefusal refusal;
        const char* german;
        const char* english;
    };
    std::vector<Case> cases = {
        {"shortcut.md", AtomicFile::ChosenFileRefusal::otherHardLinks, "weitere harte Links", "other hard links"},
        {"folder.md", AtomicFile::ChosenFileRefusal::notRegularFile, "etwas anderes als eine Datei", "not a file"},
        {"missing/bericht.md", AtomicFile::ChosenFileRefusal::none, nullptr, nullptr},
    };
    // A drive mounted read-only (root may mount one): the drive is named, not a file that could
    // be written elsewhere.
    const QByteArray readOnly = QFile::encodeName(at("card"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("card")));
    {
        QFile f(at("card/writable.md"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const bool mounted = ::geteuid() == 0
        && ::mount(readOnly.constData(), readOnly.constData(), nullptr, MS_BIND, nullptr) == 0;
    const auto unmount = qScopeGuard([&] {
        if (mounted)
            ::umount2(readOnly.constData(), MNT_DETACH);
    });
    if (mounted && ::mount(nullptr, readOnly.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0)
        for (const char* name : {"card/writable.md", "card/new.md"})
            cases.push_back({name, AtomicFile::ChosenFileRefusal::readOnlyDrive, "Datenträger ist schreibgeschützt",
                             "drive is read-only"});
    for (const Case& c : cases) {
        try {
            ExportEngine::writeFile(at(c.name), "report");
            ADD_FAILURE() << c.name << " was written";
        } catch (const ExportError& e) {
            EXPECT_EQ(e.refusal(), c.refusal) << c.name;
            const QString german = e.localizedDescription(QLocale(QLocale::German));
            const QString english = e.localizedDescription(QLocale(QLocale::English));
            EXPECT_TRUE(german.startsWith(QStringLiteral("Die Datei konnte nicht gespeichert werden: "))) << german.toStdString();
            const QString reason = c.german ? QString::fromUtf8(c.german) : e.detail();
            EXPECT_FALSE(reason.isEmpty()) << c.name;
            EXPECT_TRUE(german.contains(reason)) << german.toStdString();
            EXPECT_TRUE(english.contains(c.english ? QString::fromUtf8(c.english) : e.detail())) << english.toStdString();
        }
    }
}

} // namespace
