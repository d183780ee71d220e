/*
 * Pins down which paths PathGuard lets a removal touch, and which reason it gives for refusing the
 * others. Most tests are tables of home, path and expected verdict, run through a harness that
 * ties a home folder and an exclusion list into the guard's environment. Where links or mounts
 * matter, a temporary tree or scripted file access supplies them. Homes at fixed places such as
 * /var/home are judged in a child process with its own root, and those verdicts come back as text
 * through a pipe.
 */
#include "scan/PathGuard.h"

#include "TreeFixture.h"
#include "core/DrovenkelError.h"
#include "platform/SettingsStore.h"
#include "scan/ExclusionList.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using PathGuard::DenyReason;
using PathGuard::Purpose;
using PathGuard::Verdict;

namespace {

// The guard's surroundings for one test. Member order matters: the exclusion list is built on the
// settings, and the environment holds a pointer to the list. A copied or moved harness would still
// point at the list of the old one, so each test builds its own in place.
struct GuardHarness {
    SettingsStore settings{QString()};
    ExclusionList exclusions{settings};
    PathGuard::Environment env;

    // The last member, the file access, starts as null; a test that needs scripted mounts sets it
    // afterwards.
    explicit GuardHarness(const QString& home) { env = {home, &exclusions, nullptr}; }

    Verdict check(const QString& path, Purpose purpose = Purpose::general) const
    {
        return PathGuard::check(QUrl::fromLocalFile(path), purpose, env);
    }
};

// Writes a verdict as one line: "allowed", or the raw value of the reason, followed by a space and
// the system area if there is one. The child process in judgedWithRoot sends these lines back
// separated by newlines, so the text must not contain a newline itself.
std::string describe(const Verdict& v)
{
    // Must come first: an allowed verdict has no reason to dereference below.
    if (v.isAllowed())
        return "allowed";
    return rawValue(*v.denyReason()).toStdString() + (v.systemArea().isEmpty() ? "" : " " + v.systemArea().toStdString());
}

} // namespace

namespace drovenkel::PathGuard {
// GoogleTest finds this through the namespace of its argument, so it has to stand in PathGuard and
// not in the anonymous namespace. Without it a failed comparison would not show the reason in
// readable form.
void PrintTo(const Verdict& v, std::ostream* os) { *os << describe(v); }
} // namespace drovenkel::PathGuard

