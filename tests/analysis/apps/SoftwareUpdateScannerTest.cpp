/*
 * Tests the scanner that runs an external update tool and turns its listing into updates. The
 * parser is checked by itself on a table of texts. The other tests write small shell scripts and
 * run them in place of the tool through the Environment, which puts exit code, error output, delay
 * and encoding under the test's control. A scan gives back the updates it could read together with
 * a status for how the run ended; a cancelled scan throws instead.
 */
#include "analysis/apps/SoftwareUpdateScanner.h"
#include "core/CancellationError.h"
#include "scan/TreeFixture.h"

#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <limits>
#include <thread>

using namespace drovenkel;
using namespace std::chrono_literals;
using drovenkel::testing::TreeFixture;

namespace {

SoftwareUpdate update(const char* id, const char* title, const char* version, qint64 size, bool recommended,
                      bool restart)
{
    return {QString::fromUtf8(id), QString::fromUtf8(title), QString::fromUtf8(version), size, recommended, restart};
}

bool same(const SoftwareUpdate& a, const SoftwareUpdate& b)
{
    return a.id == b.id && a.title == b.title && a.version == b.version && a.sizeBytes == b.sizeBytes
           && a.isRecommended == b.isRecommended && a.requiresRestart == b.requiresRestart;
}

QString tool(const TreeFixture& t, const char* name, const QByteArray& script)
{
    return t.tool(QLatin1String(name), script);
}

// Ten seconds are ample for scripts that end by themselves; tests about time pass their own limit.
// The short kill grace keeps those tests quick.
SoftwareUpdateScanner scannerFor(const QString& program, std::chrono::milliseconds timeout = 10s)
{
    SoftwareUpdateScanner::Environment env;
    env.program = program;
    env.timeout = timeout;
    env.killGrace = 300ms;
    return SoftwareUpdateScanner(env);
}

} // namespace

TEST(SoftwareUpdateScanner, ParseTable)
{
    struct Case {
        const char* name;
        QString text;
        std::vector<SoftwareUpdate> expected;
    };
    // A label line sets the pending ID, and the next title line completes the update and clears
    // it, so a label without details or a title without a label yields nothing. Fields that are
    // absent end as empty, 0 or false. Sizes are given in KiB and stored in bytes: 2048 * 1024 =
    // 2097152. In the carriage return row the action reads "restart\r", which is not an exact
    // match, so no restart is required.
    const Case cases[] = {
        {"the tool's own form",
         QStringLiteral("Update list\n* Label: Example Update-1A2\n\tTitle: Example Update, Version: 1.2, Size: "
                        "2048KiB, Recommended: YES, Action: restart,\n"),
         {update("Example Update-1A2", "Example Update", "1.2", 2097152, true, true)}},
        {"no label at all", QStringLiteral("Software Update Tool\n\nNo new software available.\n"), {}},
        {"blank line between label and details",
         QStringLiteral("* Label: A\n\n   Title: First, Version: 1\n"),
         {update("A", "First", "1", 0, false, false)}},
        {"two labels in a row keep the second",
         QStringLiteral("* Label: A\n* Label: B\nTitle: Second\n"),
         {update("B", "Second", "", 0, false, false)}},
        {"lower-case flags and a spaced size",
         QStringLiteral("* Label: C\nTitle: T, Size: 2048 KiB, Recommended: yes, Action: Restart\n"),
         {update("C", "T", "", 2097152, true, true)}},
        {"a fractional size counts 0",
         QStringLiteral("* Label: D\nTitle: T, Size: 12.5KiB\n"),
         {update("D", "T", "", 0, false, false)}},
        {"\"Title:\" without a space gives nothing but clears the label",
         QStringLiteral("* Label: E\nTitle:macOS\nTitle: orphan\n"),
         {}},
        {"a comma in the title cuts it",
         QStringLiteral("* Label: F\nTitle: Tool, Pro Edition, Version: 2\n"),
         {update("F", "Tool", "2", 0, false, false)}},
        {"a carriage return stays in the last value",
         QStringLiteral("* Label: G\r\nTitle: T, Action: restart\r\n"),
         {update("G\r", "T", "", 0, false, false)}},
        {"a size past the range stops at the largest byte count",
         QStringLiteral("* Label: H\nTitle: T, Size: 9223372036854775807KiB\n"),
         {update("H", "T", "", std::numeric_limits<qint64>::max(), false, false)}},
        {"a negative size is no byte count",
         QStringLiteral("* Label: I\nTitle: T, Size: -5KiB\n"),
         {update("I", "T", "", 0, false, false)}},
    };
    for (const Case& c : cases) {
        const auto parsed = SoftwareUpdateScanner::parseUpdates(c.text);
        // Stops at a wrong count, because the loop below indexes both lists by the same position.
        ASSERT_EQ(parsed.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < parsed.size(); ++i)
            EXPECT_TRUE(same(parsed[i], c.expected[i])) << c.name << ": " << parsed[i].id.toStdString() << " / "
                                                        << parsed[i].title.toStdString() << " / " << parsed[i].sizeBytes;
    }

    // A sign is accepted, but a grouping comma, another unit, empty text or a number beyond 64
    // bits gives nullopt. The largest size in the table still fits 64 bits and leaves the range
    // only when multiplied by 1024, which is why it is capped and not dropped.
    EXPECT_EQ(SoftwareUpdateScanner::parseKiB(QStringLiteral("+3")), 3);
    EXPECT_EQ(SoftwareUpdateScanner::parseKiB(QStringLiteral("1,024")), std::nullopt);
    EXPECT_EQ(SoftwareUpdateScanner::parseKiB(QStringLiteral("5MB")), std::nullopt);
    EXPECT_EQ(SoftwareUpdateScanner::parseKiB(QStringLiteral("99999999999999999999")), std::nullopt);
    EXPECT_EQ(SoftwareUpdateScanner::parseKiB(QStringLiteral("")), std::nullopt);
}

