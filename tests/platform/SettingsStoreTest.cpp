/*
 * Exercises a settings store backed by one JSON file: typed round trips, reads under the wrong
 * type, damaged files and entries, and several stores writing the same file. A restart is imitated
 * by building another store on the same path, so what it reads can only have come from the disk.
 * Where damage matters, the store gets a recording log, and the captured context is compared with
 * the file names found in the temporary folder. The raw file helpers go around the store, so a
 * test can plant exact bytes and later prove that they were kept.
 */
#include "platform/SettingsStore.h"

#include "platform/DiagnosticLog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <thread>

using namespace drovenkel;

namespace {

struct Recorded {
    QString message;
    LogContext context;
};

// Keeps message and context in call order and drops level and category, so `events.back()` is the
// latest report. Stores take it by pointer; the tests declare it before the store so that it
// outlives it.
class RecordingLog : public DiagnosticLog {
public:
    void log(DiagnosticLevel, const QString&, const QString& message, const LogContext& context) override
    {
        events.push_back({message, context});
    }
    std::vector<Recorded> events;
};

// A file that cannot be opened gives the same empty array as an empty file. The callers compare
// with non-empty content, so a missing file still fails their check.
QByteArray readSettingsFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The assertion returns from this helper alone, and the calling test runs on after a failed open.
// On success the destructor of `f` closes the file, so the bytes are written out before a store
// reads them.
void writeSettingsFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives bare file names, not paths: callers join them with the folder to read them, and compare
// them directly with the logged `movedTo`.
QStringList setAside(const QString& dir)
{
    return QDir(dir).entryList({QStringLiteral("settings.json.unreadable-*")}, QDir::Files);
}

} // namespace

TEST(SettingsStore, TypedValuesSurviveARestart)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        // The inner scope ends this store before the second one opens the file, as the end of a
        // run would.
        SettingsStore s(path);
        s.setBool(QStringLiteral("drovenkel.menuBar"), true);
        // This is 2^53 + 1, which a double cannot hold: it would come back as 9007199254740992.
        // The check passes only if the number keeps its full integer precision on the way through
        // JSON.
        s.setInteger(QStringLiteral("drovenkel.count"), 9007199254740993LL);
        s.setDouble(QStringLiteral("drovenkel.ratio"), 0.25);
        s.setString(QStringLiteral("drovenkel.language"), QStringLiteral("de"));
        // The explicit length is needed because the literal begins with a zero byte; without it
        // the array would be empty. 0xff is no valid UTF-8 either, so the bytes cannot pass as
        // plain text.
        s.setData(QStringLiteral("drovenkel.blob"), QByteArray("\x00\x01\xff", 3));
        s.setStringList(QStringLiteral("drovenkel.exclusionList"), {QStringLiteral("/a"), QStringLiteral("/b")});
        s.setStringMap(QStringLiteral("drovenkel.map"), {{QStringLiteral("k"), QStringLiteral("v")}});
    }
    SettingsStore s(path);
    EXPECT_EQ(s.boolValue(QStringLiteral("drovenkel.menuBar")), true);
    EXPECT_EQ(s.integerValue(QStringLiteral("drovenkel.count")), 9007199254740993LL);
    EXPECT_EQ(s.doubleValue(QStringLiteral("drovenkel.ratio")), 0.25);
    EXPECT_EQ(s.stringValue(QStringLiteral("drovenkel.language")), QStringLiteral("de"));
    EXPECT_EQ(s.dataValue(QStringLiteral("drovenkel.blob")), QByteArray("\x00\x01\xff", 3));
    EXPECT_EQ(s.stringListValue(QStringLiteral("drovenkel.exclusionList"))->size(), 2);
    EXPECT_EQ(s.stringMapValue(QStringLiteral("drovenkel.map"))->value(QStringLiteral("k")), QStringLiteral("v"));
}

TEST(SettingsStore, WrongTypesReadAsAbsent)
{
    // Braces matter here: `SettingsStore s(QString())` would declare a function instead of an
    // object.
    SettingsStore s{QString()};
    s.setString(QStringLiteral("k"), QStringLiteral("hello"));
    // Each getter returns an optional, so a stored text asked for as another type looks just like
    // a key that was never set, with no conversion tried.
    EXPECT_FALSE(s.dataValue(QStringLiteral("k")));
    EXPECT_FALSE(s.integerValue(QStringLiteral("k")));
    EXPECT_FALSE(s.boolValue(QStringLiteral("k")));
    EXPECT_FALSE(s.stringListValue(QStringLiteral("k")));
    EXPECT_FALSE(s.stringValue(QStringLiteral("missing")));
}

