/*
 * Tests the filters for large files and duplicate groups as plain functions, then the row of chips
 * that presents their choices. The filter tests build nodes in memory and measure ages against one
 * fixed moment, so neither the disk nor today's date affects them. The limits are tested on both
 * sides, since inclusive and exclusive ones occur side by side. The chip tests need shown widgets,
 * because they press real buttons and measure real positions.
 */
#include "UiTestSupport.h"
#include "core/DuplicateGroup.h"
#include "core/FSNode.h"
#include "l10n/L10n.h"
#include "platform/CalendarDays.h"
#include "ui/design/FilterChipRow.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using LargeFileFilter::FileType;
using LargeFileFilter::MinAge;
using LargeFileFilter::MinSize;
using DuplicateFilter::MinCopies;
using DuplicateFilter::MinWasted;

namespace {
constexpr qint64 kMiB = 1024 * 1024;
const Date kNow = Date::fromSecondsSince1970(1780000000); // a fixed moment in 2026

// The path is only a name for the node; nothing is created on disk.
FSNodePtr file(const QString& name, qint64 size, std::optional<Date> accessed = std::nullopt,
               std::optional<Date> modified = std::nullopt)
{
    return FSNode::create(QUrl::fromLocalFile(QStringLiteral("/home/anna/") + name), name, false, size, accessed, modified);
}

// Sets the stored extension by hand, so a test can choose its spelling, or none, independently of
// the name.
FSNodePtr withExtension(const QString& name, std::optional<QString> ext)
{
    auto node = file(name, 1);
    node->setFileExtension(std::move(ext));
    return node;
}

// Whole calendar days back from kNow, then further back by the extra seconds: daysAgo(30, 1) lies
// one second before daysAgo(30).
Date daysAgo(int days, double extraSeconds = 0) { return calendarDaysBefore(kNow, days).addingSeconds(-extraSeconds); }

// Members are separate nodes of equal size, so the wasted bytes of a group are size × (members −
// 1).
DuplicateGroup group(qint64 size, int members)
{
    std::vector<FSNodePtr> nodes;
    for (int i = 0; i < members; ++i)
        nodes.push_back(file(QStringLiteral("copy%1.bin").arg(i), size));
    if (members >= 2)
        return *DuplicateGroup::make(QUuid::createUuid(), size, nodes, QStringLiteral("h"));
    // The group is first made with the same node twice and then cut down to one member, the state
    // a group reaches when its other copies are gone. Needs at least one member, as nodes[0] is
    // read.
    auto g = *DuplicateGroup::make(QUuid::createUuid(), size, {nodes[0], nodes[0]}, QStringLiteral("h"));
    g.setMembers(nodes); // a group that shrank to one member
    return g;
}
} // namespace