TEST(SoftwareUpdateScanner, RunsOfTheToolSayHowTheyEnded)
{
    TreeFixture t;
    // The doubled backslashes leave \n and \t for the shell's printf to expand. The listed 4KiB
    // become 4 * 1024 = 4096 bytes.
    const QByteArray list = "printf '* Label: A-1\\n\\tTitle: A, Version: 1, Size: 4KiB,\\n'\n";

    const auto fine = scannerFor(tool(t, "fine", list + "exit 0\n")).scan();
    EXPECT_TRUE(fine.status.isAvailable());
    ASSERT_EQ(fine.updates.size(), 1u);
    EXPECT_EQ(fine.updates[0].sizeBytes, 4096);

    // Nothing on standard output: the error text is read, finds nothing, and the run failed.
    const auto failing = scannerFor(tool(t, "failing", "echo 'No network' >&2\nexit 1\n")).scan();
    EXPECT_TRUE(failing.updates.empty());
    EXPECT_EQ(failing.status.kind, SourceStatus::Kind::failed);

    // Cut off at the deadline: what it listed is kept, and the list says it may be partial.
    const auto slow = scannerFor(tool(t, "slow", list + "sleep 30\n"), 300ms).scan();
    ASSERT_EQ(slow.updates.size(), 1u);
    EXPECT_EQ(slow.status.kind, SourceStatus::Kind::timedOut);

    // This system has no such tool.
    const auto missing = scannerFor(t.path(QStringLiteral("no-such-tool"))).scan();
    EXPECT_TRUE(missing.updates.empty());
    EXPECT_EQ(missing.status.kind, SourceStatus::Kind::toolMissing);
    // The detail names the tool itself, not the path that was tried.
    EXPECT_EQ(missing.status.detail, QStringLiteral("softwareupdate"));

    // Bytes that are not UTF-8 are read as Latin-1.
    const auto latin = scannerFor(tool(t, "latin", "printf '* Label: L\\nTitle: Caf\\351\\n'\n")).scan();
    ASSERT_EQ(latin.updates.size(), 1u);
    EXPECT_EQ(latin.updates[0].title, QStringLiteral("Café"));
}

TEST(SoftwareUpdateScanner, CancelStopsTheTool)
{
    TreeFixture t;
    const QString slow = tool(t, "slow", "sleep 30\n");
    std::stop_source stop;
    // scan() blocks this thread, so the stop has to come from another one. The 200 ms let the
    // script start first, so that a running tool is stopped.
    std::thread canceller([&] {
        std::this_thread::sleep_for(200ms);
        stop.request_stop();
    });
    QElapsedTimer clock;
    clock.start();
    // The script's 30 s and the 60 s limit both lie beyond the 5 s checked below, so only the stop
    // request can end the scan in time.
    EXPECT_THROW(scannerFor(slow, 60s).scan(stop.get_token()), CancellationError);
    // A std::thread that is destroyed while still joinable ends the program. EXPECT_THROW does not
    // leave the function when it fails, so this join is reached either way.
    canceller.join();
    EXPECT_LT(clock.elapsed(), 5000);
}
