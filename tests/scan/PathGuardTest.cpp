#include "scan/PathGuard.h"

#include "TreeFixture.h"
#include "core/DrovenkelError.h"
#include "platform/SettingsStore.h"
#include "scan/ExclusionList.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using PathGuard::DenyReason;
using PathGuard::Purpose;
using PathGuard::Verdict;

namespace {

struct GuardHarness {
    SettingsStore settings{QString()};
    ExclusionList exclusions{settings};
    PathGuard::Environment env;

    explicit GuardHarness(const QString& home) { env = {home, &exclusions, nullptr}; }

    Verdict check(const QString& path, Purpose purpose = Purpose::general) const
    {
        return PathGuard::check(QUrl::fromLocalFile(path), purpose, env);
    }
};

std::string describe(const Verdict& v)
{
    return v.isAllowed() ? "allowed" : rawValue(*v.denyReason()).toStdString();
}

} // namespace

namespace drovenkel::PathGuard {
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
        const Verdict expected = c.expected ? Verdict::denied(*c.expected) : Verdict::allowed();
        EXPECT_EQ(h.check(QString::fromUtf8(c.path), c.purpose), expected)
            << c.path;
    }
}

TEST(PathGuard, ExclusionsCoverTheFolderAndEverythingInside)
{
    GuardHarness h(QStringLiteral("/Users/anna"));
    h.exclusions.add(QUrl::fromLocalFile(QStringLiteral("/Users/anna/Projects/keep")));
    EXPECT_EQ(h.check(QStringLiteral("/Users/anna/Projects/keep")), Verdict::denied(DenyReason::userExcluded));
    EXPECT_EQ(h.check(QStringLiteral("/Users/anna/Projects/keep/sub/file")), Verdict::denied(DenyReason::userExcluded));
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

    EXPECT_EQ(h.check(tree.path(QStringLiteral("realhome/Projects/link"))), Verdict::denied(DenyReason::isSymbolicLink));
    EXPECT_EQ(h.check(tree.path(QStringLiteral("home"))), Verdict::denied(DenyReason::isSymbolicLink));
    EXPECT_EQ(h.check(tree.path(QStringLiteral("realhome"))), Verdict::denied(DenyReason::protectedUserFolder));
    EXPECT_EQ(h.check(tree.path(QStringLiteral("realhome/Documents"))), Verdict::denied(DenyReason::protectedUserFolder));
    EXPECT_EQ(h.check(tree.path(QStringLiteral("home/Documents/report.pdf"))), Verdict::allowed());
    EXPECT_EQ(h.check(tree.path(QStringLiteral("realhome/Projects/a.txt"))), Verdict::allowed());
}

TEST(PathGuard, AMountedVolumeRootIsTooShallow)
{
    TreeFixture tree;
    tree.file(QStringLiteral("home/Projects/usb/data/file"));
    ScriptedAccess access;
    access.foreignMounts.insert(tree.path(QStringLiteral("home/Projects/usb")).toStdString());
    GuardHarness h(tree.path(QStringLiteral("home")));
    h.env.access = &access;
    EXPECT_EQ(h.check(tree.path(QStringLiteral("home/Projects/usb"))), Verdict::denied(DenyReason::tooShallow));
    EXPECT_EQ(h.check(tree.path(QStringLiteral("home/Projects/usb/data/file"))), Verdict::allowed());
}

// Service accounts have their home at the root or in a system area; such a home makes nothing
// removable that would not be removable without a home.
TEST(PathGuard, AHomeAtTheRootOrInASystemAreaCountsAsNoHome)
{
    struct Case {
        const char* home;
        const char* path;
        std::optional<DenyReason> expected;
    };
    const Case cases[] = {
        {"/", "/var/lib/dpkg/status", DenyReason::outsideHomeAndSystem},
        {"/", "/home/anna/file", DenyReason::outsideHomeAndSystem},
        {"/var", "/var/lib/dpkg/status", DenyReason::outsideHomeAndSystem},
        {"/var", "/var/cache/apt/archives", DenyReason::outsideHomeAndSystem},
        {"/var/lib/postgresql", "/var/lib/postgresql/15/main/base", DenyReason::outsideHomeAndSystem},
        {"/srv/ftp", "/srv/ftp/pub/file", DenyReason::criticalSystemPath},
        {"/run/sshd", "/run/sshd/x/y", DenyReason::criticalSystemPath},
        {"/opt/service", "/opt/service/data/file", DenyReason::outsideHomeAndSystem},
        {"/home", "/home/anna/Projects/file", DenyReason::outsideHomeAndSystem},
        {"/home/", "/home/anna/Projects/file", DenyReason::outsideHomeAndSystem},
        // Still a home: the superuser's, and ordinary ones.
        {"/root", "/root/Projects/file", std::nullopt},
        {"/home/anna", "/home/anna/Projects/file", std::nullopt},
        {"/var/../home/anna", "/home/anna/Projects/file", std::nullopt},
    };
    for (const auto& c : cases) {
        GuardHarness h(QString::fromUtf8(c.home));
        const Verdict expected = c.expected ? Verdict::denied(*c.expected) : Verdict::allowed();
        EXPECT_EQ(h.check(QString::fromUtf8(c.path)), expected) << c.home << " " << c.path;
    }
}

// Only a file on this machine can be removed: other URLs are refused whatever their path says.
TEST(PathGuard, UrlsThatAreNotLocalFilesAreRefused)
{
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
    EXPECT_EQ(PathGuard::check(QUrl(), Purpose::general, h.env), Verdict::denied(DenyReason::rootOrEmpty));
}

TEST(PathGuard, RequireAllowedAndLabels)
{
    GuardHarness h(QStringLiteral("/Users/anna"));
    try {
        PathGuard::requireAllowed(QUrl::fromLocalFile(QStringLiteral("/System")), h.env);
        FAIL();
    } catch (const DrovenkelError& e) {
        EXPECT_EQ(e.kind(), DrovenkelError::Kind::accessDenied);
        EXPECT_EQ(e.url(), QUrl::fromLocalFile(QStringLiteral("/System")));
    }
    EXPECT_NO_THROW(PathGuard::requireAllowed(QUrl::fromLocalFile(QStringLiteral("/Users/anna/Music/a.mp3")), h.env));
    EXPECT_EQ(enumFromRaw<DenyReason>(QStringLiteral("Zu nah an der Wurzel")), DenyReason::tooShallow);
    EXPECT_EQ(enumFromRaw<DenyReason>(QStringLiteral("Symbolischer Link")), DenyReason::isSymbolicLink);
    EXPECT_FALSE(enumFromRaw<DenyReason>(QStringLiteral("symbolischer link")));
    EXPECT_EQ(PathGuard::criticalPrefixes().size(), 8);
}
