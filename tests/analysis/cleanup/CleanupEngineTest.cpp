#include "analysis/cleanup/CleanupEngine.h"

#include "platform/TrashFixture.h"
#include "core/JsonCoding.h"
#include "platform/PathNormalization.h"
#include "platform/SettingsStore.h"
#include "scan/ExclusionList.h"

#include <QFile>
#include <QLocale>
#include <functional>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <gmock/gmock.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

struct Event {
    DiagnosticLevel level;
    QString message;
    LogContext context;
};

class RecordingLog : public DiagnosticLog {
public:
    void log(DiagnosticLevel level, const QString&, const QString& message, const LogContext& context) override
    {
        events.push_back({level, message, context});
    }
    QStringList messages() const
    {
        QStringList out;
        for (const auto& e : events)
            out << e.message;
        return out;
    }
    // Whether any event's context holds `text` in a key or a value.
    bool mentions(const QString& text) const
    {
        for (const auto& e : events)
            for (auto it = e.context.begin(); it != e.context.end(); ++it)
                if (it.key().contains(text) || it.value().contains(text))
                    return true;
        return false;
    }
    std::vector<Event> events;
};

QUrl urlOf(const QByteArray& path)
{
    return fileUrlFromNativePath(path);
}

class CleanupEngineTest : public TrashTest {
protected:
    void SetUp() override
    {
        TrashTest::SetUp();
        m_savedLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        ASSERT_TRUE(makeDir(path("home")));
        ASSERT_TRUE(makeDir(path("home/work")));
    }
    void TearDown() override
    {
        QLocale::setDefault(m_savedLocale);
        TrashTest::TearDown();
    }

    QByteArray home() const { return path("home"); }
    QByteArray userTrash() const { return path("home/.local/share/Trash"); }

    CleanupEngine engine()
    {
        CleanupEngine::Environment env;
        env.guard = {QFile::decodeName(home()), &m_exclusions, nullptr};
        env.trash = FreedesktopTrash({userTrash(), ::geteuid(), [] { return kNow; }});
        env.log = &m_log;
        env.now = [] { return Date::fromSecondsSince1970(double(kNow)); };
        return CleanupEngine(
            [this](const CleanupRecord& r) {
                if (m_failSave)
                    throw std::runtime_error("disk full");
                m_saved.push_back(r);
            },
            std::move(env));
    }

    CleanupEngine::Outcome clean(const std::vector<CleanupItem>& items)
    {
        return engine().cleanup(items, QStringLiteral("downloads"), QStringLiteral("old-files"), QStringLiteral("Alte Dateien"));
    }

    QByteArray file(const QByteArray& relative, const QByteArray& content = "data")
    {
        const QByteArray p = path("home/" + relative);
        EXPECT_TRUE(writeFile(p, content)) << p.constData();
        return p;
    }

    QSet<QByteArray> trashedOriginals() const
    {
        QSet<QByteArray> out;
        for (const auto& e : FreedesktopTrash::entries(userTrash()))
            out << e.originalPath;
        return out;
    }

    // A folder whose entries cannot be moved out: read-only for the user; for root, whom
    // permissions do not stop, immutable. False when the file system cannot do that.
    bool lock(const QByteArray& dir)
    {
        if (::geteuid() != 0)
            return ::chmod(dir.constData(), 0555) == 0;
        if (!setImmutable(dir, true))
            return false;
        m_locked << dir;
        return true;
    }
    void unlock()
    {
        for (const auto& dir : m_locked)
            setImmutable(dir, false);
        m_locked.clear();
    }
    static bool setImmutable(const QByteArray& dir, bool on)
    {
        const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int flags = 0;
        bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
    }

    SettingsStore m_settings{QString()};
    ExclusionList m_exclusions{m_settings};
    RecordingLog m_log;
    std::vector<CleanupRecord> m_saved;
    bool m_failSave = false;
    QLocale m_savedLocale;
    QList<QByteArray> m_locked;
};

} // namespace

