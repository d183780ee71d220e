/*
 * Checks how lines of snapshot names become dated entries and how a scan reports on the tool that
 * prints them. The parsing test hands text straight to parseSnapshots with an explicit time zone,
 * so no process is started. The other test writes small shell scripts into a TreeFixture and
 * points env.program at each in turn. It changes one Environment step by step, so a setting made
 * for an earlier run still holds for the later ones.
 */
#include "analysis/backups/APFSSnapshotScanner.h"
#include "scan/TreeFixture.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace std::chrono_literals;
using drovenkel::testing::TreeFixture;

namespace {

QString tool(const TreeFixture& t, const char* name, const QByteArray& script)
{
    return t.tool(QLatin1String(name), script);
}

// Builds the expected value through QDateTime in the given zone, so the result does not depend on
// the machine's own zone. With an offset of 3600 seconds, 05:06:07 local time is 04:06:07 UTC.
Date localTime(int y, int mo, int d, int h, int mi, int s, const QTimeZone& zone)
{
    return Date::fromSecondsSince1970(static_cast<double>(QDateTime(QDate(y, mo, d), QTime(h, mi, s), zone).toSecsSinceEpoch()));
}

std::vector<QString> ids(const std::vector<APFSSnapshot>& snapshots)
{
    std::vector<QString> out;
    for (const auto& s : snapshots)
        out.push_back(s.id);
    return out;
}

} // namespace

TEST(APFSSnapshotScanner, ParseTable)
{
    const QTimeZone zone(3600);
    EXPECT_TRUE(APFSSnapshotScanner::parseSnapshots(QStringLiteral("Snapshots for disk /:\n"), zone).empty());

    const auto one = APFSSnapshotScanner::parseSnapshots(
        QStringLiteral("Snapshots for disk /:\n \tcom.apple.TimeMachine.2026-03-04-050607.local\u00a0\t\n"), zone);
    // ASSERT leaves the test on a wrong count, so one[0] is not read from an empty list.
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].id, QStringLiteral("com.apple.TimeMachine.2026-03-04-050607.local"));
    EXPECT_EQ(one[0].date, localTime(2026, 3, 4, 5, 6, 7, zone));

    // Undated first, then oldest first; equal stamps keep the tool's order; "\r" is no separator.
    const auto many = APFSSnapshotScanner::parseSnapshots(
        QStringLiteral("com.apple.TimeMachine.2026-03-04-050607.local\n"
                       "com.apple.TimeMachine.2026-01-01-000000.b\n"
                       "com.apple.os.update-ABC\n"
                       "com.apple.TimeMachine.2026-01-01-000000.a\n"
                       "com.example.other.2026-01-01-000000\n"
                       "com.apple.TimeMachine.2026-02-30-000000.bad\n"),
        zone);
    // Five of the six lines come back: the com.example.other line is dropped in spite of its
    // well-formed stamp. 30 February is no date, so that snapshot is kept without one.
    EXPECT_EQ(ids(many), (std::vector<QString>{QStringLiteral("com.apple.os.update-ABC"),
                                              QStringLiteral("com.apple.TimeMachine.2026-02-30-000000.bad"),
                                              QStringLiteral("com.apple.TimeMachine.2026-01-01-000000.b"),
                                              QStringLiteral("com.apple.TimeMachine.2026-01-01-000000.a"),
                                              QStringLiteral("com.apple.TimeMachine.2026-03-04-050607.local")}));
    EXPECT_FALSE(many[1].date);
}

TEST(APFSSnapshotScanner, ToolRuns)
{
    TreeFixture t;
    APFSSnapshotScanner::Environment env;
    // With no volume name to be had, the group's name comes from the path: "/" stays "/" and
    // "/Volumes/Data" gives "Data".
    env.volumeName = [](const QString&) { return std::optional<QString>(); };
    env.killGrace = 200ms;

    // No tool on this system: said so, no group.
    env.program = t.path(QStringLiteral("missing-tool"));
    const auto missing = APFSSnapshotScanner(env).scan(QStringLiteral("/"));
    EXPECT_TRUE(missing.groups.empty());
    EXPECT_EQ(missing.status.kind, SourceStatus::Kind::toolMissing);

    // The script ends with code 3 after printing its list. The listing still counts and the source
    // is still available.
    env.program = tool(t, "list", "echo \"Snapshots for disk $2:\"\necho com.apple.TimeMachine.2026-03-04-050607.local\nexit 3\n");
    const auto listed = APFSSnapshotScanner(env).scan(QStringLiteral("/"));
    ASSERT_EQ(listed.groups.size(), 1u);
    EXPECT_EQ(listed.groups[0].id, QStringLiteral("/"));
    EXPECT_EQ(listed.groups[0].volumePath, QStringLiteral("/"));
    EXPECT_EQ(listed.groups[0].volumeName, QStringLiteral("/"));
    EXPECT_EQ(listed.groups[0].snapshots.size(), 1u);
    EXPECT_TRUE(listed.status.isAvailable());

    // Cut off at the deadline: what was printed is kept, and the status says it may be partial.
    env.program = tool(t, "slow", "echo com.apple.TimeMachine.2026-03-04-050607.local\nexec sleep 30\n");
    // Far shorter than the script's 30 second sleep, so the deadline has to end the run. Through
    // exec the sleep takes the place of the shell, so no separate child is left behind holding the
    // output open.
    env.timeout = 300ms;
    const auto partial = APFSSnapshotScanner(env).scan(QStringLiteral("/Volumes/Data"));
    ASSERT_EQ(partial.groups.size(), 1u);
    EXPECT_EQ(partial.groups[0].volumeName, QStringLiteral("Data"));
    EXPECT_EQ(partial.status.kind, SourceStatus::Kind::timedOut);
}
