/*
 * Checks how autostart entries are turned into text, written, read back, judged as on or off, and
 * removed. The first test works on strings alone; the others use real files in a temporary folder
 * of their own. The path from command to Exec value and back is followed at three levels: the bare
 * conversion, a written file, and a launch by the desktop's own tools. That last test runs
 * desktop-file-validate and gio as separate processes, so both have to be installed.
 */
#include "platform/AutostartEntry.h"

#include <QDir>
#include <QFile>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// Opening with WriteOnly empties an existing file, so repeated calls on one path replace its
// content. The result is false if the file can't be opened or fewer bytes are taken than given;
// the folder must already exist.
bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
}

} // namespace

TEST(AutostartEntry, ExecQuotingFollowsTheDesktopEntryRulesAndReadsBack)
{
    struct Case {
        QStringList command;
        QString exec;
    };
    // Each pair is checked in both directions. A quote in the path first becomes \" and then \\",
    // while a single backslash ends up as four. A percent sign is doubled but needs no quotes,
    // whereas a blank, an apostrophe, a semicolon, a tilde, parentheses or a line break put the
    // whole argument in quotes.
    const std::vector<Case> cases{
        {{QStringLiteral("/usr/bin/drovenkel"), QStringLiteral("--autostart")}, QStringLiteral("/usr/bin/drovenkel --autostart")},
        {{QStringLiteral("/home/anna/My Apps/drovenkel"), QStringLiteral("--autostart")},
         QStringLiteral("\"/home/anna/My Apps/drovenkel\" --autostart")},
        // Inside quotes ", `, $ and \ get a backslash; the string escape then doubles every backslash.
        {{QStringLiteral("/opt/a\"b`c$d\\e/drovenkel")}, QStringLiteral("\"/opt/a\\\\\"b\\\\`c\\\\$d\\\\\\\\e/drovenkel\"")},
        {{QStringLiteral("/opt/100%/drovenkel")}, QStringLiteral("/opt/100%%/drovenkel")},
        {{QStringLiteral("/opt/it's;here/drovenkel")}, QStringLiteral("\"/opt/it's;here/drovenkel\"")},
        {{QStringLiteral("/opt/line\nbreak/drovenkel")}, QStringLiteral("\"/opt/line\\nbreak/drovenkel\"")},
        {{QStringLiteral("/opt/~user/(x)/drovenkel")}, QStringLiteral("\"/opt/~user/(x)/drovenkel\"")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AutostartEntry::execValue(c.command), c.exec) << c.command.join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(AutostartEntry::parseExecValue(c.exec), c.command) << c.exec.toStdString();
    }
    // An unclosed quote gives no command at all, not the part read so far, and an empty value
    // counts as no command too.
    EXPECT_FALSE(AutostartEntry::parseExecValue(QStringLiteral("\"/opt/unclosed --autostart")));
    EXPECT_FALSE(AutostartEntry::parseExecValue(QString()));
}

TEST(AutostartEntry, WrittenEntryIsEnabledReadsBackAndIsRemoved)
{
    QTemporaryDir dir;
    // Neither "config" nor "autostart" exists yet, so the write below can only succeed if the
    // folders are created on the way.
    const QString path = AutostartEntry::path(dir.filePath(QStringLiteral("config/autostart")), QStringLiteral("app.x.Y"));
    EXPECT_TRUE(path.endsWith(QStringLiteral("/config/autostart/app.x.Y.desktop")));
    EXPECT_FALSE(AutostartEntry::isEnabled(path));

    const QStringList command{QStringLiteral("/home/anna/Bau ordner/drovenkel"), QStringLiteral("--autostart")};
    QString error;
    ASSERT_TRUE(AutostartEntry::write(path, {QStringLiteral("Drovenkel"), QStringLiteral("Startet\nbei der Anmeldung"),
                                             QStringLiteral("app.x.Y"), command},
                                      &error))
        << error.toStdString();
    EXPECT_TRUE(AutostartEntry::isEnabled(path));
    // The folder name holds a blank, so without quoting the program path would come back as two
    // arguments.
    EXPECT_EQ(AutostartEntry::readCommand(path), command);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray text = f.readAll();
    // The group header has to open the file. The keys below are searched with a line break on both
    // sides, so that only a whole line matches.
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nComment=Startet\\nbei der Anmeldung\n")); // one line per key

    ASSERT_TRUE(AutostartEntry::remove(path, &error));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(AutostartEntry::remove(path, &error)); // a missing entry is no failure
}

