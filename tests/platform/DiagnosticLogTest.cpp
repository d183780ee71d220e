/*
 * Checks how events reach the installed log: those logged while none is installed are held and go
 * to the next one installed. RecordingLog keeps what it is given, so the test can look at level,
 * component, message and context. The steps build on each other, since each install or uninstall
 * decides where the following event ends up.
 */
#include "platform/DiagnosticLog.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

using namespace drovenkel;

namespace {

struct Recorded {
    DiagnosticLevel level;
    QString component;
    QString message;
    LogContext context;
};

// Keeps events in the order they arrive. Nothing guards the vector, so it suits only logging from
// one thread at a time.
class RecordingLog : public DiagnosticLog {
public:
    void log(DiagnosticLevel level, const QString& component, const QString& message,
             const LogContext& context) override
    {
        events.push_back({level, component, message, context});
    }
    bool has(const QString& message) const
    {
        return std::any_of(events.begin(), events.end(), [&](const Recorded& e) { return e.message == message; });
    }
    std::vector<Recorded> events;
};

} // namespace

TEST(DiagnosticLog, EventsBeforeInstallReachTheLogAndNothingAfterItIsRemoved)
{
    // Leaves no log installed, so the warning below has to be held. The log replaced here is kept,
    // to be put back at the end.
    DiagnosticLog* const previous = DiagnosticLog::install(nullptr);
    RecordingLog log;

    DiagnosticLog::shared().warning(QStringLiteral("early"), QStringLiteral("Start"), {{QStringLiteral("k"), QStringLiteral("v")}});
    EXPECT_EQ(DiagnosticLog::install(&log), nullptr);
    // Ends the test if the event is missing, because the iterator found below is used without a
    // check against end().
    ASSERT_TRUE(log.has(QStringLiteral("early")));
    const auto early = std::find_if(log.events.begin(), log.events.end(),
                                    [](const Recorded& e) { return e.message == QLatin1String("early"); });
    EXPECT_EQ(early->level, DiagnosticLevel::warning);
    EXPECT_EQ(early->component, QStringLiteral("Start"));
    EXPECT_EQ(early->context.value(QStringLiteral("k")), QStringLiteral("v"));

    // An error keeps its domain and code only, never its description.
    DiagnosticLog::shared().error(ErrorInfo{QStringLiteral("Domain"), 7, QStringLiteral("/home/x secret")},
                                  QStringLiteral("C"), {{QStringLiteral("phase"), QStringLiteral("p")}});
    ASSERT_FALSE(log.events.empty());
    const Recorded& error = log.events.back();
    EXPECT_EQ(error.level, DiagnosticLevel::error);
    EXPECT_EQ(error.message, QStringLiteral("Fehler aufgetreten"));
    // The caller's own "phase" stands beside the two entries made from the error, and the code 7
    // has become text.
    EXPECT_EQ(error.context, (LogContext{{QStringLiteral("errorDomain"), QStringLiteral("Domain")},
                                         {QStringLiteral("errorCode"), QStringLiteral("7")},
                                         {QStringLiteral("phase"), QStringLiteral("p")}}));

    // Uninstalling another log changes nothing; uninstalling this one holds events again.
    RecordingLog other;
    DiagnosticLog::uninstall(other);
    DiagnosticLog::shared().info(QStringLiteral("still here"), QStringLiteral("C"));
    EXPECT_TRUE(log.has(QStringLiteral("still here")));
    DiagnosticLog::uninstall(log);
    DiagnosticLog::shared().info(QStringLiteral("later"), QStringLiteral("C"));
    EXPECT_FALSE(log.has(QStringLiteral("later")));
    DiagnosticLog::install(&other);
    EXPECT_TRUE(other.has(QStringLiteral("later")));

    // Both recording logs are locals, so neither may still be installed when the test returns: a
    // later event would go to a destroyed object.
    DiagnosticLog::install(previous);
}