// Paths that do not exist are judged by their path, so a Mac-like home works as written.
TEST(PathGuard, RulesInOrder)
{
    GuardHarness h(QStringLiteral("/Users/anna"));
    struct Case {
        const char* path;
        Purpose purpose;
        std::optional<DenyReason> expected; // none: allowed
    };
    const auto G = Purpose::general;
    const auto U = Purpose::appUninstall;
    // Many rows come in pairs that mark a border. /Users/anna/notes.txt lies directly in the home
    // and is refused, while Documents/report.pdf one level deeper is allowed. /Users/annabel is
    // not inside /Users/anna, and Trashcan is not Trash, because whole path components count and
    // not leading text. Uninstalling opens only the direct children of /Applications, so Foo.app
    // passes but Utilities/Foo.app does not. /opt is critical, /opt/homebrew too shallow, and
    // /opt/homebrew/Cellar/x allowed.
    const Case cases[] = {
        {"/", G, DenyReason::rootOrEmpty},
        {"/Users/anna", G, DenyReason::protectedUserFolder},
        {"/Users/anna/Documents", G, DenyReason::protectedUserFolder},
        {"/Users/anna/Library", G, DenyReason::protectedUserFolder},
        {"/Users/anna/Library/Mobile Documents", G, DenyReason::protectedUserFolder},
        {"/Users/anna/Documents/../Library", G, DenyReason::protectedUserFolder}, // standardised first
        {"/Users", G, DenyReason::criticalSystemPath},
        {"/Applications", G, DenyReason::criticalSystemPath},
        {"/Volumes", G, DenyReason::criticalSystemPath},
        {"/opt", G, DenyReason::criticalSystemPath},
        {"/Users/anna/notes.txt", G, DenyReason::protectedUserFolder},
        {"/Users/anna/Documents/report.pdf", G, std::nullopt},
        {"/Users/anna/Library/Caches", G, std::nullopt},
        {"/Users/anna/Downloads/missing.zip", G, std::nullopt},
        {"/Library/Caches/x", G, DenyReason::criticalSystemPath},
        {"/usr/bin/tool", G, DenyReason::criticalSystemPath},
        {"/usr/local/bin/tool", G, std::nullopt},
        {"/opt/homebrew/Cellar/x", G, std::nullopt},
        {"/Applications/Foo.app", U, std::nullopt},
        {"/Applications/Foo.app", G, DenyReason::outsideHomeAndSystem},
        {"/Applications/Utilities/Foo.app", U, DenyReason::outsideHomeAndSystem},
        {"/Applications/Utilities/Foo.app", G, DenyReason::outsideHomeAndSystem},
        {"/Volumes/Backup/old", G, std::nullopt},
        {"/tmp/some/file", G, std::nullopt},
        {"/private/tmp/file", G, std::nullopt},
        {"/var/folders/xy/file", G, std::nullopt},
        {"/private/var/folders/xy/file", G, std::nullopt},
        {"/Users/bob/file", G, DenyReason::outsideHomeAndSystem},
        {"/Users/annabel/file", G, DenyReason::outsideHomeAndSystem},
        // The root of an area where removal is allowed is too close to the root.
        {"/usr/local", G, DenyReason::tooShallow},
        {"/opt/homebrew", G, DenyReason::tooShallow},
        {"/tmp", G, DenyReason::tooShallow},
        {"/private/tmp", G, DenyReason::tooShallow},
        {"/var/folders", G, DenyReason::tooShallow},
        {"/Volumes/Backup", G, DenyReason::tooShallow},
        // The system roots of this platform, their contents, and the folders above homes and volumes.
        {"/boot/vmlinuz", G, DenyReason::criticalSystemPath},
        {"/proc/cpuinfo", G, DenyReason::criticalSystemPath},
        {"/sys/kernel", G, DenyReason::criticalSystemPath},
        {"/dev/null", G, DenyReason::criticalSystemPath},
        {"/run/user/1000/x", G, DenyReason::criticalSystemPath},
        {"/lib/x86_64-linux-gnu/libc.so.6", G, DenyReason::criticalSystemPath},
        {"/lib64/no-such-library", G, DenyReason::criticalSystemPath},
        {"/snap/core", G, DenyReason::criticalSystemPath},
        {"/srv/www", G, DenyReason::criticalSystemPath},
        {"/root/.bashrc", G, DenyReason::criticalSystemPath},
        {"/etc/passwd", G, DenyReason::criticalSystemPath},
        {"/var", G, DenyReason::criticalSystemPath},
        {"/var/home", G, DenyReason::criticalSystemPath},
        {"/home", G, DenyReason::criticalSystemPath},
        {"/media", G, DenyReason::criticalSystemPath},
        {"/mnt", G, DenyReason::criticalSystemPath},
        {"/var/lib/dpkg/status", G, DenyReason::outsideHomeAndSystem},
        // Trash folders and what they hold: the home trash, volume trashes, the Mac's.
        {"/Users/anna/.local/share/Trash", G, DenyReason::protectedUserFolder},
        {"/Users/anna/.local/share/Trash/files/old.txt", G, DenyReason::protectedUserFolder},
        {"/Users/anna/.local/share/Trash/info", G, DenyReason::protectedUserFolder},
        {"/Users/anna/.Trash/old.txt", G, DenyReason::protectedUserFolder},
        {"/tmp/.Trash-1000", G, DenyReason::protectedUserFolder},
        {"/Volumes/Backup/.Trash-501/files/x", G, DenyReason::protectedUserFolder},
        {"/Volumes/Backup/.Trash/501/files/x", G, DenyReason::protectedUserFolder},
        {"/Users/anna/.local/share/Trashcan/x", G, std::nullopt},
    };
    for (const auto& c : cases) {
        // A row without a reason stands for an allowed path.
        const Verdict expected = c.expected ? Verdict::denied(*c.expected) : Verdict::allowed();
        EXPECT_EQ(h.check(QString::fromUtf8(c.path), c.purpose), expected)
            << c.path;
    }
}