TEST(FileFilters, MinimumSizesAreBinaryMultiplesWithAnInclusiveThreshold)
{
    // 100 MB here means 100 × 1024 × 1024 = 104,857,600 bytes. That exact size passes, one byte
    // less fails, and so does the decimal 100,000,000.
    struct Case { qint64 size; MinSize filter; bool passes; };
    const Case cases[] = {
        {0, MinSize::all, true},
        {104857600, MinSize::mb100, true},
        {104857599, MinSize::mb100, false},
        {100000000, MinSize::mb100, false},
        {524288000, MinSize::mb500, true},
        {524287999, MinSize::mb500, false},
        {1073741824, MinSize::gb1, true},
        {1000000000, MinSize::gb1, false},
        {5368709120, MinSize::gb5, true},
        {5368709119, MinSize::gb5, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LargeFileFilter::matches(*file(QStringLiteral("a.bin"), c.size), c.filter, FileType::all, MinAge::all, kNow), c.passes)
            << c.size << " " << rawValue(c.filter).toStdString();
}

TEST(FileFilters, TypesCompareTheStoredExtensionExactly)
{
    struct Case { const char* name; std::optional<QString> ext; FileType passes; };
    // The expected type follows from the stored extension as it is spelled, without folding the
    // case. What no named set lists, or has no extension, falls under other.
    const Case cases[] = {
        {"backup.tar.gz", QStringLiteral("gz"), FileType::archive},
        {"film.mkv", QStringLiteral("mkv"), FileType::video},
        {"song.opus", QStringLiteral("opus"), FileType::audio},
        {"photo.webp", QStringLiteral("webp"), FileType::image},
        {"talk.key", QStringLiteral("key"), FileType::document},
        {"README", std::nullopt, FileType::other},
        {"PHOTO.JPG", QStringLiteral("JPG"), FileType::other},   // upper case stored: no named type
        {"scan.tif", QStringLiteral("tif"), FileType::other},    // not in this filter's image set
        {"picture.heif", QStringLiteral("heif"), FileType::other},
    };
    const FileType named[] = {FileType::archive, FileType::video, FileType::audio, FileType::image, FileType::document,
                              FileType::other};
    for (const auto& c : cases) {
        const auto node = withExtension(QString::fromUtf8(c.name), c.ext);
        EXPECT_TRUE(LargeFileFilter::matches(*node, MinSize::all, FileType::all, MinAge::all, kNow)) << c.name;
        // Tries each file against all six types, so an extension that slipped into two sets fails
        // here, as does one that is in none.
        for (FileType t : named)
            EXPECT_EQ(LargeFileFilter::matches(*node, MinSize::all, t, MinAge::all, kNow), t == c.passes)
                << c.name << " as " << rawValue(t).toStdString();
    }
    // The sizes catch an extension added or dropped by accident; an intended change has to adjust
    // the number.
    EXPECT_EQ(LargeFileFilter::extensions(FileType::archive).size(), 11);
    EXPECT_EQ(LargeFileFilter::extensions(FileType::video).size(), 9);
    EXPECT_EQ(LargeFileFilter::extensions(FileType::audio).size(), 8);
    EXPECT_EQ(LargeFileFilter::extensions(FileType::image).size(), 10);
    EXPECT_EQ(LargeFileFilter::extensions(FileType::document).size(), 13);
}

TEST(FileFilters, AgeUsesTheAccessDateAloneWhenThereIsOneAndTheCutoffIsExclusive)
{
    struct Case { const char* what; std::optional<Date> accessed, modified; MinAge age; bool passes; };
    // The access date wins even when the modification date would pass: 29 days since access fails
    // the 30-day filter despite 400 days since the change. The modification date counts only where
    // no access date exists, and a file without dates passes no age limit.
    const Case cases[] = {
        {"accessed 29 days ago, modified 400 days ago", daysAgo(29), daysAgo(400), MinAge::days30, false},
        {"only modified 400 days ago", std::nullopt, daysAgo(400), MinAge::days365, true},
        {"exactly at the cutoff", daysAgo(30), std::nullopt, MinAge::days30, false},
        {"one second before the cutoff", daysAgo(30, 1), std::nullopt, MinAge::days30, true},
        {"no dates", std::nullopt, std::nullopt, MinAge::days30, false},
        {"no dates, no age filter", std::nullopt, std::nullopt, MinAge::all, true},
        {"364 days for a year", daysAgo(364), std::nullopt, MinAge::days365, false},
        {"180 days and a second", daysAgo(180, 1), std::nullopt, MinAge::days180, true},
        {"89 days", daysAgo(89), std::nullopt, MinAge::days90, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LargeFileFilter::matches(*file(QStringLiteral("a.pdf"), 1, c.accessed, c.modified), MinSize::all, FileType::all,
                                           c.age, kNow),
                  c.passes)
            << c.what;
}

TEST(FileFilters, DuplicateGroupsPassByWastedBytesAndCopies)
{
    struct Case { const char* what; qint64 size; int members; MinWasted wasted; MinCopies copies; bool passes; };
    // Three copies of 40 MiB waste 2 × 40 MiB = 83,886,080 bytes: above the 10 MB limit of
    // 10,485,760, below the 100 MB limit of 104,857,600. Both limits are inclusive, and size and
    // copies must pass together.
    const Case cases[] = {
        {"3 × 40 MiB, ≥ 10 MB, 3+", 40 * kMiB, 3, MinWasted::mb10, MinCopies::three, true},
        {"3 × 40 MiB, ≥ 100 MB", 40 * kMiB, 3, MinWasted::mb100, MinCopies::two, false},
        {"3 × 40 MiB, 5+", 40 * kMiB, 3, MinWasted::all, MinCopies::five, false},
        {"wastes exactly 10,485,760", 10485760, 2, MinWasted::mb10, MinCopies::two, true},
        {"wastes 10,485,759", 10485759, 2, MinWasted::mb10, MinCopies::two, false},
        {"wastes exactly 104,857,600", 104857600, 2, MinWasted::mb100, MinCopies::two, true},
        {"wastes 104,857,599", 104857599, 2, MinWasted::mb100, MinCopies::two, false},
        {"one member left", 40 * kMiB, 1, MinWasted::all, MinCopies::two, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DuplicateFilter::passes(group(c.size, c.members), c.wasted, c.copies), c.passes) << c.what;
    EXPECT_EQ(DuplicateFilter::wastedBytes(group(40 * kMiB, 3)), 80 * kMiB);
    // A single member wastes nothing: the original is not counted.
    EXPECT_EQ(DuplicateFilter::wastedBytes(group(40 * kMiB, 1)), 0);
    // Half the largest value times three extra copies would overflow; the result stops at the
    // maximum instead of turning negative.
    EXPECT_EQ(DuplicateFilter::wastedBytes(group(std::numeric_limits<qint64>::max() / 2, 4)), std::numeric_limits<qint64>::max());
    EXPECT_EQ(DuplicateFilter::minCopiesFromRaw(5), MinCopies::five);
    // 4 is no offered choice and gives nothing, rather than the nearest one.
    EXPECT_FALSE(DuplicateFilter::minCopiesFromRaw(4));
}

TEST(FileFilters, EveryTitleAndLabelHasTextInBothLanguages)
{
    QStringList keys;
    // Takes any filter's list of options and reads the enum from its element type, so one lambda
    // collects the label and titles of all five filters.
    const auto add = [&keys](auto options) {
        using E = typename decltype(options)::value_type;
        keys << FilterOptions<E>::label();
        for (E e : options) {
            using LargeFileFilter::title;
            using DuplicateFilter::title;
            // Both namespaces have a title(); the using lines bring them together and the type of
            // e picks the right one.
            keys << title(e);
        }
    };
    add(FilterOptions<MinSize>::all());
    add(FilterOptions<FileType>::all());
    add(FilterOptions<MinAge>::all());
    add(FilterOptions<MinCopies>::all());
    add(FilterOptions<MinWasted>::all());
    for (const char* language : {"de", "en"}) {
        const L10nBundle table = L10n::bundle(QLocale(QString::fromLatin1(language)));
        // Looks each key up in the table itself, where a missing text shows as an empty optional.
        for (const QString& key : keys)
            EXPECT_TRUE(table.text(key).has_value()) << language << ": " << key.toStdString();
    }
}

TEST(FilterChipRow, PressingAChipWritesTheChoiceOncePressingTheChosenOneWritesNothing)
{
    std::vector<MinSize> written;
    std::unique_ptr<FilterChipRow> row(
        makeFilterChipRow<MinSize>(MinSize::mb500, [&written](const MinSize& v) { written.push_back(v); }));
    row->show();
    ASSERT_EQ(row->chips().size(), 5u);
    // The options run all, mb100, mb500, gb1, gb5, so mb500 sits at index 2.
    EXPECT_EQ(row->selectedIndex(), 2);
    EXPECT_TRUE(row->chips()[2]->isChecked());

    // A click on a checked button would normally release it. The chosen chip has to stay checked
    // and report nothing.
    QTest::mouseClick(row->chips()[2], Qt::LeftButton);
    EXPECT_TRUE(written.empty());
    EXPECT_TRUE(row->chips()[2]->isChecked());

    // One click moves the mark and writes exactly once; the comparison with the whole vector would
    // show a second call.
    QTest::mouseClick(row->chips()[3], Qt::LeftButton);
    EXPECT_EQ(written, std::vector<MinSize>{MinSize::gb1});
    EXPECT_TRUE(row->chips()[3]->isChecked());
    EXPECT_FALSE(row->chips()[2]->isChecked());

    // The keyboard reaches and presses a chip as well.
    row->chips()[0]->setFocus();
    QTest::keyClick(row->chips()[0], Qt::Key_Space);
    EXPECT_EQ(written.back(), MinSize::all);
}

TEST(FilterChipRow, ShowsTheLabelAndTitlesInTheChosenLanguageAndNamesEachChip)
{
    LanguageScope english("en");
    std::unique_ptr<FilterChipRow> row(makeFilterChipRow<MinCopies>(MinCopies::two, [](const MinCopies&) {}));
    EXPECT_EQ(row->labelText(), QStringLiteral("Min. copies"));
    ASSERT_EQ(row->chips().size(), 3u);
    EXPECT_EQ(row->chips()[2]->text(), QStringLiteral("5+"));
    // The bare "5+" says little when read aloud, so the accessible name puts the row's label in
    // front.
    EXPECT_EQ(row->chips()[2]->accessibleName(), QStringLiteral("Min. copies: 5+"));
    std::unique_ptr<FilterChipRow> types(makeFilterChipRow<FileType>(FileType::all, [](const FileType&) {}));
    // The index follows the order of the options, with "all" at 0; a reordered list breaks these
    // two lines.
    EXPECT_EQ(types->chips()[4]->text(), QStringLiteral("Images"));
    EXPECT_EQ(types->chips()[6]->text(), QStringLiteral("Other"));
}

// Too narrow for its chips, the row goes on in further lines and grows with them: every chip
// whole and inside the row, none over another, in their order.
TEST(FilterChipRow, ANarrowRowWrapsItsChipsAndGrowsWithThem)
{
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    column->setContentsMargins(0, 0, 0, 0);
    FilterChipRow* row = makeFilterChipRow<FileType>(FileType::all, [](const FileType&) {});
    // Adding the row to the host's layout hands it over to the host, so the raw pointer needs no
    // delete.
    column->addWidget(row);
    // Takes up the spare height. Without it the layout could stretch the row over the 400 pixels
    // and the height checks below would say nothing about wrapping.
    column->addStretch(1);
    const int oneLine = row->chips().front()->sizeHint().height();
    // The first width has room for one line; the other two force the chips into several, the last
    // more tightly.
    for (const int width : {1200, 420, 260}) {
        host.resize(width, 400);
        host.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
        QApplication::processEvents();
        QRect previous;
        for (FilterChip* chip : row->chips()) {
            // Positions are mapped into the row's coordinates, whatever widgets may lie between a
            // chip and the row.
            const QRect at(chip->mapTo(row, QPoint(0, 0)), chip->size());
            EXPECT_TRUE(row->rect().contains(at)) << width << ": " << chip->text().toStdString();
            // A chip at its preferred size has not been squeezed to fit, so its text is whole.
            EXPECT_EQ(chip->size(), chip->sizeHint()) << width;
            if (!previous.isNull()) {
                // Either the chip starts lower than its predecessor, or it begins to the right of
                // its last pixel. right() is that last pixel itself, so strictly greater means no
                // shared column.
                EXPECT_TRUE(at.top() > previous.top() || at.left() > previous.right()) << width; // in order, apart
            }
            previous = at;
        }
        if (width == 1200) {
            EXPECT_LT(row->height(), 2 * oneLine);
        } else {
            // Twice the height of a chip is the least that two lines need; the row has to ask for
            // that height itself, or the lower chips would be cut off.
            EXPECT_GE(row->height(), 2 * oneLine) << width;
        }
    }
}
