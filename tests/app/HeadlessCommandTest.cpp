// The headless program (drovenkel --headless) as a user runs it: its own folders, a chosen language, and the
// command line as typed.

#include "FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <fcntl.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>

namespace {

struct HeadlessOutcome {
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

    // The program's environment: the home, its folders and the languages.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral(".config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), m_home.filePath(QStringLiteral(".local/share")));
        env.insert(QStringLiteral("XDG_CACHE_HOME"), m_home.filePath(QStringLiteral(".cache")));
        env.insert(QStringLiteral("LANG"), m_systemLanguage);
        env.insert(QStringLiteral("LC_ALL"), m_systemLanguage);
        env.remove(QStringLiteral("LANGUAGE"));
        return env;
    }

    HeadlessOutcome run(const QStringList& arguments, const QString& standardOutputFile = {}) const
    {
        QProcess p;
        if (!standardOutputFile.isEmpty())
            p.setStandardOutputFile(standardOutputFile);
        p.setProcessEnvironment(environment());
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
            const HeadlessOutcome r = program.run(arguments);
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

        const HeadlessOutcome r = program.run({program.path(QStringLiteral("Projects"))});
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

    const HeadlessOutcome r = program.run({});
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

// A home with a Linuxbrew prefix as the installer leaves it and a libvirt disk image: the summary
// lists the packages and the disk with their sizes, and names the storage sources in the run's
// language, whether chosen in the settings or taken from the system.
TEST(HeadlessCommand, SummaryListsPackagesAndMachinesInTheRunsLanguage)
{
    const QString qemuImg = QStandardPaths::findExecutable(QStringLiteral("qemu-img"));
    if (qemuImg.isEmpty())
        GTEST_SKIP() << "qemu-img is not installed (Debian package qemu-utils): no disk image to find";
    struct Case {
        const char* language; // chosen in the settings; "" for the system's
        const char* system;
        QStringList expected;
    };
    const Case cases[] = {
        {"en", "de_DE.UTF-8",
         {QStringLiteral("Packages (Homebrew): 2"), QStringLiteral("  wget 1.24.5: 3.00 MB"), QStringLiteral("  jq 1.7.1: 1.00 MB"),
          QStringLiteral("Virtual machines: 0"), QStringLiteral("  Disk images no machine uses: 1"),
          QStringLiteral("  App caches: 5.00 MB")}},
        {"", "de_DE.UTF-8",
         {QStringLiteral("Pakete (Homebrew): 2"), QStringLiteral("  wget 1.24.5: 3,00 MB"), QStringLiteral("  jq 1.7.1: 1,00 MB"),
          QStringLiteral("Virtuelle Maschinen: 0"), QStringLiteral("  Festplatten-Images ohne Maschine: 1"),
          QStringLiteral("  App-Caches: 5,00 MB")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.system);
        Headless program(QString::fromLatin1(c.language), c.system);
        const auto write = [&](const QString& relative, const QByteArray& bytes) {
            QDir().mkpath(QFileInfo(program.path(relative)).path());
            QFile f(program.path(relative));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(bytes);
        };
        const auto link = [&](const QString& target, const QString& relative) {
            QDir().mkpath(QFileInfo(program.path(relative)).path());
            ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(program.path(relative)).constData()), 0);
        };
        write(QStringLiteral(".cache/pip/http/a"), QByteArray(5'000'000, 'p'));
        // The prefix: its brew, the formulae in the Cellar with their receipts, and the links
        // brew makes into them (which must not count twice).
        write(QStringLiteral(".linuxbrew/Homebrew/bin/brew"), "#!/bin/bash\n");
        link(QStringLiteral("../Homebrew/bin/brew"), QStringLiteral(".linuxbrew/bin/brew"));
        for (const auto& [name, version, bytes] : {std::tuple{"wget", "1.24.5", 3'000'000}, std::tuple{"jq", "1.7.1", 1'000'000}}) {
            const QString n = QString::fromLatin1(name);
            const QString keg = QStringLiteral("Cellar/%1/%2").arg(n, QString::fromLatin1(version));
            write(QStringLiteral(".linuxbrew/%1/bin/%2").arg(keg, n), QByteArray(bytes, 'b'));
            write(QStringLiteral(".linuxbrew/%1/INSTALL_RECEIPT.json").arg(keg),
                  R"({"homebrew_version":"4.4.0","installed_on_request":true,"time":1733990400,"runtime_dependencies":[]})");
            link(QStringLiteral("../") + keg, QStringLiteral(".linuxbrew/opt/") + n);
            link(QStringLiteral("../../../") + keg, QStringLiteral(".linuxbrew/var/homebrew/linked/") + n);
            link(QStringLiteral("../%1/bin/%2").arg(keg, n), QStringLiteral(".linuxbrew/bin/") + n);
        }
        const QString image = program.path(QStringLiteral(".local/share/libvirt/images/vm1.qcow2"));
        QDir().mkpath(QFileInfo(image).path());
        QProcess create;
        create.start(qemuImg, {QStringLiteral("create"), QStringLiteral("-q"), QStringLiteral("-f"), QStringLiteral("qcow2"), image,
                               QStringLiteral("1G")});
        ASSERT_TRUE(create.waitForFinished(30000));
        ASSERT_EQ(create.exitCode(), 0) << create.readAllStandardError().toStdString();

        const HeadlessOutcome r = program.run({});
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        const QStringList lines = r.out.split(QLatin1Char('\n'));
        for (const QString& expected : c.expected)
            EXPECT_TRUE(lines.contains(expected)) << expected.toStdString() << "\n" << r.out.toStdString();
        // Largest first; the disk with the space it takes, never nothing.
        EXPECT_LT(lines.indexOf(c.expected[1]), lines.indexOf(c.expected[2]));
        const qsizetype disk = lines.indexOf(c.expected[4]) + 1;
        ASSERT_LT(disk, lines.size()) << r.out.toStdString();
        EXPECT_TRUE(lines[disk].startsWith(QStringLiteral("    vm1.qcow2: "))) << r.out.toStdString();
        EXPECT_FALSE(lines[disk].endsWith(QStringLiteral(": 0 KB"))) << r.out.toStdString();
        // The other language's name of the caches is nowhere.
        EXPECT_FALSE(r.out.contains(c.expected[5] == QStringLiteral("  App caches: 5.00 MB") ? QStringLiteral("App-Caches")
                                                                                           : QStringLiteral("App caches")))
            << r.out.toStdString();
    }
}

// Packages and machines a home does not have: the summary says why instead of a count of nothing.
TEST(HeadlessCommand, AbsentPackageManagerIsSaidNotCounted)
{
    Headless program(QStringLiteral("en"));
    QDir().mkpath(program.path(QStringLiteral("Projects")));
    const HeadlessOutcome r = program.run({});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList lines = r.out.split(QLatin1Char('\n'));
    const qsizetype packages = lines.indexOf(QStringLiteral("Packages (Homebrew): Not available on this system"));
    ASSERT_GE(packages, 0) << r.out.toStdString();
    EXPECT_TRUE(lines[packages + 1].contains(QStringLiteral("Homebrew is not installed"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Packages (Homebrew): 0"))) << r.out.toStdString();
    // The caches folder named is this system's, not a Mac's.
    EXPECT_TRUE(r.out.contains(QStringLiteral("“~/.cache” does not exist"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QStringLiteral("Library/Caches"))) << r.out.toStdString();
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
    HeadlessOutcome r = program.run({program.path(QStringLiteral("Projects"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList aside = QDir(data).entryList({QStringLiteral("storage-snapshots2.json.unreadable-*")});
    ASSERT_EQ(aside.size(), 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("could not be read and was kept as"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(data + QLatin1Char('/') + aside[0])) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("Scans in the history: 1"))) << r.out.toStdString();

    // The next scan cannot be kept (the disk takes no more): the summary counts the one scan
    // the file still holds.
    {
        drovenkel::testing::FileSizeLimit full(static_cast<rlim_t>(QFileInfo(history).size()));
        r = program.run({program.path(QStringLiteral("Projects"))});
    }
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("This scan was not saved in the history"))) << r.err.toStdString();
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
        const HeadlessOutcome r = program.run(arguments, QStringLiteral("/dev/full"));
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
    const HeadlessOutcome r = program.run({folder});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QStringLiteral("two\\nlines\\x1b[31m"))) << r.out.toStdString();
    for (const QString& line : r.out.split(QLatin1Char('\n')))
        EXPECT_FALSE(line.startsWith(QStringLiteral("lines"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QChar(0x1b)));
}

// A folder named with bytes that are not UTF-8 is analysed as itself, by the program and by the
// bench; a folder that is not there fails both, and says so.
TEST(HeadlessCommand, AFolderNamedWithBytesThatAreNotTextIsScanned)
{
    Headless program(QStringLiteral("en"));
    const QByteArray parent = QFile::encodeName(program.path(QStringLiteral("odd")));
    const QByteArray folder = parent + "/b\xff\xfe";
    // The temporary folder cannot remove names that are not UTF-8 itself: taken down by their bytes.
    const auto takeDown = qScopeGuard([parent] {
        ::nftw(parent.constData(), [](const char* path, const struct stat*, int, FTW*) { return ::remove(path); }, 16,
               FTW_DEPTH | FTW_PHYS);
    });
    ASSERT_EQ(::mkdir(parent.constData(), 0755), 0);
    ASSERT_EQ(::mkdir(folder.constData(), 0755), 0);
    ASSERT_EQ(::mkdir((folder + "/in\xfe").constData(), 0755), 0);
    for (const QByteArray& file : {folder + "/a.bin", folder + "/in\xfe/c\xff.bin"}) {
        const int fd = ::open(file.constData(), O_WRONLY | O_CREAT, 0644);
        ASSERT_GE(fd, 0);
        const QByteArray data(256 * 1024, 'x');
        ASSERT_EQ(::write(fd, data.constData(), size_t(data.size())), data.size());
        ::close(fd);
    }
    // QProcess passes arguments as text; the shell hands the program the bytes themselves.
    const auto runWithFolder = [&](const QString& binary, const QStringList& before, const char* name) {
        QProcess p;
        p.setProcessEnvironment(program.environment());
        p.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"),
                                                       QStringLiteral("p=\"$1\"; shift; exec \"$@\" \"$p/$(printf '%1')\"")
                                                           .arg(QString::fromLatin1(name)),
                                                       QStringLiteral("sh"), QFile::decodeName(parent), binary}
                                               + before);
        EXPECT_TRUE(p.waitForFinished(120000));
        return HeadlessOutcome{p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1,
                       QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
    };
    const QString bench = QStringLiteral(DROVENKEL_BENCH_BINARY);
    const QString app = QStringLiteral(DROVENKEL_APP_BINARY);

    const HeadlessOutcome scanned = runWithFolder(bench, {QStringLiteral("scan")}, "b\\377\\376");
    ASSERT_EQ(scanned.exitCode, 0) << scanned.err.toStdString();
    const auto line = QJsonDocument::fromJson(scanned.out.toUtf8()).object();
    EXPECT_EQ(line.value(QStringLiteral("files")).toInteger(), 2) << scanned.out.toStdString();
    EXPECT_GE(line.value(QStringLiteral("bytes")).toInteger(), 512 * 1024) << scanned.out.toStdString();

    const HeadlessOutcome headless = runWithFolder(app, {QStringLiteral("--headless")}, "b\\377\\376");
    ASSERT_EQ(headless.exitCode, 0) << headless.err.toStdString();
    EXPECT_TRUE(headless.out.contains(QStringLiteral("Files: 2\n"))) << headless.out.toStdString();
    EXPECT_FALSE(headless.out.contains(QStringLiteral("Allocated: Zero KB"))) << headless.out.toStdString();
    // Printed as our files name such a path: its file URL, which leads back to the folder.
    EXPECT_TRUE(headless.out.contains(QStringLiteral("file://") + QFile::decodeName(parent) + QStringLiteral("/b%FF%FE")))
        << headless.out.toStdString();

    // The window, started with the folder, scans that folder and remembers its bytes.
    {
        QProcess window;
        QProcessEnvironment env = program.environment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QString runtime = program.path(QStringLiteral("run"));
        QDir().mkpath(runtime);
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        window.setProcessEnvironment(env);
        const QString cache = program.path(QStringLiteral(".local/share/Drovenkel/scan-cache.json"));
        // Nothing left from the headless runs: what is found now, the window wrote.
        QFile::remove(cache);
        QFile::remove(program.path(QStringLiteral(".config/Drovenkel/settings.json")));
        window.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exec \"$1\" \"$2/$(printf 'b\\377\\376')\""),
                                                 QStringLiteral("sh"), app, QFile::decodeName(parent)});
        ASSERT_TRUE(window.waitForStarted());
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(cache) && waited.elapsed() < 60000)
            window.waitForFinished(100);
        window.terminate();
        if (!window.waitForFinished(20000))
            window.kill();
        QFile settings(program.path(QStringLiteral(".config/Drovenkel/settings.json")));
        ASSERT_TRUE(settings.open(QIODevice::ReadOnly));
        const QJsonObject entries = QJsonDocument::fromJson(settings.readAll()).object();
        EXPECT_EQ(QByteArray::fromBase64(entries.value(QStringLiteral("drovenkel.lastScanBookmark"))[QStringLiteral("value")].toString().toLatin1()),
                  folder);
        QFile cached(cache);
        ASSERT_TRUE(cached.open(QIODevice::ReadOnly)) << window.readAllStandardError().toStdString();
        EXPECT_TRUE(cached.readAll().contains("b%FF%FE")) << "the cached results name the folder byte for byte";
    }

