// The headless program (drovenkel --headless) as a user runs it: its own folders, a chosen language, and the
// command line as typed.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// The program under a home of its own, with `language` chosen in its settings ("" for none)
// and `systemLanguage` as the environment's locale.
class Headless {
public:
    explicit Headless(const QString& language, const char* systemLanguage = "C.UTF-8")
        : m_systemLanguage(QString::fromLatin1(systemLanguage))
    {
        EXPECT_TRUE(m_home.isValid());
        QDir().mkpath(configDir());
        if (!language.isEmpty()) {
            QFile settings(configDir() + QStringLiteral("/settings.json"));
            EXPECT_TRUE(settings.open(QIODevice::WriteOnly));
            settings.write(QStringLiteral(R"({"drovenkel.language": {"type": "text", "value": "%1"}})").arg(language).toUtf8());
        }
    }

    QString path(const QString& relative) const { return m_home.filePath(relative); }

    Outcome run(const QStringList& arguments, const QString& standardOutputFile = {}) const
    {
        QProcess p;
        if (!standardOutputFile.isEmpty())
            p.setStandardOutputFile(standardOutputFile);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("LANG"), m_systemLanguage);
        env.insert(QStringLiteral("LC_ALL"), m_systemLanguage);
        env.remove(QStringLiteral("LANGUAGE"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(DROVENKEL_APP_BINARY), QStringList{QStringLiteral("--headless")} + arguments);
        EXPECT_TRUE(p.waitForFinished(120000));
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }

private:
    QString configDir() const { return m_home.filePath(QStringLiteral(".config/Drovenkel")); }
    QTemporaryDir m_home;
    QString m_systemLanguage;
};

} // namespace

// Every answer of the command line, in each language, and never the other language's words.
TEST(HeadlessCommand, CommandLineAnswersInTheChosenLanguage)
{
    struct Case {
        const char* what;
        QStringList arguments;
        int exitCode;
        bool toStandardOutput;
        const char* german;
        const char* english;
    };
    const QString file = QStringLiteral("notes.txt");
    const Case cases[] = {
        {"--help", {QStringLiteral("--help")}, 0, true, "Aufruf: drovenkel", "Usage: drovenkel"},
        {"-h", {QStringLiteral("-h")}, 0, true, "Aufruf: drovenkel", "Usage: drovenkel"},
        {"empty argument", {QString()}, 2, false, "leer", "empty"},
        {"unknown option", {QStringLiteral("--frobnicate")}, 2, false, "--frobnicate", "--frobnicate"},
        {"two folders", {QStringLiteral("/tmp"), QStringLiteral("/var")}, 2, false, "Aufruf: drovenkel", "Usage: drovenkel"},
        {"a regular file", {QStringLiteral("@file")}, 1, false, "ist kein Ordner", "is not a folder"},
        {"nothing there", {QStringLiteral("@missing")}, 1, false, "gibt es nicht", "does not exist"},
    };
    for (const char* language : {"de", "en"}) {
        // The chosen language wins over the system's, which is the other one.
        Headless program(QString::fromLatin1(language), QByteArray(language) == "de" ? "en_US.UTF-8" : "de_DE.UTF-8");
        {
            QFile f(program.path(file));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("x");
        }
        const bool german = QByteArray(language) == "de";
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(language) + ": " + c.what);
            QStringList arguments = c.arguments;
            for (QString& a : arguments) {
                if (a == QLatin1String("@file"))
                    a = program.path(file);
                else if (a == QLatin1String("@missing"))
                    a = program.path(QStringLiteral("missing"));
            }
            const Outcome r = program.run(arguments);
            EXPECT_EQ(r.exitCode, c.exitCode);
            const QString& shown = c.toStandardOutput ? r.out : r.err;
            EXPECT_TRUE(shown.contains(QString::fromUtf8(german ? c.german : c.english))) << shown.toStdString();
            EXPECT_FALSE(shown.contains(QString::fromUtf8(german ? c.english : c.german)) && QByteArray(c.german) != c.english)
                << shown.toStdString();
            if (c.toStandardOutput)
                EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
            else
                EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
        }
    }
}

