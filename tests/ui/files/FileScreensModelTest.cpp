/*
 * Checks the calculations behind the downloads and categories screens without building a widget or
 * a state. The helpers make entries and nodes from invented paths, the model functions take them
 * as plain arguments, and the results are compared with fixed values. Where many inputs share one
 * rule they stand in a table whose text names the failing case. Expected texts depend on the
 * language scope that is open at the time of the call.
 */
#include "UiTestSupport.h"
#include "export/ExportEngine.h"
#include "ui/files/CategoriesModel.h"
#include "ui/files/DownloadsModel.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
namespace C = drovenkel::CategoriesModel;

namespace {

constexpr double kDay = 86400;
using T = DownloadEntry::FileType;

// Without a date the entry is undated, which is a case of its own for the age groups.
DownloadEntry entry(const char* name, qint64 size, T type, std::optional<Date> modified = std::nullopt)
{
    return DownloadEntry(QUrl::fromLocalFile(QStringLiteral("/home/anna/Downloads/") + QString::fromUtf8(name)),
                         QString::fromUtf8(name), size, modified, type);
}

// The date counts seconds since 1970, and the name is whatever follows the last slash, so a name
// passed in through the path cannot contain one.
FSNodePtr node(const QString& path, qint64 size, std::optional<double> modified = std::nullopt)
{
    std::optional<Date> date;
    if (modified)
        date = Date::fromSecondsSince1970(*modified);
    return FSNode::create(QUrl::fromLocalFile(path), path.section(QLatin1Char('/'), -1), false, size, std::nullopt, date);
}

// Paths without the leading slash.
QStringList paths(const std::vector<FSNodePtr>& nodes)
{
    QStringList out;
    for (const auto& n : nodes)
        out << n->path().mid(1);
    return out;
}

} // namespace

TEST(DownloadsModel, TypeChipsAreLargestFirstAndEqualTotalsKeepDeclarationOrder)
{
    // A 64-bit type is needed, since 5 GB no longer fits a 32-bit integer.
    constexpr qint64 GB = 1000LL * 1000 * 1000;
    const std::vector<DownloadEntry> entries{entry("film.mkv", 5 * GB, T::video), entry("a.jpg", 3 * GB, T::image),
                                             entry("b.png", 2 * GB, T::image), entry("empty.zip", 0, T::archive),
                                             entry("c.pdf", 1, T::document)};
    const auto totals = DownloadsModel::typeTotals(entries);
    ASSERT_EQ(totals.size(), 3u) << "a type of zero bytes gets no chip";
    // Images add up to 3 + 2 = 5 GB and tie with the video. The video comes first in the input, so
    // the order of the entries does not settle the tie; the order of the enum does.
    EXPECT_EQ(totals[0].type, T::image);
    EXPECT_EQ(totals[1].type, T::video);
    EXPECT_EQ(totals[0].bytes, 5 * GB);
    EXPECT_EQ(totals[2].type, T::document);
    EXPECT_EQ(DownloadsModel::totalSize(entries), 10 * GB + 1);
    EXPECT_EQ(DownloadsModel::filteredEntries(entries, T::image).size(), 2u);
    // No type means no filter: the empty archive is included although it has no chip.
    EXPECT_EQ(DownloadsModel::filteredEntries(entries, std::nullopt).size(), 5u);
    EXPECT_TRUE(DownloadsModel::filteredEntries(entries, T::audio).empty());
}

TEST(DownloadsModel, AgeGroupBoundaries)
{
    const Date now = Date::fromSecondsSinceReference(800'000'000);
    // Negative days give a date after now, which the last case uses.
    const auto ago = [&](double days) { return std::optional<Date>(now.addingSeconds(-days * kDay)); };
    struct Case {
        const char* what;
        std::optional<Date> modified;
        DownloadsModel::AgeGroup group;
    };
    // Both limits belong to the younger group: 180 days is still recent and 365 still mid. The
    // cases just past them lie 0.001 days, about 86 seconds, further back.
    const Case cases[] = {
        {"no date", std::nullopt, DownloadsModel::AgeGroup::recent},
        {"exactly 180 days", ago(180), DownloadsModel::AgeGroup::recent},
        {"just over 180 days", ago(180.001), DownloadsModel::AgeGroup::mid},
        {"exactly 365 days", ago(365), DownloadsModel::AgeGroup::mid},
        {"just over a year", ago(365.001), DownloadsModel::AgeGroup::old},
        {"in the future", ago(-3), DownloadsModel::AgeGroup::recent},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DownloadsModel::ageGroup(c.modified, now), c.group) << c.what;
}