TEST_F(CleanupEngineTest, AnEmptyRequestDoesNothing)
{
    const auto out = clean({});
    EXPECT_TRUE(out.trashed.empty());
    EXPECT_TRUE(out.failed.empty());
    EXPECT_FALSE(out.record);
    EXPECT_TRUE(m_log.events.empty());
    EXPECT_TRUE(m_saved.empty());
}

// A refused or missing item fails alone, with its reason; everything else of the request moves.
TEST_F(CleanupEngineTest, ARefusedOrMissingItemFailsAloneAndTheRestMoves)
{
    std::vector<CleanupItem> items;
    for (int i = 0; i < 8; ++i)
        items.push_back({QUrl::fromLocalFile(QFile::decodeName(file("work/f" + QByteArray::number(i)))), 100});
    ASSERT_TRUE(makeDir(path("home/Documents")));
    items.insert(items.begin() + 3, {urlOf(path("home/Documents")), 1});
    items.push_back({urlOf(path("home/work/gone")), 1});

    const auto out = clean(items);
    EXPECT_EQ(out.trashed.size(), 8u);
    EXPECT_EQ(out.bytesFreed, 800);
    ASSERT_TRUE(out.record);
    EXPECT_EQ(out.record->itemCount, 8);
    ASSERT_EQ(out.failed.size(), 2u);
    EXPECT_EQ(out.failed[0].url, items[3].url);
    EXPECT_EQ(out.failed[0].reason, QStringLiteral("Geschützter Nutzer-Ordner"));
    EXPECT_EQ(out.failed[1].url, items.back().url);
    EXPECT_EQ(out.failed[1].reason, QStringLiteral("Der Pfad \"gone\" existiert nicht (mehr)."));
    EXPECT_THAT(m_log.messages(), ElementsAre(QStringLiteral("Löschen durch PathGuard verhindert"),
                                              QStringLiteral("Einträge bei der Vorprüfung abgelehnt"),
                                              QStringLiteral("Aufräumen abgeschlossen")));
    EXPECT_FALSE(m_log.mentions(QStringLiteral("Documents"))); // the log names no file of the user's
    EXPECT_EQ(m_log.events[1].context.value(QStringLiteral("abgelehnt")), QStringLiteral("2"));
    EXPECT_EQ(m_log.events[1].context.value(QStringLiteral("gesamt")), QStringLiteral("10"));
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(exists(path("home/work/f" + QByteArray::number(i))));
    EXPECT_TRUE(exists(path("home/Documents")));
    ASSERT_EQ(m_saved.size(), 1u);
}

// A Trash whose files/ cannot be written is named as the cause, not the item's own folder.
TEST_F(CleanupEngineTest, ATrashThatCannotBeWrittenIsNamedAsTheCause)
{
    const QByteArray a = file("work/a.bin");
    ASSERT_TRUE(clean({{urlOf(file("work/first")), 1}}).failed.empty()); // the Trash exists now
    if (!lock(userTrash() + "/files"))
        GTEST_SKIP() << "this file system cannot make a folder read-only for root";
    const auto out = clean({{urlOf(a), 300}});
    unlock();
    ASSERT_EQ(out.failed.size(), 1u);
    EXPECT_TRUE(out.failed[0].reason.contains(QStringLiteral("Der Papierkorb (") + QFile::decodeName(userTrash())))
        << out.failed[0].reason.toStdString();
    EXPECT_FALSE(out.failed[0].reason.contains(QStringLiteral("aus seinem Ordner"))) << out.failed[0].reason.toStdString();
    EXPECT_TRUE(exists(a));
}

