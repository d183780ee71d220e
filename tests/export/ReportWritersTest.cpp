/*
 * Checks the Markdown and CSV writers on hand-made reports, so assembling a report plays no part.
 * Output is judged in two ways: as exact text, through golden files and expected fragments, and as
 * the tables, rows and elements parsed back from it. The second way shows whether names with
 * pipes, backticks, line breaks or formula signs stay in their place. Cases start from fullReport
 * or emptyReport, change a few fields if needed, and call the writer with a context that sets the
 * clock, locale and zone.
 */
#include "ReportFixtures.h"
#include "export/ExportEngine.h"

#include <QRegularExpression>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::exporttest;

namespace {

// Gives one entry per row, header included, so a stray or missing cell shows up as a different
// number. The cast matches the unsigned type of the expected widths.
std::vector<size_t> columnCounts(const Table& table)
{
    std::vector<size_t> counts;
    for (const QStringList& row : table)
        counts.push_back(static_cast<size_t>(row.size()));
    return counts;
}

TEST(MarkdownReportTest, FullReportMatchesGoldenAndReadsAsTables)
{
    const QString text = ExportEngine::markdownReport(fullReport(), germanContext());
    // The comparison is on UTF-8 bytes, so any change to the fixture or the wording that shows in
    // the output needs a new golden file as well.
    expectGolden(QStringLiteral("report.md"), text.toUtf8());
    EXPECT_FALSE(text.endsWith(QLatin1Char('\n')));
    EXPECT_FALSE(text.contains(QLatin1Char('\r')));

    const auto tables = markdownTables(text);
    // Sources, large files, apps, collections, insights, clean-ups: each row as wide as its header.
    ASSERT_EQ(tables.size(), 6u);
    // Widths follow the order of the tables in the text. Junk and top movers have no entry because
    // they are written as lists.
    const std::vector<size_t> widths{2, 3, 5, 3, 4, 3};
    for (size_t t = 0; t < tables.size(); ++t)
        for (size_t count : columnCounts(tables[t]))
            EXPECT_EQ(count, widths[t]) << "table " << t;
    // Index 1 is the first row after the header. The escaped pipe has to come back as a plain one
    // inside a single cell.
    EXPECT_EQ(tables[0][1][0], QStringLiteral("Entwicklung | Werkzeuge"));
    // The line break in the version becomes a space, since a table row must stay on one line.
    EXPECT_EQ(tables[2][1][1], QStringLiteral("2.0 beta"));
    // The confidence note shares the cell with the object's name, which keeps this table at four
    // columns.
    EXPECT_EQ(tables[4][1][1], QStringLiteral("Mail | Anhänge (geschätzt, nicht sicher belegt)"));

    // The scan root and the junk item's path read back as code, whole.
    const QString xml = commonMarkXml(text);
    // The backtick in the path calls for a longer fence. Reading the path back whole shows that
    // the code span did not end after Pro.
    EXPECT_TRUE(xml.contains(QStringLiteral("<code xml:space=\"preserve\">/home/ada/Pro`jekte</code>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<code xml:space=\"preserve\">/home/ada/.cache/a b</code>")));
}

TEST(MarkdownReportTest, EmptyReportIsTenLinesWithTheWholeFooter)
{
    const QStringList lines = ExportEngine::markdownReport(emptyReport(), germanContext()).split(QLatin1Char('\n'));
    // Two trailing spaces are a hard line break in Markdown; trimming them would run the lines
    // together. Ten entries also mean that there is no final newline, as split would then return
    // an eleventh, empty one.
    const QStringList expected{
        QStringLiteral("# Drovenkel – Analysebericht"),
        QString(),
        QStringLiteral("Erstellt: 14. März 2026, 09:26  "),
        QStringLiteral("Drovenkel v1.4.2  "),
        QStringLiteral("Speicher: 1,00 GB gesamt · 250 MB frei · 750 MB belegt"),
        QString(),
        QStringLiteral("---"),
        QString(),
        QStringLiteral("*Keine Daten wurden an Dritte übertragen. Alle Analysen finden ausschließlich lokal statt.*"),
        // No app at all, yet the note on app-use dates stays.
        QStringLiteral("*Datumsangaben für die App-Nutzung sind Näherungswerte.*"),
    };
    EXPECT_EQ(lines, expected);
}

// The footer's last line names only the date sources the listed apps really used.
TEST(MarkdownReportTest, AppUseNoteNamesTheSourcesUsed)
{
    using Source = AppUsageInfo::DateSource;
    // With dated false the source is set but the last use is missing, a combination the note must
    // not mention.
    const auto app = [](bool dated, Source source) {
        AppSnapshot a;
        a.name = QStringLiteral("App");
        if (dated)
            a.lastUsedDate = pinnedNow().addingSeconds(-3600);
        a.dateSource = source;
        return a;
    };
    const QString prefix = QStringLiteral("*Datumsangaben für die App-Nutzung sind Näherungswerte");
    // In the spotlight row the undated file-access app adds nothing. In the last row Spotlight is
    // named first although its app is listed second, so the order is fixed and not taken from the
    // list.
    const struct {
        const char* what;
        std::vector<AppSnapshot> apps;
        QString note;
    } cases[] = {
        {"apps without a date", {app(false, Source::spotlight), app(false, Source::fileAccess)}, prefix + QStringLiteral(".*")},
        {"a date of unknown source", {app(true, Source::unknown)}, prefix + QStringLiteral(".*")},
        {"spotlight only", {app(true, Source::spotlight), app(false, Source::fileAccess)},
         prefix + QStringLiteral(" (Spotlight-Metadaten).*")},
        {"file access only", {app(true, Source::fileAccess), app(true, Source::unknown)},
         prefix + QStringLiteral(" (Zugriffsdaten der Dateien).*")},
        {"both", {app(true, Source::fileAccess), app(true, Source::spotlight)},
         prefix + QStringLiteral(" (Spotlight-Metadaten und Zugriffsdaten der Dateien).*")},
    };
    for (const auto& c : cases) {
        ExportReport r = emptyReport();
        r.installedApps = c.apps;
        const QStringList lines = ExportEngine::markdownReport(r, germanContext()).split(QLatin1Char('\n'));
        // Stops before the index size - 4 could become negative.
        ASSERT_GE(lines.size(), 4) << c.what;
        EXPECT_EQ(lines.last(), c.note) << c.what;
        // Counted from the end: the app-use note, the privacy note, an empty line, then the rule.
        // This holds however many lines the app section adds above.
        EXPECT_EQ(lines[lines.size() - 4], QStringLiteral("---")) << c.what;
    }
}

TEST(MarkdownReportTest, SectionRules)
{
    ExportReport r = emptyReport();
    r.diskFreeBytes = 2'000'000'000; // more free than capacity: the used figure is negative
    // A category without items writes no ### heading. The section's own heading stays and is
    // followed directly by the next section.
    r.junkCategories = {{QStringLiteral("logs"), QStringLiteral("Protokolle"), 0, 0, {}}};
    // With only a loss in the list, the block for gains drops out together with its bold caption.
    r.topMovers = {{QStringLiteral("Papier|korb"), QStringLiteral("shrunk"), QStringLiteral("\u22121 GB"), false}};
    // 25 entries meet a limit of 20 rows, so r0 to r19 stay and the rest are left out.
    for (int i = 0; i < 25; ++i)
        r.cleanupHistory.push_back({QUuid(), pinnedNow(), {}, {}, QStringLiteral("r%1").arg(i), i, 1, true});
    const QString text = ExportEngine::markdownReport(r, germanContext());
    // 1 GB - 2 GB gives -1 GB, written with an ASCII hyphen, unlike the U+2212 in the movers'
    // texts.
    EXPECT_TRUE(text.contains(QStringLiteral(" frei · -1,00 GB belegt")));
    EXPECT_TRUE(text.contains(QStringLiteral("## Datenmüll & Caches\n\n## Top Movers")));
    EXPECT_FALSE(text.contains(QStringLiteral("###")));
    EXPECT_FALSE(text.contains(QStringLiteral("**Zuwächse**")));
    EXPECT_TRUE(text.contains(QStringLiteral("**Rückgänge**\n\n- ▼ Papier\\|korb · \u22121 GB\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("| r19 |")));
    EXPECT_FALSE(text.contains(QStringLiteral("| r20 |")));
    const auto tables = markdownTables(text);
    ASSERT_EQ(tables.size(), 1u);
    // 20 clean-up rows plus the header.
    EXPECT_EQ(tables[0].size(), 21u);
}

TEST(MarkdownReportTest, HostileNamesStayInTheirPlace)
{
    ExportReport r = emptyReport();
    // A line break in a name could open a new block, in this case a heading. Turned into a space,
    // it leaves the hash in the middle of a line, where it is plain text.
    r.scanRoot = QStringLiteral("/tmp/``x\n# Kopf");
    r.junkCategories = {{QStringLiteral("c"), QStringLiteral("Cache\n## fremd"), 1, 1,
                         {{QStringLiteral("a\r\nb"), QStringLiteral("/x/`y`"), 1, QStringLiteral("weird")}}}};
    r.topLargeFiles = {{QStringLiteral("a|b\nc"), QStringLiteral("/p"), 1, pinnedNow().addingSeconds(-7200)}};
    const QString text = ExportEngine::markdownReport(r, germanContext());
    const QString xml = commonMarkXml(text);
    // Only the report's own headings: the title, the junk section and the large files.
    EXPECT_EQ(xml.count(QStringLiteral("<heading")), 4) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral(">/tmp/``x # Kopf</code>")));
    // A path ending in a backtick needs a space before the closing fence. CommonMark strips one
    // space from each end again, so the path reads back exactly.
    EXPECT_TRUE(xml.contains(QStringLiteral(">/x/`y`</code>")));
    // CR and LF each become a space, hence the two between a and b. A risk level the writer does
    // not know still gets a mark, the red one.
    EXPECT_TRUE(text.contains(QStringLiteral("- 🔴 **a  b** – ")));
    const auto tables = markdownTables(text);
    ASSERT_EQ(tables.size(), 1u);
    // 7200 seconds before the pinned clock read as two hours. Pipe and line break end up as a pipe
    // and a single space within the first cell.
    EXPECT_EQ(tables[0][1], (QStringList{QStringLiteral("a|b c"), QStringLiteral("1 Byte"), QStringLiteral("vor 2 Stunden")}));
}

TEST(CsvReportTest, FieldRule)
{
    // Commas, quotes and line breaks put a field in quotes, with inner quotes doubled. If the
    // first character after any blanks is =, +, - or @, or the field starts with a line break, an
    // apostrophe goes in front as well, so a spreadsheet takes it as text. It stands before the
    // blanks, and a no-break space counts as one. Blanks alone, or an = in the middle, change
    // nothing.
    const std::vector<std::pair<QString, QString>> cases{
        {QStringLiteral("plain"), QStringLiteral("plain")},
        {QString(), QString()},
        {QStringLiteral("  \t"), QStringLiteral("  \t")},
        {QStringLiteral("a,b"), QStringLiteral("\"a,b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \"\"hi\"\"\"")},
        {QStringLiteral("x\ny"), QStringLiteral("\"x\ny\"")},
        {QStringLiteral("=1+1"), QStringLiteral("\"'=1+1\"")},
        {QStringLiteral(" =x"), QStringLiteral("\"' =x\"")},
        {QStringLiteral("\t-1"), QStringLiteral("\"'\t-1\"")},
        {QStringLiteral("\u00A0+1"), QStringLiteral("\"'\u00A0+1\"")},
        {QStringLiteral("@SUM(\"a\")"), QStringLiteral("\"'@SUM(\"\"a\"\")\"")},
        {QStringLiteral("\rcmd"), QStringLiteral("\"'\rcmd\"")},
        {QStringLiteral("\nx"), QStringLiteral("\"'\nx\"")},
        {QStringLiteral("a=b"), QStringLiteral("a=b")},
    };
    for (const auto& [input, expected] : cases)
        EXPECT_EQ(ExportEngine::csvField(input), expected) << input.toStdString();
}

TEST(CsvReportTest, FullReportMatchesGoldenAndParsesToItsHeaders)
{
    const QString text = ExportEngine::csvReport(fullReport(), germanContext());
    expectGolden(QStringLiteral("report.csv"), text.toUtf8());
    EXPECT_TRUE(text.endsWith(QStringLiteral("\n")));
    // With all lists filled the text ends in one newline. When sources or junk come last, an empty
    // line follows, as EmptyAndLastSectionEndings shows.
    EXPECT_FALSE(text.endsWith(QStringLiteral("\n\n")));

    // Each section: a title row, a header, then rows exactly as wide as the header.
    const auto rows = pythonCsvRows(text);
    ASSERT_GT(rows.size(), 4u);
    // A width of 0 means that no header has been read in this section yet. A title row sets
    // headerNext, the row after it sets the width, later rows are compared with that width, and an
    // empty row resets it to 0 for the next title.
    size_t width = 0;
    bool headerNext = false;
    int sections = 0;
    // Even an empty report has three lines and an empty one, so no section can begin before index
    // 4.
    for (size_t i = 4; i < rows.size(); ++i) {
        const auto& row = rows[i];
        if (row.empty()) {
            width = 0;
        } else if (width == 0 && !headerNext) {
            EXPECT_EQ(row.size(), 1u);
            // With a start of 0, rfind can match only at the very beginning, so this tests for a
            // prefix.
            EXPECT_EQ(row[0].rfind("# ", 0), 0u);
            headerNext = true;
        } else if (headerNext) {
            width = row.size();
            headerNext = false;
            // Sections are counted at their header, so a title with nothing after it would not add
            // to the seven.
            ++sections;
        } else {
            EXPECT_EQ(row.size(), width) << row[0];
        }
    }
    EXPECT_EQ(sections, 7);
    // Values read back as written, the formula defused, the comma inside the quoted field.
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const auto& row) {
        // Parsing removes the quotes but not the apostrophe, which is part of the value.
        return row.size() == 5 && row[0] == "'=HYPERLINK(\"x\")";
    }));
    EXPECT_TRUE(std::any_of(rows.begin(), rows.end(), [](const auto& row) {
        return row.size() == 6 && row[1] == "'=cmd";
    }));
}

