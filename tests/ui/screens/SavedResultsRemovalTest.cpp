#include "FixtureHome.h"
#include "UiTestSupport.h"
#include "persistence/JSONFileStore.h"
#include "persistence/ScanCacheBeforeIdentities.h"
#include "pipeline/AppServicesStandard.h"
#include "platform/AtomicFile.h"
#include "platform/PathNormalization.h"
#include "state/AppStateTestSupport.h"
#include "state/ScanCacheBuilder.h"
#include "state/ScanCacheRestorer.h"
#include "ui/apps/AppDeinstallModel.h"
#include "ui/apps/AppRemnantsModel.h"
#include "ui/browser/BrowserScreenModel.h"
#include "ui/components/FileNodeRow.h"
#include "ui/developer/DeveloperScreenModel.h"
#include "ui/files/DownloadsModel.h"
#include "ui/files/DuplicatesModel.h"
#include "ui/files/JunkModel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <fcntl.h>
#include <functional>
#include <iomanip>
#include <ostream>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace drovenkel {

// Readable failures: what an identity holds.
void PrintTo(const ExpectedFile& e, std::ostream* os)
{
    *os << (e.type == ExpectedFile::Type::folder ? "folder" : "file") << " dev " << e.identity.device << " ino "
        << e.identity.inode;
    if (e.volume)
        *os << " fs " << e.volume->fileSystemId << " mount " << e.volume->mountId.value_or(0);
    if (e.allocatedSize)
        *os << " blocks " << *e.allocatedSize;
    if (e.modified)
        *os << std::setprecision(17) << " mtime " << e.modified->secondsSinceReferenceDate();
    if (e.changed)
        *os << std::setprecision(17) << " ctime " << e.changed->secondsSinceReferenceDate();
    *os << " at " << e.place.toStdString();
}

} // namespace drovenkel

// Helpers of their own namespace: the sources of a batch meet each other's names.
namespace saved_results_removal {

// The program's stores keep the folder they first met, so every home of this process lives
// below one folder that stays until the process ends.
QString processFolder()
{
    static QTemporaryDir dir;
    return QDir(dir.path()).canonicalPath();
}

// A home of its own with its caches and configuration inside it, as a new user has them.
struct SavedHome {
    explicit SavedHome(const QString& name)
    {
        home = processFolder() + QLatin1Char('/') + name + QStringLiteral("/home");
        QDir().mkpath(home);
        set("HOME", home);
        set("XDG_DATA_HOME", processFolder() + QStringLiteral("/data"));
        set("XDG_CACHE_HOME", at(QStringLiteral(".cache")));
        set("XDG_CONFIG_HOME", at(QStringLiteral(".config")));
    }
    QString at(const QString& relative) const { return home + QLatin1Char('/') + relative; }