TEST(SettingsStore, UnreadableFileIsSetAsideNotOverwritten)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ not json");
    // Closed before the store is built, so that the constructor finds all the bytes on the disk.
    f.close();
    RecordingLog log;
    SettingsStore s(path, &log);
    // The one event is there before any write: the constructor itself reads the file, sets it
    // aside and reports it.
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].context.value(QStringLiteral("file")), QStringLiteral("settings.json"));
    EXPECT_FALSE(log.events[0].context.value(QStringLiteral("reason")).isEmpty());
    EXPECT_TRUE(log.events[0].context.value(QStringLiteral("movedTo")).startsWith(QStringLiteral("settings.json.unreadable-")));
    s.setBool(QStringLiteral("x"), true);
    const auto entries = QDir(dir.path()).entryList(QDir::Files);
    // The write made a new settings.json beside the file set aside, which makes two. A visible
    // temporary file left behind would make three.
    ASSERT_EQ(entries.size(), 2);
    bool keptOld = false;
    for (const auto& e : entries) {
        if (e.startsWith(QStringLiteral("settings.json.unreadable-"))) {
            QFile old(dir.filePath(e));
            ASSERT_TRUE(old.open(QIODevice::ReadOnly));
            keptOld = old.readAll() == "{ not json";
        }
    }
    EXPECT_TRUE(keptOld);
}