TEST(CsvReportTest, EmptyAndLastSectionEndings)
{
    ExportReport r = emptyReport();
    // Four newlines make five pieces: three lines of text, the empty line, and the empty rest
    // after the last newline.
    EXPECT_EQ(ExportEngine::csvReport(r, germanContext()).split(QLatin1Char('\n')).size(), 5);
    EXPECT_TRUE(ExportEngine::csvReport(r, germanContext()).endsWith(QStringLiteral(" frei\n\n")));
    r.sources = {{QStringLiteral("s"), QStringLiteral("S"), 1'500'000, {}}};
    // The German size holds a decimal comma and is quoted, while the raw byte count stays bare.
    EXPECT_TRUE(ExportEngine::csvReport(r, germanContext()).endsWith(QStringLiteral("S,1500000,\"1,50 MB\"\n\n")));
    // A category without items adds no row, yet the section still gets its title and header.
    r.junkCategories = {{QStringLiteral("c"), QStringLiteral("C"), 0, 0, {}}};
    EXPECT_TRUE(ExportEngine::csvReport(r, germanContext())
                    .endsWith(QStringLiteral("# Datenmuell & Caches\nKategorie,Eintrag,Pfad,Bytes,Groesse,Risiko\n\n")));
}

// The headers stay German, but sizes and dates follow the window's locale; a field that holds the
// separator (a German decimal comma, an English date) is quoted, so every row reads back as wide
// as its header.
TEST(CsvReportTest, FiguresFollowTheWindowsLocaleAndStayOneField)
{
    ExportReport r = emptyReport();
    r.sources = {{QStringLiteral("s"), QStringLiteral("S"), 1'500'000, {}}};
    r.cleanupHistory = {{QUuid(), pinnedNow(), {}, {}, QStringLiteral("Caches"), 2'500'000, 1, true}};
    struct Case {
        QLocale locale;
        std::vector<std::string> source;
        std::vector<std::string> cleanup;
    };
    // The comma changes its place: the German row has it in 1,50 MB, the English row in Mar 14,
    // 2026. The raw byte column is the same in both.
    const Case cases[] = {
        {QLocale(QLocale::German, QLocale::Germany), {"S", "1500000", "1,50 MB"}, {"14. März 2026", "Caches", "2500000", "2,50 MB"}},
        {QLocale(QLocale::English, QLocale::UnitedStates), {"S", "1500000", "1.50 MB"}, {"Mar 14, 2026", "Caches", "2500000", "2.50 MB"}},
    };
    for (const Case& c : cases) {
        const ExportContext context{pinnedNow(), c.locale, QTimeZone::utc()};
        const QString text = ExportEngine::csvReport(r, context);
        EXPECT_TRUE(text.contains(QStringLiteral("# Speicherquellen\nQuelle,Bytes,Groesse\n"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("# Bereinigungsprotokoll\nDatum,Aktion,Bytes,Freigemacht\n"))) << text.toStdString();
        const auto rows = pythonCsvRows(text);
        // The row has to match as a whole, so a field torn apart at its comma fails here even
        // though the text holds all its pieces.
        EXPECT_NE(std::find(rows.begin(), rows.end(), c.source), rows.end()) << text.toStdString();
        EXPECT_NE(std::find(rows.begin(), rows.end(), c.cleanup), rows.end()) << text.toStdString();
    }
    // The file name is built without a locale, and its date runs year, month, day.
    EXPECT_EQ(ExportEngine::reportFileName(ExportFormat::csv, pinnedNow()), QStringLiteral("drovenkel-bericht-2026-03-14.csv"));
}

} // namespace

