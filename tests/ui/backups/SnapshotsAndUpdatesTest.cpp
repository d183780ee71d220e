/*
 * Checks the screens for APFS snapshots and software updates, built over an AppState whose data is
 * set by hand. No tool is run: a test puts groups, updates or source statuses into the state,
 * builds the view and reads its labels or operates its controls. A view built once follows later
 * data through rebuild(), which is where remembered card states are kept or dropped.
 */
#include "UiTestSupport.h"
#include "l10n/L10n.h"
#include "state/AppStateTestSupport.h"
#include "ui/backups/SnapshotsAndUpdatesViews.h"
#include "ui/design/SharedViews.h"
#include "ui/design/UiText.h"

#include <QAbstractButton>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// The labels come in the order of the object tree, not by position on the screen. The order checks
// below compare indices in this list and so rely on rows being created in the order in which they
// are shown.
QStringList texts(QWidget* w)
{
    QStringList out;
    for (auto* l : w->findChildren<QLabel*>())
        out << l->text();
    return out;
}

} // namespace

// Three shapes of a range: without any date a lone dash, within one day that day's date once, and
// across days two dates with a dash between them.
TEST(ApfsSnapshots, DateRanges)
{
    LanguageScope en("en");
    // This is 11:00 UTC, so the snapshot 3600 seconds later, at 12:00, falls on the same UTC day,
    // while 5 * 86400 seconds later is five days on.
    const Date day = Date::fromSecondsSince1970(1765450800);
    struct Case {
        std::vector<APFSSnapshot> snapshots;
        bool single;
    } cases[] = {
        {{{QStringLiteral("a"), std::nullopt}}, false},
        {{{QStringLiteral("a"), day}, {QStringLiteral("b"), day.addingSeconds(3600)}}, true},
        {{{QStringLiteral("a"), day}, {QStringLiteral("b"), day.addingSeconds(5 * 86400)}}, false},
    };
    EXPECT_EQ(snapshotDateRange(APFSSnapshotGroup(QStringLiteral("/"), QStringLiteral("Disk"), cases[0].snapshots)), QStringLiteral("–"));
    EXPECT_EQ(snapshotDateRange(APFSSnapshotGroup(QStringLiteral("/"), QStringLiteral("Disk"), cases[1].snapshots)),
              L10n::mediumDate(day, UiText::locale()));
    // Only the separator is checked, with its spaces, so the lone dash of the first case would not
    // pass.
    EXPECT_TRUE(snapshotDateRange(APFSSnapshotGroup(QStringLiteral("/"), QStringLiteral("Disk"), cases[2].snapshots)).contains(QStringLiteral(" – ")));
}