// A scan prints its whole summary in the chosen language, errors and summary alike.
TEST(HeadlessCommand, SummaryOfAScanIsInOneLanguage)
{
    for (const char* language : {"de", "en"}) {
        SCOPED_TRACE(language);
        const bool german = QByteArray(language) == "de";
        Headless program(QString::fromLatin1(language), german ? "en_US.UTF-8" : "de_DE.UTF-8");
        QDir().mkpath(program.path(QStringLiteral("Projects/app")));
        QFile f(program.path(QStringLiteral("Projects/app/main.c")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'x'));
        f.close();

        const Outcome r = program.run({program.path(QStringLiteral("Projects"))});
        EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList expected = german
            ? QStringList{QStringLiteral("Ordner: "), QStringLiteral("Dateien: 1"), QStringLiteral("Unterordner: "),
                          QStringLiteral("Belegt: "), QStringLiteral("Dauer: ")}
            : QStringList{QStringLiteral("Folder: "), QStringLiteral("Files: 1"), QStringLiteral("Folders: "),
                          QStringLiteral("Allocated: "), QStringLiteral("Time: ")};
        const QStringList foreign = german
            ? QStringList{QStringLiteral("Folder: "), QStringLiteral("Files: "), QStringLiteral("Allocated: ")}
            : QStringList{QStringLiteral("Ordner: "), QStringLiteral("Dateien: "), QStringLiteral("Belegt: ")};
        for (const auto& line : expected)
            EXPECT_TRUE(r.out.contains(line)) << line.toStdString() << "\n" << r.out.toStdString();
        for (const auto& line : foreign)
            EXPECT_FALSE(r.out.contains(line)) << line.toStdString() << "\n" << r.out.toStdString();
    }
}