TEST(PathGuard, ExclusionsCoverTheFolderAndEverythingInside)
{
    GuardHarness h(QStringLiteral("/Users/anna"));
    // The harness is already built, but its environment points at this list, so an entry added now
    // still counts.
    h.exclusions.add(QUrl::fromLocalFile(QStringLiteral("/Users/anna/Projects/keep")));
    EXPECT_EQ(h.check(QStringLiteral("/Users/anna/Projects/keep")), Verdict::denied(DenyReason::userExcluded));
    EXPECT_EQ(h.check(QStringLiteral("/Users/anna/Projects/keep/sub/file")), Verdict::denied(DenyReason::userExcluded));
    // "keeper" begins with the text of the excluded "keep" but is a different folder, so a plain
    // prefix comparison would fail here.
    EXPECT_EQ(h.check(QStringLiteral("/Users/anna/Projects/keeper")), Verdict::allowed());
    EXPECT_EQ(h.check(QStringLiteral("/Users/anna/Projects/other")), Verdict::allowed());
}

TEST(PathGuard, LinksAreRefusedAndLinkedHomesResolved)
{
    TreeFixture tree;
    tree.file(QStringLiteral("realhome/Documents/report.pdf"));
    tree.file(QStringLiteral("realhome/Projects/a.txt"));
    tree.symlink(tree.path(QStringLiteral("realhome")), QStringLiteral("home"));
    tree.symlink(tree.path(QStringLiteral("realhome/Projects/a.txt")), QStringLiteral("realhome/Projects/link"));
    GuardHarness h(tree.path(QStringLiteral("home"))); // the home folder is reached through a link

    // The link lies inside the home, where its own target is allowed below; it is refused for
    // being a link.
    EXPECT_EQ(h.check(tree.path(QStringLiteral("realhome/Projects/link"))), Verdict::denied(DenyReason::isSymbolicLink));
    // The home named through its link is refused as a link, although the folder behind it is
    // protected too: the link reason wins. Named by its real path, the same folder gets the
    // protected reason.
    EXPECT_EQ(h.check(tree.path(QStringLiteral("home"))), Verdict::denied(DenyReason::isSymbolicLink));
    EXPECT_EQ(h.check(tree.path(QStringLiteral("realhome"))), Verdict::denied(DenyReason::protectedUserFolder));
    EXPECT_EQ(h.check(tree.path(QStringLiteral("realhome/Documents"))), Verdict::denied(DenyReason::protectedUserFolder));
    // Only the last component may not be a link. Here the link is a parent folder, so the path is
    // resolved and judged by where it leads.
    EXPECT_EQ(h.check(tree.path(QStringLiteral("home/Documents/report.pdf"))), Verdict::allowed());
    EXPECT_EQ(h.check(tree.path(QStringLiteral("realhome/Projects/a.txt"))), Verdict::allowed());
}

TEST(PathGuard, AMountedVolumeRootIsTooShallow)
{
    TreeFixture tree;
    tree.file(QStringLiteral("home/Projects/usb/data/file"));
    ScriptedAccess access;
    // Makes the scripted access report this folder as the root of another file system, so no real
    // mount is needed.
    access.foreignMounts.insert(tree.path(QStringLiteral("home/Projects/usb")).toStdString());
    GuardHarness h(tree.path(QStringLiteral("home")));
    h.env.access = &access;
    // By its place alone the folder would be an ordinary item two levels below the home, like
    // Projects/a.txt in the test before. Being a mount root is what makes it too shallow; its
    // contents stay removable.
    EXPECT_EQ(h.check(tree.path(QStringLiteral("home/Projects/usb"))), Verdict::denied(DenyReason::tooShallow));
    EXPECT_EQ(h.check(tree.path(QStringLiteral("home/Projects/usb/data/file"))), Verdict::allowed());
}