TEST(CategoriesModel, ShareBarsAndTexts)
{
    FileCategoryResult one{FileCategory::video, 4000, 3, {}};
    FileCategoryResult tiny{FileCategory::archive, 1, 1, {}};
    struct Case {
        const char* what;
        FileCategoryResult result;
        qint64 total;
        double width, opacity;
    };
    // The width is the share times the track of 300, held between 10 and 300; the opacity is 0.4 +
    // 0.6 times the share, at most 1. For 1 of 4001 bytes the width would be about 0.07 and is
    // raised to 10. For 4000 of 100 bytes the share of 40 is capped at 1. A total of 0 must not be
    // divided by, so the share counts as 0.
    const Case cases[] = {
        {"a single category fills the track, opaque", one, 4000, 300, 1.0},
        {"a tiny share keeps 10 points", tiny, 4001, 10, 0.4 + 0.6 / 4001},
        {"a total of 0 uses no share", FileCategoryResult{FileCategory::other, 0, 0, {}}, 0, 10, 0.4},
        {"a size above the total stays in the track", one, 100, 300, 1.0},
    };
    for (const Case& c : cases) {
        const auto fill = C::barFill(c.result, c.total, 300);
        EXPECT_DOUBLE_EQ(fill.width, c.width) << c.what;
        EXPECT_DOUBLE_EQ(fill.opacity, c.opacity) << c.what;
    }
    // 4000 + 1 on top of the largest value would overflow, so the sum stops at the maximum.
    EXPECT_EQ(C::total({one, tiny, FileCategoryResult{FileCategory::other, std::numeric_limits<qint64>::max(), 1, {}}}),
              std::numeric_limits<qint64>::max());

    LanguageScope en("en");
    FileCategoryResult archives{FileCategory::archive, 3'200'000'000, 87, {}};
    EXPECT_EQ(C::rowAccessibleText(archives), QStringLiteral("Archives, 3.20 GB, 87 files"));
    EXPECT_EQ(C::headerText(3'200'000'000), QStringLiteral("3.20 GB analysed")) << "the suffix follows the language";
    EXPECT_EQ(C::rescanSummaryText({FileCategory::photo, 4'200'000'000, 318, {}}), QStringLiteral("4.20 GB · 318 files"));
    // Opened while the English scope still lives, and the newer one decides. The same result
    // object now reads in German, so its texts are made at each call and not stored.
    LanguageScope de("de");
    EXPECT_EQ(C::rowAccessibleText(archives), QStringLiteral("Archive, 3,20 GB, 87 Dateien"));
}

TEST(CategoriesModel, ArchiveFilterSearchAndSort)
{
    // The extension is set by hand because the filter compares it exactly as stored. This file is
    // therefore listed under all but not under zipgz.
    auto upper = node(QStringLiteral("/a/PACK.ZIP"), 50, 100);
    upper->setFileExtension(QStringLiteral("ZIP"));
    // Stored largest first. The undated Backup.rar stands second, so the date order has to move it
    // to the end, behind the dates 300, 250, 200, 100 and 50.
    const std::vector<FSNodePtr> top{
        node(QStringLiteral("/a/archive.tar.gz"), 900, 300), node(QStringLiteral("/a/Backup.rar"), 700),
        node(QStringLiteral("/a/disk.iso"), 500, 200),       node(QStringLiteral("/a/README"), 400, 250),
        upper,                                               node(QStringLiteral("/b/Backup.rar"), 40, 50),
    };
    using F = C::ArchiveTypeFilter;
    using S = C::ArchiveSortOrder;
    EXPECT_EQ(C::typeLabel(*top[0]), QStringLiteral("GZ"));
    EXPECT_EQ(C::typeLabel(*top[3]), QString());
    struct Case {
        const char* what;
        QString search;
        F filter;
        S order;
        QStringList expected;
    };
    const Case cases[] = {
        {"all by size", {}, F::all, S::size, {"a/archive.tar.gz", "a/Backup.rar", "a/disk.iso", "a/README", "a/PACK.ZIP", "b/Backup.rar"}},
        {".tar.gz counts as gz; a stored upper-case ZIP is not admitted", {}, F::zipgz, S::size, {"a/archive.tar.gz"}},
        {"rar and 7z", {}, F::rarsz, S::size, {"a/Backup.rar", "b/Backup.rar"}},
        {"disk images", {}, F::diskimage, S::size, {"a/disk.iso"}},
        {"search ignores case, not the path", QStringLiteral("BACKUP"), F::all, S::size, {"a/Backup.rar", "b/Backup.rar"}},
        {"blanks are searched as they are", QStringLiteral(" "), F::all, S::size, {}},
        {"date: newest first, undated last in stored order", {}, F::all, S::date,
         {"a/archive.tar.gz", "a/README", "a/disk.iso", "a/PACK.ZIP", "b/Backup.rar", "a/Backup.rar"}},
        {"name: equal names keep the larger first", {}, F::rarsz, S::name, {"a/Backup.rar", "b/Backup.rar"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(paths(C::visibleFiles(top, c.search, c.filter, c.order)), c.expected) << c.what;
}

TEST(CategoriesModel, ArchiveCSVQuotesEveryTextAndDefusesFormulas)
{
    auto plain = node(QStringLiteral("/a/x.zip"), 4'500'000, 1709647629); // 2024-03-05T14:07:09Z
    auto quote = node(QStringLiteral("/a/say \"hi\", ok.7z"), 1);
    auto formula = node(QStringLiteral("/a/=HYPERLINK(1).zip"), 2);
    auto bare = node(QStringLiteral("/a/README"), 3);
    // With no files the header line stands alone, without a line break.
    EXPECT_EQ(C::archiveCSV({}), QStringLiteral("Name,Pfad,Typ,Größe (Bytes),Geändert"));
    const QStringList lines = C::archiveCSV({plain, quote, formula, bare}).split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 5) << "no line break after the last line";
    EXPECT_EQ(lines[1], QStringLiteral("\"x.zip\",\"/a/x.zip\",\"ZIP\",4500000,\"2024-03-05T14:07:09Z\""));
    // A quote inside a text is doubled, and the comma stays harmless because the text is quoted.
    // The size is a bare number, and a missing date is an empty quoted text.
    EXPECT_EQ(lines[2], QStringLiteral("\"say \"\"hi\"\", ok.7z\",\"/a/say \"\"hi\"\", ok.7z\",\"7Z\",1,\"\""));
    // Only the name gets the apostrophe: the path starts with a slash and so does not begin like a
    // formula.
    EXPECT_EQ(lines[3], QStringLiteral("\"'=HYPERLINK(1).zip\",\"/a/=HYPERLINK(1).zip\",\"ZIP\",2,\"\""));
    EXPECT_EQ(lines[4], QStringLiteral("\"README\",\"/a/README\",\"\",3,\"\""));
    // The same texts count as formulas as in the report.
    for (const QString& name : {QStringLiteral("+1"), QStringLiteral("-x"), QStringLiteral("@a"), QStringLiteral(" =b"),
                                QStringLiteral("a=b"), QStringLiteral("\u00a0+c")}) {
        const bool report = ExportEngine::csvField(name).startsWith(QStringLiteral("\"'"));
        const bool sheet = C::archiveCSV({node(QStringLiteral("/a/") + name, 1)}).split(QLatin1Char('\n'))[1].startsWith(QStringLiteral("\"'"));
        EXPECT_EQ(sheet, report) << name.toStdString();
    }
}