    for (const QString& binary : {bench, app}) {
        const HeadlessOutcome missing = runWithFolder(binary, {binary == bench ? QStringLiteral("scan") : QStringLiteral("--headless")},
                                              "gone\\377");
        EXPECT_NE(missing.exitCode, 0) << binary.toStdString() << missing.out.toStdString();
        EXPECT_FALSE(missing.err.isEmpty()) << binary.toStdString();
    }
}

namespace {

// One mistyped preference among good ones, as a hand-edited or damaged settings file holds it.
struct Mistyped {
    const char* key;
    const char* entry; // the JSON of the entry
};

QJsonObject settingsOf(const QString& file)
{
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << file.toStdString();
    return QJsonDocument::fromJson(f.readAll()).object();
}

} // namespace

// A preference of the wrong type falls back alone: the exclusions and every other preference
// stay, in the file and in effect, whether the program runs headless or with its window.
TEST(HeadlessCommand, AMistypedPreferenceFallsBackAloneThroughTheRealStart)
{
    const Mistyped table[] = {
        {"drovenkel.observedFolders", "5"},
        {"drovenkel.observedFolders", R"({"type": "integer", "value": 5})"},
        {"drovenkel.menuBar", R"({"type": "bool", "value": "yes"})"},
        {"drovenkel.fontFamily", R"({"type": "text", "value": ["mono"]})"},
        {"drovenkel.favorites", R"({"type": "data", "value": "not base64!"})"},
        {"drovenkel.seenInsightsCount", R"({"type": "integer", "value": 1.5e300})"},
        // A number among the excluded folders: the folders stay excluded.
        {"drovenkel.exclusionList", R"({"type": "list", "value": ["%1", 7]})"},
    };
    // The good entries, with the excluded folder unless the mistyped entry names it.
    const auto goodEntries = [](const QString& excluded, bool withExclusions = true) {
        QString entries = QStringLiteral(R"("drovenkel.language": {"type": "text", "value": "en"},
            "drovenkel.onboardingComplete": {"type": "bool", "value": true},
            "drovenkel.textSize": {"type": "text", "value": "large"},
            "drovenkel.agentQuitAlert": {"type": "bool", "value": false})");
        if (withExclusions)
            entries += QStringLiteral(R"(, "drovenkel.exclusionList": {"type": "list", "value": ["%1"]})").arg(excluded);
        return entries;
    };
    const auto checkKept = [](const QJsonObject& settings, const QString& excluded, const std::string& label) {
        EXPECT_EQ(settings.value(QStringLiteral("drovenkel.language"))[QStringLiteral("value")].toString(), QStringLiteral("en")) << label;
        EXPECT_TRUE(settings.value(QStringLiteral("drovenkel.onboardingComplete"))[QStringLiteral("value")].toBool()) << label;
        EXPECT_EQ(settings.value(QStringLiteral("drovenkel.textSize"))[QStringLiteral("value")].toString(), QStringLiteral("large")) << label;
        EXPECT_FALSE(settings.value(QStringLiteral("drovenkel.agentQuitAlert"))[QStringLiteral("value")].toBool(true)) << label;
        EXPECT_TRUE(settings.value(QStringLiteral("drovenkel.exclusionList"))[QStringLiteral("value")].toArray().contains(excluded))
            << label;
    };

    for (const Mistyped& bad : table) {
        Headless program(QString{});
        const QString projects = program.path(QStringLiteral("Projects"));
        const QString excluded = projects + QStringLiteral("/excluded");
        QDir().mkpath(excluded);
        for (const QString& file : {projects + QStringLiteral("/kept.txt"), excluded + QStringLiteral("/hidden.txt")}) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("data");
        }
        const QString settingsFile = program.path(QStringLiteral(".config/Drovenkel/settings.json"));
        {
            QFile f(settingsFile);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            const bool namesExclusions = QByteArray(bad.key) == "drovenkel.exclusionList";
            f.write((QStringLiteral("{") + goodEntries(excluded, !namesExclusions) + QStringLiteral(",\n\"") + QString::fromLatin1(bad.key)
                     + QStringLiteral("\": ") + QString::fromLatin1(bad.entry).replace(QStringLiteral("%1"), excluded) + QStringLiteral("}"))
                        .toUtf8());
        }
        const std::string label = std::string(bad.key) + " = " + bad.entry;
        const HeadlessOutcome r = program.run({projects});
        ASSERT_EQ(r.exitCode, 0) << label << r.err.toStdString();
        // English, as chosen, and the excluded folder left out of the walk.
        EXPECT_TRUE(r.out.contains(QStringLiteral("Files: 1\n"))) << label << r.out.toStdString();
        // Never told as a file that was replaced: the rest of it stays.
        EXPECT_FALSE(r.err.contains(QStringLiteral("a new file takes its place"))) << label << r.err.toStdString();
        checkKept(settingsOf(settingsFile), excluded, label);
    }

    // The window's start reads the same file: all the mistyped entries at once.
    Headless program(QString{});
    const QString projects = program.path(QStringLiteral("Projects"));
    const QString excluded = projects + QStringLiteral("/excluded");
    QDir().mkpath(excluded);
    const QString settingsFile = program.path(QStringLiteral(".config/Drovenkel/settings.json"));
    {
        QString entries = goodEntries(excluded);
        for (const Mistyped& bad : table)
            if (QByteArray(bad.key) != "drovenkel.exclusionList")
                entries += QStringLiteral(",\n\"") + QString::fromLatin1(bad.key) + QStringLiteral("\": ") + QString::fromLatin1(bad.entry);
        QFile f(settingsFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write((QStringLiteral("{") + entries + QStringLiteral("}")).toUtf8());
    }
    QProcess window;
    QProcessEnvironment env = program.environment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const QString runtime = program.path(QStringLiteral("run"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    window.setProcessEnvironment(env);
    window.start(QStringLiteral(DROVENKEL_APP_BINARY), {projects});
    ASSERT_TRUE(window.waitForStarted());
    // The window has started its scan once the folder is remembered.
    QElapsedTimer waited;
    waited.start();
    while (!settingsOf(settingsFile).contains(QStringLiteral("drovenkel.lastScanBookmark")) && waited.elapsed() < 60000)
        window.waitForFinished(100);
    window.terminate();
    if (!window.waitForFinished(20000))
        window.kill();
    const QJsonObject settings = settingsOf(settingsFile);
    EXPECT_TRUE(settings.contains(QStringLiteral("drovenkel.lastScanBookmark"))) << window.readAllStandardError().toStdString();
    checkKept(settings, excluded, "window");
}