// A home laid out as here: the summary names what it found with sizes, largest first, and a
// folder name cannot send escape sequences to the terminal.
TEST(HeadlessCommand, SummaryListsTheFindingsOfAHomeLargestFirst)
{
    Headless program(QStringLiteral("en"));
    const auto write = [&](const QString& relative, qint64 bytes) {
        QDir().mkpath(QFileInfo(program.path(relative)).path());
        QFile f(program.path(relative));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(bytes, 'x'));
    };
    write(QStringLiteral(".cache/pip/http/a"), 300'000);
    write(QStringLiteral(".cache/thumbnails/large/t.png"), 90'000);
    write(QStringLiteral(".cache/evil\x1b[2J/x"), 20'000);
    write(QStringLiteral(".npm/_cacache/content/x"), 50'000);
    write(QStringLiteral(".config/google-chrome/Default/Cookies"), 8'000);
    write(QStringLiteral(".cache/google-chrome/Default/Cache/Cache_Data/x"), 400'000);
    write(QStringLiteral(".cache/Homebrew/downloads/x--jq--1.7.1.bottle.tar.gz"), 150'000);
    {
        QFile dirs(program.path(QStringLiteral(".config/user-dirs.dirs")));
        ASSERT_TRUE(dirs.open(QIODevice::WriteOnly));
        dirs.write("XDG_DOWNLOAD_DIR=\"$HOME/Ladungen\"\n");
    }
    write(QStringLiteral("Ladungen/film.mkv"), 900'000);

    const Outcome r = program.run({});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    const auto at = [&](const QString& start) {
        for (qsizetype i = 0; i < lines.size(); ++i)
            if (lines[i].startsWith(start))
                return i;
        return qsizetype(-1);
    };
    for (const char* expected : {"Junk & caches: ", "    pip: ", "    thumbnails: ", "    evil\\x1b[2J: ", "Browsers: 1",
                                 "  Google Chrome: "})
        EXPECT_GE(at(QString::fromUtf8(expected)), 0) << expected << "\n" << r.out.toStdString();
    // Largest first within the application caches.
    EXPECT_LT(at(QStringLiteral("    pip: ")), at(QStringLiteral("    thumbnails: ")));
    EXPECT_LT(at(QStringLiteral("    thumbnails: ")), at(QStringLiteral("    evil")));
    EXPECT_FALSE(r.out.contains(QChar(0x1b)));
    // The browser's cache counts in its own entry, not among the application caches.
    EXPECT_LT(at(QStringLiteral("    google-chrome")), 0) << r.out.toStdString();

    // The storage sources at their places here, largest first.
    const qsizetype sources = at(QStringLiteral("Storage sources: "));
    ASSERT_GE(sources, 0) << r.out.toStdString();
    EXPECT_NE(lines[sources], QStringLiteral("Storage sources: 0"));
    const qsizetype junk = at(QStringLiteral("Junk & caches: "));
    const auto sourceLine = [&](const char* name) {
        for (qsizetype i = sources + 1; i < junk; ++i)
            if (lines[i].startsWith(QStringLiteral("  ") + QString::fromUtf8(name) + QStringLiteral(": ")))
                return i;
        return qsizetype(-1);
    };
    for (const char* name : {"Downloads", "Chrome", "Homebrew", "npm"})
        EXPECT_GT(sourceLine(name), sources) << name << "\n" << r.out.toStdString();
    EXPECT_LT(sourceLine("Downloads"), sourceLine("Chrome"));
    EXPECT_LT(sourceLine("Chrome"), sourceLine("Homebrew"));
    EXPECT_LT(sourceLine("Homebrew"), sourceLine("npm"));
}

// The program's own files: what it could not keep is said on the error output, once, with
// where; a scan that did not enter the history fails the run.
TEST(HeadlessCommand, WhatCouldNotBeKeptIsSaidAndAnUnsavedHistoryFails)
{
    Headless program(QStringLiteral("en"));
    QDir().mkpath(program.path(QStringLiteral("Projects")));
    const QString data = program.path(QStringLiteral(".local/share/Drovenkel"));
    const QString history = data + QStringLiteral("/storage-snapshots2.json");
    QDir().mkpath(data);
    {
        QFile damaged(history);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        damaged.write("[{ not json");
    }

    // A damaged history is set aside, and the user hears under which name.
    Outcome r = program.run({program.path(QStringLiteral("Projects"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList aside = QDir(data).entryList({QStringLiteral("storage-snapshots2.json.unreadable-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("could not be read and was kept as"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(data + QLatin1Char('/') + aside[0])) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Scans in the history: 1"))) << r.out.toStdString();

    // The history's file replaced by a folder: the scan is not in the history, and the run fails.
    ASSERT_TRUE(QFile::remove(history));
    QDir().mkpath(history);
    r = program.run({program.path(QStringLiteral("Projects"))});
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("This scan was not saved in the history"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(history)) << r.err.toStdString();
    EXPECT_EQ(r.err.count(QStringLiteral("not saved in the history")), 1) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains(QStringLiteral("was kept as"))) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Scans in the history: 0"))) << r.out.toStdString();
}

// Output that cannot be written fails the program, as it fails the standard tools.
TEST(HeadlessCommand, AFullStandardOutputFailsTheRun)
{
    Headless program(QStringLiteral("en"));
    QDir().mkpath(program.path(QStringLiteral("Projects")));
    for (const QStringList& arguments : {QStringList{QStringLiteral("--help")}, QStringList{program.path(QStringLiteral("Projects"))}}) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        const Outcome r = program.run(arguments, QStringLiteral("/dev/full"));
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(QStringLiteral("write error"))) << r.err.toStdString();
    }
}

// A name with a line break stays on its line of the summary.
TEST(HeadlessCommand, ControlCharactersInNamesAreWrittenAsEscapes)
{
    Headless program(QStringLiteral("en"));
    const QString folder = program.path(QStringLiteral("two\nlines\x1b[31m"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const Outcome r = program.run({folder});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("two\\nlines\\x1b[31m"))) << r.out.toStdString();
    for (const QString& line : r.out.split(QLatin1Char('\n')))
        EXPECT_FALSE(line.startsWith(QStringLiteral("lines"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QChar(0x1b)));
}
