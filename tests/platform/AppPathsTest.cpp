/*
 * Checks how AppPaths derives the user's folders from a given home, the XDG variables and, for
 * downloads, the user-dirs.dirs file. Expected paths carry no trailing slash, and relative values
 * give way to the default under the home. Scoped variables set the environment for each step, so
 * where those objects begin and end decides what a lookup sees.
 */
#include "platform/AppPaths.h"

#include "ScopedVariable.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using drovenkel::testing::ScopedVariable;

// The download folder is the one the desktop's user folders name, wherever they keep it.
TEST(AppPaths, TheDownloadFolderFollowsTheUserFolders)
{
    QTemporaryDir dir;
    const QString home = dir.path();
    // Keeps the session's own XDG_CONFIG_HOME from steering the lookup away from the temporary
    // home.
    const ScopedVariable noConfig("XDG_CONFIG_HOME", QByteArray());
    QDir().mkpath(home + QStringLiteral("/.config"));
    // Opening with WriteOnly empties the file, so each case sees its own text alone, and closing
    // flushes it before the lookup. ASSERT_TRUE can't be used in a lambda that returns a value.
    const auto withLine = [&](const QByteArray& text) {
        QFile f(home + QStringLiteral("/.config/user-dirs.dirs"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        return AppPaths::userDownloadFolder(home);
    };
    // Has to run before withLine first writes the file.
    EXPECT_EQ(AppPaths::userDownloadFolder(home), home + QStringLiteral("/Downloads")); // no file
    // A value naming the home itself, `$HOME/`, falls back to Downloads just as a relative one
    // does.
    const struct {
        const char* text;
        QString expected;
    } cases[] = {
        {"# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\nXDG_DOWNLOAD_DIR=\"$HOME/Herunterladen\"\n",
         home + QStringLiteral("/Herunterladen")},
        {"XDG_DOWNLOAD_DIR=\"/data/incoming/\"\n", QStringLiteral("/data/incoming")},
        {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", home + QStringLiteral("/Downloads")},
        {"XDG_DOWNLOAD_DIR=relative/path\n", home + QStringLiteral("/Downloads")},
        {"XDG_DOWNLOAD_DIR=\"relative\"\n", home + QStringLiteral("/Downloads")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(withLine(c.text), c.expected) << c.text;

    // The configuration folder of the environment wins over the home's.
    QTemporaryDir elsewhere;
    // The home's file still holds the last case, which gives Downloads, so Ladungen can come only
    // from this folder. $HOME in it still means the given home.
    const ScopedVariable config("XDG_CONFIG_HOME", elsewhere.path().toUtf8());
    QFile f(elsewhere.filePath(QStringLiteral("user-dirs.dirs")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("XDG_DOWNLOAD_DIR=\"$HOME/Ladungen\"\n");
    f.close();
    EXPECT_EQ(AppPaths::userDownloadFolder(home), home + QStringLiteral("/Ladungen"));
}

TEST(AppPaths, TheCachesConfigurationAndDataFoldersAreTheEnvironmentsOrTheHomes)
{
    const struct {
        const char* variable;
        QString (*folder)(const QString&);
        const char* underHome;
    } cases[] = {{"XDG_CACHE_HOME", AppPaths::userCachesFolder, "/home/u/.cache"},
                 {"XDG_CONFIG_HOME", AppPaths::userConfigFolder, "/home/u/.config"},
                 {"XDG_DATA_HOME", AppPaths::userDataFolder, "/home/u/.local/share"}};
    for (const auto& c : cases) {
        {
            const ScopedVariable unset(c.variable, QByteArray());
            EXPECT_EQ(c.folder(QStringLiteral("/home/u")), QString::fromLatin1(c.underHome)) << c.variable;
        }
        {
            const ScopedVariable relative(c.variable, "cache"); // ignored, as the rules say
            EXPECT_EQ(c.folder(QStringLiteral("/home/u")), QString::fromLatin1(c.underHome)) << c.variable;
        }
        const ScopedVariable set(c.variable, "/var/tmp/c/");
        EXPECT_EQ(c.folder(QStringLiteral("/home/u")), QStringLiteral("/var/tmp/c")) << c.variable;
    }
}
