/*
 * Drives the login item switch against real files in a temporary folder and checks both sides
 * after each step: the flag and hint in the state, and the desktop entry on disk. The manager is
 * attached first, which brings the flag in line with the file; later flag changes then reach the
 * file through it. The write counter shows whether a flag change made by the manager itself came
 * back as another call.
 */
#include "AppTestSupport.h"
#include "app/LoginItemManager.h"

#include <QFileInfo>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// The space in the path makes quoting matter: the Exec line must quote the first argument, while
// the second stays bare.
const QStringList kCommand{QStringLiteral("/opt/Dro venkel/drovenkel"), QStringLiteral("--autostart")};

// A file that cannot be opened reads as empty, so a missing entry fails the comparison.
QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(LoginItemManager, TheSwitchWritesAndRemovesTheEntryOnce)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("autostart/app.drovenkel.Drovenkel.desktop"));
    StateFixture f;
    AppState& state = f.make();
    LoginItemManager manager(path, kCommand);
    manager.attach(state);
    EXPECT_FALSE(state.loginItemEnabled());
    EXPECT_EQ(manager.writes(), 0);

    state.setLoginItemEnabled(true);
    EXPECT_EQ(manager.writes(), 1); // its own flag write does not come back as a second call
    EXPECT_TRUE(state.loginItemEnabled());
    EXPECT_FALSE(state.loginItemStatusHint());
    EXPECT_EQ(AutostartEntry::readCommand(path), kCommand);
    EXPECT_TRUE(contents(path).contains("\nExec=\"/opt/Dro venkel/drovenkel\" --autostart\n"));

    state.setLoginItemEnabled(false);
    // The count is cumulative and includes removal: one for switching on, one for switching off.
    EXPECT_EQ(manager.writes(), 2);
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(state.loginItemEnabled());
}

TEST(LoginItemManager, TheMirrorAtStartWritesNothing)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("app.drovenkel.Drovenkel.desktop"));
    // An entry the user's session made, with a command of its own: kept as it is.
    const QByteArray own = "[Desktop Entry]\nType=Application\nName=Drovenkel\nExec=/usr/local/bin/drovenkel --autostart\n";
    {
        // The inner scope closes the file, flushing its buffered bytes before the manager reads
        // the path.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(own);
    }
    StateFixture f;
    AppState& state = f.make();
    LoginItemManager manager(path, kCommand);
    manager.attach(state);
    EXPECT_TRUE(state.loginItemEnabled());
    EXPECT_EQ(manager.writes(), 0);
    EXPECT_EQ(contents(path), own);
    // Switching on what is on already writes nothing either.
    state.setLoginItemEnabled(true);
    EXPECT_EQ(manager.writes(), 0);
}

TEST(LoginItemManager, AFailedWriteLeavesTheFlagOffWithAHintAndNoSecondCall)
{
    QTemporaryDir dir;
    // A file where the autostart folder should be: the write fails, for root too.
    const QString blocker = dir.filePath(QStringLiteral("autostart"));
    {
        QFile file(blocker);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    StateFixture f;
    AppState& state = f.make();
    LoginItemManager manager(blocker + QStringLiteral("/app.drovenkel.Drovenkel.desktop"), kCommand);
    manager.attach(state);
    state.setLoginItemEnabled(true);
    // A failed attempt counts too; putting the flag back off must not raise this to 2.
    EXPECT_EQ(manager.writes(), 1);
    EXPECT_FALSE(state.loginItemEnabled());
    ASSERT_TRUE(state.loginItemStatusHint());
    EXPECT_TRUE(state.loginItemStatusHint()->contains(blocker)) << state.loginItemStatusHint()->toStdString();
}