// Service accounts have their home at the root or in a system area; such a home makes nothing
// removable that would not be removable without a home, and what lies in it is refused naming
// the area.
TEST(PathGuard, AHomeAtTheRootOrInASystemAreaCountsAsNoHome)
{
    struct Case {
        const char* home;
        const char* path;
        Verdict expected;
    };
    const auto in = [](const char* area) { return Verdict::deniedInSystemArea(QString::fromUtf8(area)); };
    // With /var/lib/postgresql as home, a file inside it is refused naming /var, the top-level
    // area and not the home. A neighbour such as /var/lib/dpkg/status gets the same reason as
    // without a home, and the home folder itself counts as critical. The rows with "/home/" and
    // "/var/../home/anna" show that the home is standardised before it is classified.
    const Case cases[] = {
        {"/", "/var/lib/dpkg/status", Verdict::denied(DenyReason::outsideHomeAndSystem)},
        {"/", "/home/anna/file", Verdict::denied(DenyReason::outsideHomeAndSystem)},
        {"/", "/etc/passwd", Verdict::denied(DenyReason::criticalSystemPath)},
        {"/var", "/var/lib/dpkg/status", in("/var")},
        {"/var", "/var/cache/apt/archives", in("/var")},
        {"/var/lib/postgresql", "/var/lib/postgresql/15/main/base", in("/var")},
        {"/var/lib/postgresql", "/var/lib/dpkg/status", Verdict::denied(DenyReason::outsideHomeAndSystem)},
        {"/var/lib/postgresql", "/var/lib/postgresql", Verdict::denied(DenyReason::criticalSystemPath)},
        {"/srv/ftp", "/srv/ftp/pub/file", in("/srv")},
        {"/srv/ftp", "/srv/www/index.html", Verdict::denied(DenyReason::criticalSystemPath)},
        {"/run/sshd", "/run/sshd/x/y", in("/run")},
        {"/opt/service", "/opt/service/data/file", in("/opt")},
        {"/usr/sbin", "/usr/sbin/tool", in("/usr")},
        {"/private/var/db/x", "/private/var/db/x/y/z", in("/private")},
        {"/home", "/home/anna/Projects/file", in("/home")},
        {"/home/", "/home/anna/Projects/file", in("/home")},
        {"/var/home", "/var/home/anna/Projects/file", in("/var")},
        // What an allowed area holds stays allowed, whoever's home it is in.
        {"/var/folders/xy", "/var/folders/xy/T/file", Verdict::allowed()},
        // Still a home: the superuser's, and ordinary ones.
        {"/root", "/root/Projects/file", Verdict::allowed()},
        {"/home/anna", "/home/anna/Projects/file", Verdict::allowed()},
        {"/var/../home/anna", "/home/anna/Projects/file", Verdict::allowed()},
    };
    for (const auto& c : cases) {
        // The home is fixed when the harness is built, so every row needs a new one.
        GuardHarness h(QString::fromUtf8(c.home));
        EXPECT_EQ(h.check(QString::fromUtf8(c.path)), c.expected) << c.home << " " << c.path;
    }
}

