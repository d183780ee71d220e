#include "analysis/cleanup/CleanupEngine.h"
#include "analysis/files/ContentHasher.h"

#include "CleanupTrashTest.h"
#include "ScopedVariable.h"
#include "core/JsonCoding.h"
#include "platform/AppPaths.h"
#include "platform/PathNormalization.h"
#include "platform/SettingsStore.h"
#include "persistence/JSONFileStore.h"
#include "persistence/ScanCache.h"
#include "platform/BootId.h"
#include "scan/ExclusionList.h"
#include "scan/ScanEngine.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <iostream>
#include <optional>
#include <thread>
#include <linux/fs.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/mount.h>

#include <gmock/gmock.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using ::testing::UnorderedElementsAre;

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

class CleanupEngineTest : public CleanupTrashTest {
protected:
    void SetUp() override
    {
        CleanupTrashTest::SetUp();
        ASSERT_TRUE(makeDir(path("home/work")));
    }

    FreedesktopTrash::Environment trashEnvironment() const { return TrashTest::trashEnvironment(userTrash()); }

    CleanupEngine engine() { return engine(trashEnvironment()); }
    CleanupEngine engine(FreedesktopTrash::Environment trash)
    {
        CleanupEngine::Environment env;
        env.guard = {QFile::decodeName(home()), &m_exclusions, nullptr};
        env.trash = FreedesktopTrash(std::move(trash));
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
    static bool setImmutable(const QByteArray& dir, bool on) { return setAttribute(dir, FS_IMMUTABLE_FL, on); }
    // Sets or clears an attribute such as immutable or append-only of a file or folder.
    static bool setAttribute(const QByteArray& path, int attribute, bool on)
    {
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        int flags = 0;
        bool ok = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? (flags | attribute) : (flags & ~attribute);
        ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
        return ok;
    }

    RecordingLog m_log;
    std::vector<CleanupRecord> m_saved;
    bool m_failSave = false;
    QList<QByteArray> m_locked;
};

// Writes `content` into `file` and puts its dates back.
void rewriteKeepingDates(const QByteArray& file, const QByteArray& content)
{
    struct stat st;
    ASSERT_EQ(::lstat(file.constData(), &st), 0);
    ASSERT_TRUE(writeFile(file, content));
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, file.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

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

// A long request is checked in parts side by side and its info files are written while it
// moves: each refusal still reaches its own item, logged in the order of the items, and every
// other item moves once.
TEST_F(CleanupEngineTest, ALongRequestRefusesEachItemForItsOwnReason)
{
    ASSERT_TRUE(makeDir(path("home/work/many")));
    ASSERT_TRUE(makeDir(path("home/work/kept")));
    ASSERT_TRUE(makeDir(path("home/Documents")));
    ASSERT_TRUE(m_exclusions.add(urlOf(path("home/work/kept"))));
    std::vector<CleanupItem> items;
    for (int i = 0; i < 900; ++i)
        items.push_back({urlOf(file("work/many/f" + QByteArray::number(i))), 10});
    ASSERT_EQ(::symlink(path("home/work/many/f0").constData(), path("home/work/many/link").constData()), 0);
    const struct {
        size_t at;
        QByteArray item;
        QString reason;
    } refused[] = {
        {100, path("home/work/many/link"), QStringLiteral("Symbolischer Link")},
        {400, path("home/Documents"), QStringLiteral("Geschützter Nutzer-Ordner")},
        {600, file("work/kept/own"), QStringLiteral("Vom Nutzer geschützt")},
        {850, path("home/work/many/gone"), QStringLiteral("Der Pfad \"gone\" existiert nicht (mehr).")},
    };
    for (const auto& r : refused)
        items.insert(items.begin() + qsizetype(r.at), {urlOf(r.item), 1});

    const auto out = clean(items);
    EXPECT_EQ(out.trashed.size(), 900u);
    EXPECT_EQ(out.bytesFreed, 9000);
    ASSERT_EQ(out.failed.size(), std::size(refused));
    for (size_t k = 0; k < std::size(refused); ++k) {
        EXPECT_EQ(out.failed[k].url, urlOf(refused[k].item));
        EXPECT_EQ(out.failed[k].reason, refused[k].reason);
    }
    EXPECT_THAT(m_log.messages(), ElementsAre(QStringLiteral("Löschen durch PathGuard verhindert"),
                                              QStringLiteral("Löschen durch PathGuard verhindert"),
                                              QStringLiteral("Löschen durch PathGuard verhindert"),
                                              QStringLiteral("Einträge bei der Vorprüfung abgelehnt"),
                                              QStringLiteral("Aufräumen abgeschlossen")));
    EXPECT_EQ(m_log.events[0].context.value(QStringLiteral("reason")), QStringLiteral("Symbolischer Link"));
    EXPECT_EQ(m_log.events[2].context.value(QStringLiteral("reason")), QStringLiteral("Vom Nutzer geschützt"));
    EXPECT_EQ(trashedOriginals().size(), 900);
    EXPECT_EQ(namesIn(userTrash() + "/info").size(), 900);
    EXPECT_EQ(namesIn(path("home/work/many")), QList<QByteArray>{"link"});
    EXPECT_TRUE(exists(path("home/work/kept/own")));
}

// A Trash whose files/ cannot be written is named as the cause, not the item's own folder. Which
// side refused is found without making anything in the Trash: nothing of ours is made there even
// for an instant, so a kill at the refusal leaves nothing there either.
TEST_F(CleanupEngineTest, ATrashThatCannotBeWrittenIsNamedAsTheCause)
{
    const QByteArray a = file("work/a.bin");
    ASSERT_TRUE(clean({{urlOf(file("work/first")), 1}}).failed.empty()); // the Trash exists now
    if (!lock(userTrash() + "/files"))
        GTEST_SKIP() << "this file system cannot make a folder read-only for root";
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, (userTrash() + "/files").constData(), IN_CREATE | IN_MOVED_TO), 0);
    const auto out = clean({{urlOf(a), 300}});
    char events[4096];
    EXPECT_LE(::read(watch, events, sizeof events), 0) << "something was made in files/ of the Trash";
    ::close(watch);
    unlock();
    ASSERT_EQ(out.failed.size(), 1u);
    EXPECT_TRUE(out.failed[0].reason.contains(QStringLiteral("in den Papierkorb (") + QFile::decodeName(userTrash())))
        << out.failed[0].reason.toStdString();
    EXPECT_FALSE(out.failed[0].reason.contains(QStringLiteral("aus seinem Ordner"))) << out.failed[0].reason.toStdString();
    EXPECT_TRUE(exists(a));
}

