/*
 * Tests the list exports of ExportEngine for apps, search results and Homebrew packages, using
 * sample records built in memory and a pinned context. A typical test renders one list in several
 * formats, compares the bytes with a golden file, then reads the text back with a real parser and
 * checks single cells or keys. The golden file pins the layout, and the parser shows whether
 * quoting and escaping hold up in a foreign reader. Expected row numbers follow the order of the
 * sample records, so reordering those shifts the expectations.
 */
#include "ExportTestSupport.h"
#include "export/ExportEngine.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::exporttest;

namespace {

AppUsageInfo app(const QString& name, AppInstallationChannel channel, std::optional<QString> bundleID,
                 std::optional<QString> version, std::optional<Date> lastUse)
{
    AppUsageInfo::Init init;
    // The path takes the name only up to its first line break: "Pipe|Tool\nzwei" gives
    // /opt/Pipe|Tool.app, while the name field keeps both lines.
    init.url = QUrl::fromLocalFile(QStringLiteral("/opt/") + name.section(QLatin1Char('\n'), 0, 0) + QStringLiteral(".app"));
    init.name = name;
    init.bundleID = std::move(bundleID);
    init.version = std::move(version);
    init.lastUsedDate = lastUse;
    init.size = 123'400'000;
    init.installationChannel = channel;
    return AppUsageInfo(std::move(init));
}

HomebrewPackage package(const QString& name, HomebrewPackageType type, std::vector<QString> dependencies = {},
                        std::optional<Date> installedAt = {})
{
    HomebrewPackage p;
    p.name = name;
    p.version = QStringLiteral("1.2");
    p.type = type;
    p.sizeBytes = 2'000'000;
    p.dependencies = std::move(dependencies);
    p.installedAt = installedAt;
    return p;
}

// One complete record and two awkward ones. The second has a pipe and a line break in its name,
// which would split a Markdown row. The third starts with "=", which spreadsheets take for a
// formula, and has a comma that forces CSV quoting. Neither of these has a bundle ID, version or
// last use, so they also cover absent values.
std::vector<AppUsageInfo> sampleApps()
{
    // Exactly ten days of 86400 seconds before the pinned clock, which is why the JSON test
    // expects daysSinceLastUse to be 10 and the date to be 2026-03-04 at the same time of day.
    const Date lastUse = pinnedNow().addingSeconds(-86400 * 10);
    return {app(QStringLiteral("Editor"), AppInstallationChannel::appStore, QStringLiteral("org.example.editor"),
                QStringLiteral("2.1"), lastUse),
            app(QStringLiteral("Pipe|Tool\nzwei"), AppInstallationChannel::homebrew, std::nullopt, std::nullopt, std::nullopt),
            app(QStringLiteral("=cmd,x"), AppInstallationChannel::unknown, std::nullopt, std::nullopt, std::nullopt)};
}

TEST(InstalledAppsExportTest, ThreeFormsOfTheList)
{
    const ExportContext context = germanContext();
    const QString md = ExportEngine::installedAppsExport(sampleApps(), ExportFormat::markdown, context);
    expectGolden(QStringLiteral("apps.md"), md.toUtf8());
    const auto tables = markdownTables(md);
    // Fatal assertions on the sizes come first, because the indexing below would run out of bounds
    // on a shorter result.
    ASSERT_EQ(tables.size(), 1u);
    // Row 0 is the header, so three apps make four rows and the app at index i of the sample list
    // is in row i + 1.
    ASSERT_EQ(tables[0].size(), 4u);
    for (const QStringList& row : tables[0])
        EXPECT_EQ(row.size(), 6);
    // The line break has become a space, since a Markdown table row must fit on one line, while
    // the pipe comes back intact and so did not open a new cell. Absent values show as a dash, an
    // absent last use as "Unbekannt", and 123,400,000 bytes as 123 MB in decimal units.
    EXPECT_EQ(tables[0][2], (QStringList{QStringLiteral("Pipe|Tool zwei"), QStringLiteral("—"), QStringLiteral("—"),
                                         QStringLiteral("Homebrew"), QStringLiteral("123 MB"), QStringLiteral("Unbekannt")}));
    EXPECT_EQ(tables[0][3][3], QStringLiteral("—"));

    const QString csv = ExportEngine::installedAppsExport(sampleApps(), ExportFormat::csv, context);
    expectGolden(QStringLiteral("apps.csv"), csv.toUtf8());
    const auto rows = pythonCsvRows(csv);
    // Five rows for three apps: the first record stands before the column titles and is left out
    // of the width check, row 1 holds the titles, and the apps fill rows 2 to 4.
    ASSERT_EQ(rows.size(), 5u);
    for (size_t i = 1; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].size(), 7u);
    // The leading apostrophe keeps a spreadsheet from evaluating the name as a formula. The comma
    // inside it did not split the field.
    EXPECT_EQ(rows[4][0], "'=cmd,x");
    EXPECT_EQ(rows[4][3], "");
    EXPECT_EQ(rows[3][6], "");
    // Unlike Markdown, CSV can hold a line break inside a quoted field, so the name keeps it here.
    EXPECT_EQ(rows[3][0], "Pipe|Tool\nzwei");