TEST(AutostartEntry, EntriesSwitchedOffBySessionsCountAsDisabled)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("x.desktop"));
    // Either of the two keys is enough to switch an entry off. Where both are missing, or hold the
    // values that leave it on, the entry counts as enabled.
    const std::vector<std::pair<QByteArray, bool>> cases{
        {"[Desktop Entry]\nType=Application\nExec=x\n", true},
        {"[Desktop Entry]\nType=Application\nExec=x\nHidden=true\n", false},
        {"[Desktop Entry]\nType=Application\nExec=x\nX-GNOME-Autostart-enabled=false\n", false},
        {"[Desktop Entry]\nExec=x\nX-GNOME-Autostart-enabled=true\nHidden=false\n", true},
        // Keys of other groups do not count.
        {"[Desktop Entry]\nExec=x\n[Desktop Action off]\nHidden=true\n", true},
    };
    for (const auto& [text, enabled] : cases) {
        ASSERT_TRUE(writeText(path, text));
        EXPECT_EQ(AutostartEntry::isEnabled(path), enabled) << text.toStdString();
    }
    // A folder in place of the file is not an entry.
    QDir().mkpath(dir.filePath(QStringLiteral("folder.desktop")));
    EXPECT_FALSE(AutostartEntry::isEnabled(dir.filePath(QStringLiteral("folder.desktop"))));
}

TEST(AutostartEntry, UnwritableFolderFailsWithAReason)
{
    // A file where the folder should be: no write succeeds, for root neither.
    QTemporaryDir dir;
    const QString blocker = dir.filePath(QStringLiteral("autostart"));
    ASSERT_TRUE(writeText(blocker, "not a folder"));
    // It starts out empty, so any text found in it after the call was put there by the failed
    // write.
    QString error;
    EXPECT_FALSE(AutostartEntry::write(blocker + QStringLiteral("/x.desktop"), {QStringLiteral("X"), {}, {}, {QStringLiteral("x")}}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(AutostartEntry::isEnabled(blocker + QStringLiteral("/x.desktop")));
}

// A program in a folder whose name holds a blank and a "%" is started by the desktop's own
// launcher from the written entry, which its validator accepts, and the entry reads back.
TEST(AutostartEntry, AnEntryForAnOddProgramPathIsValidAndLaunches)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("Bau ordner 100%"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + QStringLiteral("/drovenkel");
    const QString marker = dir.filePath(QStringLiteral("started"));
    // The script touches its second argument. The marker therefore appears only if "--autostart"
    // arrives first and the marker path second, each as one argument.
    ASSERT_TRUE(writeText(program, "#!/bin/sh\ntouch \"$2\"\n"));
    // A newly written file has no execute permission, and without it the script couldn't be
    // started.
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString path = dir.filePath(QStringLiteral("app.x.Y.desktop"));
    const QStringList command{program, QStringLiteral("--autostart"), marker};
    QString error;
    ASSERT_TRUE(AutostartEntry::write(path, {QStringLiteral("Drovenkel"), {}, {}, command}, &error)) << error.toStdString();
    EXPECT_EQ(AutostartEntry::readCommand(path), command);

    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {path});
    // This is also false when the tool can't be started, so a missing validator fails the test
    // here.
    ASSERT_TRUE(validate.waitForFinished(20000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();

    QProcess launch;
    launch.start(QStringLiteral("gio"), {QStringLiteral("launch"), path});
    ASSERT_TRUE(launch.waitForFinished(20000));
    EXPECT_EQ(launch.exitCode(), 0) << launch.readAllStandardError().toStdString();
    QDeadlineTimer deadline(10000);
    // The end of gio doesn't prove that the started program has already run, so the marker is
    // polled every 20 ms for up to 10 seconds.
    while (!QFile::exists(marker) && !deadline.hasExpired())
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(marker));
}