namespace {

struct HomeRow {
    QString home;
    QString item;
};

// The verdicts on `rows` as `describe` writes them, judged in a child process whose file system
// root is `root`, so that homes under /var/home and a link from /home are real paths there. A
// user namespace lets the child change its root without privileges; nothing where the system
// allows neither.
std::optional<std::vector<std::string>> judgedWithRoot(const QString& root, const std::vector<HomeRow>& rows)
{
    // The child writes one line for each row into the second end; the parent reads them from the
    // first.
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return std::nullopt;
    const QByteArray rootPath = QFile::encodeName(root);
    // The child leaves through _exit on every path. Returning would run the rest of the test
    // program a second time, and a normal exit would run exit handlers and flush buffers copied
    // from the parent.
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        // A new user namespace gives the child the right to call chroot; if it cannot be had,
        // being root is enough. The chdir is needed because chroot leaves the working directory
        // outside the new root. Status 77 tells the parent that the system does not permit this,
        // which is not a test failure.
        if ((::unshare(CLONE_NEWUSER) != 0 && ::geteuid() != 0) || ::chroot(rootPath.constData()) != 0 || ::chdir("/") != 0)
            ::_exit(77);
        std::string out;
        // Lines follow the order of the rows, since the caller matches them by position. No
        // exclusion list and no scripted access are passed, so paths are judged on the new root.
        for (const auto& row : rows)
            out += describe(PathGuard::check(QUrl::fromLocalFile(row.item), Purpose::general, {row.home, nullptr, nullptr})) + '\n';
        // A write may take only part of the data. If 4096 of 5000 bytes go through, the next round
        // starts at 4096 and sends the remaining 904.
        for (size_t at = 0; at < out.size();) {
            const ssize_t n = ::write(pipeEnds[1], out.data() + at, out.size() - at);
            // Leaves with 1 and not 77, so the parent reports a failure instead of skipping.
            if (n <= 0)
                ::_exit(1);
            at += size_t(n);
        }
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    // The parent has just closed its own writing end. While that stayed open, read would never
    // report the end of the data and the loop below would hang.
    std::string text;
    char buffer[4096];
    // Reads to the end before waiting for the child: a child with more output than the pipe holds
    // would block in write while the parent blocked in waitpid. An interrupted read is tried
    // again, any other error ends the loop, and after a failed fork nothing is read.
    for (ssize_t n; child > 0 && (n = ::read(pipeEnds[0], buffer, sizeof buffer)) != 0;)
        if (n > 0)
            text.append(buffer, size_t(n));
        else if (errno != EINTR)
            break;
    ::close(pipeEnds[0]);
    int status = 0;
    // A failed fork is tested first, so waitpid is never called with -1, which would wait for any
    // child. A child killed by a signal also gives no result.
    if (child <= 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == 77)
        return std::nullopt;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    std::vector<std::string> verdicts;
    // Each newline ends one verdict, so "allowed\nallowed\n" gives two. Text after the last
    // newline is dropped; a line cut short thus shows up as a wrong count in the caller.
    for (size_t from = 0, end; (end = text.find('\n', from)) != std::string::npos; from = end + 1)
        verdicts.push_back(text.substr(from, end - from));
    return verdicts;
}

} // namespace