    QString home;

private:
    static void set(const char* name, const QString& value) { qputenv(name, QFile::encodeName(value)); }
};

void writeSized(const QString& path, qint64 size, char fill)
{
    FixtureHome::writeFile(path, QByteArray(size, fill));
}

// Something of every list the saved results restore and a screen moves from, one entry for each
// way it is found again: a file edited with its size and times kept, a file or folder replaced,
// an unchanged file, an unchanged folder.
void writeHome(const SavedHome& h)
{
    const auto at = [&](const char* relative) { return h.at(QString::fromUtf8(relative)); };
    writeSized(at("Downloads/edited.bin"), 300'000, 'a');
    writeSized(at("Downloads/replaced.bin"), 300'000, 'b');
    writeSized(at("Downloads/unchanged.bin"), 300'000, 'c');
    for (const char* copy : {"1", "2", "3"}) {
        writeSized(at("Bilder/edited-") + QLatin1String(copy) + QStringLiteral(".raw"), 1'200'000, 'e');
        writeSized(at("Bilder/replaced-") + QLatin1String(copy) + QStringLiteral(".raw"), 1'200'000, 'r');
        writeSized(at("Bilder/unchanged-") + QLatin1String(copy) + QStringLiteral(".raw"), 1'200'000, 'u');
    }
    writeSized(at(".cache/tool-edited/blob"), 200'000, 'j');
    writeSized(at(".cache/tool-replaced/blob"), 200'000, 'k');
    writeSized(at(".cache/tool-kept/blob"), 200'000, 'l');
    writeSized(at("Library/Preferences/com.editedvendor.tool.plist"), 50'000, 'p');
    writeSized(at("Library/Application Support/com.replacedvendor.tool/state.db"), 50'000, 'q');
    writeSized(at("Library/Preferences/com.unchangedvendor.tool.plist"), 50'000, 's');
    writeSized(at("Library/Application Support/com.keptvendor.tool/state.db"), 50'000, 't');
    for (const char* project : {"code/edited", "code/replaced", "code/kept"}) {
        FixtureHome::writeFile(at(project) + QStringLiteral("/package.json"), "{}");
        writeSized(at(project) + QStringLiteral("/node_modules/left-pad/index.js"), 600'000, 'n');
    }
    writeSized(at(".npm/_cacache/content-v2/sha512/aa/blob"), 200'000, 'm');
    writeSized(at(".gradle/caches/modules-2/files/lib.jar"), 200'000, 'g');
    writeSized(at(".config/google-chrome/Default/Cookies"), 8'192, 'x');
    writeSized(at(".config/google-chrome/Profile 1/Cookies"), 8'192, 'y');
    writeSized(at(".config/google-chrome/Profile 2/Cookies"), 8'192, 'z');
    writeSized(at(".cache/google-chrome/Default/Cache/Cache_Data/f_000001"), 40'000, 'h');
    writeSized(at(".cache/google-chrome/Profile 1/Cache/Cache_Data/f_000001"), 40'000, 'i');
    FixtureHome::writeBundle(at("Applications/Kept.app"), "com.example.kept", "Kept");
    FixtureHome::writeBundle(at("Applications/Replaced.app"), "com.example.replaced", "Replaced");
    // A folder scanned on its own: its large-file list holds its folders too.
    writeSized(at("Archiv/edited.mkv"), 2'000'000, 'E');
    writeSized(at("Archiv/replaced.mkv"), 2'000'000, 'R');
    writeSized(at("Archiv/unchanged.mkv"), 2'000'000, 'U');
    writeSized(at("Archiv/2019/a.jpg"), 700'000, 'A');
    writeSized(at("Archiv/2020/b.jpg"), 700'000, 'B');
    writeSized(at("Archiv/2021/c.jpg"), 700'000, 'C');
    writeSized(at("Archiv/alt/edited.bin"), 300'000, 'F');
    writeSized(at("Archiv/alt/replaced.bin"), 300'000, 'G');
    writeSized(at("Archiv/alt/unchanged.bin"), 300'000, 'H');
}

// A scan with the program's own services, and the program started again over its saved results:
// the document built from the scan, written, read back (rewritten first by `rewrite`) and
// restored into a new state.
struct ScanAndRestart {
    StateFixture live;
    StateFixture restarted;
    bool ready = false;

    ScanAndRestart(const QString& root, const std::function<void(AppState&)>& afterScan = {},
                   const std::function<Json(Json)>& rewrite = {})
    {
        live.services = standardAppServices();
        AppState& s = live.make();
        s.startScan(QUrl::fromLocalFile(root));
        if (!waitUntil([&] { return !s.isScanning(); }, 120000) || !s.hasScanResult() || !settle())
            return;
        if (afterScan)
            afterScan(s);
        const auto built = buildScanCache(s);
        if (!built)
            return;
        QTemporaryDir folder;
        JSONFileStore store(folder.path());
        store.saveScanCache(*built);
        const QString file = store.filePath(JSONFileStore::scanCacheFile);
        if (rewrite) {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly))
                return;
            const Json written = Json::parse(f.readAll().toStdString());
            f.close();
            if (!AtomicFile::write(file, JSONFileStore::encodeDocument(rewrite(written))))
                return;
        }
        const auto loaded = store.loadScanCache(720);
        restarted.services = standardAppServices();
        AppState& again = restarted.make();
        ready = loaded && restoreScanCache(again, *loaded, std::nullopt, {});
    }
    AppState& liveState() { return *live.state; }
    AppState& restartedState() { return *restarted.state; }
};

QString localPath(const QUrl& url)
{
    QString path = url.toLocalFile();
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path;
}

std::vector<CleanupItem> naming(std::vector<CleanupItem> items, const QString& path)
{
    std::erase_if(items, [&](const CleanupItem& i) { return localPath(i.url) != path; });
    return items;
}

// What each screen hands the clean-up for the entry at `path` of its list.
using ItemsOf = std::function<std::vector<CleanupItem>(const AppState&, const QString& path)>;

std::vector<CleanupItem> rowItems(const std::vector<FSNodePtr>& rows, const QString& path)
{
    for (const FSNodePtr& n : rows)
        if (n->path() == path)
            return {FileNodeRow::scannedItem(*n)};
    return {};
}

const ItemsOf largeFiles = [](const AppState& s, const QString& path) { return rowItems(s.largeFiles(), path); };
const ItemsOf forgottenFiles = [](const AppState& s, const QString& path) { return rowItems(s.forgottenFiles(), path); };

const ItemsOf downloads = [](const AppState& s, const QString& path) {
    std::vector<CleanupItem> out;
    for (const auto& e : s.downloadEntries())
        if (localPath(e.url) == path)
            out.push_back(DownloadsModel::cleanupItem(e));
    return out;
};

// One copy of its group, the others kept.
const ItemsOf duplicates = [](const AppState& s, const QString& path) {
    for (const auto& g : s.duplicateGroups())
        for (const FSNodePtr& m : g.members())
            if (m->path() == path)
                return DuplicatesModel::cleanupItems(g, {m});
    return std::vector<CleanupItem>{};
};

const ItemsOf junk = [](const AppState& s, const QString& path) {
    std::vector<CleanupItem> out;
    for (const auto& c : s.junkCategories())
        for (const auto& i : c.items)
            if (localPath(i.url) == path)
                out.push_back(JunkModel::cleanupItem(i));
    return out;
};

const ItemsOf remnants = [](const AppState& s, const QString& path) {
    std::vector<CleanupItem> out;
    for (const auto& r : s.appRemnants())
        for (auto& item : naming(AppRemnantsModel::panel(r, {}).items, path))
            out.push_back(std::move(item));
    return out;
};

const ItemsOf projects = [](const AppState& s, const QString& path) {
    std::vector<CleanupItem> out;
    for (const auto& f : s.projectFinds())
        if (localPath(f.targetURL) == path)
            out.push_back(DeveloperScreenModel::findItem(f));
    return out;
};

const ItemsOf developerFolders = [](const AppState& s, const QString& path) {
    std::vector<CleanupItem> out;
    for (const auto& source : s.storageSources())
        for (const auto& c : source.categories)
            if (c.rootURL && localPath(*c.rootURL) == path)
                for (auto& item : DeveloperScreenModel::categoryItems(c))
                    out.push_back(std::move(item));
    return out;
};

const ItemsOf browsers = [](const AppState& s, const QString& path) {
    std::vector<CleanupItem> out;
    for (const auto& b : s.browserEntries())
        for (const auto& c : b.cleanupCategories)
            for (auto& item : naming(BrowserScreenModel::makeItems(c), path))
                out.push_back(std::move(item));
    return out;
};

// The application itself, as its uninstall sheet hands it over.
const ItemsOf applications = [](const AppState& s, const QString& path) {
    for (const auto& app : s.installedApps())
        if (localPath(app.url) == path) {
            const auto sheet = AppDeinstallModel::make(app, {}, [](const QUrl& u, PathGuard::Purpose p) { return PathGuard::check(u, p); });
            return naming(AppDeinstallModel::selectedItems(sheet), path);
        }
    return std::vector<CleanupItem>{};
};

// How the entry is found again.
enum class Change {
    editedKeepingSizeAndTimes, // of the entry, or of a file inside a folder
    replaced,
    emptyFolderMade, // inside a folder: no file is added, changed or removed
    none,
};

struct Row {
    const char* list;
    const char* what;
    bool ofFolderScan; // else of the home's
    const char* target;
    const char* changed; // the file that is edited (the target itself when empty)
    Change change;
    ItemsOf items;
    const char* refusal; // what the refusal says; none: the entry moves
};

constexpr const char* kEdited = "has changed since the scan. The file has been edited since.";
constexpr const char* kReplaced = "has changed since the scan. Something else has that name now.";
constexpr const char* kFolderChanged = "Something inside the folder was added, removed or edited since.";

std::vector<Row> everyList()
{
    using C = Change;
    return {
        {"large files", "a file edited, its size and times kept", true, "Archiv/edited.mkv", "", C::editedKeepingSizeAndTimes, largeFiles, kEdited},
        {"large files", "a file replaced", true, "Archiv/replaced.mkv", "", C::replaced, largeFiles, kReplaced},
        {"large files", "an unchanged file", true, "Archiv/unchanged.mkv", "", C::none, largeFiles, nullptr},
        {"large files", "an unchanged folder row", true, "Archiv/2019", "", C::none, largeFiles, nullptr},
        {"large files", "a folder row with a file inside edited", true, "Archiv/2020", "Archiv/2020/b.jpg", C::editedKeepingSizeAndTimes, largeFiles, kFolderChanged},
        {"large files", "a folder row with an empty folder made inside", true, "Archiv/2021", "Archiv/2021/new", C::emptyFolderMade, largeFiles, kFolderChanged},
        {"forgotten files", "a file edited, its size and times kept", true, "Archiv/alt/edited.bin", "", C::editedKeepingSizeAndTimes, forgottenFiles, kEdited},
        {"forgotten files", "a file replaced", true, "Archiv/alt/replaced.bin", "", C::replaced, forgottenFiles, kReplaced},
        {"forgotten files", "an unchanged file", true, "Archiv/alt/unchanged.bin", "", C::none, forgottenFiles, nullptr},
        {"downloads", "a file edited, its size and times kept", false, "Downloads/edited.bin", "", C::editedKeepingSizeAndTimes, downloads, kEdited},
        {"downloads", "a file replaced", false, "Downloads/replaced.bin", "", C::replaced, downloads, kReplaced},
        {"downloads", "an unchanged file", false, "Downloads/unchanged.bin", "", C::none, downloads, nullptr},
        {"duplicates", "a copy edited, its size and times kept", false, "Bilder/edited-2.raw", "", C::editedKeepingSizeAndTimes, duplicates, kEdited},
        {"duplicates", "a copy replaced", false, "Bilder/replaced-2.raw", "", C::replaced, duplicates, kReplaced},
        {"duplicates", "an unchanged copy", false, "Bilder/unchanged-2.raw", "", C::none, duplicates, nullptr},
        // A cache's content changes by itself: a file edited inside does not keep it, as after a scan.
        {"junk", "a cache with a file inside edited", false, ".cache/tool-edited", ".cache/tool-edited/blob", C::editedKeepingSizeAndTimes, junk, nullptr},
        {"junk", "a cache folder replaced", false, ".cache/tool-replaced", "", C::replaced, junk, kReplaced},
        {"junk", "an unchanged cache folder", false, ".cache/tool-kept", "", C::none, junk, nullptr},
        {"app remnants", "a file edited, its size and times kept", false, "Library/Preferences/com.editedvendor.tool.plist", "", C::editedKeepingSizeAndTimes, remnants, kEdited},
        {"app remnants", "a folder replaced", false, "Library/Application Support/com.replacedvendor.tool", "", C::replaced, remnants, kReplaced},
        {"app remnants", "an unchanged file", false, "Library/Preferences/com.unchangedvendor.tool.plist", "", C::none, remnants, nullptr},
        {"app remnants", "an unchanged folder", false, "Library/Application Support/com.keptvendor.tool", "", C::none, remnants, nullptr},
        // A build output is rebuilt by its tool: a file edited inside does not keep it either.
        {"developer projects", "a build output with a file inside edited", false, "code/edited/node_modules", "code/edited/node_modules/left-pad/index.js", C::editedKeepingSizeAndTimes, projects, nullptr},
        {"developer projects", "a build output replaced by the user's own folder", false, "code/replaced/node_modules", "", C::replaced, projects, kReplaced},
        {"developer projects", "an unchanged build output", false, "code/kept/node_modules", "", C::none, projects, nullptr},
        {"developer caches", "a cache folder replaced", false, ".gradle/caches", "", C::replaced, developerFolders, kReplaced},
        {"developer caches", "an unchanged cache folder", false, ".npm/_cacache", "", C::none, developerFolders, nullptr},
        {"browsers", "a cookie store edited, its size and times kept", false, ".config/google-chrome/Default/Cookies", "", C::editedKeepingSizeAndTimes, browsers, kEdited},
        {"browsers", "a cookie store replaced", false, ".config/google-chrome/Profile 1/Cookies", "", C::replaced, browsers, kReplaced},
        {"browsers", "an unchanged cookie store", false, ".config/google-chrome/Profile 2/Cookies", "", C::none, browsers, nullptr},
        {"browsers", "a cache folder replaced", false, ".cache/google-chrome/Profile 1/Cache", "", C::replaced, browsers, kReplaced},
        {"browsers", "an unchanged cache folder", false, ".cache/google-chrome/Default/Cache", "", C::none, browsers, nullptr},
        {"applications", "an application replaced", false, "Applications/Replaced.app", "", C::replaced, applications, kReplaced},
        {"applications", "an unchanged application", false, "Applications/Kept.app", "", C::none, applications, nullptr},
    };
}

// Rewritten in place with other bytes of the same length, its times put back: only the change
// time tells.
bool editKeepingSizeAndTimes(const QString& path)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat before;
    if (::stat(native.constData(), &before) != 0)
        return false;
    const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const QByteArray other(4096, '!');
    const bool written = ::pwrite(fd, other.constData(), size_t(std::min<qint64>(other.size(), before.st_size)), 0) >= 0;
    ::close(fd);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    return written && ::utimensat(AT_FDCWD, native.constData(), times, 0) == 0;
}

// Another entry of the same kind under the name, made while the old one still exists (so it
// cannot get the old one's inode); the old one is kept aside outside the home. A folder comes
// back holding the user's own work.
bool replaceUnderItsName(const QString& path, const QString& asideFolder)
{
    const QFileInfo old(path);
    const QString fresh = path + QStringLiteral(".new");
    if (old.isDir())
        FixtureHome::writeFile(fresh + QStringLiteral("/my-fork/index.js"), QByteArray(4096, 'w'));
    else
        FixtureHome::writeFile(fresh, QByteArray(old.size(), 'w'));
    QDir().mkpath(asideFolder);
    const QString aside = asideFolder + QLatin1Char('/') + QString::number(qHash(path));
    return QFile::rename(path, aside) && QFile::rename(fresh, path);
}

CleanupOutcome moveAsTheScreenDoes(AppState& s, const std::vector<CleanupItem>& items)
{
    std::optional<CleanupOutcome> outcome;
    s.performCleanup(items, QStringLiteral("saved-results"), QStringLiteral("saved-results"), QStringLiteral("test"),
                     [&](const CleanupOutcome& o) { outcome = o; });
    waitUntil([&] { return outcome.has_value(); }, 60000);
    return outcome.value_or(CleanupOutcome{});
}

void expectSameCheck(const CleanupItem& live, const CleanupItem& restored)
{
    EXPECT_EQ(restored.url, live.url);
    EXPECT_EQ(restored.size, live.size);
    EXPECT_EQ(restored.purpose, live.purpose);
    EXPECT_EQ(restored.expected, live.expected);
    ASSERT_EQ(restored.content.has_value(), live.content.has_value());
    if (live.content) {
        EXPECT_EQ(restored.content->allocatedSize, live.content->allocatedSize);
        EXPECT_EQ(restored.content->newestChange, live.content->newestChange);
        EXPECT_EQ(restored.content->entries, live.content->entries);
    }
    ASSERT_EQ(bool(restored.keep), bool(live.keep));
    if (live.keep) {
        ASSERT_EQ(restored.keep->copies.size(), live.keep->copies.size());
        for (size_t i = 0; i < live.keep->copies.size(); ++i) {
            EXPECT_EQ(restored.keep->copies[i].url, live.keep->copies[i].url);
            EXPECT_EQ(restored.keep->copies[i].expected, live.keep->copies[i].expected);
            EXPECT_EQ(restored.keep->copies[i].contentDigest, live.keep->copies[i].contentDigest);
        }
    }
    EXPECT_FALSE(live.fromSavedResults);
    EXPECT_TRUE(restored.fromSavedResults);
}

// Three files of the folder's own large-file list stand for the forgotten ones (a forgotten file
// is at least half a gigabyte): the list is saved and restored like any other.
void listForgotten(AppState& s)
{
    std::vector<FSNodePtr> forgotten;
    for (const FSNodePtr& n : s.largeFiles())
        if (n->path().contains(QStringLiteral("/Archiv/alt/")))
            forgotten.push_back(n);
    s.setForgottenFiles(std::move(forgotten));
}

} // namespace saved_results_removal

// After a restart a move from the saved results is checked as a move from a fresh scan is: every
// list the saved results restore and a screen moves from hands the clean-up the very identity
// (and, for a folder of the user's, the content and, for a copy, the kept copies) that its row
// handed over after the scan, and the clean-up refuses what changed since.
TEST(SavedResultsEndToEnd, AMoveFromSavedResultsIsCheckedAsOneFromAFreshScan)
{
    using namespace saved_results_removal;
    LanguageScope en("en");
    SavedHome fx(QStringLiteral("checked"));
    writeHome(fx);
    ScanAndRestart home(fx.home);
    ASSERT_TRUE(home.ready);
    ScanAndRestart folder(fx.at(QStringLiteral("Archiv")), listForgotten);
    ASSERT_TRUE(folder.ready);

    const std::vector<Row> rows = everyList();
    std::vector<std::vector<CleanupItem>> items;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.list) + ": " + row.what);
        ScanAndRestart& pair = row.ofFolderScan ? folder : home;
        const QString path = fx.at(QString::fromUtf8(row.target));
        const auto live = row.items(pair.liveState(), path);
        items.push_back(row.items(pair.restartedState(), path));
        ASSERT_EQ(live.size(), 1u);
        ASSERT_EQ(items.back().size(), 1u);
        expectSameCheck(live[0], items.back()[0]);
    }
    // A folder row comes back as a folder, and one of the user's with what the scan found in it.
    ASSERT_TRUE(items[3][0].expected);
    EXPECT_EQ(items[3][0].expected->type, ExpectedFile::Type::folder);
    ASSERT_TRUE(items[3][0].content);
    EXPECT_TRUE(items[3][0].content->entries);

    const QString aside = processFolder() + QStringLiteral("/checked/aside");
    for (const Row& row : rows) {
        const QString changed = fx.at(QString::fromUtf8(*row.changed ? row.changed : row.target));
        if (row.change == Change::editedKeepingSizeAndTimes) {
            ASSERT_TRUE(editKeepingSizeAndTimes(changed)) << changed.toStdString();
        } else if (row.change == Change::replaced) {
            ASSERT_TRUE(replaceUnderItsName(changed, aside)) << changed.toStdString();
        } else if (row.change == Change::emptyFolderMade) {
            ASSERT_TRUE(QDir().mkdir(changed)) << changed.toStdString();
        }
    }

    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(std::string(row.list) + ": " + row.what);
        ScanAndRestart& pair = row.ofFolderScan ? folder : home;
        const QString path = fx.at(QString::fromUtf8(row.target));
        const CleanupOutcome outcome = moveAsTheScreenDoes(pair.restartedState(), items[i]);
        if (!row.refusal) {
            EXPECT_TRUE(outcome.failed.empty()) << (outcome.failed.empty() ? "" : outcome.failed[0].reason.toStdString());
            EXPECT_EQ(outcome.trashed.size(), 1u);
            EXPECT_FALSE(QFileInfo::exists(path));
        } else {
            ASSERT_EQ(outcome.failed.size(), 1u);
            EXPECT_TRUE(outcome.failed[0].reason.contains(QString::fromUtf8(row.refusal))) << outcome.failed[0].reason.toStdString();
            EXPECT_TRUE(outcome.trashed.empty());
            EXPECT_TRUE(QFileInfo::exists(path));
        }
    }
}

// Results saved before identities were kept still show their lists after the restart, but none
// of their entries moves on path and size alone: each is refused and asks for a new scan.
TEST(SavedResultsEndToEnd, ResultsSavedWithoutIdentitiesAskForANewScanBeforeAnyMove)
{
    using namespace saved_results_removal;
    LanguageScope en("en");
    SavedHome fx(QStringLiteral("older"));
    writeHome(fx);
    ScanAndRestart home(fx.home, {}, scanCacheBeforeIdentities);
    ASSERT_TRUE(home.ready);
    ScanAndRestart folder(fx.at(QStringLiteral("Archiv")), listForgotten, scanCacheBeforeIdentities);
    ASSERT_TRUE(folder.ready);

    for (const Row& row : everyList()) {
        if (row.change != Change::none)
            continue;
        SCOPED_TRACE(std::string(row.list) + ": " + row.what);
        ScanAndRestart& pair = row.ofFolderScan ? folder : home;
        const QString path = fx.at(QString::fromUtf8(row.target));
        const auto items = row.items(pair.restartedState(), path);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_FALSE(items[0].expected);
        const CleanupOutcome outcome = moveAsTheScreenDoes(pair.restartedState(), items);
        ASSERT_EQ(outcome.failed.size(), 1u);
        EXPECT_TRUE(outcome.failed[0].reason.contains(QStringLiteral("comes from saved results that do not record what the scan "
                                                                     "found there. Scan again before moving it.")))
            << outcome.failed[0].reason.toStdString();
        EXPECT_TRUE(outcome.trashed.empty());
        EXPECT_TRUE(QFileInfo::exists(path));
    }
}

// A browser's data after a clean-up come back after a restart as the screen showed them then:
// the cache is gone, the cookies and the history are still counted.
TEST(SavedResultsEndToEnd, ABrowsersDataComeBackAsTheyWereAfterACleanUp)
{
    using namespace saved_results_removal;
    LanguageScope en("en");
    SavedHome fx(QStringLiteral("browser"));
    writeSized(fx.at(QStringLiteral(".config/google-chrome/Default/Cookies")), 1 << 20, 'c');
    writeSized(fx.at(QStringLiteral(".config/google-chrome/Default/History")), 5 << 20, 'h');
    writeSized(fx.at(QStringLiteral(".cache/google-chrome/Default/Cache/Cache_Data/f_000001")), 2 << 20, 'x');

    StateFixture live;
    live.services = standardAppServices();
    live.services.isBrowserRunning = [](const BrowserEntry&) { return false; };
    AppState& s = live.make();
    s.startScan(QUrl::fromLocalFile(fx.home));
    ASSERT_TRUE(waitUntil([&] { return !s.isScanning(); }, 120000));
    ASSERT_TRUE(settle());
    const auto chrome = [](const AppState& state) -> std::optional<BrowserEntry> {
        for (const auto& e : state.browserEntries())
            if (e.name == QLatin1String("Google Chrome"))
                return e;
        return std::nullopt;
    };
    const auto scanned = chrome(s);
    ASSERT_TRUE(scanned);
    const BrowserCleanupCategory* cache = nullptr;
    for (const auto& c : scanned->cleanupCategories)
        if (c.key == QLatin1String("httpCache"))
            cache = &c;
    ASSERT_NE(cache, nullptr);

    const auto ids = BrowserScreenModel::cleanupIdentifiers(*scanned, *cache);
    bool cleaned = false;
    s.cleanBrowserCategory(*scanned, *cache, false, BrowserScreenModel::makeItems(*cache), ids.sourceID, ids.categoryID, ids.displayName,
                           [&](const CleanupOutcome& outcome) { cleaned = outcome.trashed.size() == 1; });
    ASSERT_TRUE(waitUntil([&] { return cleaned; }, 60000));
    ASSERT_TRUE(settle());
    const auto shown = chrome(s);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->storageBreakdown.httpCache, 0);
    EXPECT_EQ(shown->storageBreakdown.cookies, 1 << 20);
    EXPECT_EQ(shown->storageBreakdown.totalBytes(), 6 << 20);

    StateFixture again;
    again.services = standardAppServices();
    AppState& restarted = again.make();
    bool restored = false;
    restoreScanCacheAtStartup(restarted, [&] { restored = true; });
    ASSERT_TRUE(waitUntil([&] { return restored; }, 60000));
    ASSERT_TRUE(restarted.cacheDate());
    const auto back = chrome(restarted);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->storageBreakdown, shown->storageBreakdown);
    EXPECT_EQ(BrowserScreenModel::dataLine(*back), BrowserScreenModel::dataLine(*shown));
    EXPECT_NE(BrowserScreenModel::dataLine(*back), BrowserScreenModel::dataLine(BrowserEntry{}));
    ASSERT_EQ(back->cleanupCategories.size(), shown->cleanupCategories.size());
    for (size_t i = 0; i < back->cleanupCategories.size(); ++i)
        EXPECT_EQ(back->cleanupCategories[i].key, shown->cleanupCategories[i].key);
}