TEST_F(CleanupEngineTest, AFailedMoveAffectsOnlyItsItemAndTheRecordCountsWhatMoved)
{
    ASSERT_TRUE(makeDir(path("home/locked")));
    const QByteArray a = file("work/a.bin"), b = file("locked/b.bin"), c = file("work/c.bin");
    if (!lock(path("home/locked")))
        GTEST_SKIP() << "this file system cannot make a folder read-only for root";
    const auto out = clean({{urlOf(a), 300}, {urlOf(b), 500}, {urlOf(c), -7}});
    unlock();

    EXPECT_THAT(out.trashed, ElementsAre(urlOf(a), urlOf(c)));
    ASSERT_EQ(out.failed.size(), 1u);
    EXPECT_EQ(out.failed[0].url, urlOf(b));
    EXPECT_THAT(out.failed[0].reason.toStdString(), StartsWith("Konnte \"b.bin\" nicht in den Papierkorb verschieben. "));
    EXPECT_EQ(out.bytesFreed, 300); // a negative size counts 0
    EXPECT_TRUE(exists(b));
    EXPECT_EQ(trashedOriginals(), (QSet<QByteArray>{a, c}));

    ASSERT_TRUE(out.record);
    EXPECT_TRUE(out.recordSaved);
    EXPECT_EQ(out.record->itemCount, 2);
    EXPECT_EQ(out.record->bytesFreed, 300);
    EXPECT_EQ(out.record->sourceID, QStringLiteral("downloads"));
    EXPECT_EQ(out.record->categoryID, QStringLiteral("old-files"));
    EXPECT_EQ(out.record->displayName, QStringLiteral("Alte Dateien"));
    EXPECT_TRUE(out.record->movedToTrash);
    ASSERT_EQ(m_saved.size(), 1u);
    EXPECT_EQ(m_saved[0].id, out.record->id);

    EXPECT_THAT(m_log.messages(), ElementsAre(QStringLiteral("Fehler aufgetreten"), QStringLiteral("Aufräumen abgeschlossen")));
    EXPECT_EQ(m_log.events[0].level, DiagnosticLevel::error);
    EXPECT_FALSE(m_log.mentions(QStringLiteral("b.bin")));
    EXPECT_EQ(m_log.events[1].context.value(QStringLiteral("items")), QStringLiteral("2"));
    EXPECT_EQ(m_log.events[1].context.value(QStringLiteral("bytes")), QStringLiteral("300"));
    EXPECT_EQ(m_log.events[1].context.value(QStringLiteral("category")), QStringLiteral("old-files"));
}

TEST_F(CleanupEngineTest, WhenEveryMoveFailsThereIsNoRecord)
{
    ASSERT_TRUE(makeDir(path("home/locked")));
    const QByteArray a = file("locked/a"), b = file("locked/b");
    if (!lock(path("home/locked")))
        GTEST_SKIP() << "this file system cannot make a folder read-only for root";
    const auto out = clean({{urlOf(a), 1}, {urlOf(b), 1}});
    unlock();
    EXPECT_TRUE(out.trashed.empty());
    EXPECT_EQ(out.failed.size(), 2u);
    EXPECT_FALSE(out.record);
    EXPECT_TRUE(m_saved.empty());
    EXPECT_THAT(m_log.messages(), ElementsAre(QStringLiteral("Fehler aufgetreten"), QStringLiteral("Fehler aufgetreten")));
}

TEST_F(CleanupEngineTest, ARecordThatCouldNotBeSavedIsStillReturnedAndSaysSo)
{
    m_failSave = true;
    const auto out = clean({{urlOf(file("work/x")), 10}});
    ASSERT_TRUE(out.record);
    EXPECT_FALSE(out.recordSaved);
    EXPECT_THAT(m_log.messages(), ElementsAre(QStringLiteral("Bereinigungsprotokoll konnte nicht gespeichert werden"),
                                              QStringLiteral("Aufräumen abgeschlossen")));
    EXPECT_EQ(m_log.events[0].context.value(QStringLiteral("error")), QStringLiteral("disk full"));
    EXPECT_EQ(m_log.events[0].level, DiagnosticLevel::warning);
}