// An entry the Trash cannot take says why, by the system's error number, in the language shown:
// a full drive is "no room", not "cannot be written to"; a drive that keeps no times set on its
// files says so, not a permission it never refused.
TEST_F(CleanupEngineTest, AnEntryTheTrashCannotTakeSaysWhy)
{
    enum class Step { infoFile, trashFolder, rename, afterRename, landedLooked, notes, attributes };
    const QByteArray theirs = "[Trash Info]\nPath=/elsewhere/a.bin\nDeletionDate=2024-01-01T00:00:00\n";
    const QByteArray info = userTrash() + "/info";
    const struct {
        Step step;
        int error;
        const char* german;
        const char* english;
        bool namesTrash; // the reason names the Trash folder
        bool itemStays;
    } rows[] = {
        {Step::infoFile, ENOSPC, "ist kein Platz mehr für den Papierkorb-Eintrag.", "has no room left for the Trash entry.", true, true},
        {Step::infoFile, EDQUOT, "ist kein Platz mehr für den Papierkorb-Eintrag.", "has no room left for the Trash entry.", true, true},
        {Step::infoFile, EACCES, "Keine Berechtigung, in den Papierkorb (", "No permission to write to the Trash (", true, true},
        {Step::infoFile, EPERM, "Keine Berechtigung, in den Papierkorb (", "No permission to write to the Trash (", true, true},
        {Step::infoFile, EROFS, ") liegt auf einem schreibgeschützten Datenträger.", ") is on a read-only drive.", true, true},
        // What the drive could not do, in words, never an error number.
        {Step::infoFile, EIO, ") lässt sich nicht beschreiben: Der Datenträger meldete einen Lese- oder Schreibfehler.",
         ") cannot be written to: The drive reported a read or write error.", true, true},
        {Step::infoFile, ENOTCONN, ") lässt sich nicht beschreiben: Die Verbindung zum Datenträger ist unterbrochen.",
         ") cannot be written to: The connection to the drive is broken.", true, true},
        {Step::infoFile, EBADE, ") lässt sich nicht beschreiben: Das System nannte keinen Grund, den Drovenkel kennt.",
         ") cannot be written to: The system gave no reason Drovenkel knows.", true, true},
        {Step::rename, EIO, "Konnte \"a.bin\" nicht in den Papierkorb verschieben. Der Datenträger meldete einen Lese- oder "
                            "Schreibfehler.",
         "Could not move \"a.bin\" to the Trash. The drive reported a read or write error.", false, true},
        {Step::rename, EOPNOTSUPP, "Der Datenträger beherrscht diesen Schritt nicht.", "The drive does not support this step.",
         false, true},
        {Step::rename, EBADE, "Das System hat das Verschieben abgelehnt, ohne einen Grund zu nennen, den Drovenkel kennt.",
         "The system refused the move without giving a reason Drovenkel knows.", false, true},
        // No Trash could be made on the item's drive, and why.
        {Step::trashFolder, EROFS, "Der Datenträger ist schreibgeschützt; auf ihm lässt sich kein Papierkorb anlegen.",
         "The drive is read-only; no Trash can be made on it.", false, true},
        {Step::trashFolder, ENOSPC, "kein Platz mehr, um einen Papierkorb anzulegen.", "has no room left to make a Trash.", false, true},
        {Step::trashFolder, EDQUOT, "kein Platz mehr, um einen Papierkorb anzulegen.", "has no room left to make a Trash.", false, true},
        // The Trash folder itself could not be opened or made: the true cause, and the folder.
        {Step::trashFolder, EIO, ") lässt sich nicht beschreiben: Der Datenträger meldete einen Lese- oder Schreibfehler.",
         ") cannot be written to: The drive reported a read or write error.", true, true},
        {Step::trashFolder, ENOTCONN, ") lässt sich nicht beschreiben: Die Verbindung zum Datenträger ist unterbrochen.",
         ") cannot be written to: The connection to the drive is broken.", true, true},
        {Step::trashFolder, EACCES, "Keine Berechtigung, in den Papierkorb (", "No permission to write to the Trash (", true, true},
        // Right after the rename: another entry took the name of its info file, the Trash's
        // folder of entries went, or the Trash was emptied with the item in it.
        {Step::afterRename, EEXIST, "Ein anderer Eintrag hat inzwischen seinen Namen im Papierkorb (",
         "Another entry has taken its name in the Trash (", true, true},
        {Step::afterRename, ENOENT, ") ist verschwunden oder wurde ersetzt.", ") is gone or was replaced.", true, true},
        {Step::afterRename, 0, "\"a.bin\" kam in den Papierkorb, war dort aber gleich wieder fort: Der Papierkorb wurde "
                               "währenddessen geleert",
         "\"a.bin\" reached the Trash but was gone from it at once: the Trash was emptied", false, false},
        // Emptied between the look at what landed and the look at its info file, which is then
        // written again: the item is not counted, and that info file goes.
        {Step::landedLooked, 0, "\"a.bin\" kam in den Papierkorb, war dort aber gleich wieder fort: Der Papierkorb wurde "
                                "währenddessen geleert",
         "\"a.bin\" reached the Trash but was gone from it at once: the Trash was emptied", false, false},
        // Nothing can be noted before the move (no folder takes the notes): nothing moves, and
        // the reason names the folder of the notes.
        {Step::notes, 0, "Drovenkel kann auf dem Datenträger seines Datenordners (",
         "Drovenkel cannot note on the drive of its data folder (", false, true},
        // An immutable item cannot leave its folder; an append-only files/ takes a rename, so the
        // Trash is not the side that refused.
        {Step::attributes, 0, "Keine Berechtigung, es aus seinem Ordner zu entfernen.",
         "No permission to take it out of its folder.", false, true},
    };
    for (const auto& row : rows) {
        for (const bool english : {false, true}) {
            SCOPED_TRACE(std::to_string(int(row.step)) + " " + std::to_string(row.error) + (english ? " en" : " de"));
            const QByteArray a = file("work/a.bin");
            QLocale::setDefault(english ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                        : QLocale(QLocale::German, QLocale::Germany));
            FreedesktopTrash::Environment env = trashEnvironment();
            switch (row.step) {
            case Step::infoFile: env.infoFileFails = [&] { return row.error; }; break;
            case Step::trashFolder: env.trashFolderFails = [&] { return row.error; }; break;
            case Step::rename: env.renameFails = [&] { return row.error; }; break;
            case Step::notes:
                ASSERT_TRUE(writeFile(path("blocked"), "")); // a file where the data folder should be
                env.claimsFolder = path("blocked/claims");
                break;
            case Step::landedLooked:
                env.landedLooked = [&] {
                    ASSERT_EQ(::unlink((userTrash() + "/files/a.bin").constData()), 0);
                    ASSERT_EQ(::unlink((info + "/a.bin.trashinfo").constData()), 0);
                };
                break;
            case Step::attributes:
                ASSERT_TRUE(makeDir(path("home/.local")) && makeDir(path("home/.local/share"))
                            && makeDir(userTrash(), 0700) && makeDir(userTrash() + "/files", 0700) && makeDir(info, 0700));
                if (::geteuid() != 0 || !setAttribute(userTrash() + "/files", FS_APPEND_FL, true)
                    || !setAttribute(a, FS_IMMUTABLE_FL, true)) {
                    setAttribute(a, FS_IMMUTABLE_FL, false);
                    setAttribute(userTrash() + "/files", FS_APPEND_FL, false);
                    removeTree(userTrash());
                    continue; // needs root, on a drive that keeps these attributes
                }
                break;
            case Step::afterRename:
                env.afterRename = [&] {
                    if (row.error == EEXIST) {
                        ASSERT_EQ(::unlink((info + "/a.bin.trashinfo").constData()), 0);
                        ASSERT_TRUE(writeFile(info + "/a.bin.trashinfo", theirs));
                    } else if (row.error == ENOENT) {
                        ASSERT_EQ(::rename(info.constData(), path("aside").constData()), 0);
                        ASSERT_EQ(::symlink(path("aside").constData(), info.constData()), 0);
                    } else {
                        removeTree(userTrash() + "/files");
                        removeTree(info);
                    }
                };
                break;
            }
            const auto out = engine(env).cleanup({{urlOf(a), 4}}, QStringLiteral("s"), QStringLiteral("c"), QStringLiteral("d"));
            if (row.step == Step::attributes) {
                setAttribute(a, FS_IMMUTABLE_FL, false);
                setAttribute(userTrash() + "/files", FS_APPEND_FL, false);
            }
            ASSERT_EQ(out.failed.size(), 1u);
            const QString reason = out.failed[0].reason;
            EXPECT_THAT(reason.toStdString(), HasSubstr(english ? row.english : row.german));
            if (row.namesTrash) {
                EXPECT_THAT(reason.toStdString(), HasSubstr(userTrash().toStdString()));
            }
            EXPECT_EQ(exists(a), row.itemStays);
            if (row.step == Step::notes) {
                EXPECT_THAT(reason.toStdString(), HasSubstr(path("blocked/claims").toStdString()));
            }
            if (row.step == Step::attributes) {
                EXPECT_THAT(reason.toStdString(), ::testing::Not(HasSubstr(userTrash().toStdString())));
            }
            EXPECT_THAT(reason.toStdString(), ::testing::Not(::testing::ContainsRegex("[0-9]")));
            EXPECT_EQ(namesIn(userTrash() + "/files"), QList<QByteArray>{});
            // No entry of ours is left for an item that is not in the Trash.
            for (const QByteArray& name : namesIn(info))
                EXPECT_EQ(readFile(info + '/' + name), theirs);
            EXPECT_EQ(namesIn(path("aside")), QList<QByteArray>{});
            removeTree(userTrash());
            removeTree(path("aside"));
            ::unlink(path("aside").constData());
        }
    }

    // A drive that is really full, where a small one can be mounted.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ScratchVolume volume(path("home/work/card"), "size=64k,mode=0755");
    SKIP_UNLESS_MOUNTED(volume);
    ASSERT_TRUE(clean({{urlOf(file("work/card/first")), 4}}).failed.empty()); // its Trash exists now
    const QByteArray second = file("work/card/second");
    const int fill = ::open(path("home/work/card/fill").constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(fill, 0);
    const QByteArray block(4096, 'f');
    while (::write(fill, block.constData(), size_t(block.size())) > 0) {
    }
    ::close(fill);
    // Written unnamed, its info file never gets a name; made under its name (no unnamed files),
    // it is cut short as it is written, and taken back as the very file made, set aside first.
    for (const bool unnamed : {true, false}) {
        SCOPED_TRACE(unnamed ? "written unnamed" : "made under its name");
        FreedesktopTrash::Environment env = trashEnvironment();
        env.unnamedFiles = unnamed;
        const auto out = engine(env).cleanup({{urlOf(second), 4}}, QStringLiteral("s"), QStringLiteral("c"),
                                             QStringLiteral("d"));
        ASSERT_EQ(out.failed.size(), 1u);
        EXPECT_THAT(out.failed[0].reason.toStdString(), HasSubstr("ist kein Platz mehr für den Papierkorb-Eintrag."));
        EXPECT_TRUE(exists(second));
        const QByteArray cardTrash = path("home/work/card/.Trash-" + QByteArray::number(::geteuid()));
        EXPECT_EQ(namesIn(cardTrash + "/info"), QList<QByteArray>{"first.trashinfo"});
        EXPECT_EQ(namesIn(cardTrash + "/files"), QList<QByteArray>{"first"});
    }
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

// Every way a listed item can stop being what the analysis saw: each row's item is refused with
// its reason, nothing else is touched, and the bystander of the same request still moves.
TEST_F(CleanupEngineTest, AnItemThatChangedSinceTheAnalysisIsRefusedAlone)
{
    const auto seen = [](const QByteArray& p) { return *ExpectedFile::capture(p); };
    const QString changed = QStringLiteral("\"%1\" hat sich seit der Analyse geändert. ");
    const QString ownInside = QStringLiteral("\"%1\" enthält einen Ordner, in dem Drovenkel seine eigenen Dateien "
                                             "aufbewahrt (%2); er käme mit in den Papierkorb.");
    // The program's folders as a sandboxed install has them, the data folder named through a
    // link; the rows that need them make them.
    const QByteArray sandbox = path("home/.var/app/org.example.Notes");
    const ScopedVariable config("XDG_CONFIG_HOME", sandbox + "/config");
    const ScopedVariable data("XDG_DATA_HOME", path("home/notes-data"));
    // A folder as a scan gives it for a clean-up, the program's own folders left out.
    const auto scanned = [](const QByteArray& folder) {
        QSet<QString> own;
        for (const QString& f : AppPaths::ownFolders())
            own.insert(f);
        const FSNodePtr node = ScanEngine().scan(urlOf(folder), own, {}).root;
        CleanupItem item(node->url(), node->size(), PathGuard::Purpose::general, node->expectedFile());
        item.content = ScannedContent{node->size(), node->newestChangeBelow(), node->entriesBelow(), node->byteSize()};
        return item;
    };
    // Rewrites a file of the scan to `content`, its modification time put back: what a drive that
    // keeps no change time (sshfs, exFAT) then shows is the change time the scan saw.
    const auto rewriteKeepingTimes = [](const QByteArray& p, const QByteArray& content) {
        struct stat before;
        EXPECT_EQ(::stat(p.constData(), &before), 0);
        EXPECT_TRUE(writeFile(p, content));
        const struct timespec times[2] = {before.st_atim, before.st_mtim};
        EXPECT_EQ(::utimensat(AT_FDCWD, p.constData(), times, 0), 0);
    };
    struct Row {
        const char* name;
        // Lays out the files, takes what the analysis saw, then changes the disk; gives the item.
        std::function<CleanupItem()> prepare;
        QString reason;
        // What must still be there afterwards, with its content.
        std::vector<std::pair<QByteArray, QByteArray>> untouched;
    };
    const std::vector<Row> rows{
        {"a file that is a folder now",
         [&] {
             const QByteArray p = file("work/report.bin", "scanned");
             const ExpectedFile was = seen(p);
             ::unlink(p.constData());
             makeDir(p);
             file("work/report.bin/inside", "folder content");
             return CleanupItem(urlOf(p), 7, PathGuard::Purpose::general, was);
         },
         changed.arg("report.bin") + "An seiner Stelle liegt jetzt ein Ordner.",
         {{path("home/work/report.bin/inside"), "folder content"}}},
        {"edited in place",
         [&] {
             const QByteArray p = file("work/report.bin", "scanned");
             const ExpectedFile was = seen(p);
             ::usleep(10000);
             writeFile(p, "editeds");
             return CleanupItem(urlOf(p), 7, PathGuard::Purpose::general, was);
         },
         changed.arg("report.bin") + "Die Datei wurde seitdem bearbeitet.",
         {{path("home/work/report.bin"), "editeds"}}},
        {"another length in the same blocks, on a drive without change times",
         [&] {
             const QByteArray p = file("work/report.bin", QByteArray(20, 'r'));
             ExpectedFile was = seen(p);
             rewriteKeepingTimes(p, QByteArray(3000, 'R'));
             EXPECT_EQ(seen(p).allocatedSize, was.allocatedSize);
             was.changed = seen(p).changed;
             return CleanupItem(urlOf(p), 4096, PathGuard::Purpose::general, was);
         },
         changed.arg("report.bin") + "Die Datei wurde seitdem bearbeitet.",
         {{path("home/work/report.bin"), QByteArray(3000, 'R')}}},
        {"a folder of the user's whose file took another length in the same blocks, on a drive without change "
         "times",
         [&] {
             makeDir(path("home/work/project"));
             const QByteArray p = file("work/project/notes.txt", QByteArray(20, 'n'));
             CleanupItem item = scanned(path("home/work/project"));
             rewriteKeepingTimes(p, QByteArray(3000, 'N'));
             item.content->newestChange = seen(p).changed;
             return item;
         },
         changed.arg("project") + "Im Ordner wurde seitdem etwas hinzugefügt, entfernt oder bearbeitet.",
         {{path("home/work/project/notes.txt"), QByteArray(3000, 'N')}}},
        {"replaced by another file",
         [&] {
             const QByteArray p = file("work/report.bin", "scanned");
             const ExpectedFile was = seen(p);
             ::rename(p.constData(), path("home/work/kept").constData());
             file("work/report.bin", "scanned");
             return CleanupItem(urlOf(p), 7, PathGuard::Purpose::general, was);
         },
         changed.arg("report.bin") + "Unter dem Namen liegt jetzt etwas anderes.",
         {{path("home/work/report.bin"), "scanned"}, {path("home/work/kept"), "scanned"}}},
        {"a reused device: same device and inode, another file system",
         [&] {
             const QByteArray p = file("work/IMG_0001.JPG", "card two");
             ExpectedFile was = seen(p);
             was.volume = VolumeStamp{was.volume && was.volume->mountId ? std::optional<uint64_t>(*was.volume->mountId + 1)
                                                                        : std::nullopt,
                                      was.volume ? was.volume->fileSystemId ^ 1 : 1};
             return CleanupItem(urlOf(p), 8, PathGuard::Purpose::general, was);
         },
         changed.arg("IMG_0001.JPG") + "Der Datenträger wurde seitdem gewechselt oder neu eingehängt.",
         {{path("home/work/IMG_0001.JPG"), "card two"}}},
        {"a folder that holds an excluded folder",
         [&] {
             makeDir(path("home/work/project"));
             makeDir(path("home/work/project/keep"));
             file("work/project/keep/notes.txt", "mine");
             EXPECT_TRUE(m_exclusions.add(urlOf(path("home/work/project/keep"))));
             return CleanupItem(urlOf(path("home/work/project")), 4, PathGuard::Purpose::general,
                                seen(path("home/work/project")));
         },
         QStringLiteral("\"project\" enthält einen Ordner, den du vor dem Aufräumen geschützt hast."),
         {{path("home/work/project/keep/notes.txt"), "mine"}}},
        {"a folder that holds the program's settings folder",
         [&] {
             for (const QByteArray& dir : {path("home/.var"), path("home/.var/app"), sandbox, sandbox + "/config",
                                           sandbox + "/config/Drovenkel"})
                 makeDir(dir);
             file(".var/app/org.example.Notes/config/notes.conf", "mine");
             file(".var/app/org.example.Notes/config/Drovenkel/settings.json", "{}");
             return scanned(sandbox + "/config");
         },
         ownInside.arg("config", QFile::decodeName(sandbox + "/config/Drovenkel")),
         {{sandbox + "/config/notes.conf", "mine"}, {sandbox + "/config/Drovenkel/settings.json", "{}"}}},
        {"a folder that holds the program's data folder, named through a link",
         [&] {
             for (const QByteArray& dir : {path("home/.var"), path("home/.var/app"), sandbox, sandbox + "/data",
                                           sandbox + "/data/Drovenkel"})
                 makeDir(dir);
             ::symlink((sandbox + "/data").constData(), path("home/notes-data").constData());
             file(".var/app/org.example.Notes/data/notes.db", "mine");
             file(".var/app/org.example.Notes/data/Drovenkel/cleanup-history.json", "[]");
             return scanned(sandbox + "/data");
         },
         ownInside.arg("data", QFile::decodeName(path("home/notes-data/Drovenkel"))),
         {{sandbox + "/data/notes.db", "mine"}, {sandbox + "/data/Drovenkel/cleanup-history.json", "[]"}}},
        {"a parent replaced by a link to another project",
         [&] {
             makeDir(path("home/dev"));
             makeDir(path("home/dev/webapp"));
             makeDir(path("home/dev/webapp/node_modules"));
             makeDir(path("home/clients"));
             makeDir(path("home/clients/webapp"));
             makeDir(path("home/clients/webapp/node_modules"));
             file("clients/webapp/node_modules/patched.js", "hand-patched");
             const QByteArray listed = path("home/dev/webapp/node_modules");
             const ExpectedFile was = seen(listed);
             ::rename(path("home/dev/webapp").constData(), path("home/dev/webapp.old").constData());
             ::symlink(path("home/clients/webapp").constData(), path("home/dev/webapp").constData());
             return CleanupItem(urlOf(listed), 2420000, PathGuard::Purpose::general, was);
         },
         changed.arg("node_modules") + "Unter dem Namen liegt jetzt etwas anderes.",
         {{path("home/clients/webapp/node_modules/patched.js"), "hand-patched"}}},
        {"a parent replaced by a link out of the home",
         [&] {
             makeDir(path("home/dev"));
             makeDir(path("home/dev/cache"));
             file("dev/cache/blob", "ours");
             makeDir(path("elsewhere"));
             makeDir(path("elsewhere/cache"));
             EXPECT_TRUE(writeFile(path("elsewhere/cache/blob"), "not ours"));
             const QByteArray listed = path("home/dev/cache/blob");
             const ExpectedFile was = seen(listed);
             ::rename(path("home/dev/cache").constData(), path("home/dev/cache.old").constData());
             ::symlink(path("elsewhere/cache").constData(), path("home/dev/cache").constData());
             return CleanupItem(urlOf(listed), 4, PathGuard::Purpose::general, was);
         },
         changed.arg("blob") + "Unter dem Namen liegt jetzt etwas anderes.",
         {{path("elsewhere/cache/blob"), "not ours"}, {path("home/dev/cache.old/blob"), "ours"}}},
        {"the same file, its folder now reached through a link",
         [&] {
             makeDir(path("home/dev"));
             makeDir(path("home/dev/cache"));
             const QByteArray listed = file("dev/cache/blob", "ours");
             const ExpectedFile was = seen(listed);
             ::rename(path("home/dev/cache").constData(), path("home/moved").constData());
             ::symlink(path("home/moved").constData(), path("home/dev/cache").constData());
             return CleanupItem(urlOf(listed), 4, PathGuard::Purpose::general, was);
         },
         changed.arg("blob") + "Ein Ordner auf dem Weg dorthin führt jetzt an einen anderen Ort.",
         {{path("home/moved/blob"), "ours"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(makeDir(path("home/work")));
        CleanupItem item = row.prepare();
        const QByteArray bystander = file("work/bystander.tmp");
        const auto out = clean({item, {urlOf(bystander), 1}});
        EXPECT_THAT(out.trashed, ElementsAre(urlOf(bystander)));
        ASSERT_EQ(out.failed.size(), 1u);
        EXPECT_EQ(out.failed[0].url, item.url);
        EXPECT_EQ(out.failed[0].reason, row.reason);
        for (const auto& [p, content] : row.untouched)
            EXPECT_EQ(readFile(p), content) << p.constData();
        EXPECT_EQ(trashedOriginals(), QSet<QByteArray>{bystander});
        for (const QString& excluded : m_exclusions.excludedPaths())
            m_exclusions.removePath(excluded);
        removeTree(path("home"));
        removeTree(userTrash());
        ASSERT_TRUE(makeDir(path("home")));
        removeTree(path("elsewhere"));
    }
}

// A folder with another file system mounted inside it stays, mount and all.
TEST_F(CleanupEngineTest, AFolderWithADriveMountedInsideStays)
{
    ASSERT_TRUE(makeDir(path("home/work/photos")));
    ScratchVolume card(path("home/work/photos/card"));
    SKIP_UNLESS_MOUNTED(card);
    ASSERT_TRUE(writeFile(path("home/work/photos/card/IMG_0001.JPG"), "on the card"));
    const auto out = clean({{urlOf(path("home/work/photos")), 10, PathGuard::Purpose::general,
                             ExpectedFile::capture(path("home/work/photos"))}});
    EXPECT_TRUE(out.trashed.empty());
    ASSERT_EQ(out.failed.size(), 1u);
    EXPECT_EQ(out.failed[0].reason,
              QStringLiteral("In \"photos\" ist ein anderer Datenträger eingehängt; er käme mit in den Papierkorb."));
    EXPECT_EQ(readFile(path("home/work/photos/card/IMG_0001.JPG")), "on the card");
}

// The program makes its settings folder when it first saves a setting, which may be while a
// clean-up runs: a folder that came to hold it after the first check stays at its move.
TEST_F(CleanupEngineTest, AFolderThatCameToHoldTheProgramsFolderStaysAtItsMove)
{
    const QByteArray first = file("work/first", "first");
    const QByteArray config = path("home/work/config");
    ASSERT_TRUE(makeDir(config));
    const ScopedVariable variable("XDG_CONFIG_HOME", config);
    auto env = trashEnvironment();
    // As the first item moves: after the folder's first check, before its move.
    env.beforeRename = [&] {
        if (exists(first) && makeDir(config + "/Drovenkel"))
            writeFile(config + "/Drovenkel/settings.json", "{}");
    };
    const auto out = engine(env).cleanup(
        {{urlOf(first), 5, PathGuard::Purpose::general, ExpectedFile::capture(first)},
         {urlOf(config), 4, PathGuard::Purpose::general, ExpectedFile::capture(config)}},
        QStringLiteral("downloads"), QStringLiteral("old-files"), QStringLiteral("Alte Dateien"));
    EXPECT_THAT(out.trashed, ElementsAre(urlOf(first)));
    ASSERT_EQ(out.failed.size(), 1u);
    EXPECT_EQ(out.failed[0].reason,
              QStringLiteral("\"config\" enthält einen Ordner, in dem Drovenkel seine eigenen Dateien aufbewahrt (%1); er "
                             "käme mit in den Papierkorb.")
                  .arg(QFile::decodeName(config + "/Drovenkel")));
    EXPECT_EQ(readFile(config + "/Drovenkel/settings.json"), "{}");
}

// What changes as it moves stays where it is, with the reason; of the info files written ahead
// for the request only those of what moved remain.
TEST_F(CleanupEngineTest, WhatChangesAsItMovesStaysAndSaysWhy)
{
    const QByteArray first = path("home/work/first");
    const QByteArray photos = path("home/work/photos");
    std::optional<ScratchVolume> card;
    const struct {
        const char* name;
        bool folder;
        bool noReplaceRename;
        std::function<void()> change;
        QString reason;
    } cases[] = {
        {"a drive mounted inside the folder", true, true, [&] { card.emplace(photos + "/card"); },
         QStringLiteral("In \"photos\" ist ein anderer Datenträger eingehängt; er käme mit in den Papierkorb.")},
        {"a file swapped for a folder as it moves", false, true,
         [&] {
             ASSERT_EQ(::rename(photos.constData(), path("kept").constData()), 0);
             ASSERT_TRUE(makeDir(photos));
         },
         QStringLiteral("\"photos\" hat sich seit der Analyse geändert. An seiner Stelle liegt jetzt ein Ordner.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(writeFile(first, "first"));
        if (c.folder)
            ASSERT_TRUE(makeDir(photos));
        else
            ASSERT_TRUE(writeFile(photos, "photo"));
        auto env = trashEnvironment();
        env.noReplaceRename = c.noReplaceRename;
        // The bystander moves first; the change comes as the second item moves.
        env.beforeRename = [&] {
            if (!exists(first))
                c.change();
        };
        const auto out = engine(env).cleanup(
            {{urlOf(first), 5, PathGuard::Purpose::general, ExpectedFile::capture(first)},
             {urlOf(photos), 10, PathGuard::Purpose::general, ExpectedFile::capture(photos)}},
            QStringLiteral("downloads"), QStringLiteral("old-files"), QStringLiteral("Alte Dateien"));
        if (c.folder && !(card && card->mounted())) {
            card.reset();
            removeTree(path("home/work"));
            removeTree(userTrash());
            ASSERT_TRUE(makeDir(path("home/work")));
            continue; // mounting a drive needs root
        }
        EXPECT_THAT(out.trashed, ElementsAre(urlOf(first)));
        ASSERT_EQ(out.failed.size(), 1u);
        EXPECT_EQ(out.failed[0].reason, c.reason);
        EXPECT_TRUE(exists(photos));
        EXPECT_EQ(namesIn(userTrash() + "/info"), QList<QByteArray>{"first.trashinfo"});
        ::umount2((userTrash() + "/files/photos/card").constData(), MNT_DETACH); // had it gone along
        card.reset();
        removeTree(path("home/work"));
        removeTree(userTrash());
        ::unlink(path("kept").constData());
        ASSERT_TRUE(makeDir(path("home/work")));
    }
}

// Copies go only while a copy that stays is still there as the analysis saw it; otherwise
// nothing of that group moves, and other groups are not held back.
TEST_F(CleanupEngineTest, CopiesGoOnlyWhileAKeptCopyIsStillThere)
{
    // The reason each copy that goes is given: what became of the kept one, named by its path.
    const QString keptCopy = QStringLiteral("Von dieser Gruppe wird nichts verschoben. Die Kopie \"") + QFile::decodeName(path("home/work/keep.txt"))
        + QStringLiteral("\", die bleiben soll, ");
    struct Row {
        const char* name;
        std::function<void(const QByteArray& keeper)> change;
        QString reason; // none: the copies move
    };
    const Row rows[] = {
        {"the kept copy is there", [](const QByteArray&) {}, {}},
        {"the kept copy is gone", [](const QByteArray& k) { ::unlink(k.constData()); }, keptCopy + "gibt es nicht mehr."},
        {"the kept copy was rewritten, its date put back",
         [](const QByteArray& k) { rewriteKeepingDates(k, "same length, other"); },
         keptCopy + "wurde seit der Analyse geändert. Die Datei wurde seitdem bearbeitet."},
        {"the kept copy was rewritten with bytes of its length, its date put back",
         [](const QByteArray& k) { rewriteKeepingDates(k, "COPY OF CONTENT ONE"); },
         keptCopy + "wurde seit der Analyse geändert: Ihr Inhalt gleicht nicht mehr dem der anderen Kopien."},
        {"the kept copy was replaced by another file",
         [this](const QByteArray& k) {
             EXPECT_TRUE(writeFile(path("home/work/other"), "copy of content one"));
             ::rename(path("home/work/other").constData(), k.constData());
         },
         keptCopy + "wurde seit der Analyse geändert. Unter dem Namen liegt jetzt etwas anderes."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(makeDir(path("home/work")));
        const QByteArray content = "copy of content one";
        const QByteArray keeper = file("work/keep.txt", content);
        const QByteArray a = file("work/a.txt", content), b = file("work/b.txt", content);
        const QByteArray otherGroup = file("work/other-group.txt", "two");
        // What the analysis saw of the kept copy: no change time, as a walk records none.
        ExpectedFile kept = *ExpectedFile::capture(keeper);
        kept.changed.reset();
        auto keep = std::make_shared<CleanupKeep>();
        keep->copies.push_back(
            {urlOf(keeper), kept, ContentHasher::digestOf(content)});
        std::vector<CleanupItem> items;
        for (const QByteArray& copy : {a, b}) {
            items.push_back({urlOf(copy), 19, PathGuard::Purpose::general, ExpectedFile::capture(copy)});
            items.back().keep = keep;
        }
        items.push_back({urlOf(otherGroup), 3});
        row.change(keeper);

        const auto out = clean(items);
        if (row.reason.isEmpty()) {
            EXPECT_EQ(out.trashed.size(), 3u);
            EXPECT_EQ(readFile(keeper), content);
        } else {
            EXPECT_THAT(out.trashed, ElementsAre(urlOf(otherGroup)));
            ASSERT_EQ(out.failed.size(), 2u);
            for (const auto& f : out.failed)
                EXPECT_EQ(f.reason, row.reason);
            EXPECT_EQ(readFile(a), content);
            EXPECT_EQ(readFile(b), content);
        }
        removeTree(path("home"));
        removeTree(userTrash());
        ASSERT_TRUE(makeDir(path("home")));
    }

    // A kept copy that is itself among the items stays, and the copies of its group go; one inside
    // a folder that goes does not count, and they stay.
    ASSERT_TRUE(makeDir(path("home/work")));
    ASSERT_TRUE(makeDir(path("home/work/old")));
    const QByteArray keeper = file("work/old/keep.txt", "x"), copy = file("work/copy.txt", "x");
    auto keep = std::make_shared<CleanupKeep>();
    keep->copies.push_back({urlOf(keeper), ExpectedFile::capture(keeper), std::nullopt});
    CleanupItem item{urlOf(copy), 1};
    item.keep = keep;
    CleanupItem alsoKeeper{urlOf(keeper), 1};
    alsoKeeper.keep = keep;
    const QString kept = QStringLiteral("Von dieser Gruppe wird nichts verschoben. Die Kopie \"") + QFile::decodeName(keeper)
        + QStringLiteral("\", die bleiben soll, ");
    const auto named = clean({item, alsoKeeper});
    EXPECT_THAT(named.trashed, ElementsAre(urlOf(copy)));
    ASSERT_EQ(named.failed.size(), 1u);
    EXPECT_EQ(named.failed[0].url, urlOf(keeper));
    EXPECT_EQ(named.failed[0].reason, QStringLiteral("Die Kopie \"") + QFile::decodeName(keeper)
                                          + "\", die bleiben soll, ist dieselbe Datei wie \"" + QFile::decodeName(keeper)
                                          + "\", die in den Papierkorb soll. Diese Kopie bleibt deshalb.");
    EXPECT_EQ(readFile(keeper), "x");
    ASSERT_TRUE(writeFile(copy, "x"));
    const auto inside = clean({item, {urlOf(path("home/work/old")), 1}});
    EXPECT_TRUE(inside.trashed.size() == 1u);
    ASSERT_EQ(inside.failed.size(), 1u);
    EXPECT_EQ(inside.failed[0].reason,
              kept + "liegt im Ordner \"" + QFile::decodeName(path("home/work/old")) + "\", der in den Papierkorb soll.");
    EXPECT_TRUE(exists(copy));
}

// A folder moves with what it holds; an item that was listed through a link inside it is not
// inside it, and moves (or fails) on its own instead of being counted as moved.
TEST_F(CleanupEngineTest, AnItemThroughALinkInsideAMovedFolderIsNotTakenForMoved)
{
    ASSERT_TRUE(makeDir(path("home/work/project")));
    ASSERT_TRUE(makeDir(path("home/work/shared")));
    const QByteArray elsewhere = file("work/shared/cache.bin", "shared");
    const QByteArray sibling = file("work/shared/stays.txt", "stays");
    ASSERT_EQ(::symlink(path("home/work/shared").constData(), path("home/work/project/link").constData()), 0);
    const QByteArray throughLink = path("home/work/project/link/cache.bin");
    const auto out = clean({{urlOf(path("home/work/project")), 100}, {urlOf(throughLink), 6}});
    EXPECT_TRUE(out.failed.empty()) << (out.failed.empty() ? "" : out.failed[0].reason.toStdString());
    EXPECT_EQ(out.trashed.size(), 2u);
    EXPECT_EQ(out.bytesFreed, 106);
    EXPECT_FALSE(exists(elsewhere));
    EXPECT_EQ(trashedOriginals(), (QSet<QByteArray>{path("home/work/project"), elsewhere}));
    EXPECT_EQ(readFile(sibling), "stays");
}

// An uninstall: the application's data go only once the application itself went.
TEST_F(CleanupEngineTest, AnApplicationsDataStayWhenTheApplicationCannotMove)
{
    ASSERT_TRUE(makeDir(path("home/Applications")));
    ASSERT_TRUE(makeDir(path("home/Applications/Editor.app")));
    ASSERT_TRUE(makeDir(path("home/.config")));
    ASSERT_TRUE(makeDir(path("home/.config/editor")));
    const QByteArray settings = file(".config/editor/settings.json", "{}");
    const QByteArray bundle = path("home/Applications/Editor.app");
    const auto uninstall = [&] {
        std::vector<CleanupItem> items{{urlOf(bundle), 100, PathGuard::Purpose::appUninstall, ExpectedFile::capture(bundle)},
                                       {urlOf(path("home/.config/editor")), 2, PathGuard::Purpose::general,
                                        ExpectedFile::capture(path("home/.config/editor"))}};
        items[1].onlyAfter = 0;
        return items;
    };

    // Renamed after the sheet listed it: the application stays installed, and so do its data.
    auto items = uninstall();
    ASSERT_EQ(::rename(bundle.constData(), path("home/Applications/Editor 2.app").constData()), 0);
    auto out = clean(items);
    EXPECT_TRUE(out.trashed.empty());
    ASSERT_EQ(out.failed.size(), 2u);
    EXPECT_EQ(out.failed[0].reason, QStringLiteral("Der Pfad \"Editor.app\" existiert nicht (mehr)."));
    EXPECT_EQ(out.failed[1].reason,
              QStringLiteral("Die App selbst wurde nicht verschoben; ihre Daten bleiben deshalb, wo sie sind."));
    EXPECT_EQ(readFile(settings), "{}");

    // In place: both go, the application first.
    ASSERT_EQ(::rename(path("home/Applications/Editor 2.app").constData(), bundle.constData()), 0);
    out = clean(uninstall());
    EXPECT_TRUE(out.failed.empty()) << (out.failed.empty() ? "" : out.failed[0].reason.toStdString());
    EXPECT_EQ(out.trashed.size(), 2u);
    EXPECT_FALSE(exists(settings));
}

// An item already in a Trash is refused up front with that reason, whichever Trash holds it;
// the rest of the request moves.
TEST_F(CleanupEngineTest, AnItemInATrashIsRefusedWithItsOwnReason)
{
    for (const QByteArray& folder : {userTrash() + "/files", path("usb/.Trash-1000/files"), path("usb/.Trash/1000/files")})
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(folder)));
    ASSERT_TRUE(writeFile(userTrash() + "/files/film.mkv", QByteArray(4096, 'f')));
    ASSERT_TRUE(writeFile(path("usb/.Trash-1000/files/old.iso"), "iso"));
    ASSERT_TRUE(writeFile(path("usb/.Trash/1000/files/old.img"), "img"));
    const QByteArray live = file("work/live.bin");
    const std::vector<CleanupItem> items{{urlOf(userTrash() + "/files/film.mkv"), 4096},
                                         {urlOf(path("usb/.Trash-1000/files/old.iso")), 3},
                                         {urlOf(path("usb/.Trash/1000/files/old.img")), 3},
                                         {urlOf(live), 700}};
    const auto out = clean(items);
    ASSERT_EQ(out.failed.size(), 3u);
    EXPECT_EQ(out.failed[0].reason, QStringLiteral("\"film.mkv\" liegt bereits im Papierkorb."));
    EXPECT_EQ(out.failed[1].reason, QStringLiteral("\"old.iso\" liegt bereits im Papierkorb."));
    EXPECT_EQ(out.failed[2].reason, QStringLiteral("\"old.img\" liegt bereits im Papierkorb."));
    EXPECT_TRUE(exists(userTrash() + "/files/film.mkv"));
    EXPECT_TRUE(exists(path("usb/.Trash-1000/files/old.iso")));
    ASSERT_EQ(out.trashed.size(), 1u);
    EXPECT_EQ(out.bytesFreed, 700);
    EXPECT_FALSE(m_log.messages().contains(QStringLiteral("Löschen durch PathGuard verhindert")));

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const auto english = clean({items[0]});
    ASSERT_EQ(english.failed.size(), 1u);
    EXPECT_EQ(english.failed[0].reason, QStringLiteral("\"film.mkv\" is already in the Trash."));
}

// A Trash folder itself (the home Trash where it lies by default and where XDG_DATA_HOME puts it,
// a drive's .Trash-<uid> and its shared .Trash) is refused up front with a reason of its own, not
// as a protected folder; what it holds stays, and the rest of the request moves.
TEST_F(CleanupEngineTest, ATrashFolderItselfIsRefusedWithItsOwnReason)
{
    ScopedVariable data("XDG_DATA_HOME", path("xdg"));
    const std::vector<QByteArray> trashes{userTrash(), path("xdg/Trash"), path("usb/.Trash-1000"), path("usb/.Trash")};
    for (const QByteArray& trash : trashes) {
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(trash + "/files")));
        ASSERT_TRUE(writeFile(trash + "/files/old.iso", "iso"));
    }
    std::vector<CleanupItem> items;
    for (const QByteArray& trash : trashes)
        items.push_back({urlOf(trash), 3});
    const QByteArray live = file("work/live.bin");
    items.push_back({urlOf(live), 700});

    const auto out = clean(items);
    ASSERT_EQ(out.failed.size(), trashes.size());
    for (size_t i = 0; i < trashes.size(); ++i) {
        SCOPED_TRACE(trashes[i].constData());
        EXPECT_EQ(out.failed[i].url, items[i].url);
        EXPECT_EQ(out.failed[i].reason, QStringLiteral("\"%1\" ist ein Papierkorb-Ordner: Er wird nie verschoben, nur geleert.")
                                            .arg(QFile::decodeName(trashes[i].mid(trashes[i].lastIndexOf('/') + 1))));
        EXPECT_TRUE(exists(trashes[i] + "/files/old.iso"));
    }
    ASSERT_EQ(out.trashed, std::vector<QUrl>{urlOf(live)});
    EXPECT_EQ(out.bytesFreed, 700);
    EXPECT_FALSE(m_log.messages().contains(QStringLiteral("Löschen durch PathGuard verhindert")));

    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const auto english = clean({items[2]});
    ASSERT_EQ(english.failed.size(), 1u);
    EXPECT_EQ(english.failed[0].reason, QStringLiteral("\".Trash-1000\" is a Trash folder: it is never moved, only emptied."));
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

// A home in a system area (a service account's) gives no home area: what lies in it is refused
// naming the area, in the language shown, and the log keeps the reason's own label.
TEST_F(CleanupEngineTest, AnItemInAHomeInASystemAreaIsRefusedNamingTheArea)
{
    CleanupEngine::Environment env;
    env.guard = {QStringLiteral("/var/lib/drovenkel-service"), &m_exclusions, nullptr};
    env.trash = FreedesktopTrash(trashEnvironment());
    env.log = &m_log;
    CleanupEngine service([](const CleanupRecord&) {}, std::move(env));
    const CleanupItem item{QUrl::fromLocalFile(QStringLiteral("/var/lib/drovenkel-service/.cache/x")), 1};

    const auto german = service.cleanup({item}, QStringLiteral("caches"), QStringLiteral("caches"), QStringLiteral("Caches"));
    ASSERT_EQ(german.failed.size(), 1u);
    EXPECT_EQ(german.failed[0].reason,
              QStringLiteral("Dein Persönlicher Ordner liegt im Systembereich /var; darin wird nichts verschoben."));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    const auto english = service.cleanup({item}, QStringLiteral("caches"), QStringLiteral("caches"), QStringLiteral("Caches"));
    ASSERT_EQ(english.failed.size(), 1u);
    EXPECT_EQ(english.failed[0].reason, QStringLiteral("Your home folder lies in the system area /var, so nothing in it is moved."));
    ASSERT_FALSE(m_log.events.empty());
    EXPECT_EQ(m_log.events[0].context.value(QStringLiteral("reason")), QStringLiteral("Persönlicher Ordner im Systembereich"));
    EXPECT_EQ(CleanupEngine::refusalText(PathGuard::DenyReason::homeInSystemArea),
              QStringLiteral("Your home folder lies in a system area, so nothing in it is moved."));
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
        {"the Trash itself", {userTrash()}, QStringLiteral("\"Trash\" ist ein Papierkorb-Ordner")},
        {"inside the Trash", {userTrash() + "/files"}, QStringLiteral("\"files\" liegt bereits im Papierkorb.")},
        {"a volume's trash", {path(".Trash-1000")}, QStringLiteral("\".Trash-1000\" ist ein Papierkorb-Ordner")},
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

// A drive whose Trash cannot be used says why, in both languages and without an error number, and
// leaves nothing made for nothing: another owner, others who may write into it, a link or a file in
// its place, a drive that shows every entry as another user's (NTFS or exFAT mounted without the
// user's id); a drive that cannot rename within itself is not "another drive".
TEST_F(CleanupEngineTest, AnUnusableTrashOnADriveSaysWhy)
{
    const uid_t me = ::geteuid();
    const QByteArray own = ".Trash-" + QByteArray::number(me);
    enum class Drive { tmpfs, ntfs, exfat, overlay };
    const struct {
        const char* name;
        Drive drive;
        std::function<void(const QByteArray&)> prepare;
        uid_t uid;            // the user cleaning up
        const char* folder;   // the folder the reason names, in the volume; none: names none
        const char* german;   // empty: it moves
        const char* english;
    } rows[] = {
        {"a volume without a trash gets one of ours", Drive::tmpfs, [](const QByteArray&) {}, me, nullptr, "", ""},
        {"a trash made by someone else", Drive::tmpfs,
         [&](const QByteArray& v) {
             makeDir(v + '/' + own, 0700);
             ::chown((v + '/' + own).constData(), 4242, 4242);
         },
         me, "", ") gehört einem anderen Benutzer; Drovenkel legt dort nichts ab.",
         ") belongs to another user; Drovenkel puts nothing there."},
        {"a trash that is a link", Drive::tmpfs,
         [&](const QByteArray& v) {
             makeDir(v + "/decoy", 0700);
             ::symlink("decoy", (v + '/' + own).constData());
         },
         me, "", "An der Stelle des Papierkorb-Ordners (%) liegt ein symbolischer Link; Drovenkel legt dort nichts ab.",
         "A symbolic link lies where the Trash folder (%) should be; Drovenkel puts nothing there."},
        {"a file where the trash should be", Drive::tmpfs, [&](const QByteArray& v) { writeFile(v + '/' + own, ""); }, me,
         "", "An der Stelle des Papierkorb-Ordners (%) liegt etwas anderes als ein Ordner.",
         "Something other than a folder lies where the Trash folder (%) should be."},
        {"a trash writable by others", Drive::tmpfs,
         [&](const QByteArray& v) {
             makeDir(v + '/' + own, 0777);
             ::chmod((v + '/' + own).constData(), 0777);
         },
         me, "", "Andere Benutzer dürfen in den Papierkorb-Ordner (%) schreiben; Drovenkel legt dort nichts ab.",
         "Other users may write to the Trash folder (%); Drovenkel puts nothing there."},
        {"its files/ writable by others", Drive::tmpfs,
         [&](const QByteArray& v) {
             makeDir(v + '/' + own, 0700);
             makeDir(v + '/' + own + "/files", 0777);
             ::chmod((v + '/' + own + "/files").constData(), 0777);
         },
         me, "/files", "Andere Benutzer dürfen in den Papierkorb-Ordner (%) schreiben;",
         "Other users may write to the Trash folder (%);"},
        // Every entry reads as the mounting user's, whoever makes it: the Trash folder made for
        // another user reads as not theirs, and goes again.
        {"a drive that shows every entry as root's, cleaned up by another user", Drive::tmpfs, [](const QByteArray&) {},
         4242, nullptr,
         "Dieser Datenträger zeigt jeden Eintrag als den eines anderen Benutzers (er wurde wohl ohne deine "
         "Benutzerkennung eingehängt); ein Papierkorb darauf ließe sich nicht als deiner erkennen.",
         "This drive shows every entry as another user's (it was probably mounted without your user ID), so no Trash on "
         "it could be told as yours."},
        {"NTFS mounted without uid=, cleaned up by another user", Drive::ntfs, [](const QByteArray&) {}, 4242, nullptr,
         "Dieser Datenträger zeigt jeden Eintrag als den eines anderen Benutzers", "This drive shows every entry as another user's"},
        {"exFAT mounted without uid=, cleaned up by another user", Drive::exfat, [](const QByteArray&) {}, 4242, nullptr,
         "Dieser Datenträger zeigt jeden Eintrag als den eines anderen Benutzers", "This drive shows every entry as another user's"},
        // A Trash folder of that user is there already (left by an earlier version killed, or made by
        // another program): it reads as another user's as every entry does, and the reason is still
        // the drive's; the folder stays as it is.
        {"a drive that shows every entry as root's, with the other user's Trash folder there", Drive::tmpfs,
         [](const QByteArray& v) { makeDir(v + "/.Trash-4242", 0700); }, 4242, nullptr,
         "Dieser Datenträger zeigt jeden Eintrag als den eines anderen Benutzers (er wurde wohl ohne deine "
         "Benutzerkennung eingehängt)",
         "This drive shows every entry as another user's (it was probably mounted without your user ID)"},
        {"exFAT mounted without uid=, with the other user's Trash folder there", Drive::exfat,
         [](const QByteArray& v) { makeDir(v + "/.Trash-4242"); }, 4242, nullptr,
         "Dieser Datenträger zeigt jeden Eintrag als den eines anderen Benutzers", "This drive shows every entry as another user's"},
        // The Trash is on the item's own drive; the overlay cannot rename a folder of its lower layer.
        {"a folder of an overlay's lower layer", Drive::overlay, [](const QByteArray&) {}, me, nullptr,
         "Der Datenträger kann es nicht an einen anderen Ort auf sich selbst umbenennen, wie etwa ein Overlay einen "
         "Ordner seiner unteren Schicht",
         "The drive cannot rename it to another place on itself, as an overlay cannot rename a folder of its lower layer"},
    };
    QStringList skipped;
    char letter = 'a';
    for (const auto& row : rows) {
        for (const bool english : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (english ? " (en)" : " (de)"));
            const QByteArray volume = path("home/vol-") + letter++;
            std::optional<ScratchVolume> tmpfs;
            std::optional<FuseMount> fuse;
            std::optional<OverlayVolume> overlay;
            bool mounted = false;
            QByteArray item = volume + "/movie.mkv";
            switch (row.drive) {
            case Drive::tmpfs: mounted = tmpfs.emplace(volume).mounted(); break;
            case Drive::ntfs:
            case Drive::exfat:
                fuse.emplace(path("backing-") + letter, volume,
                             row.drive == Drive::ntfs ? FuseMount::Kind::ntfs : FuseMount::Kind::exfat);
                mounted = fuse->mounted();
                if (!mounted)
                    skipped << QString::fromUtf8(fuse->skipReason());
                break;
            case Drive::overlay: {
                const QByteArray layers = path("layers-") + letter;
                makeDir(layers);
                makeDir(layers + "/lower");
                makeDir(layers + "/lower/film");
                writeFile(layers + "/lower/film/movie.mkv", "frames");
                item = volume + "/film";
                mounted = overlay.emplace(layers, volume).mounted();
                break;
            }
            }
            if (!mounted) {
                skipped << QString::fromUtf8(row.name);
                continue;
            }
            row.prepare(volume);
            if (row.drive != Drive::overlay) {
                ASSERT_TRUE(writeFile(item, "frames"));
            }
            QLocale::setDefault(english ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                        : QLocale(QLocale::German, QLocale::Germany));
            auto env = trashEnvironment();
            env.uid = row.uid;
            const QList<QByteArray> before = namesIn(volume);
            const auto out = engine(env).cleanup({{urlOf(item), 6}}, QStringLiteral("s"), QStringLiteral("c"),
                                                 QStringLiteral("d"));
            const QByteArray trashFolder = volume + "/.Trash-" + QByteArray::number(row.uid);
            if (*row.german == '\0') {
                EXPECT_EQ(out.trashed.size(), 1u);
                EXPECT_EQ(readFile(trashFolder + "/files/movie.mkv"), "frames");
                continue;
            }
            ASSERT_EQ(out.failed.size(), 1u);
            QString reason = out.failed[0].reason;
            QString expected = QString::fromUtf8(english ? row.english : row.german);
            if (row.folder) {
                const QString folder = QFile::decodeName(trashFolder + row.folder);
                EXPECT_TRUE(reason.contains(folder)) << reason.toStdString();
                expected.replace(QLatin1Char('%'), folder);
                reason.remove(folder);
            }
            EXPECT_THAT(out.failed[0].reason.toStdString(), HasSubstr(expected.toStdString()));
            EXPECT_THAT(reason.toStdString(), ::testing::Not(::testing::ContainsRegex("[0-9]")));
            EXPECT_FALSE(reason.contains(QStringLiteral("sicher nutzen")) || reason.contains(QStringLiteral("used safely")));
            EXPECT_FALSE(reason.contains(QStringLiteral("anderen Datenträger")) || reason.contains(QStringLiteral("another drive")));
            EXPECT_TRUE(exists(item));
            EXPECT_FALSE(exists(volume + "/decoy/movie.mkv"));
            // Nothing made for nothing: the drive holds what it held.
            QList<QByteArray> held = before;
            if (row.drive == Drive::overlay)
                held << own; // a Trash that could be used, and stays
            std::sort(held.begin(), held.end());
            EXPECT_EQ(namesIn(volume), held);
        }
    }
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_FALSE(exists(userTrash() + "/files/movie.mkv"));
    if (!skipped.isEmpty())
        GTEST_SKIP() << "not on every drive: " << skipped.join(QStringLiteral("; ")).toStdString();
}

// On a drive that shows every entry as another user's (exFAT mounted without uid=; a tmpfs written
// by root, cleaned up by another user), a clean-up killed right after each call that changes a
// drive, then a start: the start leaves the drive as it was (no Trash folder made for nothing, and
// nothing made to see whose the drive shows an entry as), the notes are settled, and the next
// clean-up says that the drive shows every entry as another user's, leaving the drive as it was
// too.
TEST_F(CleanupEngineTest, AKillOnADriveThatShowsEveryEntryAsAnothersLeavesNoTrashFolder)
{
    enum class Drive { tmpfs, exfat };
    QStringList skipped;
    for (const Drive drive : {Drive::tmpfs, Drive::exfat}) {
        SCOPED_TRACE(drive == Drive::tmpfs ? "tmpfs" : "exfat");
        const QByteArray volume = path(drive == Drive::tmpfs ? "home/vol-tmpfs" : "home/vol-exfat");
        std::optional<ScratchVolume> tmpfs;
        std::optional<FuseMount> fuse;
        if (drive == Drive::tmpfs) {
            if (!tmpfs.emplace(volume).mounted()) {
                skipped << QStringLiteral("tmpfs: not root");
                continue;
            }
        } else if (!fuse.emplace(path("backing-exfat"), volume, FuseMount::Kind::exfat).mounted()) {
            skipped << QStringLiteral("exfat: ") + QString::fromUtf8(fuse->skipReason());
            continue;
        }
        const QByteArray item = volume + "/movie.mkv";
        auto env = trashEnvironment();
        env.uid = 4242;
        const auto cleanUp = [&] {
            return engine(env).cleanup({{urlOf(item), 6}}, QStringLiteral("s"), QStringLiteral("c"), QStringLiteral("d"));
        };
        int calls = 0;
        int probesLeft = 0; // kills that left the folder made to see whose the drive shows it as
        for (int call = 1;; ++call) {
            SCOPED_TRACE("killed after call " + std::to_string(call));
            ASSERT_TRUE(writeFile(item, "frames"));
            const QList<QByteArray> before = namesIn(volume);
            const auto killed = killedAfterCall(call, [&] { cleanUp(); });
            if (killed == CallKill::unavailable) {
                skipped << QStringLiteral("a child's calls cannot be followed here (ptrace)");
                break;
            }
            ASSERT_NE(killed, CallKill::broken);
            if (killed == CallKill::finished)
                break;
            calls = call;
            for (const QByteArray& name : namesIn(volume))
                probesLeft += name.startsWith(".drovenkel-probe-") ? 1 : 0;
            // The notes are the cleaning user's own, as they would be.
            for (const QByteArray& name : namesIn(claimsFolder()))
                ASSERT_EQ(::lchown((claimsFolder() + '/' + name).constData(), env.uid, env.uid), 0);
            FreedesktopTrash(env).recoverClaims();
            {
                SCOPED_TRACE("after the start");
                EXPECT_EQ(namesIn(volume), before);
                EXPECT_EQ(namesIn(claimsFolder()), QList<QByteArray>{});
            }
            const auto next = cleanUp();
            {
                SCOPED_TRACE("after the next clean-up");
                ASSERT_EQ(next.failed.size(), 1u);
                EXPECT_THAT(next.failed[0].reason.toStdString(),
                            HasSubstr("Dieser Datenträger zeigt jeden Eintrag als den eines anderen Benutzers"));
                EXPECT_EQ(readFile(item), "frames");
                EXPECT_EQ(namesIn(volume), before);
            }
            if (::testing::Test::HasFailure())
                return;
        }
        if (calls > 0) {
            EXPECT_GT(calls, 3);
            EXPECT_GT(probesLeft, 0);
        }
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.join(QStringLiteral("; ")).toStdString();
}

namespace {

// The node of a scanned tree at `path`; null when the scan has none.
FSNodePtr nodeAt(const FSNodePtr& root, const QByteArray& path)
{
    if (!root || root->nativePath() == path)
        return root;
    for (const FSNodePtr& child : root->children())
        if (path.startsWith(child->nativePath()) && (path.size() == child->nativePath().size() || path[child->nativePath().size()] == '/'))
            return nodeAt(child, path);
    return {};
}


} // namespace

// What a scan saw is what the move asks for: a file rewritten with its dates put back, or a
// folder of the user's whose content changed since, stays; what is as scanned moves, and the
// bytes freed are what was measured at the move.
TEST_F(CleanupEngineTest, WhatChangedSinceTheScanStays)
{
    struct Row {
        const char* name;
        QByteArray listed; // relative to home/work
        std::function<void()> change;
        QString reason; // empty: moves
        bool counted = true; // whether the scan's count of entries goes with the item
        // Before the scan: a second link inside the folder of the file beside it, which the scan
        // counts once, in the folder or beside it.
        bool linkInside = false;
    };
    const QString changed = QStringLiteral("\"%1\" hat sich seit der Analyse geändert. ");
    const std::vector<Row> rows{
        {"a file as scanned", "report.bin", [] {}, {}},
        {"a folder as scanned, holding a link of the file beside it", "old-export", [] {}, {}, true, true},
        {"a file rewritten in place, its dates put back", "report.bin",
         [&] { rewriteKeepingDates(path("home/work/report.bin"), QByteArray(6000, 'y')); },
         changed.arg("report.bin") + "Die Datei wurde seitdem bearbeitet."},
        {"a folder as scanned", "old-export", [] {}, {}},
        {"a folder with a file saved into it", "old-export",
         [&] { writeFile(path("home/work/old-export/thesis.pdf"), QByteArray(800 * 1024, 't')); },
         changed.arg("old-export") + "Im Ordner wurde seitdem etwas hinzugefügt, entfernt oder bearbeitet."},
        {"a folder with a file rewritten inside, its dates put back", "old-export",
         [&] { rewriteKeepingDates(path("home/work/old-export/sub/notes.txt"), QByteArray(5000, 'z')); },
         changed.arg("old-export") + "Im Ordner wurde seitdem etwas hinzugefügt, entfernt oder bearbeitet."},
        {"a folder with a file taken out", "old-export",
         [&] { ::unlink(path("home/work/old-export/sub/notes.txt").constData()); },
         changed.arg("old-export") + "Im Ordner wurde seitdem etwas hinzugefügt, entfernt oder bearbeitet."},
        {"a folder with a new empty folder inside", "old-export", [&] { makeDir(path("home/work/old-export/sub/new")); },
         changed.arg("old-export") + "Im Ordner wurde seitdem etwas hinzugefügt, entfernt oder bearbeitet."},
        {"a folder with a new link inside", "old-export",
         [&] { ::symlink("list.csv", path("home/work/old-export/sub/another-shortcut").constData()); },
         changed.arg("old-export") + "Im Ordner wurde seitdem etwas hinzugefügt, entfernt oder bearbeitet."},
        {"a folder with its link taken out", "old-export",
         [&] { ::unlink(path("home/work/old-export/shortcut").constData()); },
         changed.arg("old-export") + "Im Ordner wurde seitdem etwas hinzugefügt, entfernt oder bearbeitet."},
        // Saved results of before, without a count, are compared as they were.
        {"a folder without a count, with a new empty folder inside", "old-export",
         [&] { makeDir(path("home/work/old-export/sub/new")); }, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(makeDir(path("home/work/old-export")));
        ASSERT_TRUE(makeDir(path("home/work/old-export/sub")));
        file("work/report.bin", QByteArray(6000, 'x'));
        file("work/old-export/sub/notes.txt", QByteArray(5000, 'n'));
        file("work/old-export/list.csv", "a;b");
        ::symlink("list.csv", path("home/work/old-export/shortcut").constData());
        if (row.linkInside) {
            ASSERT_EQ(::link(path("home/work/report.bin").constData(), path("home/work/old-export/report.bin").constData()), 0);
        }
        const auto scan = ScanEngine().scan(urlOf(path("home/work")), {}, {});
        const FSNodePtr node = nodeAt(scan.root, path("home/work/") + row.listed);
        ASSERT_TRUE(node);
        CleanupItem item(node->url(), node->size(), PathGuard::Purpose::general, node->expectedFile());
        if (node->isDirectory())
            item.content = ScannedContent{node->size(), node->newestChangeBelow(),
                                          row.counted ? node->entriesBelow() : std::nullopt, node->byteSize()};
        if (item.content && row.counted) {
            // sub, sub/notes.txt, list.csv and the link shortcut (and the second link)
            EXPECT_EQ(item.content->entries, row.linkInside ? 5 : 4);
        }
        ::usleep(20000);
        row.change();

        const auto out = clean({item});
        if (row.reason.isEmpty()) {
            EXPECT_TRUE(out.failed.empty()) << out.failed.front().reason.toStdString();
            // What was measured at the move: the second link counts there, wherever the scan counted it.
            if (row.linkInside) {
                EXPECT_GE(out.bytesFreed, node->size());
            } else {
                EXPECT_EQ(out.bytesFreed, node->size());
            }
            EXPECT_FALSE(exists(path("home/work/") + row.listed));
        } else {
            EXPECT_TRUE(out.trashed.empty());
            ASSERT_EQ(out.failed.size(), 1u);
            EXPECT_EQ(out.failed[0].reason, row.reason);
            EXPECT_TRUE(exists(path("home/work/") + row.listed));
        }
        removeTree(path("home/work"));
        ASSERT_TRUE(makeDir(path("home/work")));
    }
}

// A group of copies that stays says why, in both languages, naming the copy meant to stay: gone,
// edited (by what the look sees, or by its content), inside a folder that goes, one a drive without
// inode identity cannot tell from the copy that goes, or none kept by the saved results at all. The
// kept copy itself named for a move stays alone, saying so.
TEST_F(CleanupEngineTest, EveryCauseAGroupOfCopiesStaysForIsNamedInBothLanguages)
{
    // sshfs keeps no change time: copies alike in length and dates look alike in all.
    FuseMount sshfs(path("fuse-backing"), path("home/fuse"), FuseMount::Kind::sshfs);
    const QByteArray content = "copy of content one";
    const auto rewrite = [](const QByteArray& to) { return [to](const QByteArray& k) { rewriteKeepingDates(k, to); }; };
    enum class Also { nothing, keptItself, keptsFolder };
    const struct {
        const char* name;
        bool onFuse;
        std::function<void(const QByteArray& kept)> change;
        Also also;          // what else the request moves
        bool noMountTable;  // no drive place can be had
        bool keptUnknown;   // the saved results kept nothing of the kept copy
        const char* german; // after "Von dieser Gruppe wird nichts verschoben. " (%k: the kept copy, %c: the copy, %f: its folder)
        const char* english;
    } rows[] = {
        {"gone", false, [](const QByteArray& k) { ::unlink(k.constData()); }, Also::nothing, false, false,
         "Die Kopie \"%k\", die bleiben soll, gibt es nicht mehr.", "The copy \"%k\" meant to stay no longer exists."},
        {"edited, as the look sees", false, rewrite("longer than it was, other"), Also::nothing, false, false,
         "Die Kopie \"%k\", die bleiben soll, wurde seit der Analyse geändert. Die Datei wurde seitdem bearbeitet.",
         "The copy \"%k\" meant to stay was changed since the analysis. The file has been edited since."},
        {"edited, as its content tells", false, rewrite("COPY OF CONTENT ONE"), Also::nothing, false, false,
         "Die Kopie \"%k\", die bleiben soll, wurde seit der Analyse geändert: Ihr Inhalt gleicht nicht mehr dem der "
         "anderen Kopien.",
         "The copy \"%k\" meant to stay was changed since the analysis: its content no longer matches the other copies."},
        // The kept copy itself named in the request stays, alone: the copy goes.
        {"the copy itself", false, [](const QByteArray&) {}, Also::keptItself, false, false,
         "Die Kopie \"%k\", die bleiben soll, ist dieselbe Datei wie \"%k\", die in den Papierkorb soll. Diese Kopie "
         "bleibt deshalb.",
         "The copy \"%k\" meant to stay is the same file as \"%k\", which is to go to the Trash. This copy stays for that "
         "reason."},
        {"inside a folder that goes", false, [](const QByteArray&) {}, Also::keptsFolder, false, false,
         "Die Kopie \"%k\", die bleiben soll, liegt im Ordner \"%f\", der in den Papierkorb soll.",
         "The copy \"%k\" meant to stay lies in the folder \"%f\", which is to go to the Trash."},
        {"not told apart on a drive without inode identity", true, [](const QByteArray&) {}, Also::nothing, true, false,
         "Die Kopie \"%k\", die bleiben soll, lässt sich auf diesem Datenträger nicht von \"%c\" unterscheiden, die in "
         "den Papierkorb soll.",
         "On this drive, the copy \"%k\" meant to stay cannot be told apart from \"%c\", which is to go to the Trash."},
        {"none kept by the saved results", false, [](const QByteArray&) {}, Also::nothing, false, true,
         "Die gespeicherten Ergebnisse halten nicht fest, was die Analyse von den Kopien fand, die bleiben sollen. Bitte "
         "analysiere erneut, bevor du Kopien verschiebst.",
         "The saved results do not keep what the analysis found of the copies meant to stay. Please analyse again before "
         "you move any copies."},
    };
    QStringList skipped;
    int n = 0;
    for (const auto& row : rows) {
        if (row.onFuse && !sshfs.mounted()) {
            skipped << QString::fromUtf8(row.name) + QStringLiteral(": ") + QString::fromUtf8(sshfs.skipReason());
            continue;
        }
        for (const bool english : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (english ? " (en)" : " (de)"));
            const QByteArray work = path(row.onFuse ? "home/fuse/w" : "home/work/w") + QByteArray::number(n++);
            const QByteArray kept = work + "/old/keep.txt", copy = work + "/copy.txt";
            ASSERT_TRUE(makeDir(work) && makeDir(work + "/old"));
            ASSERT_TRUE(writeFile(kept, content) && writeFile(copy, content));
            // The copy as `cp -p` makes it: dated as the kept one, to the nanosecond.
            struct stat st;
            ASSERT_EQ(::lstat(kept.constData(), &st), 0);
            const struct timespec times[2] = {st.st_atim, st.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, copy.constData(), times, 0), 0);
            ExpectedFile seen = *ExpectedFile::capture(kept);
            seen.changed.reset(); // as a walk records it
            auto keep = std::make_shared<CleanupKeep>();
            if (!row.keptUnknown)
                keep->copies.push_back({urlOf(kept), seen, ContentHasher::digestOf(content)});
            std::vector<CleanupItem> items{{urlOf(copy), 19, PathGuard::Purpose::general, ExpectedFile::capture(copy)}};
            if (row.also == Also::keptItself)
                items.push_back({urlOf(kept), 19, PathGuard::Purpose::general, ExpectedFile::capture(kept)});
            if (row.also == Also::keptsFolder)
                items.push_back({urlOf(work + "/old"), 100, PathGuard::Purpose::general, ExpectedFile::capture(work + "/old")});
            items.front().keep = keep;
            if (row.also == Also::keptItself)
                items.back().keep = keep;
            row.change(kept);

            QLocale::setDefault(english ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                        : QLocale(QLocale::German, QLocale::Germany));
            CleanupEngine::Environment env;
            env.guard = {QFile::decodeName(home()), &m_exclusions, nullptr};
            env.trash = FreedesktopTrash(trashEnvironment());
            env.log = &m_log;
            if (row.noMountTable)
                env.mounts = [] { return std::vector<VolumeProbe::Mount>(); };
            const auto out = CleanupEngine([](const CleanupRecord&) {}, std::move(env))
                                 .cleanup(items, QStringLiteral("duplicates"), QStringLiteral("copies"), QStringLiteral("Kopien"));
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
            const bool alone = row.also == Also::keptItself;
            EXPECT_EQ(out.trashed.size(), row.also == Also::nothing ? 0u : 1u);
            ASSERT_FALSE(out.failed.empty());
            EXPECT_EQ(out.failed.front().url, urlOf(alone ? kept : copy));
            QString expected = QString::fromUtf8(english ? row.english : row.german);
            expected.replace(QStringLiteral("%k"), QFile::decodeName(kept))
                .replace(QStringLiteral("%c"), QFile::decodeName(copy))
                .replace(QStringLiteral("%f"), QFile::decodeName(work + "/old"));
            const QString head = alone     ? QString()
                : english ? QStringLiteral("Nothing of this group is moved. ")
                          : QStringLiteral("Von dieser Gruppe wird nichts verschoben. ");
            EXPECT_EQ(out.failed.front().reason, head + expected);
            EXPECT_EQ(readFile(alone ? kept : copy), content);
        }
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.join(QStringLiteral("; ")).toStdString();
}

// A kept copy must still be there, as its own file, at each copy's move: one deleted during the
// batch stops the copies not yet moved, and the same file reached under another name does not
// count as a copy that stays.
TEST_F(CleanupEngineTest, KeptCopiesAreCheckedAtEachMoveByEntry)
{
    const QByteArray content = "copy of content one";
    const auto keepOf = [&](const QByteArray& keeper) {
        auto keep = std::make_shared<CleanupKeep>();
        keep->copies.push_back({urlOf(keeper), ExpectedFile::capture(keeper), std::nullopt});
        return keep;
    };
    const auto copies = [&](const std::shared_ptr<CleanupKeep>& keep, const std::vector<QByteArray>& paths) {
        std::vector<CleanupItem> items;
        for (const QByteArray& p : paths) {
            items.push_back({urlOf(p), 19, PathGuard::Purpose::general, ExpectedFile::capture(p)});
            items.back().keep = keep;
        }
        return items;
    };

    {
        // Deleted after the last look before the second copy's rename: that copy, the only one left
        // of the content, goes back, and the third no longer moves.
        SCOPED_TRACE("the kept copy deleted as the second copy moves");
        const QByteArray keeper = file("work/keep.txt", content);
        const QByteArray a = file("work/a.txt", content), b = file("work/b.txt", content), c = file("work/c.txt", content);
        auto items = copies(keepOf(keeper), {a, b, c});
        CleanupEngine::Environment env;
        env.guard = {QFile::decodeName(home()), &m_exclusions, nullptr};
        FreedesktopTrash::Environment trashEnv = trashEnvironment();
        int renames = 0;
        trashEnv.beforeRename = [&] {
            if (++renames == 2)
                ::unlink(keeper.constData());
        };
        env.trash = FreedesktopTrash(trashEnv);
        env.log = &m_log;
        const auto out = CleanupEngine([](const CleanupRecord&) {}, std::move(env))
                             .cleanup(items, QStringLiteral("duplicates"), QStringLiteral("copies"), QStringLiteral("Kopien"));
        EXPECT_THAT(out.trashed, ElementsAre(urlOf(a)));
        ASSERT_EQ(out.failed.size(), 2u);
        for (size_t k = 0; k < 2; ++k) {
            EXPECT_EQ(out.failed[k].url, urlOf(k == 0 ? b : c));
            EXPECT_EQ(out.failed[k].reason, QStringLiteral("Die Kopie \"") + QFile::decodeName(keeper)
                                                + QStringLiteral("\", die bleiben soll, gibt es nicht mehr. Diese Kopie bleibt deshalb."));
        }
        EXPECT_EQ(readFile(b), content);
        EXPECT_EQ(readFile(c), content);
        EXPECT_EQ(trashedOriginals(), QSet<QByteArray>{a});
    }
    removeTree(path("home/work"));
    ASSERT_TRUE(makeDir(path("home/work")));
    {
        // Similar pictures carry no digest: the kept one's change time tells a rewrite.
        SCOPED_TRACE("the kept picture rewritten with other bytes of its size, its dates put back");
        const QByteArray keeper = file("work/keep.jpg", content);
        const QByteArray a = file("work/a.jpg", content);
        const auto keep = keepOf(keeper);
        ::usleep(20000);
        rewriteKeepingDates(keeper, QByteArray(content.size(), 'z'));
        const auto out = clean(copies(keep, {a}));
        EXPECT_TRUE(out.trashed.empty());
        ASSERT_EQ(out.failed.size(), 1u);
        EXPECT_EQ(readFile(a), content);
    }
    removeTree(path("home/work"));
    ASSERT_TRUE(makeDir(path("home/work")));
    {
        SCOPED_TRACE("the kept copy is another link of the copy that goes");
        const QByteArray a = file("work/a.txt", content);
        ASSERT_EQ(::link(a.constData(), path("home/work/keep.txt").constData()), 0);
        const auto out = clean(copies(keepOf(path("home/work/keep.txt")), {a}));
        EXPECT_TRUE(out.trashed.empty());
        EXPECT_EQ(readFile(a), content);
    }
    removeTree(path("home/work"));
    ASSERT_TRUE(makeDir(path("home/work")));
    {
        SCOPED_TRACE("the kept copy lies in a folder that goes, reached through a bind mount");
        ASSERT_TRUE(makeDir(path("home/work/album")));
        ASSERT_TRUE(makeDir(path("home/view")));
        const QByteArray a = file("work/album/a.jpg", content);
        if (::geteuid() != 0 || ::mount(path("home/work").constData(), path("home/view").constData(), nullptr, MS_BIND, nullptr) != 0)
            GTEST_SKIP() << "a bind mount needs root";
        auto items = copies(keepOf(path("home/view/album/a.jpg")), {a});
        items.push_back({urlOf(path("home/work/album")), 100, PathGuard::Purpose::general,
                         ExpectedFile::capture(path("home/work/album"))});
        std::swap(items[0], items[1]);
        const auto out = clean(items);
        ::umount2(path("home/view").constData(), MNT_DETACH);
        // The copy is the kept file itself, so it stays; and its folder stays with it.
        EXPECT_TRUE(out.trashed.empty());
        ASSERT_EQ(out.failed.size(), 2u);
        EXPECT_EQ(out.failed[0].url, urlOf(path("home/work/album")));
        EXPECT_EQ(out.failed[1].url, urlOf(a));
        EXPECT_TRUE(out.failed[0].reason.endsWith(out.failed[1].reason)) << out.failed[0].reason.toStdString();
        EXPECT_EQ(readFile(a), content);
    }
}

// A kept copy reached through a bind mount of a folder inside a folder that goes leaves with that
// folder: it does not count as the copy that stays, and the copies of its group stay.
TEST_F(CleanupEngineTest, AKeptCopyInsideAFolderThatGoesCountsAsGoingHoweverItIsReached)
{
    const QByteArray content = "copy of content one";
    ASSERT_TRUE(makeDir(path("home/work/album")));
    ASSERT_TRUE(makeDir(path("home/work/album/sub")));
    ASSERT_TRUE(makeDir(path("home/view")));
    file("work/album/sub/keep.jpg", content);
    const QByteArray copy = file("work/copy.jpg", content);
    if (::geteuid() != 0
        || ::mount(path("home/work/album/sub").constData(), path("home/view").constData(), nullptr, MS_BIND, nullptr) != 0)
        GTEST_SKIP() << "a bind mount needs root";
    const QByteArray keeper = path("home/view/keep.jpg");
    auto keep = std::make_shared<CleanupKeep>();
    keep->copies.push_back({urlOf(keeper), ExpectedFile::capture(keeper), ContentHasher::digestOf(content)});
    CleanupItem item{urlOf(copy), 19, PathGuard::Purpose::general, ExpectedFile::capture(copy)};
    item.keep = keep;
    const auto out = clean({{urlOf(path("home/work/album")), 100, PathGuard::Purpose::general,
                             ExpectedFile::capture(path("home/work/album"))},
                            item});
    ::umount2(path("home/view").constData(), MNT_DETACH);
    EXPECT_THAT(out.trashed, ElementsAre(urlOf(path("home/work/album"))));
    ASSERT_EQ(out.failed.size(), 1u);
    EXPECT_EQ(out.failed[0].url, urlOf(copy));
    EXPECT_EQ(out.failed[0].reason, QStringLiteral("Von dieser Gruppe wird nichts verschoben. Die Kopie \"")
                                        + QFile::decodeName(keeper) + QStringLiteral("\", die bleiben soll, liegt im Ordner \"")
                                        + QFile::decodeName(path("home/work/album"))
                                        + QStringLiteral("\", der in den Papierkorb soll."));
    EXPECT_EQ(readFile(copy), content);
}

namespace {

// A copy of `from` at `to` with its dates put back: only its change time tells it apart.
void copyKeepingDates(const QByteArray& from, const QByteArray& to)
{
    struct stat st;
    ASSERT_EQ(::lstat(from.constData(), &st), 0);
    ASSERT_TRUE(writeFile(to, readFile(from)));
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, to.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
}

// What a scan of `root` saw at `listed`, as a screen offers it: a folder of the user's with what
// the scan found in it. From saved results, the identity as they keep it and give it back.
CleanupItem itemAsListed(const FSNodePtr& root, const QByteArray& listed, bool fromSavedResults = false)
{
    const FSNodePtr node = nodeAt(root, listed);
    EXPECT_TRUE(node) << listed.constData();
    if (!node)
        return {};
    std::optional<ExpectedFile> seen = node->expectedFile();
    if (fromSavedResults) {
        const auto kept = CachedIdentity::of(*seen, BootId::current());
        seen = kept ? decodeDocument<CachedIdentity>(JSONFileStore::encodeDocument(encode(*kept))).expectedFile(BootId::current())
                    : std::nullopt;
        EXPECT_TRUE(seen) << listed.constData();
    }
    CleanupItem item(node->url(), node->size(), PathGuard::Purpose::general, seen);
    item.fromSavedResults = fromSavedResults;
    if (node->isDirectory())
        item.content = ScannedContent{node->size(), node->newestChangeBelow(), node->entriesBelow(), node->byteSize()};
    return item;
}

// The scan's numbers of a listed item as a FUSE drive may no longer give them: a folder's as the
// listing gives it ("unknown" on sshfs and unionfs), a file's as the drive gives it before it
// forgets the entry and numbers it anew (unionfs, mergerfs).
ExpectedFile asNumberedAnew(ExpectedFile seen)
{
    seen.identity.inode = seen.type == ExpectedFile::Type::folder ? 4294967295u : seen.identity.inode + 2;
    return seen;
}

} // namespace

// On FUSE an entry's numbers prove nothing. An item there is the one the scan saw by its kind,
// size, times, place and drive, and a folder of the user's by what the scan found in it: as
// scanned it moves though the drive numbers it anew, also from saved results; replaced by another
// one (other content, or a copy with its dates put back) it stays. On the local drive another
// number is still another entry.
TEST_F(CleanupEngineTest, OnFuseAnItemIsWhatTheScanSawNotItsNumbers)
{
    FuseMount bindfs(path("fuse-backing"), path("home/fuse"));
    if (!bindfs.mounted())
        GTEST_SKIP() << "bindfs cannot be mounted here (scripts/install-deps installs it; it needs FUSE)";
    // The scanned ones go aside; `fill` puts others in their places.
    const auto replace = [](const std::function<void(const QByteArray& work)>& fill) {
        return [fill](const QByteArray& work) {
            ASSERT_EQ(::rename((work + "/report.bin").constData(), (work + "/report.old").constData()), 0);
            ASSERT_EQ(::rename((work + "/album").constData(), (work + "/album.old").constData()), 0);
            ASSERT_TRUE(makeDir(work + "/album") && makeDir(work + "/album/sub"));
            fill(work);
        };
    };
    const auto otherContent = replace([](const QByteArray& work) {
        ASSERT_TRUE(writeFile(work + "/report.bin", QByteArray(9000, 'o'))
                    && writeFile(work + "/album/a.jpg", QByteArray(7000, 'o')));
    });
    const auto copies = replace([](const QByteArray& work) {
        copyKeepingDates(work + "/report.old", work + "/report.bin");
        copyKeepingDates(work + "/album.old/a.jpg", work + "/album/a.jpg");
    });
    const QString changed = QStringLiteral("\"%1\" hat sich seit der Analyse geändert. ");
    const QString edited = changed.arg("report.bin") + "Die Datei wurde seitdem bearbeitet.";
    const QString added = changed.arg("album") + "Im Ordner wurde seitdem etwas hinzugefügt, entfernt oder bearbeitet.";
    const QString replaced = QStringLiteral("Unter dem Namen liegt jetzt etwas anderes.");
    struct Row {
        const char* name;
        bool onFuse;
        bool fromSavedResults;
        std::function<void(const QByteArray& work)> change;
        std::vector<QString> reasons; // of the file and the folder; none: both move
    };
    const Row rows[] = {
        {"as scanned", true, false, [](const QByteArray&) {}, {}},
        {"as scanned, from saved results", true, true, [](const QByteArray&) {}, {}},
        {"replaced by others with other content", true, false, otherContent, {edited, added}},
        {"replaced by copies with their dates put back", true, false, copies, {edited, added}},
        {"replaced by others, from saved results", true, true, otherContent, {edited, added}},
        {"on the local drive", false, false, [](const QByteArray&) {}, {changed.arg("report.bin") + replaced,
                                                                       changed.arg("album") + replaced}},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const QByteArray work = path(row.onFuse ? "home/fuse/work-" : "home/work/") + QByteArray::number(qulonglong(i));
        const QByteArray report = work + "/report.bin", album = work + "/album";
        ASSERT_TRUE(makeDir(work) && makeDir(album) && makeDir(album + "/sub"));
        ASSERT_TRUE(writeFile(report, QByteArray(6000, 'x')) && writeFile(album + "/a.jpg", QByteArray(5000, 'a')));
        const FSNodePtr root = ScanEngine().scan(urlOf(work), {}, {}).root;
        std::vector<CleanupItem> items{itemAsListed(root, report, row.fromSavedResults),
                                       itemAsListed(root, album, row.fromSavedResults)};
        ASSERT_FALSE(::testing::Test::HasFailure());
        for (CleanupItem& item : items)
            item.expected = asNumberedAnew(*item.expected);
        ::usleep(20000);
        row.change(work);

        const auto out = clean(items);
        if (row.reasons.empty()) {
            EXPECT_EQ(out.trashed.size(), 2u);
            EXPECT_TRUE(out.failed.empty()) << out.failed.front().reason.toStdString();
            EXPECT_FALSE(exists(report) || exists(album));
        } else {
            EXPECT_TRUE(out.trashed.empty());
            ASSERT_EQ(out.failed.size(), 2u);
            EXPECT_EQ(out.failed[0].reason, row.reasons[0]);
            EXPECT_EQ(out.failed[1].reason, row.reasons[1]);
            EXPECT_TRUE(exists(report) && exists(album + "/a.jpg"));
        }
    }

    // A file of a folder that goes is found in the Trash by what the scan saw of it: it went along.
    const QByteArray album = path("home/fuse/along/album");
    ASSERT_TRUE(makeDir(path("home/fuse/along")) && makeDir(album));
    ASSERT_TRUE(writeFile(album + "/a.jpg", QByteArray(5000, 'a')));
    const FSNodePtr root = ScanEngine().scan(urlOf(path("home/fuse/along")), {}, {}).root;
    std::vector<CleanupItem> items{itemAsListed(root, album), itemAsListed(root, album + "/a.jpg")};
    for (CleanupItem& item : items)
        item.expected = asNumberedAnew(*item.expected);
    const auto out = clean(items);
    EXPECT_THAT(out.trashed, ElementsAre(urlOf(album), urlOf(album + "/a.jpg")));
    EXPECT_TRUE(out.failed.empty()) << out.failed.front().reason.toStdString();
    EXPECT_EQ(out.bytesFreed, items[0].size);
}

// A kept copy on FUSE is told by what the scan saw of it, not by the numbers the drive gives anew:
// as scanned it lets its copy go, rewritten it does not; and the copy itself reached through a
// bind mount, or a kept copy inside a folder that goes, never counts as the copy that stays.
TEST_F(CleanupEngineTest, OnFuseAKeptCopyIsWhatTheScanSaw)
{
    FuseMount bindfs(path("fuse-backing"), path("home/fuse"));
    if (!bindfs.mounted())
        GTEST_SKIP() << "bindfs cannot be mounted here (scripts/install-deps installs it; it needs FUSE)";
    const QByteArray content = "copy of content one";
    // What became of the kept copy, after the words that name it.
    const char* const rewritten = "wurde seit der Analyse geändert. Die Datei wurde seitdem bearbeitet.";
    const char* const isTheCopy = "ist dieselbe Datei wie \"%1/copy.jpg\", die in den Papierkorb soll.";
    const char* const inTheAlbum = "liegt im Ordner \"%1/album\", der in den Papierkorb soll.";
    struct Row {
        const char* name;
        const char* bound; // what is bound at the row's view: its work folder (""), a folder in it, or nothing
        bool keptInView;   // whether the kept copy is named through the view
        const char* kept;  // the kept copy, in the work folder or the view
        bool albumGoes;    // whether the request moves the folder of the kept copy too
        bool rewriteKept;
        const char* reason; // of the group; none: the copy moves
    };
    const Row rows[] = {
        {"the kept copy as scanned", nullptr, false, "album/keep.jpg", false, false, nullptr},
        {"the kept copy rewritten, its dates put back", nullptr, false, "album/keep.jpg", false, true, rewritten},
        {"the kept copy is the copy, reached through a bind mount", "", true, "copy.jpg", false, false, isTheCopy},
        {"the kept copy lies in a folder that goes, reached through a bind mount", "/album", true, "keep.jpg", true, false,
         inTheAlbum},
    };
    std::vector<QByteArray> views;
    const auto unbind = qScopeGuard([&] {
        for (const QByteArray& view : views)
            ::umount2(view.constData(), MNT_DETACH);
    });
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.name);
        const QByteArray work = path("home/fuse/work-" + QByteArray::number(qulonglong(i)));
        const QByteArray view = path("home/view-" + QByteArray::number(qulonglong(i)));
        const QByteArray kept = (row.keptInView ? view : work) + '/' + row.kept;
        ASSERT_TRUE(makeDir(work) && makeDir(work + "/album"));
        ASSERT_TRUE(writeFile(work + "/album/keep.jpg", content) && writeFile(work + "/copy.jpg", content));
        if (row.bound) {
            ASSERT_TRUE(makeDir(view));
            if (::mount((work + row.bound).constData(), view.constData(), nullptr, MS_BIND, nullptr) != 0)
                GTEST_SKIP() << "a bind mount needs root";
            views.push_back(view);
        }
        const FSNodePtr root = ScanEngine().scan(urlOf(work), {}, {}).root;
        const FSNodePtr keptNode = nodeAt(root, kept);
        auto keep = std::make_shared<CleanupKeep>();
        keep->copies.push_back({urlOf(kept), asNumberedAnew(keptNode ? keptNode->expectedFile() : *ExpectedFile::capture(kept)),
                                ContentHasher::digestOf(content)});
        std::vector<CleanupItem> items;
        if (row.albumGoes)
            items.push_back(itemAsListed(root, work + "/album"));
        items.push_back(itemAsListed(root, work + "/copy.jpg"));
        items.back().keep = keep;
        for (CleanupItem& item : items)
            item.expected = asNumberedAnew(*item.expected);
        if (row.rewriteKept) {
            ::usleep(20000);
            rewriteKeepingDates(kept, QByteArray(content.size(), 'z'));
        }

        const auto out = clean(items);
        EXPECT_EQ(exists(work + "/copy.jpg"), row.reason != nullptr);
        if (!row.reason) {
            EXPECT_THAT(out.trashed, ElementsAre(urlOf(work + "/copy.jpg")));
            EXPECT_TRUE(out.failed.empty()) << out.failed.front().reason.toStdString();
        } else {
            ASSERT_EQ(out.failed.size(), 1u);
            EXPECT_EQ(out.failed.back().url, urlOf(work + "/copy.jpg"));
            // The copy that is the kept one stays alone; otherwise the group stays.
            const bool alone = row.reason == isTheCopy;
            EXPECT_EQ(out.failed.back().reason,
                      (alone ? QString() : QStringLiteral("Von dieser Gruppe wird nichts verschoben. ")) + QStringLiteral("Die Kopie \"")
                          + QFile::decodeName(kept) + QStringLiteral("\", die bleiben soll, ")
                          + QString::fromUtf8(row.reason).replace(QStringLiteral("%1"), QFile::decodeName(work))
                          + (alone ? QStringLiteral(" Diese Kopie bleibt deshalb.") : QString()));
        }
        // A folder that goes takes its kept copy along and stays no copy.
        EXPECT_EQ(exists(work + "/album"), !row.albumGoes);
    }
}

// What the rename took and had to go back, but whose name was taken meanwhile, stays in the
// Trash: the reason says what is true, where the user's item is and under which name, and names
// a drive that went along as such.
TEST_F(CleanupEngineTest, APutBackThatFailsSaysWhereTheItemIsNow)
{
    const QByteArray item = path("home/work/report");
    std::optional<ScratchVolume> card;
    const QString changed = QStringLiteral("\"report\" hat sich seit der Analyse geändert. ");
    const struct {
        const char* name;
        bool folder;
        std::function<void()> duringTheMove; // right before the rename
        bool nameTaken;                      // right after it
        QString reason;
        bool randomNames = false; // a drive without the no-replace rename
    } rows[] = {
        {"another file took its place, the name taken again", false,
         [&] {
             ASSERT_TRUE(writeFile(path("stranger"), "someone else's"));
             ASSERT_EQ(::rename(path("stranger").constData(), item.constData()), 0);
         },
         true,
         changed + "Unter dem Namen liegt jetzt etwas anderes. Was während des Verschiebens an seine Stelle trat, liegt "
                   "jetzt im Papierkorb und lässt sich von dort zurücklegen."},
        {"another file took its place and went back", false,
         [&] {
             ASSERT_TRUE(writeFile(path("stranger"), "someone else's"));
             ASSERT_EQ(::rename(path("stranger").constData(), item.constData()), 0);
         },
         false,
         changed + "Unter dem Namen liegt jetzt etwas anderes. Was während des Verschiebens an seine Stelle trat, kam kurz "
                   "mit in den Papierkorb und liegt wieder an seinem Platz."},
        {"the user's file edited as it moved, its name taken", false,
         [&] { ASSERT_TRUE(writeFile(item, QByteArray(100 * 1024, 'e'))); }, true,
         changed + "Die Datei wurde seitdem bearbeitet. Die Datei konnte nicht zurück, weil an ihrem Platz inzwischen etwas "
                   "anderes liegt: Sie liegt jetzt im Papierkorb, als \"report\", und lässt sich von dort zurücklegen. "
                   "Sonst wurde nichts angerührt."},
        {"a drive mounted inside the folder, its name taken", true, [&] { card.emplace(item + "/card"); }, true,
         QStringLiteral("In \"report\" wurde während des Verschiebens ein anderer Datenträger eingehängt. Der Ordner "
                        "konnte nicht zurück, weil an seinem Platz inzwischen etwas anderes liegt: Er liegt samt dem "
                        "eingehängten Datenträger im Papierkorb, als \"report\"; sonst wurde nichts angerührt. Leere den "
                        "Papierkorb erst, wenn du den Ordner zurückgelegt hast – das Leeren würde auch den Datenträger "
                        "leeren.")},
        // On a drive without the no-replace rename nothing goes back: it stays in the Trash under
        // its name there (shown as NAME), which carries a random part.
        {"the user's file edited as it moved, on a drive without the no-replace rename", false,
         [&] { ASSERT_TRUE(writeFile(item, QByteArray(100 * 1024, 'e'))); }, false,
         changed + "Die Datei wurde seitdem bearbeitet. Es konnte nicht an seinen Platz zurück: Auf diesem Datenträger kann "
                   "Drovenkel nichts an seinen Platz zurücklegen, ohne zu riskieren, dass es ersetzt, was inzwischen dort "
                   "liegt. Es liegt jetzt im Papierkorb-Ordner \""
             + QFile::decodeName(userTrash()) + "/files\", als \"NAME\". Sonst wurde nichts angerührt.",
         true},
        {"a drive mounted inside the folder, on a drive without the no-replace rename", true,
         [&] { card.emplace(item + "/card"); }, false,
         QStringLiteral("In \"report\" wurde während des Verschiebens ein anderer Datenträger eingehängt. Es konnte nicht "
                        "an seinen Platz zurück: Auf diesem Datenträger kann Drovenkel nichts an seinen Platz zurücklegen, "
                        "ohne zu riskieren, dass es ersetzt, was inzwischen dort liegt. Es liegt jetzt im Papierkorb-Ordner \"")
             + QFile::decodeName(userTrash())
             + QStringLiteral("/files\", als \"NAME\". Sonst wurde nichts angerührt. Leere den Papierkorb erst, wenn du "
                              "den Ordner zurückgelegt hast – das Leeren würde auch den Datenträger leeren."),
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.folder)
            ASSERT_TRUE(makeDir(item));
        else
            ASSERT_TRUE(writeFile(item, "scanned"));
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1000, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, item.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
        auto env = trashEnvironment();
        env.beforeRename = row.duringTheMove;
        env.noReplaceRename = !row.randomNames;
        env.afterRename = [&] {
            if (row.nameTaken) {
                ASSERT_TRUE(writeFile(item, "new"));
            }
        };
        const auto out = engine(env).cleanup({{urlOf(item), 7, PathGuard::Purpose::general, ExpectedFile::capture(item)}},
                                             QStringLiteral("downloads"), QStringLiteral("old-files"),
                                             QStringLiteral("Alte Dateien"));
        if (row.folder && !(card && card->mounted())) {
            removeTree(path("home/work"));
            removeTree(userTrash());
            ASSERT_TRUE(makeDir(path("home/work")));
            continue; // mounting a drive needs root
        }
        EXPECT_TRUE(out.trashed.empty());
        ASSERT_EQ(out.failed.size(), 1u);
        QByteArray inTrash = userTrash() + "/files/report";
        QString reason = row.reason;
        if (row.randomNames) {
            const auto entries = FreedesktopTrash::entries(userTrash());
            ASSERT_EQ(entries.size(), 1u);
            EXPECT_EQ(entries[0].originalPath, item);
            inTrash = entries[0].trashedPath;
            EXPECT_TRUE(inTrash.startsWith(userTrash() + "/files/report.")) << inTrash.constData();
            reason.replace(QStringLiteral("\"NAME\""),
                           QLatin1Char('"') + QFile::decodeName(inTrash.mid(inTrash.lastIndexOf('/') + 1)) + QLatin1Char('"'));
        }
        EXPECT_EQ(out.failed[0].reason, reason);
        if (card)
            ::umount2((inTrash + "/card").constData(), MNT_DETACH);
        card.reset();
        removeTree(path("home/work"));
        removeTree(userTrash());
        ::unlink(path("stranger").constData());
        ASSERT_TRUE(makeDir(path("home/work")));
    }
}

// Something that stays inside a folder that goes would go along: the folder stays, with the
// reason of what is inside, and an item named twice is reported under both names.
TEST_F(CleanupEngineTest, TheOutcomeTellsWhatReallyHappenedToEveryNamedItem)
{
    ASSERT_TRUE(makeDir(path("home/work/project")));
    ASSERT_TRUE(makeDir(path("home/work/project/src")));
    const QByteArray edited = file("work/project/src/main.c", "int main;");
    const ExpectedFile was = *ExpectedFile::capture(edited);
    ::usleep(20000);
    ASSERT_TRUE(writeFile(edited, "int main(void) { return 0; }"));
    const QByteArray bystander = file("work/other.txt", "other");
    const auto out = clean({{urlOf(path("home/work/project")), 100, PathGuard::Purpose::general,
                             ExpectedFile::capture(path("home/work/project"))},
                            {urlOf(path("home/work/project/src")), 50, PathGuard::Purpose::general,
                             ExpectedFile::capture(path("home/work/project/src"))},
                            {urlOf(edited), 9, PathGuard::Purpose::general, was},
                            {urlOf(bystander), 5}});
    EXPECT_THAT(out.trashed, ElementsAre(urlOf(bystander)));
    ASSERT_EQ(out.failed.size(), 3u);
    const QString childReason = QStringLiteral("\"main.c\" hat sich seit der Analyse geändert. Die Datei wurde seitdem bearbeitet.");
    EXPECT_EQ(out.failed[0].reason, QStringLiteral("\"project\" bleibt, weil etwas darin bleiben muss: ") + childReason);
    EXPECT_EQ(out.failed[1].reason, QStringLiteral("\"src\" bleibt, weil etwas darin bleiben muss: ") + childReason);
    EXPECT_EQ(out.failed[2].reason, childReason);
    EXPECT_TRUE(exists(edited));

    // Named twice, once through a linked folder: both names share the first one's fate.
    ASSERT_EQ(::symlink(path("home/work/project/src").constData(), path("home/work/link").constData()), 0);
    const QByteArray moves = file("work/project/src/old.o", "obj");
    const auto twice = clean({{urlOf(moves), 3}, {urlOf(path("home/work/link/old.o")), 3}});
    EXPECT_THAT(twice.trashed, ElementsAre(urlOf(moves), urlOf(path("home/work/link/old.o"))));
    EXPECT_EQ(twice.bytesFreed, 3);
    ASSERT_TRUE(twice.record);
    EXPECT_EQ(twice.record->itemCount, 2);
}

// Two links of one file both go: the first move changes the file's change time, which the
// second is not refused for.
TEST_F(CleanupEngineTest, TwoLinksOfOneFileBothGo)
{
    const QByteArray a = file("work/a.bin", "shared");
    ASSERT_EQ(::link(a.constData(), path("home/work/b.bin").constData()), 0);
    const auto out = clean({{urlOf(a), 6, PathGuard::Purpose::general, ExpectedFile::capture(a)},
                            {urlOf(path("home/work/b.bin")), 6, PathGuard::Purpose::general,
                             ExpectedFile::capture(path("home/work/b.bin"))}});
    EXPECT_TRUE(out.failed.empty()) << out.failed.front().reason.toStdString();
    EXPECT_EQ(out.trashed.size(), 2u);
}

// The unfinished line is brought up to date every hundred moves, but never more than once a
// second: each update writes the protocol anew. As the moves reach a run of info files written
// ahead (at 16, 48, 112, 240, … moves) it is brought up to date too, however little time went
// by, once a hundred moves did.
TEST_F(CleanupEngineTest, TheProtocolIsBroughtUpToDateAtMostOnceASecondAndAtEachRun)
{
    std::vector<CleanupItem> items;
    for (int i = 0; i < 350; ++i)
        items.push_back({urlOf(file("work/f" + QByteArray::number(i), "x")), 10});
    const struct {
        const char* name;
        double secondsPerLook;
        std::vector<qint64> unfinishedCounts;
    } rows[] = {
        {"a second at each look", 1.0, {0, 100, 200, 300}},
        // The clock is looked at from the hundredth move on, until a second has gone by.
        {"a tenth of a second at each look", 0.1, {0, 110, 220, 330}},
        {"no time passing: at the runs alone", 0.0, {0, 112, 240}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        for (const auto& item : items)
            ASSERT_TRUE(writeFile(nativePathFromFileUrl(item.url), "x"));
        std::vector<CleanupRecord> lines;
        CleanupEngine::Environment env;
        env.guard = {QFile::decodeName(home()), &m_exclusions, nullptr};
        env.trash = FreedesktopTrash(trashEnvironment());
        env.log = &m_log;
        env.dropRecord = [](const QUuid&) {};
        env.now = [seconds = double(kNow), step = row.secondsPerLook]() mutable {
            return Date::fromSecondsSince1970(seconds += step);
        };
        CleanupEngine engine([&lines](const CleanupRecord& r) { lines.push_back(r); }, std::move(env));
        const auto out = engine.cleanup(items, QStringLiteral("downloads"), QStringLiteral("old-files"),
                                        QStringLiteral("Alte Dateien"));
        for (const auto& stayed : out.failed)
            ADD_FAILURE() << nativePathFromFileUrl(stayed.url).constData() << " stayed: " << stayed.reason.toStdString();
        ASSERT_EQ(out.trashed.size(), items.size());
        std::vector<qint64> unfinished;
        for (const auto& line : lines)
            if (!line.finished)
                unfinished.push_back(line.itemCount);
        EXPECT_EQ(unfinished, row.unfinishedCounts);
        ASSERT_FALSE(lines.empty());
        EXPECT_TRUE(lines.back().finished);
        EXPECT_EQ(lines.back().itemCount, 350);
        removeTree(userTrash());
    }
}

// The protocol stays true when the program dies in the middle of a batch: the run's line is
// there, unfinished, and counts at least what had moved; a run that completes finishes it, and
// one that moves nothing leaves no line. The Trash stays true as well: once the next clean-up
// ran, every info file has its item and every item its info file.
TEST_F(CleanupEngineTest, TheProtocolStaysTrueWhenTheProgramDiesMidBatch)
{
    const QString storeDir = QFile::decodeName(path("store"));
    ASSERT_TRUE(makeDir(path("store")));
    const auto engineOver = [&](JSONFileStore& store, std::function<void()> beforeRename, double secondsPerLook = 1) {
        CleanupEngine::Environment env;
        env.guard = {QFile::decodeName(home()), &m_exclusions, nullptr};
        FreedesktopTrash::Environment trashEnv = trashEnvironment();
        trashEnv.beforeRename = std::move(beforeRename);
        env.trash = FreedesktopTrash(trashEnv);
        env.log = &m_log;
        env.dropRecord = [&store](const QUuid& id) { store.deleteCleanupRecord(id); };
        // A second goes by at each look at the clock: the updates follow the count of moves.
        env.now = [seconds = double(kNow), secondsPerLook]() mutable {
            return Date::fromSecondsSince1970(seconds += secondsPerLook);
        };
        return CleanupEngine([&store](const CleanupRecord& r) { store.saveCleanupRecord(r); }, std::move(env));
    };
    const struct {
        const char* name;
        int killedAtRename;
        double secondsPerLook;
        qint64 recorded; // what the unfinished line counts
    } rows[] = {
        {"killed after 250 moves: brought up to date every hundred moves", 251, 1.0, 200},
        {"killed after 1,008 moves within a second: brought up to date as a run began", 1009, 0.0, 1008},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<CleanupItem> items;
        for (int i = 0; i < 2000; ++i)
            items.push_back({urlOf(file("work/f" + QByteArray::number(i), "x")), 10});
        EXPECT_EXIT(
            {
                JSONFileStore store(storeDir);
                int renames = 0;
                engineOver(
                    store,
                    [&] {
                        if (++renames == row.killedAtRename)
                            ::raise(SIGKILL);
                    },
                    row.secondsPerLook)
                    .cleanup(items, QStringLiteral("downloads"), QStringLiteral("old-files"), QStringLiteral("Alte Dateien"));
                std::_Exit(0);
            },
            ::testing::KilledBySignal(SIGKILL), "");

        JSONFileStore store(storeDir);
        const auto lines = store.loadCleanupRecords();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_FALSE(lines[0].finished);
        EXPECT_EQ(lines[0].itemCount, row.recorded);
        EXPECT_EQ(lines[0].bytesFreed, row.recorded * 10);
        const qint64 moved = row.killedAtRename - 1;
        EXPECT_EQ(namesIn(userTrash() + "/files").size(), moved);

        // The rest of the batch, to the end: in a process of its own as well, so that this one
        // starts no threads that the next fork would copy without them running.
        std::vector<CleanupItem> rest;
        for (const auto& item : items)
            if (exists(nativePathFromFileUrl(item.url)))
                rest.push_back(item);
        EXPECT_EXIT(
            {
                JSONFileStore childStore(storeDir);
                const auto out = engineOver(childStore, {}).cleanup(rest, QStringLiteral("downloads"),
                                                                    QStringLiteral("old-files"), QStringLiteral("Alte Dateien"));
                std::_Exit(out.recordSaved && out.trashed.size() == rest.size() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
        const auto after = store.loadCleanupRecords();
        ASSERT_EQ(after.size(), 2u);
        const auto completed = std::find_if(after.begin(), after.end(), [&](const CleanupRecord& r) { return r.finished; });
        ASSERT_NE(completed, after.end());
        EXPECT_EQ(completed->itemCount, 2000 - moved);

        QSet<QByteArray> infoFor;
        for (const QByteArray& info : namesIn(userTrash() + "/info"))
            infoFor << info.chopped(int(strlen(".trashinfo")));
        const QList<QByteArray> trashed = namesIn(userTrash() + "/files");
        EXPECT_EQ(trashed.size(), 2000);
        EXPECT_EQ(infoFor, QSet<QByteArray>(trashed.begin(), trashed.end()));
        EXPECT_EQ(trashedOriginals().size(), 2000);
        EXPECT_EQ(namesIn(claimsFolder()), QList<QByteArray>{});
        store.clearCleanupRecords();
        removeTree(userTrash());
    }

    JSONFileStore store(storeDir);
    // Nothing moved (the file vanished at the last moment): the unfinished line goes again.
    const QByteArray vanishing = file("work/vanishing", "v");
    const auto none = engineOver(store, [&] { ::unlink(vanishing.constData()); })
                          .cleanup({{urlOf(vanishing), 1}}, QStringLiteral("downloads"), QStringLiteral("old-files"),
                                   QStringLiteral("Alte Dateien"));
    EXPECT_TRUE(none.trashed.empty());
    EXPECT_TRUE(store.loadCleanupRecords().empty());
}

// A clean-up of a text file, an empty file and a folder, killed right after each call that changes
// a drive, then a start, then another clean-up, on each kind of drive: a local one, where the rename
// refuses to replace, and FUSE drives, where it cannot. The two files are found changed as they land
// in the Trash (as a drive's coarse times make a file just written look): where the rename refuses
// to replace they go back to their places, elsewhere they stay in the Trash with their info files,
// and the clean-up says why. Whatever the call: every item is at its place or in the Trash with its
// info file, no info file is without its item, no item in the Trash without its info file, and
// nothing else of the program's is left in the Trash's folder or beside the items. FAT through
// fusefat drops what a folder holds when it renames the folder: no folder moves there; and it gives
// a file it renames the time of the rename, so there the files are not found changed. With the home
// on a FUSE drive (its Trash and the program's data folder there too, as a home mounted over the
// network has them), the start after each kill runs at once beside the next clean-up.
struct KillSweep {
    std::optional<FuseMount::Kind> drive; // none: the home's own drive
    bool homeOnIt = false;
};
class CleanupEngineKillTest : public CleanupEngineTest, public ::testing::WithParamInterface<KillSweep> {};

TEST_P(CleanupEngineKillTest, AKillAtAnyCallLosesNothing)
{
    constexpr qint64 kScanned = 1600000000; // even: FAT keeps it as it is
    constexpr qint64 kChanged = kScanned + 2;
    const auto setTime = [](const QByteArray& at, qint64 seconds) {
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        return ::utimensat(AT_FDCWD, at.constData(), times, AT_SYMLINK_NOFOLLOW) == 0;
    };
    QStringList skipped;
    const std::optional<FuseMount::Kind> fuse = GetParam().drive;
    const bool homeOnFuse = GetParam().homeOnIt;
    {
        SCOPED_TRACE(driveName(fuse));
        std::optional<FuseMount> mount;
        const QByteArray base = fuse && !homeOnFuse ? path("home/card") : path("home");
        if (homeOnFuse)
            ::rmdir(path("home/work").constData()); // a drive is mounted on the home itself
        if (fuse) {
            mount.emplace(path("backing-" + FuseMount::name(*fuse)), base, *fuse);
            if (!mount->mounted())
                GTEST_SKIP() << driveName(fuse) << ": " << mount->skipReason().toStdString();
        }
        const QByteArray work = base + "/work";
        const QByteArray trashAt = fuse && !homeOnFuse ? base + "/.Trash-" + QByteArray::number(::geteuid()) : userTrash();
        const QByteArray claims = homeOnFuse ? base + "/.local/share/Drovenkel/trash-claims" : claimsFolder();
        const auto trashEnvironment = [&] {
            auto env = CleanupEngineTest::trashEnvironment();
            env.claimsFolder = claims;
            return env;
        };
        const bool putsBack = !fuse;
        const bool foldersStay = fuse == FuseMount::Kind::fusefat;
        const auto setUp = [&] {
            ASSERT_TRUE(makeDir(work));
            ASSERT_TRUE(writeFile(work + "/a", "text") && writeFile(work + "/b", "") && makeDir(work + "/c")
                        && writeFile(work + "/c/inside", "inside"));
            for (const char* name : {"a", "b", "c"})
                ASSERT_TRUE(setTime(work + '/' + name, kScanned));
        };
        const auto items = [&] {
            std::vector<CleanupItem> out;
            for (const char* name : {"a", "b", "c"})
                if (exists(work + '/' + name))
                    out.push_back({urlOf(work + '/' + name), 1, PathGuard::Purpose::general,
                                   ExpectedFile::capture(work + '/' + name)});
            return out;
        };
        // The files change as they land, under whatever name they have there.
        const auto changingEnvironment = [&] {
            auto env = trashEnvironment();
            env.afterRename = [&] {
                for (const QByteArray& name : namesIn(trashAt + "/files"))
                    if (name == "a" || name == "b" || name.startsWith("a.") || name.startsWith("b."))
                        setTime(trashAt + "/files/" + name, kChanged);
            };
            return env;
        };
        const auto cleanUp = [&](const FreedesktopTrash::Environment& env) {
            return engine(env).cleanup(items(), QStringLiteral("s"), QStringLiteral("c"), QStringLiteral("d"));
        };
        // Where the drive keeps an entry below (the folder it shows), for the drives that show one.
        const QByteArray backing = mount ? path("backing-" + FuseMount::name(*fuse)) : QByteArray();
        const auto below = [&](const QByteArray& at) {
            return backing.isEmpty() || !at.startsWith(base + '/') ? QByteArray() : backing + at.mid(base.size());
        };
        // rclone answers EIO for a while (under load, at times for more than half a minute) for a
        // file written just before its folder was renamed (see TrashFixture.h): where the file's
        // bytes lie whole below, under the folder's new name, nothing is lost, and the test waits
        // for the drive, a minute at most, and says so. Where they do not, that is a loss.
        const auto readsWhole = [&](const QByteArray& at, const QByteArray& bytes) {
            const auto read = [](const QByteArray& file) {
                errno = 0;
                const QByteArray data = readFile(file);
                return std::pair(data, data.isEmpty() ? errno : 0);
            };
            auto [data, error] = read(at);
            if (error != EIO || below(at).isEmpty() || read(below(at)) != std::pair(bytes, 0))
                return error == 0 && data == bytes;
            const auto start = std::chrono::steady_clock::now();
            const auto waited = [&] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
            };
            while (error == EIO && waited() < std::chrono::minutes(1)) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                std::tie(data, error) = read(at);
            }
            std::cout << "[ waited   ] " << driveName(fuse) << " answered EIO reading " << at.constData() << " for "
                      << waited().count() << " ms while its bytes lay whole below, at " << below(at).constData()
                      << (error == 0 ? "; then it read " + std::string(data == bytes ? "them" : "other bytes")
                                     : "; it still answers " + std::string(std::strerror(error)))
                      << std::endl;
            return error == 0 && data == bytes;
        };
        const auto isItem = [&](const QByteArray& at, char name) {
            struct stat st;
            if (::lstat(at.constData(), &st) != 0)
                return false;
            switch (name) {
            case 'a': return S_ISREG(st.st_mode) && readFile(at) == "text";
            case 'b': return S_ISREG(st.st_mode) && st.st_size == 0;
            default: return S_ISDIR(st.st_mode) && readsWhole(at + "/inside", "inside");
            }
        };
        // How an entry reads: its kind and size, or the error of each step.
        const auto reads = [](const QByteArray& at) {
            struct stat st;
            if (::lstat(at.constData(), &st) != 0)
                return "lstat: " + std::string(std::strerror(errno));
            std::string out = S_ISDIR(st.st_mode) ? "a folder" : "size " + std::to_string(st.st_size);
            if (S_ISDIR(st.st_mode))
                return out + " holding: " + namesIn(at).join(' ').toStdString();
            errno = 0;
            const int fd = ::open(at.constData(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return out + ", open: " + std::strerror(errno);
            char buffer[64];
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            const int e = errno;
            ::close(fd);
            return out + (n < 0 ? ", read: " + std::string(std::strerror(e))
                                : ", reads \"" + std::string(buffer, size_t(n)) + '"');
        };
        // What the drive and the claims folder hold, for a check that fails: each item's entries in
        // the Trash as they read, on the drive and below it.
        const auto holdings = [&] {
            std::string out;
            for (const QByteArray& folder : {work, trashAt, trashAt + "/files", trashAt + "/info", claims})
                out += "\n  " + folder.toStdString() + ": " + namesIn(folder).join(' ').toStdString();
            for (const QByteArray& name : namesIn(trashAt + "/files")) {
                for (const QByteArray& at : {trashAt + "/files/" + name, trashAt + "/files/" + name + "/inside"}) {
                    if (at.endsWith("/inside") && !name.startsWith("c"))
                        continue;
                    out += "\n  " + at.toStdString() + ": " + reads(at);
                    if (const QByteArray under = below(at); !under.isEmpty())
                        out += "; below, " + under.toStdString() + ": " + reads(under);
                }
            }
            return out;
        };
        const auto expectNothingLost = [&] {
            const auto entries = FreedesktopTrash::entries(trashAt);
            for (const char name : {'a', 'b', 'c'}) {
                const QByteArray place = work + '/' + name;
                const bool trashed = std::any_of(entries.begin(), entries.end(), [&](const auto& e) {
                    return e.originalPath == place && isItem(e.trashedPath, name);
                });
                EXPECT_TRUE(isItem(place, name) != trashed)
                    << name << " is not at its place or in the Trash once; the drive holds:" << holdings();
            }
            for (const auto& e : entries)
                EXPECT_TRUE(exists(e.trashedPath)) << "an info file without its item: " << e.trashedPath.constData();
            for (const QByteArray& name : namesIn(trashAt + "/files"))
                EXPECT_TRUE(exists(trashAt + "/info/" + name + ".trashinfo")) << "files/" << name.constData()
                                                                              << " is without its info file";
            QList<QByteArray> trashFolder = namesIn(trashAt);
            trashFolder.removeAll("directorysizes");
            trashFolder.removeAll("files");
            trashFolder.removeAll("info");
            EXPECT_EQ(trashFolder, QList<QByteArray>{});
            // Nor at the drive's top, where a folder is made to see whose the drive shows it as.
            for (const QByteArray& folder : {trashAt + "/files", trashAt + "/info", work, base})
                for (const QByteArray& name : namesIn(folder))
                    EXPECT_FALSE(name.startsWith(".drovenkel-")) << folder.constData() << '/' << name.constData();
        };
        const auto emptyAll = [&] {
            removeTree(trashAt);
            removeTree(work);
            removeTree(claims);
        };

        int calls = 0;
        for (int call = 1;; ++call) {
            SCOPED_TRACE("killed after call " + std::to_string(call));
            setUp();
            const auto killed = killedAfterCall(call, [&] { cleanUp(changingEnvironment()); });
            if (killed == CallKill::unavailable) {
                skipped << QStringLiteral("a child's calls cannot be followed here (ptrace)");
                break;
            }
            ASSERT_NE(killed, CallKill::broken);
            if (killed == CallKill::finished)
                break;
            calls = call;
            CleanupEngine::Outcome next;
            if (homeOnFuse) {
                // The start's look at what the clean-up killed left runs beside the next clean-up.
                std::thread start([&] { FreedesktopTrash(trashEnvironment()).recoverClaims(); });
                next = cleanUp(trashEnvironment());
                start.join();
            } else {
                FreedesktopTrash(trashEnvironment()).recoverClaims();
                {
                    SCOPED_TRACE("after the start");
                    expectNothingLost();
                }
                next = cleanUp(trashEnvironment());
            }
            {
                SCOPED_TRACE("after the next clean-up");
                expectNothingLost();
                QStringList reasons;
                for (const auto& failed : next.failed)
                    reasons << failed.reason;
                for (const char name : {'a', 'b', 'c'})
                    EXPECT_EQ(exists(work + '/' + name), name == 'c' && foldersStay)
                        << name << "; the clean-up said: " << reasons.join(QStringLiteral(" | ")).toStdString();
            }
            // Stopped at the first failure with the drive as it was.
            if (::testing::Test::HasFailure())
                return;
            emptyAll();
        }
        if (calls > 0) {
            EXPECT_GT(calls, 15);
        }

        // Not killed: the folder moves; the files go back where the drive allows, else they stay in
        // the Trash with their info files, and the clean-up says why.
        setUp();
        const auto out = cleanUp(changingEnvironment());
        if (foldersStay) {
            // fusefat gives a file it renames the time of the rename: a change of times as the files
            // land cannot be seen there, and they count as moved.
            EXPECT_THAT(out.trashed, UnorderedElementsAre(urlOf(work + "/a"), urlOf(work + "/b")));
            ASSERT_EQ(out.failed.size(), 1u);
            EXPECT_EQ(out.failed[0].reason, QStringLiteral("Konnte \"c\" nicht in den Papierkorb verschieben. Dieser "
                                                           "Datenträger verliert beim Umbenennen eines Ordners, was darin "
                                                           "liegt; deshalb verschiebt Drovenkel dort keine Ordner in den "
                                                           "Papierkorb."));
            EXPECT_TRUE(isItem(work + "/c", 'c'));
        } else {
            EXPECT_THAT(out.trashed, ElementsAre(urlOf(work + "/c")));
            ASSERT_EQ(out.failed.size(), 2u);
        }
        for (const auto& failed : out.failed) {
            if (failed.url.fileName() == QStringLiteral("c"))
                continue;
            // On rclone an edit as it moves cannot be told from another program's file written over it.
            if (fuse == FuseMount::Kind::rclone) {
                EXPECT_THAT(failed.reason.toStdString(),
                            StartsWith("\"" + failed.url.fileName().toStdString()
                                       + "\" kam nicht unversehrt im Papierkorb an. Der Datenträger zeigt es dort mit "
                                         "einer anderen Größe oder Änderungszeit, als es beim Verschieben hatte; "
                                         "vielleicht wurde es währenddessen bearbeitet."));
                continue;
            }
            EXPECT_THAT(failed.reason.toStdString(), StartsWith("\"" + failed.url.fileName().toStdString()
                                                                + "\" hat sich seit der Analyse geändert. Die Datei "
                                                                  "wurde seitdem bearbeitet."));
            if (!putsBack) {
                EXPECT_THAT(failed.reason.toStdString(),
                            HasSubstr("Es konnte nicht an seinen Platz zurück: Auf diesem Datenträger kann Drovenkel "
                                      "nichts an seinen Platz zurücklegen"));
            }
        }
        EXPECT_EQ(exists(work + "/a"), putsBack);
        EXPECT_EQ(exists(work + "/b"), putsBack);
        expectNothingLost();
        emptyAll();
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.join(QStringLiteral("; ")).toStdString();
}

// One test per drive, so that a single drive's row can be run alone (`--gtest_filter='*/rclone'`).
INSTANTIATE_TEST_SUITE_P(
    EveryDrive, CleanupEngineKillTest,
    ::testing::ValuesIn([] {
        std::vector<KillSweep> sweeps;
        for (const auto drive : kEveryDrive)
            sweeps.push_back({drive});
        // A home mounted through FUSE (a local one, and one over the network).
        sweeps.push_back({FuseMount::Kind::bindfs, true});
        sweeps.push_back({FuseMount::Kind::sshfs, true});
        return sweeps;
    }()),
    [](const ::testing::TestParamInfo<KillSweep>& info) {
        const std::string drive = info.param.drive ? FuseMount::name(*info.param.drive).toStdString() : "home";
        return info.param.homeOnIt ? "homeOn" + drive : drive;
    });
