#include "AppTestSupport.h"
#include "app/CommandLine.h"

#include <gtest/gtest.h>

using namespace drovenkel;

TEST(CommandLine, ArgumentsGiveTheLaunchOptions)
{
    const QString cwd = QStringLiteral("/home/anna");
    struct Case {
        QStringList args;
        LaunchOptions expected;
    };
    const auto folder = [](const char* path) { return std::optional<QString>(QString::fromUtf8(path)); };
    const std::vector<Case> cases{
        {{}, {}},
        {{QStringLiteral("Bilder/../Musik")}, {false, false, folder("/home/anna/Musik"), false}},
        {{QStringLiteral("--headless"), QStringLiteral("/srv")}, {true, false, folder("/srv"), false}},
        {{QStringLiteral("--autostart")}, {false, true, std::nullopt, false}},
        // A folder whose name starts with a dash, after "--".
        {{QStringLiteral("--"), QStringLiteral("-x")}, {false, false, folder("/home/anna/-x"), false}},
        {{QStringLiteral("--verbose")}, {false, false, std::nullopt, true}},
        {{QStringLiteral("a"), QStringLiteral("b")}, {false, false, folder("/home/anna/a"), true}},
        {{QStringLiteral("--headless"), QStringLiteral("--autostart")}, {true, true, std::nullopt, true}},
        {{QString()}, {false, false, std::nullopt, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseCommandLine(c.args, cwd), c.expected) << c.args.join(QLatin1Char(' ')).toStdString();
    // A login start that finds the program running asks for no window.
    EXPECT_FALSE(activationFor(parseCommandLine({QStringLiteral("--autostart")}, cwd)).showWindow);
}

TEST(CommandLine, RequestsCrossTheSocketIntactAndForeignLinesAreRefused)
{
    for (const ActivationRequest& request :
         {ActivationRequest{true, std::nullopt}, ActivationRequest{false, std::nullopt},
          ActivationRequest{true, QStringLiteral("/home/anna/Mit Leerzeichen/ä#%?")}}) {
        const QByteArray line = encodeActivation(request);
        EXPECT_FALSE(line.contains('\n'));
        EXPECT_EQ(decodeActivation(line), request) << line.toStdString();
    }
    for (const char* line : {"", "open file:///a extra", "shut", "open relative/path", "open http://example.org/x",
                             "open file:relative", "OPEN"})
        EXPECT_FALSE(decodeActivation(line)) << line;
}