// Homes where distributions put them, each row judged on a file system laid out so: /home/<user>,
// /var/home/<user> of image-based desktops with /home as a plain folder or (as there) a link to
// /var/home, and the homes of service accounts under /var and /srv. A home under /var/home gives
// the same home area, protected folders and verdicts as one under /home, named through either
// path; a service account's home gives none, and what lies in it is refused naming the area.
TEST(PathGuard, HomesWhereDistributionsPutThem)
{
    enum class Layout { plain, linked };
    struct Row {
        Layout layout;
        const char* home;
        const char* item;
        Verdict expected;
    };
    const auto denied = [](DenyReason r) { return Verdict::denied(r); };
    const auto in = [](const char* area) { return Verdict::deniedInSystemArea(QString::fromUtf8(area)); };
    const Verdict allowed = Verdict::allowed();
    const auto P = Layout::plain;
    const auto L = Layout::linked;
    // The same item can change its verdict with the layout. For the home /home/u, the item
    // /var/home/u/.cache/thumbnails/a.png is outside in the plain layout, where the two are
    // separate folders, and allowed in the linked one, where they are the same. Likewise /home is
    // critical as a folder and refused as a link when it is one.
    const Row rows[] = {
        {P, "/home/u", "/home/u/.cache/thumbnails/a.png", allowed},
        {P, "/home/u", "/home/u/Documents/report.pdf", allowed},
        {P, "/home/u", "/home/u/notes.txt", denied(DenyReason::protectedUserFolder)},
        {P, "/home/u", "/home/u/Documents", denied(DenyReason::protectedUserFolder)},
        {P, "/home/u", "/home", denied(DenyReason::criticalSystemPath)},
        {P, "/home/u", "/var/home/u/.cache/thumbnails/a.png", denied(DenyReason::outsideHomeAndSystem)},
        {P, "/var/home/u", "/var/home/u/.cache/thumbnails/a.png", allowed},
        {P, "/var/home/u", "/var/home/u/Documents/report.pdf", allowed},
        {P, "/var/home/u", "/var/home/u/notes.txt", denied(DenyReason::protectedUserFolder)},
        {P, "/var/home/u", "/var/home/u/Documents", denied(DenyReason::protectedUserFolder)},
        {P, "/var/home/u", "/var/home/u", denied(DenyReason::protectedUserFolder)},
        {P, "/var/home/u", "/var/home/u/.local/share/Trash/files/old.txt", denied(DenyReason::protectedUserFolder)},
        {P, "/var/home/u", "/var/home", denied(DenyReason::criticalSystemPath)},
        {P, "/var/home/u", "/var", denied(DenyReason::criticalSystemPath)},
        {P, "/var/home/u", "/var/home/v/.cache/x", denied(DenyReason::outsideHomeAndSystem)},
        {P, "/var/home/u", "/var/lib/dpkg/status", denied(DenyReason::outsideHomeAndSystem)},
        {P, "/var/home/u", "/home/u/.cache/thumbnails/a.png", denied(DenyReason::outsideHomeAndSystem)},
        {L, "/home/u", "/home/u/.cache/thumbnails/a.png", allowed},
        {L, "/home/u", "/var/home/u/.cache/thumbnails/a.png", allowed},
        {L, "/var/home/u", "/home/u/.cache/thumbnails/a.png", allowed},
        {L, "/home/u", "/home/u/Documents/report.pdf", allowed},
        {L, "/home/u", "/home/u/notes.txt", denied(DenyReason::protectedUserFolder)},
        {L, "/home/u", "/home/u/Documents", denied(DenyReason::protectedUserFolder)},
        {L, "/var/home/u", "/home/u/Documents", denied(DenyReason::protectedUserFolder)},
        {L, "/home/u", "/home/u", denied(DenyReason::protectedUserFolder)},
        {L, "/home/u", "/home/u/.local/share/Trash/files/old.txt", denied(DenyReason::protectedUserFolder)},
        {L, "/home/u", "/home", denied(DenyReason::isSymbolicLink)},
        {L, "/home/u", "/var/home", denied(DenyReason::criticalSystemPath)},
        {L, "/home/u", "/home/v/.cache/x", denied(DenyReason::outsideHomeAndSystem)},
        {P, "/var/lib/x", "/var/lib/x/.cache/f", in("/var")},
        {P, "/var/lib/x", "/var/lib/dpkg/status", denied(DenyReason::outsideHomeAndSystem)},
        {P, "/var/www", "/var/www/html/index.html", in("/var")},
        {P, "/var/spool/news", "/var/spool/news/incoming/x", in("/var")},
        {L, "/var/lib/x", "/var/lib/x/.cache/f", in("/var")},
        {P, "/srv/u", "/srv/u/.cache/f", in("/srv")},
        {P, "/srv/u", "/srv/www/x", denied(DenyReason::criticalSystemPath)},
    };

    TreeFixture tree;
    // Each layout is a folder of its own that later serves as a complete file system root, so the
    // paths below are those of the rows without their leading slash.
    for (const QString& layout : {QStringLiteral("plain"), QStringLiteral("linked")}) {
        for (const char* file : {"var/home/u/.cache/thumbnails/a.png", "var/home/u/notes.txt", "var/home/u/Documents/report.pdf",
                                 "var/home/u/.local/share/Trash/files/old.txt", "var/home/v/.cache/x", "var/lib/dpkg/status",
                                 "var/lib/x/.cache/f", "var/www/html/index.html", "srv/u/.cache/f", "srv/www/x"})
            tree.file(layout + QLatin1Char('/') + QLatin1String(file));
    }
    // Only the plain layout gets real files under home; in the linked one that name must stay free
    // for the link.
    for (const char* file : {"home/u/.cache/thumbnails/a.png", "home/u/notes.txt", "home/u/Documents/report.pdf"})
        tree.file(QStringLiteral("plain/") + QLatin1String(file));
    // An absolute target would carry the path of the temporary tree, which does not exist once the
    // child has changed its root.
    tree.symlink(QStringLiteral("var/home"), QStringLiteral("linked/home")); // relative, as image-based desktops link it

    // One child process for each layout, because each has a different root.
    for (const Layout layout : {P, L}) {
        std::vector<HomeRow> judged;
        // Runs in step with `judged`: verdict i belongs to asked[i]. The pointers stay valid
        // because `rows` is a fixed array.
        std::vector<const Row*> asked;
        for (const Row& row : rows)
            if (row.layout == layout) {
                judged.push_back({QString::fromUtf8(row.home), QString::fromUtf8(row.item)});
                asked.push_back(&row);
            }
        const auto verdicts = judgedWithRoot(tree.path(layout == P ? QStringLiteral("plain") : QStringLiteral("linked")), judged);
        if (!verdicts)
            GTEST_SKIP() << "this system lets no process change its root (no user namespaces)";
        // Has to stop the test on a mismatch, since the loop below indexes the verdicts by the
        // number of rows asked.
        ASSERT_EQ(verdicts->size(), asked.size());
        for (size_t i = 0; i < asked.size(); ++i)
            EXPECT_EQ((*verdicts)[i], describe(asked[i]->expected))
                << (layout == P ? "plain " : "linked ") << asked[i]->home << " " << asked[i]->item;
    }
}