// A folder and what it holds, or one item twice: everything ends up in the Trash once, and
// its bytes count once.
TEST_F(CleanupEngineTest, ItemsInsideAnotherItemGoWithIt)
{
    const struct {
        const char* name;
        std::vector<QByteArray> items; // relative to home/work
    } cases[] = {
        {"folder first", {"dir", "dir/inner.txt"}},
        {"folder last", {"dir/inner.txt", "dir/"}},
        {"twice", {"dir/inner.txt", "dir/inner.txt"}},
        {"three levels", {"dir/sub/deep.txt", "dir", "dir/sub"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(makeDir(path("home/work/dir")));
        ASSERT_TRUE(makeDir(path("home/work/dir/sub")));
        file("work/dir/inner.txt");
        file("work/dir/sub/deep.txt");
        std::vector<CleanupItem> items;
        for (const auto& rel : c.items)
            items.push_back({urlOf(path("home/work/") + rel), rel.startsWith("dir/") && rel.size() > 4 ? 10 : 1000});
        const auto out = clean(items);
        EXPECT_TRUE(out.failed.empty()) << (out.failed.empty() ? "" : out.failed[0].reason.toStdString());
        // Named twice is one item.
        const size_t distinct = QSet<QByteArray>(c.items.begin(), c.items.end()).size();
        EXPECT_EQ(out.trashed.size(), distinct);
        const bool hasFolder = std::any_of(c.items.begin(), c.items.end(), [](const QByteArray& r) { return r == "dir" || r == "dir/"; });
        EXPECT_EQ(out.bytesFreed, hasFolder ? 1000 : 10);
        EXPECT_FALSE(exists(path("home/work/dir/inner.txt")));
        ASSERT_TRUE(out.record);
        EXPECT_EQ(out.record->itemCount, qint64(distinct));
        ::rmdir(path("home/work/dir").constData());
    }
    EXPECT_TRUE(std::none_of(m_log.events.begin(), m_log.events.end(), [](const Event& e) { return e.level == DiagnosticLevel::error; }));
}

TEST_F(CleanupEngineTest, AnItemInsideAFolderThatCouldNotMoveIsMovedItself)
{
    ASSERT_TRUE(makeDir(path("home/locked")));
    ASSERT_TRUE(makeDir(path("home/locked/dir")));
    const QByteArray inner = file("locked/dir/inner");
    if (!lock(path("home/locked")))
        GTEST_SKIP() << "this file system cannot make a folder read-only for root";
    const auto out = clean({{urlOf(path("home/locked/dir")), 100}, {urlOf(inner), 10}});
    unlock();
    ASSERT_EQ(out.failed.size(), 1u);
    EXPECT_EQ(out.failed[0].url, urlOf(path("home/locked/dir")));
    EXPECT_THAT(out.trashed, ElementsAre(urlOf(inner)));
    EXPECT_EQ(out.bytesFreed, 10);
}

TEST_F(CleanupEngineTest, AnItemThatIsNoLongerTheScannedFileIsRefused)
{
    const QByteArray p = file("work/report.pdf", "scanned");
    struct stat before;
    ASSERT_EQ(::lstat(p.constData(), &before), 0);
    const ExpectedFile scanned{{before.st_dev, before.st_ino}, qint64(before.st_blocks) * 512};
    // Replaced by another file of the same name since the scan.
    ASSERT_EQ(::rename(p.constData(), path("home/work/kept").constData()), 0);
    file("work/report.pdf", "someone else's");
    const QByteArray other = file("work/other");

    CleanupItem item{urlOf(p), 7};
    item.expected = scanned;
    const auto out = clean({item, {urlOf(other), 1}});
    EXPECT_THAT(out.trashed, ElementsAre(urlOf(other))); // the other item is not held back
    ASSERT_EQ(out.failed.size(), 1u);
    EXPECT_EQ(out.failed[0].reason, QStringLiteral("\"report.pdf\" ist nicht mehr die Datei, die die Analyse gefunden hat."));
    EXPECT_EQ(readFile(p), "someone else's");
    EXPECT_FALSE(exists(other));

    // The same file, still there: it moves.
    item.url = urlOf(path("home/work/kept"));
    EXPECT_EQ(clean({item}).trashed.size(), 1u);
}

// A scan result knows its file by inode and allocated size, without the device: a path that
// names another file, or the same file grown or shrunk, is refused with the whole request.
TEST_F(CleanupEngineTest, AResultsFileIsKnownByInodeAndSize)
{
    const auto scannedOf = [](const QByteArray& p, bool withSize = true) {
        struct stat st;
        EXPECT_EQ(::lstat(p.constData(), &st), 0);
        return CleanupItem::Scanned{st.st_ino, withSize ? std::optional<qint64>(qint64(st.st_blocks) * 512) : std::nullopt};
    };
    struct Case {
        const char* what;
        std::function<void(const QByteArray& p)> change; // after the scan
        bool withSize;
        bool moves;
    };
    const Case cases[] = {
        {"unchanged", [](const QByteArray&) {}, true, true},
        {"replaced by another file of the same name",
         [this](const QByteArray& p) {
             ASSERT_EQ(::rename(p.constData(), path("home/work/elsewhere").constData()), 0);
             file("work/report.pdf", "someone else's");
         },
         true, false},
        {"the same file grown", [](const QByteArray& p) { ASSERT_TRUE(writeFile(p, QByteArray(256 * 1024, 'x'))); }, true,
         false},
        {"the same file grown, size not known", [](const QByteArray& p) { ASSERT_TRUE(writeFile(p, QByteArray(256 * 1024, 'x'))); },
         false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(QString::fromUtf8(path("home/work/elsewhere")));
        const QByteArray p = file("work/report.pdf", "scanned");
        CleanupItem item{urlOf(p), 7};
        item.scanned = scannedOf(p, c.withSize);
        c.change(p);
        const QByteArray now = readFile(p);
        const QByteArray other = file("work/other");
        const auto out = clean({item, {urlOf(other), 1}});
        if (c.moves) {
            EXPECT_EQ(out.trashed.size(), 2u);
            EXPECT_FALSE(exists(p));
            continue;
        }
        EXPECT_THAT(out.trashed, ElementsAre(urlOf(other)));
        ASSERT_EQ(out.failed.size(), 1u);
        EXPECT_EQ(out.failed[0].reason, QStringLiteral("\"report.pdf\" ist nicht mehr die Datei, die die Analyse gefunden hat."));
        EXPECT_EQ(readFile(p), now);
        EXPECT_FALSE(exists(other));
        QFile::remove(QString::fromUtf8(p));
        QFile::remove(QString::fromUtf8(other));
    }
}

TEST_F(CleanupEngineTest, FailureTextsFollowTheLanguageShown)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    ASSERT_TRUE(makeDir(path("home/Documents")));
    const auto out = clean({{urlOf(path("home/Documents")), 1}, {urlOf(path("home/work/gone")), 1}});
    ASSERT_EQ(out.failed.size(), 2u);
    EXPECT_EQ(out.failed[0].reason, QStringLiteral("Protected user folder"));
    EXPECT_EQ(out.failed[1].reason, QStringLiteral("The path \"gone\" no longer exists."));
    // The log keeps the system's own words.
    EXPECT_EQ(m_log.events[0].context.value(QStringLiteral("reason")), QStringLiteral("Geschützter Nutzer-Ordner"));
}

// One request per row: what the engine does with hostile names and places.
TEST_F(CleanupEngineTest, HostileItems)
{
    const QByteArray longName(255, 'L');
    ASSERT_TRUE(makeDir(path("home/a")));
    ASSERT_TRUE(makeDir(path("home/b")));
    ASSERT_TRUE(makeDir(path("home/locked")));
    ASSERT_TRUE(makeDir(path("home/.local")));
    ASSERT_TRUE(makeDir(path("home/.local/share")));
    struct Case {
        const char* name;
        std::vector<QByteArray> items; // absolute paths
        std::optional<QString> reasonStart; // none: all moved
    };
    const std::vector<Case> cases{
        {"newline in the name", {file("work/line\nbreak")}, std::nullopt},
        {"not UTF-8", {file("work/\xFF\xFE bytes")}, std::nullopt},
        {"255-byte names whose trash names collide", {file("a/" + longName), file("b/" + longName)}, std::nullopt},
        {"vanished", {path("home/work/vanished")}, QStringLiteral("Der Pfad \"vanished\" existiert nicht (mehr).")},
        {"the Trash itself", {userTrash()}, QStringLiteral("Geschützter Nutzer-Ordner")},
        {"inside the Trash", {userTrash() + "/files"}, QStringLiteral("Geschützter Nutzer-Ordner")},
        {"a volume's trash", {path(".Trash-1000")}, QStringLiteral("Geschützter Nutzer-Ordner")},
        {"the root", {"/"}, QStringLiteral("Wurzel- oder leerer Pfad")},
        {"/etc", {"/etc"}, QStringLiteral("Kritischer Systempfad")},
        {"the home itself", {home()}, QStringLiteral("Geschützter Nutzer-Ordner")},
        {"read-only parent", {file("locked/stays")}, QStringLiteral("Konnte \"stays\" nicht in den Papierkorb verschieben. ")},
    };
    ASSERT_TRUE(makeDir(userTrash()));
    ASSERT_TRUE(makeDir(path(".Trash-1000")));
    if (!lock(path("home/locked")))
        GTEST_SKIP() << "this file system cannot make a folder read-only for root";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CleanupItem> items;
        for (const auto& p : c.items)
            items.push_back({urlOf(p), 1});
        const auto out = clean(items);
        if (!c.reasonStart) {
            EXPECT_TRUE(out.failed.empty()) << out.failed.front().reason.toStdString();
            const auto originals = trashedOriginals();
            for (const auto& p : c.items) {
                EXPECT_FALSE(exists(p));
                EXPECT_TRUE(originals.contains(p));
            }
        } else {
            EXPECT_TRUE(out.trashed.empty());
            ASSERT_EQ(out.failed.size(), 1u);
            EXPECT_THAT(out.failed[0].reason.toStdString(), StartsWith(c.reasonStart->toStdString()));
        }
    }
    unlock();
    EXPECT_TRUE(exists(path("home/locked/stays")));
    EXPECT_TRUE(exists("/etc/passwd"));
}

// Other file systems need root (a tmpfs is mounted for them).
TEST_F(CleanupEngineTest, HostileVolumes)
{
    const QByteArray uid = QByteArray::number(::geteuid());
    const struct {
        const char* name;
        std::function<void(const QByteArray&)> prepare;
        bool moves;
    } cases[] = {
        {"a volume without a trash gets one of ours", [](const QByteArray&) {}, true},
        {"a trash made by someone else",
         [&](const QByteArray& v) {
             makeDir(v + "/.Trash-" + uid, 0700);
             ::chown((v + "/.Trash-" + uid).constData(), 4242, 4242);
         },
         false},
        {"a trash that is a link",
         [&](const QByteArray& v) {
             makeDir(v + "/decoy", 0700);
             ::symlink("decoy", (v + "/.Trash-" + uid).constData());
         },
         false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray volume = path("home/vol" + QByteArray::number(n++));
        ScratchVolume mount(volume);
        SKIP_UNLESS_MOUNTED(mount);
        c.prepare(volume);
        ASSERT_TRUE(writeFile(volume + "/movie.mkv", "frames"));
        const auto out = clean({{urlOf(volume + "/movie.mkv"), 6}});
        if (c.moves) {
            EXPECT_EQ(out.trashed.size(), 1u);
            EXPECT_EQ(readFile(volume + "/.Trash-" + uid + "/files/movie.mkv"), "frames");
        } else {
            ASSERT_EQ(out.failed.size(), 1u);
            EXPECT_EQ(out.failed[0].reason, QStringLiteral("Konnte \"movie.mkv\" nicht in den Papierkorb verschieben. "
                                                           "Dieser Datenträger hat keinen Papierkorb, der sich sicher nutzen lässt."));
            EXPECT_EQ(readFile(volume + "/movie.mkv"), "frames");
            EXPECT_FALSE(exists(volume + "/decoy/movie.mkv"));
        }
        EXPECT_FALSE(exists(userTrash() + "/files/movie.mkv"));
    }
}