    const QString jsonText = ExportEngine::installedAppsExport(sampleApps(), ExportFormat::json, context);
    expectGolden(QStringLiteral("apps.json"), jsonText.toUtf8());
    const Json json = Json::parse(jsonText.toStdString());
    ASSERT_EQ(json.size(), 3u);
    EXPECT_EQ(json[0]["origin"], "App Store");
    EXPECT_EQ(json[0]["daysSinceLastUse"], 10);
    EXPECT_EQ(json[0]["lastUsedDate"], "2026-03-04T09:26:53Z");
    // Absent optional values are left out as keys, not written as null; a reader of the JSON has
    // to test for the key.
    for (const char* key : {"bundleID", "version", "lastUsedDate", "daysSinceLastUse"})
        EXPECT_FALSE(json[1].contains(key)) << key;
    // The unknown installation channel counts as absent too: no key here, an empty field in CSV
    // and a dash in Markdown.
    EXPECT_FALSE(json[2].contains("origin"));

    // A Brewfile can describe packages but not this list, so the format is refused with an
    // exception and no empty text is returned.
    EXPECT_THROW(ExportEngine::installedAppsExport(sampleApps(), ExportFormat::brewfile, context), ExportError);
    EXPECT_EQ(ExportEngine::installedAppsFileName(ExportFormat::csv, pinnedNow()), QStringLiteral("drovenkel-apps-2026-03-14.csv"));
}

TEST(InstalledAppsExportTest, EmptyList)
{
    const ExportContext context = germanContext();
    const QStringList md = ExportEngine::installedAppsExport({}, ExportFormat::markdown, context).split(QLatin1Char('\n'));
    // The split has the footer as its last element, which also shows that the Markdown text does
    // not end in a line break.
    EXPECT_EQ(md.size(), 8);
    EXPECT_EQ(md.last(), QStringLiteral("*Erstellt von Drovenkel – alle Daten lokal, keine Übertragung.*"));
    // Two line breaks: the record before the column titles and the titles themselves, with no app
    // rows after them.
    EXPECT_EQ(ExportEngine::installedAppsExport({}, ExportFormat::csv, context).count(QLatin1Char('\n')), 2);
    EXPECT_EQ(Json::parse(ExportEngine::installedAppsExport({}, ExportFormat::json, context).toStdString()), Json::array());
}