namespace {

// What the GitHub-flavoured reader makes of a text: the whole text of every table cell, heading
// and strong span, and the names of the elements that are markup rather than plain text.
struct ReadBack {
    // Kept in document order, one trimmed entry per element.
    QStringList blocks;
    // Repeats are kept, so the tests can count how often an element occurs.
    QStringList markup;
};

// Two passes over the same XML are needed: readElementText consumes an element with its children,
// so a single pass would miss markup nested in a cell or heading. After a parse error atEnd is
// true as well, so broken XML ends the loops early. The cmark-gfm tool has to be runnable on the
// machine.
ReadBack readBack(const QString& markdown)
{
    const ToolRun run = runTool(QStringLiteral("cmark-gfm"),
                                {QStringLiteral("-e"), QStringLiteral("table"), QStringLiteral("-e"),
                                 QStringLiteral("strikethrough"), QStringLiteral("-e"), QStringLiteral("autolink"),
                                 QStringLiteral("-t"), QStringLiteral("xml")},
                                markdown.toUtf8());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Code counts as plain because the report writes paths that way. A name wrongly read as code
    // is still noticed, since its backticks would be missing from the blocks.
    const QStringList plain{QStringLiteral("document"), QStringLiteral("heading"), QStringLiteral("paragraph"),
                            QStringLiteral("list"), QStringLiteral("item"), QStringLiteral("table"),
                            QStringLiteral("table_header"), QStringLiteral("table_row"), QStringLiteral("table_cell"),
                            QStringLiteral("thematic_break"), QStringLiteral("linebreak"), QStringLiteral("softbreak"),
                            QStringLiteral("text"), QStringLiteral("code")};
    ReadBack out;
    QXmlStreamReader elements(run.out);
    while (!elements.atEnd())
        if (elements.readNext() == QXmlStreamReader::StartElement && !plain.contains(elements.name().toString()))
            out.markup << elements.name().toString();
    QXmlStreamReader blocks(run.out);
    while (!blocks.atEnd()) {
        if (blocks.readNext() != QXmlStreamReader::StartElement)
            continue;
        // The name is a view into the reader and holds only until it reads on, so it is compared
        // before readElementText moves ahead.
        const auto name = blocks.name();
        if (name == QLatin1String("table_cell") || name == QLatin1String("heading") || name == QLatin1String("strong"))
            // Without the indentation the reader's XML puts between elements.
            out.blocks << blocks.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
    }
    return out;
}

} // namespace

