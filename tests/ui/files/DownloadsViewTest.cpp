/*
 * Checks how the downloads screen groups, filters and explains its entries, which are set directly
 * in the AppState. The view takes up a change of the state or of the chosen type without being
 * rebuilt by hand.
 */
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/files/DownloadsView.h"

#include <QLabel>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

// Follows one list through grouping, filtering by type and emptying; the heading keys stand for
// the groups shown.
TEST(DownloadsView, ChipsFilterTheGroupsAndTheTotalsStay)
{
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    using T = DownloadEntry::FileType;
    const Date now = Date::now();
    // Ages are given in days before now, so the groups do not depend on the day the test runs. An
    // entry without an age gets no date at all.
    const auto entry = [&](const char* name, qint64 size, T type, std::optional<double> days) {
        std::optional<Date> d;
        if (days)
            d = now.addingSeconds(-*days * 86400);
        return DownloadEntry(QUrl::fromLocalFile(QStringLiteral("/home/u/Downloads/") + QString::fromUtf8(name)), QString::fromUtf8(name),
                             size, d, type);
    };
    s.setDownloadEntries({entry("old.iso", 5000, T::archive, 400), entry("mid.mkv", 3000, T::video, 200),
                          entry("new.png", 1000, T::image, 3), entry("undated.txt", 10, T::document, std::nullopt)});
    DownloadsView v(s);
    EXPECT_EQ(v.countText(), QStringLiteral("4"));
    // Four file types are present, yet there are five chips, and the archives' one is at index 1.
    ASSERT_EQ(v.chips().size(), 5);
    EXPECT_EQ(v.chips()[1]->text(), QStringLiteral("Archives"));
    // Reads the rows afresh on each call, so it can be used before and after a filter.
    const auto headings = [&] {
        QStringList out;
        for (const auto& row : v.list()->listModel()->rows())
            if (row.header)
                out << DownloadsModel::groupTitleKey(*row.header);
        return out;
    };
    // 400 days falls under old, 200 under mid and 3 under recent; the undated entry adds no fourth
    // heading.
    EXPECT_EQ(headings(), (QStringList{"downloads.group.old", "downloads.group.mid", "downloads.group.recent"}));
    v.selectType(T::video);
    // The one video is 200 days old, so its group remains and the emptied groups lose their
    // headings.
    EXPECT_EQ(headings(), QStringList{"downloads.group.mid"});
    EXPECT_EQ(v.countText(), QStringLiteral("4")) << "the header ignores the chosen type";
    s.setDownloadEntries({});
    EXPECT_TRUE(v.showsPlaceholder());
}

// A scan that did not cover the download folder says so and why, instead of showing no
// downloads.
TEST(DownloadsView, ADownloadFolderOutsideTheScanIsSaidSo)
{
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    // Only the status is set and no entries, the case in which a plain empty list would mislead.
    s.setDownloadsStatus(SourceStatus::failed(QStringLiteral("downloads.reason.outsideScannedFolder"),
                                              QStringLiteral("/home/u/Downloads")));
    DownloadsView v(s);
    QStringList texts;
    for (const QLabel* l : v.findChildren<QLabel*>())
        texts << l->text();
    // The labels are joined because the expected words are part of a longer text, which a
    // whole-label comparison would miss.
    EXPECT_TRUE(texts.join(QLatin1Char('\n')).contains(QStringLiteral("The Downloads folder /home/u/Downloads lies outside the scanned folder")))
        << texts.join(QLatin1Char('|')).toStdString();
}
