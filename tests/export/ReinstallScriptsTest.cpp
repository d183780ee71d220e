/*
 * Tests the two generated reinstall scripts, one for Homebrew packages and one for apps, and then
 * the cask token and update feed functions on their own. The scripts are parsed by real shells and
 * linted, but their commands are not run. Ordinary records are mixed with values containing shell
 * syntax, which have to be dropped or end up inside comment lines. Golden files pin the full text,
 * and exact lines and their order are checked on top of that.
 */
#include "ExportTestSupport.h"
#include "export/ExportEngine.h"

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::exporttest;

namespace {

// Each piece would break out in a different place: the line break ends a comment, "$(x)" is a
// command substitution, the single quote closes a quoted argument, and the semicolon starts a new
// command. U+2028 is a line separator that some viewers display as a line break.
const QString kHostile = QStringLiteral("Evil\nrm -rf ~ $(x) ';\u2028echo hi");

AppUsageInfo app(const QString& path, const QString& name, AppInstallationChannel channel, AppUpdateSource update,
                 std::optional<QString> bundleID = {}, std::optional<QString> version = {})
{
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(path);
    init.name = name;
    init.bundleID = std::move(bundleID);
    init.version = std::move(version);
    init.installationChannel = channel;
    init.updateSource = update;
    return AppUsageInfo(std::move(init));
}

HomebrewPackage homebrewPackage(const QString& name, HomebrewPackageType type)
{
    HomebrewPackage p;
    p.name = name;
    p.type = type;
    return p;
}

// The script parses, shellcheck finds nothing, and no line outside a comment carries the
// hostile text.
void expectSafeScript(const QString& script, const QString& shell)
{
    // With -n the shell reads the script from standard input and checks its syntax without
    // executing the commands.
    const ToolRun parse = runTool(shell, {QStringLiteral("-n")}, script.toUtf8());
    EXPECT_EQ(parse.exitCode, 0) << parse.err.toStdString();
    const ToolRun check = runTool(QStringLiteral("shellcheck"), {QStringLiteral("-")}, script.toUtf8());
    // The linter prints its findings on standard output, so that stream, not the error stream,
    // goes into the failure message.
    EXPECT_EQ(check.exitCode, 0) << check.out.toStdString();
    for (const QString& line : script.split(QLatin1Char('\n'))) {
        // Only lines with "#" as their very first character are exempt. A comment trailing a
        // command is still checked, so the hostile text may not appear there either.
        if (line.startsWith(QLatin1Char('#')))
            continue;
        EXPECT_FALSE(line.contains(QStringLiteral("rm -rf"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("echo hi"))) << line.toStdString();
    }
    EXPECT_FALSE(script.contains(QChar(0x2028)));
    EXPECT_TRUE(script.endsWith(QLatin1Char('\n')));
}

TEST(HomebrewReinstallScriptTest, SafePackagesInQuotesAndSkippedCounted)
{
    const ExportContext context = germanContext();
    // An empty list still gives a runnable script of header and "set -eu", with no count of
    // skipped names and no section headings.
    EXPECT_EQ(ExportEngine::homebrewReinstallScript({}, context),
              QStringLiteral("#!/bin/sh\n# Drovenkel – Homebrew-Reinstall-Skript\n# Erstellt: 14. März 2026, 09:26\n"
                             "# WARNUNG: Prüfe dieses Skript vor der Ausführung.\nset -eu\n"));
    const std::vector<HomebrewPackage> packages{homebrewPackage(QStringLiteral("wget"), HomebrewPackageType::formula),
                                                homebrewPackage(kHostile, HomebrewPackageType::formula),
                                                homebrewPackage(QStringLiteral("firefox"), HomebrewPackageType::cask),
                                                homebrewPackage(QStringLiteral("--force"), HomebrewPackageType::cask),
                                                homebrewPackage(QStringLiteral("node@20"), HomebrewPackageType::formula)};
    const QString script = ExportEngine::homebrewReinstallScript(packages, context);
    expectGolden(QStringLiteral("homebrew-reinstall.sh"), script.toUtf8());
    // The hostile name and "--force" make the count of 2. Formulae precede casks, and inside a
    // group the input order stays: wget comes before node@20, where the Brewfile export would sort
    // them.
    EXPECT_TRUE(script.contains(QStringLiteral("set -eu\n\n# 2 ungültige Paketnamen wurden sicher übersprungen.\n\n# Formulae\n"
                                               "brew install 'wget'\nbrew install 'node@20'\n\n# Casks\n"
                                               "brew install --cask 'firefox'\n")));
    expectSafeScript(script, QStringLiteral("sh"));

    // A section heading appears only when its group has at least one accepted package.
    const QString onlyCasks = ExportEngine::homebrewReinstallScript({packages[2]}, context);
    EXPECT_FALSE(onlyCasks.contains(QStringLiteral("# Formulae")));
    EXPECT_FALSE(ExportEngine::homebrewReinstallScript({packages[0]}, context).contains(QStringLiteral("# Casks")));
    EXPECT_EQ(ExportEngine::homebrewScriptFileName(pinnedNow()), QStringLiteral("drovenkel-reinstall-2026-03-14.sh"));
}

TEST(AppsReinstallScriptTest, GroupsInOrderWithHostileValuesInComments)
{
    QTemporaryDir dir;
    const QString sparklePath = dir.filePath(QStringLiteral("Reader.app"));
    ASSERT_TRUE(QDir().mkpath(sparklePath + QStringLiteral("/Contents")));
    {
        // The inner block closes the file, and so flushes it, before the script is generated and
        // the plist is read.
        QFile plist(sparklePath + QStringLiteral("/Contents/Info.plist"));
        ASSERT_TRUE(plist.open(QIODevice::WriteOnly));
        // The feed address itself contains a line break followed by a command, so data read from
        // an app bundle is tested as well as the fields of the record.
        plist.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                    "<key>SUFeedURL</key><string>https://example.org/appcast.xml\nrm -rf ~</string></dict></plist>\n");
    }
    // The records run roughly opposite to the order expected in the script, so the order checks
    // below can pass only if the generator groups them itself. Positions matter: apps[6], Pages,
    // is used again further down.
    const std::vector<AppUsageInfo> apps{
        app(QStringLiteral("/opt/Notes.app"), QStringLiteral("Notes"), AppInstallationChannel::unknown, AppUpdateSource::unknown),
        app(sparklePath, QStringLiteral("Reader"), AppInstallationChannel::unknown, AppUpdateSource::sparkle,
            QStringLiteral("org.example.reader")),
        app(dir.filePath(QStringLiteral("None.app")), QStringLiteral("NoFeed"), AppInstallationChannel::unknown,
            AppUpdateSource::sparkle),
        app(QStringLiteral("/opt/homebrew/Caskroom/Visual-Studio/1.0/VS.app"), QStringLiteral("VS"),
            AppInstallationChannel::homebrew, AppUpdateSource::unknown),
        app(QStringLiteral("/opt/brew/Äöü.app"), QStringLiteral("Äöü"), AppInstallationChannel::homebrew,
            AppUpdateSource::unknown),
        app(QStringLiteral("/opt/homebrew/Caskroom/--force/VS.app"), QStringLiteral("Forced"), AppInstallationChannel::homebrew,
            AppUpdateSource::unknown),
        app(QStringLiteral("/Apps/Pages.app"), QStringLiteral("Pages"), AppInstallationChannel::appStore, AppUpdateSource::appStore,
            QStringLiteral("com.example.pages"), QStringLiteral("14.1")),
        app(QStringLiteral("/Apps/Numbers.app"), kHostile, AppInstallationChannel::appStore, AppUpdateSource::appStore,
            kHostile, kHostile),
        app(QStringLiteral("/Apps/Keynote.app"), QStringLiteral("Keynote"), AppInstallationChannel::appStore,
            AppUpdateSource::appStore),
        app(QStringLiteral("/Apps/Odd.app"), QStringLiteral("Odd"), AppInstallationChannel::unknown, AppUpdateSource::appStore)};

    // Only the item number lookup is replaced, so the result does not depend on what is installed;
    // the other lookups keep their standard behaviour.
    AppLookups lookups = AppLookups::standard();
    // Gives one usable number, one negative number and no number for the other apps, including the
    // one with the hostile name.
    lookups.appStoreItemID = [](const QUrl& url) -> std::optional<qint64> {
        if (url.path().endsWith(QStringLiteral("Pages.app")))
            return 409201541;
        if (url.path().endsWith(QStringLiteral("Keynote.app")))
            return -5; // not an item number
        return std::nullopt;
    };
    const QString script = ExportEngine::appsReinstallScript(apps, germanContext(), lookups);
    expectGolden(QStringLiteral("apps-reinstall.sh"), script.toUtf8());
    expectSafeScript(script, QStringLiteral("bash"));
    // Plain commands only: a POSIX shell reads it as well.
    EXPECT_EQ(runTool(QStringLiteral("sh"), {QStringLiteral("-n")}, script.toUtf8()).exitCode, 0);

    const QStringList lines = script.split(QLatin1Char('\n'));
    // The list is searched for whole lines, so spacing and the trailing comment have to match
    // exactly. Bundle ID and version appear because this record has both.
    EXPECT_TRUE(lines.contains(QStringLiteral("mas install 409201541  # [store] Pages (com.example.pages), 14.1")));
    // The number -5 is refused, so no command is written and the app remains as a comment. Without
    // bundle ID and version, the brackets and the comma disappear too.
    EXPECT_TRUE(lines.contains(QStringLiteral("# [store] Keynote")));
    // The token is the folder after "Caskroom" in the path, not the app's name "VS".
    EXPECT_TRUE(lines.contains(QStringLiteral("brew install --cask 'Visual-Studio'  # [homebrew] VS")));
    // A name of non-ASCII letters only gives an empty token: no command.
    EXPECT_TRUE(lines.contains(QStringLiteral("# [homebrew] Äöü")));
    // Here the path yields "--force" as the token, which is refused as a package name, so only the
    // comment is left.
    EXPECT_TRUE(lines.contains(QStringLiteral("# [homebrew] Forced")));
    // The line break in the feed address has become a space; otherwise "rm -rf ~" would stand on a
    // line of its own as a command.
    EXPECT_TRUE(lines.contains(QStringLiteral("#  Appcast: https://example.org/appcast.xml rm -rf ~")));
    // An App Store update source with an unknown installation channel puts the app in none of the
    // groups, so it does not appear at all.
    EXPECT_FALSE(script.contains(QStringLiteral("Odd")));
    EXPECT_LT(script.indexOf(QStringLiteral("App Store ─")), script.indexOf(QStringLiteral("Homebrew Casks ─")));
    EXPECT_LT(script.indexOf(QStringLiteral("Homebrew Casks ─")), script.indexOf(QStringLiteral("Sparkle / Direktdownload ─")));
    EXPECT_LT(script.indexOf(QStringLiteral("Sparkle / Direktdownload ─")), script.indexOf(QStringLiteral("[direkt] Notes")));
    for (const QString& line : lines) {
        if (line.startsWith(QStringLiteral("# ───"))) {
            // The length counts UTF-16 units, and each box-drawing character is one unit. The
            // heading with "Manuell" is one shorter than the others.
            EXPECT_EQ(line.size(), line.contains(QStringLiteral("Manuell")) ? 66 : 67) << line.toStdString();
        }
    }
    EXPECT_EQ(ExportEngine::appsReinstallScriptFileName(pinnedNow()), QStringLiteral("drovenkel-apps-reinstall-2026-03-14.sh"));

    // Zero is no item number either; this system knows none at all.
    lookups.appStoreItemID = [](const QUrl&) -> std::optional<qint64> { return 0; };
    const QString zero = ExportEngine::appsReinstallScript({apps[6]}, germanContext(), lookups);
    EXPECT_FALSE(zero.contains(QStringLiteral("mas install 0")));
    // Without a usable number the script shows the command as a comment with a placeholder to fill
    // in.
    EXPECT_TRUE(zero.contains(QStringLiteral("#   mas install <ADAM_ID>")));
    EXPECT_FALSE(AppLookups::standard().appStoreItemID(apps[6].url));
}

// The token comes from the path if a Caskroom folder has another folder after it, and from the
// app's name otherwise.
TEST(AppsReinstallScriptTest, CaskTokens)
{
    const auto token = [](const QString& path, const QString& name) {
        return ExportEngine::caskToken(app(path, name, AppInstallationChannel::homebrew, AppUpdateSource::unknown));
    };
    // "caskroom" is matched without regard to case, the token keeps its capital letter, and the
    // name "x" is ignored.
    EXPECT_EQ(token(QStringLiteral("/usr/local/caskroom/Firefox/120/Firefox.app"), QStringLiteral("x")), QStringLiteral("Firefox"));
    EXPECT_EQ(token(QStringLiteral("/opt/Visual Studio Code.app"), QStringLiteral("Visual Studio Code")),
              QStringLiteral("visual-studio-code"));
    // The name is lower-cased, spaces become hyphens, and the dot and brackets vanish: "Foo.Bar
    // (2)" gives "foobar-2".
    EXPECT_EQ(token(QStringLiteral("/opt/x.app"), QStringLiteral("Foo.Bar (2)")), QStringLiteral("foobar-2"));
    // Non-ASCII letters are dropped, not transliterated, so "Ärger" loses its first letter. A name
    // made up of such letters alone ends up empty.
    EXPECT_EQ(token(QStringLiteral("/opt/x.app"), QStringLiteral("Ärger")), QStringLiteral("rger"));
    // Nothing follows "Caskroom" in this path, so the name is used instead.
    EXPECT_EQ(token(QStringLiteral("/opt/Caskroom"), QStringLiteral("Last")), QStringLiteral("last"));
}

TEST(AppsReinstallScriptTest, UpdateFeedNeedsAReadableTextEntry)
{
    QTemporaryDir dir;
    // Creates a bundle folder with the given plist and returns its URL. The folder has to exist
    // first, because opening a file does not create directories, and the file is closed by the
    // time the caller receives the URL.
    const auto bundle = [&](const QString& name, const QByteArray& plist) {
        const QString path = dir.filePath(name);
        QDir().mkpath(path + QStringLiteral("/Contents"));
        QFile f(path + QStringLiteral("/Contents/Info.plist"));
        f.open(QIODevice::WriteOnly);
        f.write(plist);
        return QUrl::fromLocalFile(path);
    };
    EXPECT_EQ(ExportEngine::updateFeedURL(bundle(QStringLiteral("A.app"),
                                                 "<plist><dict><key>SUFeedURL</key><string>https://a/feed</string></dict></plist>")),
              QStringLiteral("https://a/feed"));
    // The key is present but holds a number; the value is not converted to text, and the result is
    // empty just as for an unreadable or missing plist.
    EXPECT_FALSE(ExportEngine::updateFeedURL(bundle(QStringLiteral("B.app"),
                                                    "<plist><dict><key>SUFeedURL</key><integer>3</integer></dict></plist>")));
    EXPECT_FALSE(ExportEngine::updateFeedURL(bundle(QStringLiteral("C.app"), "not a property list")));
    EXPECT_FALSE(ExportEngine::updateFeedURL(QUrl::fromLocalFile(dir.filePath(QStringLiteral("Missing.app")))));
}

} // namespace
