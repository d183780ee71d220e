#include "core/PreferenceRecord.h"

#include "platform/DiagnosticLog.h"

#include <gtest/gtest.h>
#include <vector>

using namespace drovenkel;

namespace {

class RecordingLog : public DiagnosticLog {
public:
    // Only this test's own component: installing hands over what others reported earlier.
    void log(DiagnosticLevel, const QString& component, const QString& message, const LogContext& context) override
    {
        if (component == QLatin1String("Test"))
            events.push_back({message, context});
    }
    std::vector<std::pair<QString, LogContext>> events;
};

// Sends the shared log to a recording one for the lifetime of the guard.
struct CapturedLog {
    RecordingLog log;
    DiagnosticLog* previous = DiagnosticLog::install(&log);
    ~CapturedLog() { DiagnosticLog::install(previous); }
};

} // namespace

// A stored record that cannot be read is logged with its key and the reason, when it is read
// and when it is set aside before a new value replaces it.
TEST(PreferenceRecord, UnreadableValuesAreLoggedWithKeyAndReason)
{
    const QString key = QStringLiteral("drovenkel.favorites");
    struct Case {
        const char* what;
        std::function<void(SettingsStore&)> store;
        const char* reasonMentions;
    };
    const Case cases[] = {
        {"a number where texts belong", [&](SettingsStore& s) { s.setData(key, "[1, 2]"); }, "string"},
        {"not JSON", [&](SettingsStore& s) { s.setData(key, "[\"a\", "); }, "JSON"},
        {"not data", [&](SettingsStore& s) { s.setString(key, QStringLiteral("[\"a\"]")); }, "data"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SettingsStore settings{QString()};
        c.store(settings);
        CapturedLog captured;
        EXPECT_FALSE(PreferenceRecord::read<std::vector<QString>>(settings, key, QStringLiteral("Test")));
        ASSERT_EQ(captured.log.events.size(), 1u);
        EXPECT_EQ(captured.log.events[0].second.value(QStringLiteral("key")), key);
        EXPECT_TRUE(captured.log.events[0].second.value(QStringLiteral("reason")).contains(QString::fromLatin1(c.reasonMentions)))
            << captured.log.events[0].second.value(QStringLiteral("reason")).toStdString();

        PreferenceRecord::store(settings, key, std::vector<QString>{QStringLiteral("a")}, QStringLiteral("Test"));
        ASSERT_EQ(captured.log.events.size(), 2u);
        const LogContext& aside = captured.log.events[1].second;
        EXPECT_EQ(aside.value(QStringLiteral("key")), key);
        EXPECT_TRUE(aside.value(QStringLiteral("aside")).startsWith(key + QStringLiteral(".unreadable-")));
        EXPECT_TRUE(aside.value(QStringLiteral("reason")).contains(QString::fromLatin1(c.reasonMentions)));
        EXPECT_TRUE(settings.contains(aside.value(QStringLiteral("aside"))));
    }
}