// Where the source does not exist, both screens say so with the reason, never "none".
TEST(SystemSections, MissingSourcesAreNamedNotEmpty)
{
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    const auto missing = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.toolMissing"), QStringLiteral("tmutil"));
    // Backup sources share one map, keyed by source, while the software updates have a status of
    // their own; the same reason is set for both.
    s.setBackupSourceStatuses({{QLatin1String(BackupSourceState::kLocalSnapshots), missing}});
    s.setSoftwareUpdatesStatus(missing);
    for (auto* view : {makeApfsSnapshotsView(s, nullptr), makeSoftwareUpdatesView(s, nullptr)}) {
        EXPECT_TRUE(texts(view).contains(UiText::t(missing.kindKey()))) << texts(view).join(QStringLiteral(" | ")).toStdString();
        // Made without a parent, so nothing else deletes it; the two views below are held by
        // unique_ptr for the same reason.
        delete view;
    }

    // Has both marks, recommended and restart required, so their order within one row can be
    // compared.
    SoftwareUpdate both{QStringLiteral("u"), QStringLiteral("System 15.2"), QString(), 3'000'000'000, true, true};
    s.setSoftwareUpdates({both});
    std::unique_ptr<QWidget> updates(makeSoftwareUpdatesView(s, nullptr));
    const QStringList shown = texts(updates.get());
    const auto recommended = shown.indexOf(UiText::t("software.updates.recommended"));
    // indexOf gives -1 for a missing text. With this index at 0 or more, a missing restart mark
    // fails the next check as well, since 0 < -1 is false.
    ASSERT_GE(recommended, 0);
    EXPECT_LT(recommended, shown.indexOf(UiText::t("software.updates.restart.required")));

    // Neither snapshot has a date, so comparing dates cannot give the order: the list is handed
    // over with old before new and must be shown the other way round.
    s.setApfsSnapshotGroups({APFSSnapshotGroup(QStringLiteral("/"), QStringLiteral("<b>Macintosh HD</b>"),
                                               {{QStringLiteral("old"), std::nullopt}, {QStringLiteral("new"), std::nullopt}})});
    std::unique_ptr<QWidget> snapshots(makeApfsSnapshotsView(s, nullptr));
    const QStringList rows = texts(snapshots.get());
    EXPECT_LT(rows.indexOf(QStringLiteral("new")), rows.indexOf(QStringLiteral("old"))) << "newest first";
    EXPECT_TRUE(rows.contains(QStringLiteral("<b>Macintosh HD</b>")));
}

// The volume cards start closed and open with a click anywhere on their header or with the
// keyboard; each keeps its own state while its volume stays listed. The help button opens the
// local help at the snapshots' article.
TEST(ApfsSnapshots, CardsOpenAndCloseAndHelpOpens)
{
    LanguageScope en("en");
    StateFixture f;
    AppState& s = f.make();
    // The path serves as the volume's name too; it is also the key by which the view finds headers
    // and open cards below.
    const auto group = [](const char* path, std::vector<APFSSnapshot> snapshots) {
        return APFSSnapshotGroup(QString::fromLatin1(path), QString::fromLatin1(path), std::move(snapshots));
    };
    s.setApfsSnapshotGroups({group("/", {{QStringLiteral("a"), std::nullopt}}), group("/data", {{QStringLiteral("b"), std::nullopt}})});
    ApfsSnapshotsView view(s);
    view.resize(800, 600);
    // Shown so that the header gets its real size, from which the click position below is worked
    // out.
    view.show();
    QAbstractButton* root = view.groupHeader(QStringLiteral("/"));
    QAbstractButton* data = view.groupHeader(QStringLiteral("/data"));
    ASSERT_NE(root, nullptr);
    ASSERT_NE(data, nullptr);
    EXPECT_FALSE(view.isExpanded(QStringLiteral("/")));
    EXPECT_FALSE(view.isExpanded(QStringLiteral("/data")));

    QTest::mouseClick(root, Qt::LeftButton, {}, QPoint(root->width() - 30, root->height() / 2)); // not on the chevron
    EXPECT_TRUE(view.isExpanded(QStringLiteral("/")));
    EXPECT_FALSE(view.isExpanded(QStringLiteral("/data"))) << "the other card keeps its state";
    QTest::keyClick(data, Qt::Key_Return);
    EXPECT_TRUE(view.isExpanded(QStringLiteral("/data")));
    // Return opened the card and Space closes it again, so both keys switch it.
    QTest::keyClick(data, Qt::Key_Space);
    EXPECT_FALSE(view.isExpanded(QStringLiteral("/data")));

    // A new analysis: the listed volume stays open, one that left is forgotten.
    s.setApfsSnapshotGroups({group("/", {{QStringLiteral("a2"), std::nullopt}})});
    // The volume has another snapshot now, but the open state belongs to the path and survives.
    // From here on cards are asked for by path, as a rebuild may replace the header buttons.
    view.rebuild();
    EXPECT_TRUE(view.isExpanded(QStringLiteral("/")));
    s.setApfsSnapshotGroups({});
    // This rebuild with an empty list is needed: it is where the view sees the volume gone and
    // forgets it. Without it "/" would seem to have stayed listed.
    view.rebuild();
    s.setApfsSnapshotGroups({group("/", {})});
    view.rebuild();
    EXPECT_FALSE(view.isExpanded(QStringLiteral("/"))) << "a volume that came back starts closed";

    ASSERT_NE(view.helpButton(), nullptr);
    EXPECT_EQ(view.helpButton()->accessibleName(), UiText::t("help.open"));
    view.helpButton()->click();
    // The click leaves its request in the app state, so the test can check the query and the flag
    // without a help window.
    EXPECT_EQ(s.helpQuery(), std::optional<QString>(QStringLiteral("APFS")));
    EXPECT_TRUE(s.isHelpPresented());
}
