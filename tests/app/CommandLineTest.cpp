/*
 * Checks how a command line becomes launch options, and how a request to a running program is
 * turned into a line and back. The first test compares complete LaunchOptions values, so a flag
 * set by accident fails too, and then repeats the path with raw bytes. The second sends each
 * request through encodeActivation and decodeActivation and expects the same request, then gives
 * the decoder lines it must refuse.
 */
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
    using Mistake = LaunchOptions::Mistake;
    const auto options = [](bool headless, bool autostart, const char* folder, Mistake mistake = Mistake::none,
                            const char* offending = "", bool help = false) {
        LaunchOptions o;
        o.headless = headless;
        o.autostart = autostart;
        o.help = help;
        // A null pointer leaves the folder unset, which differs from a folder that is an empty
        // string.
        if (folder)
            o.folder = QByteArray(folder);
        o.mistake = mistake;
        o.offendingArgument = QString::fromUtf8(offending);
        return o;
    };
    // Relative folders are joined to the working folder and ".." is folded away, so
    // "Bilder/../Musik" becomes /home/anna/Musik. After a mistake the options read so far are
    // kept: of two folders the first remains.
    const std::vector<Case> cases{
        {{}, {}},
        {{QStringLiteral("Bilder/../Musik")}, options(false, false, "/home/anna/Musik")},
        {{QStringLiteral("--headless"), QStringLiteral("/srv")}, options(true, false, "/srv")},
        {{QStringLiteral("--autostart")}, options(false, true, nullptr)},
        // A folder whose name starts with a dash, after "--".
        {{QStringLiteral("--"), QStringLiteral("-x")}, options(false, false, "/home/anna/-x")},
        {{QStringLiteral("--verbose")}, options(false, false, nullptr, Mistake::unknownOption, "--verbose")},
        {{QStringLiteral("a"), QStringLiteral("b")}, options(false, false, "/home/anna/a", Mistake::twoFolders)},
        {{QStringLiteral("--headless"), QStringLiteral("--autostart")},
         options(true, true, nullptr, Mistake::headlessAndAutostart)},
        {{QString()}, options(false, false, nullptr, Mistake::emptyFolder)},
        {{QStringLiteral("--headless"), QStringLiteral("-h")}, options(true, false, nullptr, Mistake::none, "", true)},
        {{QStringLiteral("--help")}, options(false, false, nullptr, Mistake::none, "", true)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(parseCommandLine(c.args, cwd), c.expected) << c.args.join(QLatin1Char(' ')).toStdString();
    // Bytes that are not UTF-8 stay as they are, in the folder and in the working folder.
    EXPECT_EQ(parseCommandLine(QList<QByteArray>{"--headless", "x\xff/../y\xfe"}, QByteArray("/home/\xfe")).folder,
              QByteArray("/home/\xfe/y\xfe"));
    // A login start that finds the program running asks for no window.
    EXPECT_FALSE(activationFor(parseCommandLine({QStringLiteral("--autostart")}, cwd)).showWindow);
}

TEST(CommandLine, RequestsCrossTheSocketIntactAndForeignLinesAreRefused)
{
    // The paths hold what a URL would otherwise split or misread, namely a space, '#', '%' and
    // '?', and bytes that are not UTF-8.
    for (const ActivationRequest& request :
         {ActivationRequest{true, std::nullopt}, ActivationRequest{false, std::nullopt},
          ActivationRequest{true, QByteArray("/home/anna/Mit Leerzeichen/ä#%?")},
          ActivationRequest{true, QByteArray("/home/anna/a\xff\xfe b")}}) {
        const QByteArray line = encodeActivation(request);
        // A request is one line, so a raw line break inside it would cut it in two.
        EXPECT_FALSE(line.contains('\n'));
        EXPECT_EQ(decodeActivation(line), request) << line.toStdString();
    }
    // The decoder takes no near misses: trailing words, another scheme, a relative path and a
    // command in capitals each give no request.
    for (const char* line : {"", "open file:///a extra", "shut", "open relative/path", "open http://example.org/x",
                             "open file:relative", "OPEN"})
        EXPECT_FALSE(decodeActivation(line)) << line;
}