TEST(SearchResultsExportTest, ThreeFormsWithTheirColumns)
{
    const ExportContext context = germanContext();
    // The first file has a pipe in its folder name, an upper-case extension and an access date;
    // the second has neither extension nor date.
    const std::vector<FSNodePtr> results{
        FSNode::create(QUrl::fromLocalFile(QStringLiteral("/daten/a|b/bericht.PDF")), QStringLiteral("bericht.PDF"), false,
                       1'500, pinnedNow(), std::nullopt),
        FSNode::create(QUrl::fromLocalFile(QStringLiteral("/daten/Makefile")), QStringLiteral("Makefile"), false, 10,
                       std::nullopt, std::nullopt)};
    // The pipe must not be escaped here, and the backtick would end a code span fenced by a single
    // backtick.
    const QString regex = QStringLiteral("(?i)a|b`c");
    const QString md = ExportEngine::searchResultsExport(results, regex, ExportFormat::markdown, context);
    expectGolden(QStringLiteral("search.md"), md.toUtf8());
    // The regex shows as code exactly as it is: no table escape outside a table.
    EXPECT_TRUE(commonMarkXml(md).contains(QStringLiteral(">(?i)a|b`c</code>")));
    const auto tables = markdownTables(md);
    ASSERT_EQ(tables.size(), 1u);
    // The path sits inside the table, where its pipe does need the escape; cmark-gfm removes it
    // again and returns the real path. 1500 bytes read as "1,50 KB", with the decimal comma of the
    // German locale.
    EXPECT_EQ(tables[0][1], (QStringList{QStringLiteral("bericht.PDF"), QStringLiteral("/daten/a|b/bericht.PDF"),
                                         QStringLiteral("1,50 KB"), QStringLiteral("1500")}));

    const QString csv = ExportEngine::searchResultsExport(results, regex, ExportFormat::csv, context);
    expectGolden(QStringLiteral("search.csv"), csv.toUtf8());
    const auto rows = pythonCsvRows(csv);
    // This CSV has its column titles in the very first record, unlike the app and Homebrew
    // exports, so two results make three rows.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0], (std::vector<std::string>{"Name", "Pfad", "Erweiterung", "Bytes", "Groesse"}));
    for (const auto& row : rows)
        EXPECT_EQ(row.size(), rows[0].size());
    // The extension is lower-cased: "bericht.PDF" gives "pdf". A name without a dot, such as
    // Makefile, gives an empty field.
    EXPECT_EQ(rows[1][2], "pdf");
    EXPECT_EQ(rows[2][2], "");
    EXPECT_EQ(rows[2][4], "10 Bytes");

    const QString jsonText = ExportEngine::searchResultsExport(results, regex, ExportFormat::json, context);
    expectGolden(QStringLiteral("search.json"), jsonText.toUtf8());
    const Json json = Json::parse(jsonText.toStdString());
    EXPECT_EQ(json["regex"], regex.toStdString());
    EXPECT_EQ(json["generatedAt"], "2026-03-14T09:26:53Z");
    EXPECT_TRUE(json["results"][0].contains("lastAccessed"));
    EXPECT_FALSE(json["results"][1].contains("lastAccessed"));
    EXPECT_THROW(ExportEngine::searchResultsExport(results, regex, ExportFormat::brewfile, context), ExportError);
}

TEST(SearchResultsExportTest, EmptyQueryAndResults)
{
    const ExportContext context = germanContext();
    const QString md = ExportEngine::searchResultsExport({}, QString(), ExportFormat::markdown, context);
    const QStringList lines = md.split(QLatin1Char('\n'));
    EXPECT_EQ(lines.size(), 7);
    // An empty query shows a dash as a placeholder in Markdown, whereas the JSON below keeps the
    // empty string.
    EXPECT_EQ(lines[3], QStringLiteral("Regex: `—`"));
    EXPECT_EQ(ExportEngine::searchResultsExport({}, QString(), ExportFormat::csv, context),
              QStringLiteral("Name,Pfad,Erweiterung,Bytes,Groesse\n"));
    const Json json = Json::parse(ExportEngine::searchResultsExport({}, QString(), ExportFormat::json, context).toStdString());
    EXPECT_EQ(json["regex"], "");
    EXPECT_EQ(json["results"], Json::array());
    // The file name function does not throw for the Brewfile format as the export itself does; it
    // falls back to the extension "txt".
    EXPECT_EQ(ExportEngine::searchExportFileName(ExportFormat::brewfile, pinnedNow()),
              QStringLiteral("drovenkel-dateisuche-2026-03-14.txt"));
}

// Parsing the text and dumping it again with an indent of two must give the same characters. That
// pins commas, nesting, escapes and the form of empty arrays, which a comparison of parsed values
// would miss.
TEST(ListExportsJsonTest, WrittenOneRecordAtATimeYetLaidOutAsOneDocument)
{
    const ExportContext context = germanContext();
    // The quotes in the name need escaping, while the slashes in the path and in the query "x/y"
    // have to stay bare, because dump does not escape them.
    const std::vector<FSNodePtr> results{FSNode::create(QUrl::fromLocalFile(QStringLiteral("/a/b \"c\".txt")),
                                                        QStringLiteral("b \"c\".txt"), false, 5, pinnedNow(), std::nullopt)};
    HomebrewPackage p;
    p.name = QStringLiteral("wget");
    p.dependencies = {QStringLiteral("openssl")};
    // The four texts cover several app records, a single result, an empty result list and two
    // equal packages; the separator between records has to be right in each case.
    for (const QString& text : {ExportEngine::installedAppsExport(sampleApps(), ExportFormat::json, context),
                                ExportEngine::searchResultsExport(results, QStringLiteral("x/y"), ExportFormat::json, context),
                                ExportEngine::searchResultsExport({}, QString(), ExportFormat::json, context),
                                ExportEngine::homebrewExport({p, p}, ExportFormat::json, context)}) {
        const Json parsed = Json::parse(text.toStdString());
        EXPECT_EQ(text.toStdString(), parsed.dump(2)) << text.toStdString();
    }
}

// The accepted length is 1 to 255 characters. The cases allow a letter or digit in front and
// refuse "-", "@", "." and "_" there, although "@" and "+" pass further inside. Spaces, slashes,
// quotes and non-ASCII letters are refused, and so is a tap-qualified name like "user/tap/x".
TEST(HomebrewExportTest, SafeNames)
{
    const std::vector<std::pair<QString, bool>> cases{
        {QString(), false},           {QString(256, QLatin1Char('a')), false}, {QString(255, QLatin1Char('a')), true},
        {QStringLiteral("-x"), false}, {QStringLiteral("@x"), false},          {QStringLiteral(".x"), false},
        {QStringLiteral("_x"), false}, {QStringLiteral("a b"), false},         {QStringLiteral("a/b"), false},
        {QStringLiteral("a\"b"), false}, {QStringLiteral("äpfel"), false},     {QStringLiteral("node@20"), true},
        {QStringLiteral("gtk+3"), true}, {QStringLiteral("7zip"), true},       {QStringLiteral("user/tap/x"), false}};
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(ExportEngine::isSafePackageName(name), safe) << name.toStdString();
}

TEST(HomebrewExportTest, AllFormsAndTheBrewfile)
{
    const ExportContext context = germanContext();
    // The order is deliberately unsorted, with a cask between the formulae and a name holding a
    // line break at the end, so that sorting, grouping and skipping show up in the Brewfile.
    const std::vector<HomebrewPackage> packages{
        package(QStringLiteral("wget"), HomebrewPackageType::formula, {QStringLiteral("openssl"), QStringLiteral("ca-certificates")},
                pinnedNow()),
        package(QStringLiteral("Alacritty"), HomebrewPackageType::cask),
        package(QStringLiteral("ack"), HomebrewPackageType::formula),
        package(QStringLiteral("bad name\nrm -rf ~"), HomebrewPackageType::formula)};

    const QString md = ExportEngine::homebrewExport(packages, ExportFormat::markdown, context);
    expectGolden(QStringLiteral("homebrew.md"), md.toUtf8());
    const auto tables = markdownTables(md);
    ASSERT_EQ(tables.size(), 1u);
    // The tables keep the input order, so wget is in row 1 although the Brewfile lists it last.
    EXPECT_EQ(tables[0][1][1], QStringLiteral("Formulae"));
    EXPECT_EQ(tables[0][1][4], QStringLiteral("openssl, ca-certificates"));
    EXPECT_EQ(tables[0][2][1], QStringLiteral("Cask"));
    EXPECT_EQ(tables[0][2][4], QStringLiteral("—"));

    const QString csv = ExportEngine::homebrewExport(packages, ExportFormat::csv, context);
    expectGolden(QStringLiteral("homebrew.csv"), csv.toUtf8());
    const auto rows = pythonCsvRows(csv);
    // One record before the titles, the titles in row 1, then four packages. The unusable name is
    // still listed here; it is the Brewfile that leaves it out.
    ASSERT_EQ(rows.size(), 6u);
    for (size_t i = 2; i < rows.size(); ++i)
        EXPECT_EQ(rows[i].size(), rows[1].size());
    EXPECT_EQ(rows[5][0], "bad name\nrm -rf ~") << "a line break stays inside its quoted field";
    EXPECT_EQ(rows[2][1], "formula");
    // Dependencies are joined with ";" in CSV and with ", " in Markdown, so the list does not
    // contain the CSV separator.
    EXPECT_EQ(rows[2][5], "openssl;ca-certificates");
    EXPECT_EQ(rows[3][1], "cask");
    EXPECT_EQ(rows[3][5], "");

    const QString jsonText = ExportEngine::homebrewExport(packages, ExportFormat::json, context);
    expectGolden(QStringLiteral("homebrew.json"), jsonText.toUtf8());
    const Json json = Json::parse(jsonText.toStdString());
    EXPECT_EQ(json[0]["type"], "formula");
    EXPECT_EQ(json[0]["installedAt"], "2026-03-14T09:26:53Z");
    // A package without dependencies gets an empty array, but a missing install date drops its
    // key.
    EXPECT_EQ(json[1]["dependencies"], Json::array());
    EXPECT_FALSE(json[1].contains("installedAt"));

    const QString brewfile = ExportEngine::homebrewExport(packages, ExportFormat::brewfile, context);
    expectGolden(QStringLiteral("Brewfile"), brewfile.toUtf8());
    // Casks come before formulae, and the formulae are sorted, so ack precedes wget. The refused
    // name appears only as a count of 1 in a comment, never as text, since its line break would
    // start a new Brewfile line. With entries present there is no line break at the end.
    EXPECT_EQ(brewfile, QStringLiteral("# Drovenkel – Homebrew Brewfile\n# Erstellt: 14. März 2026, 09:26\n"
                                       "# Verwendung: brew bundle --file=<diese Datei>\n"
                                       "# 1 ungültige Paketnamen wurden sicher übersprungen.\n\n"
                                       "cask \"Alacritty\"\nbrew \"ack\"\nbrew \"wget\""));
    // Without packages the header ends in a line break, and the line with the count of skipped
    // names is missing as well.
    EXPECT_EQ(ExportEngine::homebrewExport({}, ExportFormat::brewfile, context),
              QStringLiteral("# Drovenkel – Homebrew Brewfile\n# Erstellt: 14. März 2026, 09:26\n"
                             "# Verwendung: brew bundle --file=<diese Datei>\n"));
    EXPECT_EQ(ExportEngine::homebrewFileName(ExportFormat::brewfile, pinnedNow()), QStringLiteral("Brewfile"));
    EXPECT_EQ(ExportEngine::homebrewFileName(ExportFormat::csv, pinnedNow()), QStringLiteral("drovenkel-homebrew-2026-03-14.csv"));
}

} // namespace