// Names from the disk that look like markup read back as the same plain text, in a table
// cell, a heading and a list item alike.
TEST(MarkdownReportTest, NamesThatLookLikeMarkupReadBackAsThemselves)
{
    // Written raw, these would turn into HTML, a cell border, emphasis, a link, code, a heading,
    // strikethrough, entities, an escape or an image.
    const QStringList names{QStringLiteral("<b>x<i>"),      QStringLiteral("a|b"),         QStringLiteral("*bold* and _it_"),
                            QStringLiteral("[x](y)"),       QStringLiteral("`tick`"),      QStringLiteral("# head #"),
                            QStringLiteral("~gone~ ~~x~~"), QStringLiteral("&amp; &#65;"), QStringLiteral("back\\slash"),
                            QStringLiteral("![img](p)")};
    ExportReport r = emptyReport();
    for (const QString& name : names) {
        // Each name shows up in three places: a cell of the large-files table, a category heading
        // and a bold junk item.
        r.topLargeFiles.push_back({name, QStringLiteral("/x/") + name, 1000, std::nullopt});
        r.junkCategories.push_back({name, name, 10, 1, {{name, QStringLiteral("/j"), 10, QStringLiteral("low")}}});
    }
    const QString text = ExportEngine::markdownReport(r, germanContext());
    const ReadBack back = readBack(text);
    // The report's own emphasis is the only markup: the bold junk item names and the two
    // italic notes at the end.
    EXPECT_EQ(back.markup.count(QStringLiteral("strong")), names.size()) << text.toStdString();
    EXPECT_EQ(back.markup.count(QStringLiteral("emph")), 2) << text.toStdString();
    // Ten bold names and two italic notes make twelve, so one extra element, such as a link,
    // breaks the count.
    EXPECT_EQ(back.markup.size(), names.size() + 2) << back.markup.join(QLatin1Char(' ')).toStdString();
    for (const QString& name : names) {
        EXPECT_EQ(back.blocks.count(name), 2) << name.toStdString(); // the table cell and the bold item
        // The heading adds the size in parentheses, so it cannot equal the bare name and is
        // matched by its start. The name is escaped because it may hold pattern signs such as *, [
        // or |.
        EXPECT_EQ(back.blocks.filter(QRegularExpression(QLatin1Char('^') + QRegularExpression::escape(name) + QStringLiteral(" \\("))).size(), 1)
            << name.toStdString(); // the heading
    }
}