// An entry that cannot be read is never dropped without a trace: before the first write that
// would lose it, the whole file is kept aside as it was, and the log names the key and why.
TEST(SettingsStore, MalformedEntriesAreKeptAsideBeforeTheWriteThatWouldDropThem)
{
    // `entry` is raw JSON put in as the value of one key, and `reasonMentions` is a word the
    // logged reason must contain.
    struct Case {
        const char* what;
        const char* entry;
        const char* reasonMentions;
        bool textsKept = false; // a list or map keeps its texts, without the rest
    };
    // The rows cover a wrong shape, a wrong type and a value out of range. For example,
    // 18446744073709551615 is 2^64 - 1, while a signed 64-bit integer ends at 9223372036854775807.
    const Case cases[] = {
        {"unknown type", R"({"type": "colour", "value": "red"})", "colour"},
        {"type and value disagree", R"({"type": "bool", "value": "yes"})", "bool"},
        {"missing value", R"({"type": "text"})", "value"},
        {"list of numbers", R"({"type": "list", "value": [1, 2]})", "list", true},
        {"list with a number", R"({"type": "list", "value": ["/home/anna/keep", 2]})", "list", true},
        {"map with a number", R"({"type": "map", "value": {"a": 1, "b": "/home/anna/keep"}})", "map", true},
        {"data that is not base64", R"({"type": "data", "value": "not base64!"})", "base64"},
        {"fractional integer", R"({"type": "integer", "value": 1.5})", "integer"},
        {"integer beyond 64 bits", R"({"type": "integer", "value": 18446744073709551615})", "integer"},
        {"not an entry", R"(["/home/anna/keep"])", "type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("settings.json"));
        // The damaged entry stands beside a valid one, so each row also shows that one bad entry
        // does not cost its neighbour. The result is valid JSON as a whole; only the entry is
        // wrong.
        const QByteArray original = QByteArray(R"({"drovenkel.exclusionList": )") + c.entry
            + R"(, "drovenkel.menuBar": {"type": "bool", "value": true}})";
        writeSettingsFile(path, original);
        RecordingLog log;
        SettingsStore s(path, &log);
        if (!c.textsKept) {
            EXPECT_FALSE(s.contains(QStringLiteral("drovenkel.exclusionList")));
        } else {
            const QVariant kept = s.value(QStringLiteral("drovenkel.exclusionList"));
            // In the map row the text sits under "b" and the number under "a", so "b" is looked up
            // and wrapped in a list. That lets one comparison serve both lists and maps.
            const QStringList texts = kept.typeId() == QMetaType::QVariantMap ? QStringList(kept.toMap().value(QStringLiteral("b")).toString())
                                                                                : kept.toStringList();
            // `["/home/anna/keep", 2]` must leave one text, while `[1, 2]` must leave an empty
            // list.
            EXPECT_EQ(texts, QByteArray(c.entry).contains("keep") ? QStringList{QStringLiteral("/home/anna/keep")} : QStringList{});
        }
        EXPECT_EQ(s.boolValue(QStringLiteral("drovenkel.menuBar")), true);
        EXPECT_EQ(readSettingsFile(path), original); // reading changes nothing

        // The key written has nothing to do with the damaged one: any write puts the whole file
        // anew, so this is the one that would lose the entry.
        s.setInteger(QStringLiteral("drovenkel.seenInsights"), 3);
        const QStringList aside = setAside(dir.path());
        // An assertion rather than an expectation, because `aside[0]` is read next.
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(readSettingsFile(dir.filePath(aside[0])), original);
        ASSERT_FALSE(log.events.empty());
        const auto& line = log.events.back();
        EXPECT_EQ(line.context.value(QStringLiteral("key")), QStringLiteral("drovenkel.exclusionList"));
        EXPECT_EQ(line.context.value(QStringLiteral("movedTo")), aside[0]);
        EXPECT_TRUE(line.context.value(QStringLiteral("reason")).contains(QString::fromLatin1(c.reasonMentions)))
            << line.context.value(QStringLiteral("reason")).toStdString();

        // Once kept aside, later writes go on normally.
        s.setBool(QStringLiteral("drovenkel.menuBar"), false);
        // Still one: the second write finds no damaged entry left in the file, so no further copy
        // is made.
        EXPECT_EQ(setAside(dir.path()).size(), 1);
        // A fresh store shows that both writes reached the file and not just the memory of `s`.
        SettingsStore reread(path);
        EXPECT_EQ(reread.boolValue(QStringLiteral("drovenkel.menuBar")), false);
        EXPECT_EQ(reread.integerValue(QStringLiteral("drovenkel.seenInsights")), 3);
    }

    // A file without such entries is never set aside.
    QTemporaryDir dir;
    SettingsStore s(dir.filePath(QStringLiteral("settings.json")));
    // Bytes that are no text must count as a well-formed entry, or the next write would set the
    // file aside.
    s.setData(QStringLiteral("drovenkel.blob"), QByteArray("\x00\xff", 2));
    s.setBool(QStringLiteral("drovenkel.menuBar"), true);
    EXPECT_TRUE(setAside(dir.path()).isEmpty());
}

// Two runs at once (two stores on one file, as two processes have): a write changes only its
// own key and keeps what the other run wrote meanwhile.
TEST(SettingsStore, TwoStoresOnOneFileKeepEachOthersChanges)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    // Both stores open before anything is written, so neither starts with the other's values. If a
    // store wrote back only what it had loaded, the later write would erase the earlier one.
    SettingsStore window(path);
    SettingsStore headless(path);
    window.setString(QStringLiteral("drovenkel.language"), QStringLiteral("en"));
    headless.setStringList(QStringLiteral("drovenkel.lastScans"), {QStringLiteral("/data")});
    window.setBool(QStringLiteral("drovenkel.menuBar"), true);
    // Removing a key that does not exist must not bring back an older state of the file either.
    headless.remove(QStringLiteral("drovenkel.nothing"));

    SettingsStore reread(path);
    EXPECT_EQ(reread.stringValue(QStringLiteral("drovenkel.language")), QStringLiteral("en"));
    EXPECT_EQ(reread.stringListValue(QStringLiteral("drovenkel.lastScans")), QStringList{QStringLiteral("/data")});
    EXPECT_EQ(reread.boolValue(QStringLiteral("drovenkel.menuBar")), true);
    // A write brings the writer up to date with the file.
    EXPECT_EQ(window.stringListValue(QStringLiteral("drovenkel.lastScans")), QStringList{QStringLiteral("/data")});

    // At the same moment from two threads, each with its own store.
    const auto run = [&](const QString& prefix) {
        // The threads share only the file, not a store. Their prefixes keep the keys apart, so all
        // 80 must survive; a read and write that another thread could interrupt would lose some of
        // them.
        SettingsStore own(path);
        for (int i = 0; i < 40; ++i)
            own.setInteger(prefix + QString::number(i), i);
    };
    std::thread a(run, QStringLiteral("a."));
    std::thread b(run, QStringLiteral("b."));
    // Both threads are joined before the file is read again, and before `path`, which `run` holds
    // by reference, goes away.
    a.join();
    b.join();
    SettingsStore after(path);
    for (int i = 0; i < 40; ++i) {
        EXPECT_EQ(after.integerValue(QStringLiteral("a.") + QString::number(i)), i);
        EXPECT_EQ(after.integerValue(QStringLiteral("b.") + QString::number(i)), i);
    }
    // A key written before the threads began must have outlived their 80 writes too.
    EXPECT_EQ(after.stringValue(QStringLiteral("drovenkel.language")), QStringLiteral("en"));
}