// Only a file on this machine can be removed: other URLs are refused whatever their path says.
TEST(PathGuard, UrlsThatAreNotLocalFilesAreRefused)
{
    // The home lies under /tmp so that the paths in these URLs fall where removal is otherwise
    // possible. /tmp/x is allowed as a local file further down, so scheme or host alone causes the
    // refusal; even "localhost" as a host is refused.
    GuardHarness h(QStringLiteral("/tmp/anna"));
    for (const char* text : {"http://host/tmp/x", "https://host/tmp/anna/Projects/a", "ftp://host/tmp/x",
                             "smb://server/share/tmp/x", "file://server/tmp/x", "file://localhost/tmp/x", "sftp:///tmp/x",
                             "data:/tmp/x"}) {
        const QUrl url(QString::fromUtf8(text));
        EXPECT_EQ(PathGuard::check(url, Purpose::general, h.env), Verdict::denied(DenyReason::outsideHomeAndSystem))
            << text;
    }
    // The same path as a local file is judged as usual.
    EXPECT_EQ(PathGuard::check(QUrl(QStringLiteral("file:///tmp/x")), Purpose::general, h.env), Verdict::allowed());
    // An empty URL is not a local file either, but it gets the reason for an empty path, so that
    // check comes before the one for local files.
    EXPECT_EQ(PathGuard::check(QUrl(), Purpose::general, h.env), Verdict::denied(DenyReason::rootOrEmpty));
}

TEST(PathGuard, RequireAllowedAndLabels)
{
    GuardHarness h(QStringLiteral("/Users/anna"));
    try {
        // Must throw; reaching FAIL() means a critical path went through. The error has to carry
        // the refused URL as well as its kind.
        PathGuard::requireAllowed(QUrl::fromLocalFile(QStringLiteral("/System")), h.env);
        FAIL();
    } catch (const DrovenkelError& e) {
        EXPECT_EQ(e.kind(), DrovenkelError::Kind::accessDenied);
        EXPECT_EQ(e.url(), QUrl::fromLocalFile(QStringLiteral("/System")));
    }
    EXPECT_NO_THROW(PathGuard::requireAllowed(QUrl::fromLocalFile(QStringLiteral("/Users/anna/Music/a.mp3")), h.env));
    // The raw values are German labels, matched exactly: the lower-case spelling two lines down
    // finds no reason.
    EXPECT_EQ(enumFromRaw<DenyReason>(QStringLiteral("Zu nah an der Wurzel")), DenyReason::tooShallow);
    EXPECT_EQ(enumFromRaw<DenyReason>(QStringLiteral("Symbolischer Link")), DenyReason::isSymbolicLink);
    EXPECT_FALSE(enumFromRaw<DenyReason>(QStringLiteral("symbolischer link")));
    // Fixes the number of prefixes but not their content, so adding or removing one means changing
    // this line too.
    EXPECT_EQ(PathGuard::criticalPrefixes().size(), 8);
}
