// One photo that a drive shows at two places, with a `cp -p` backup beside it: the drive follows a
// folder link itself (sshfs -o follow_symlinks, bindfs --resolve-symlinks, rclone --copy-links, with
// `album` a link to `photos` on the drive below), or the same remote folder is mounted twice. Where
// the two places have two inode numbers (sshfs, rclone, two mounts), nothing before a move tells
// them from two copies. Cleaned up as the duplicates screen does, keeping either name and whatever
// the order of the request, the backup alone goes to the Trash; the kept photo stays at its place
// whole, and the other name of it stays, saying why. The home's own drive, where `album` is a link
// the scan does not follow, is the control.

#include "CleanupTrashTest.h"

#include "analysis/files/ContentHasher.h"
#include "platform/PathNormalization.h"
#include "scan/ScanEngine.h"

#include <QScopeGuard>
#include <cstring>
#include <map>
#include <optional>

#include <gmock/gmock.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using ::testing::HasSubstr;
using ::testing::StartsWith;

namespace {

constexpr std::time_t kPhotoTaken = 1600000000;

// 300 KiB, beyond the head and tail a first look at a file reads.
QByteArray photoBytes()
{
    QByteArray bytes(300 * 1024, '\0');
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 167) >> 5);
    return bytes;
}

bool writePhoto(const QByteArray& path, const QByteArray& bytes)
{
    const struct timespec taken[2] = {{kPhotoTaken, 0}, {kPhotoTaken, 0}};
    return writeFile(path, bytes) && ::utimensat(AT_FDCWD, path.constData(), taken, 0) == 0;
}

// The photo at photos/IMG_7.jpg below a drive, with a `cp -p` backup at backup/IMG_7.jpg and `album`
// a link to `photos` where asked.
bool layOutPhotos(const QByteArray& below, const QByteArray& photo, bool backup, bool albumLink)
{
    return makeDir(below) && makeDir(below + "/photos") && writePhoto(below + "/photos/IMG_7.jpg", photo)
        && (!backup || (makeDir(below + "/backup") && writePhoto(below + "/backup/IMG_7.jpg", photo)))
        && (!albumLink || ::symlink("photos", (below + "/album").constData()) == 0);
}

FSNodePtr nodeScannedAt(const FSNodePtr& root, const QByteArray& path)
{
    if (!root || root->nativePath() == path)
        return root;
    for (const FSNodePtr& child : root->children())
        if (path == child->nativePath() || path.startsWith(child->nativePath() + '/'))
            return nodeScannedAt(child, path);
    return {};
}

// How a drive shows the photo at a second place.
enum class SecondPlace {
    folderLink,  // album/IMG_7.jpg, with album a link to photos below the drive
    secondMount, // photos/IMG_7.jpg through a second mount of the same folder
};

struct OneFileDrive {
    const char* name;
    std::optional<FuseMount::Kind> kind; // none: the home's own drive
    SecondPlace second;
};

class OneFileAtTwoPlaces : public CleanupTrashTest {};

} // namespace

TEST_F(OneFileAtTwoPlaces, OnlyTheRealCopyGoesWhicheverNameOfTheKeptFileIsKept)
{
    const OneFileDrive drives[] = {
        {"the home's own drive, album a link to photos", std::nullopt, SecondPlace::folderLink},
        {"sshfs -o follow_symlinks", FuseMount::Kind::sshfs, SecondPlace::folderLink},
        {"bindfs --resolve-symlinks", FuseMount::Kind::bindfs, SecondPlace::folderLink},
        {"rclone mount --copy-links", FuseMount::Kind::rclone, SecondPlace::folderLink},
        {"sshfs mounted twice", FuseMount::Kind::sshfs, SecondPlace::secondMount},
    };
    const QByteArray photo = photoBytes();
    const QString digest = ContentHasher::digestOf(photo);
    QStringList skipped;
    for (size_t d = 0; d < std::size(drives); ++d) {
        const OneFileDrive& drive = drives[d];
        SCOPED_TRACE(drive.name);
        // Each name kept once, with the other name first in the request and last; false where the
        // drive cannot be mounted here.
        const auto cleanUpOnce = [&](const QByteArray& tag, bool keepsOriginal, bool otherNameFirst) {
            // Laid out below the drive before it is mounted, so that no drive's cache holds a look
            // from before: a drive of its own for each run.
            const QByteArray below = drive.kind ? path("backing-" + tag) : path("home/local-" + tag);
            if (!layOutPhotos(below, photo, true, drive.second == SecondPlace::folderLink)) {
                ADD_FAILURE() << "the photos could not be laid out in " << below.constData() << ": " << std::strerror(errno);
                return true;
            }
            std::optional<FuseMount> mount, secondMount;
            if (drive.kind) {
                const auto links = drive.second == SecondPlace::folderLink ? FuseMount::Links::followed
                                                                           : FuseMount::Links::shown;
                mount.emplace(below, path("home/drive"), *drive.kind, links);
                if (mount->mounted() && drive.second == SecondPlace::secondMount)
                    secondMount.emplace(below, path("home/drive-2"), *drive.kind, links);
                for (const auto* fuse : {&mount, &secondMount})
                    if (*fuse && !(*fuse)->mounted()) {
                        skipped << QString::fromLatin1(drive.name) + QStringLiteral(": ")
                                + QString::fromUtf8((*fuse)->skipReason());
                        return false;
                    }
            }
            const QByteArray top = drive.kind ? path("home/drive") : below;
            const QByteArray original = top + "/photos/IMG_7.jpg";
            const QByteArray otherName = drive.second == SecondPlace::folderLink ? top + "/album/IMG_7.jpg"
                                                                                 : path("home/drive-2/photos/IMG_7.jpg");
            const QByteArray backup = top + "/backup/IMG_7.jpg";
            const QByteArray kept = keepsOriginal ? original : otherName;
            const QByteArray alias = keepsOriginal ? otherName : original;
            const QByteArray trash = drive.kind ? top + "/.Trash-" + QByteArray::number(::geteuid()) : userTrash();
            const auto cleanUpAfter = qScopeGuard([&] {
                removeTree(claimsFolder());
                if (!drive.kind)
                    removeTree(userTrash());
            });

            // As the scan saw each: the home's own scan lists no file behind the link, and a
            // request may name it all the same.
            std::map<QByteArray, FSNodePtr> scans;
            const auto seen = [&](const QByteArray& place) {
                const QByteArray scanned = place.startsWith(path("home/drive-2/")) ? path("home/drive-2") : top;
                if (!scans.count(scanned))
                    scans[scanned] = ScanEngine().scan(fileUrlFromNativePath(scanned), {}, {}).root;
                const FSNodePtr node = nodeScannedAt(scans[scanned], place);
                if (node && node->nativePath() == place)
                    return node->expectedFile();
                const auto now = ExpectedFile::capture(place);
                EXPECT_TRUE(now) << place.constData();
                return now.value_or(ExpectedFile());
            };
            auto keep = std::make_shared<CleanupKeep>();
            keep->copies.push_back({fileUrlFromNativePath(kept), seen(kept), digest});
            std::vector<CleanupItem> items;
            for (const QByteArray& goes : otherNameFirst ? QList<QByteArray>{alias, backup} : QList<QByteArray>{backup, alias}) {
                items.emplace_back(fileUrlFromNativePath(goes), qint64(photo.size()), PathGuard::Purpose::general, seen(goes));
                items.back().keep = keep;
                items.back().contentDigest = digest;
            }

            const int failuresBefore = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
            const auto out = cleanUpOnDrive(items, QStringLiteral("duplicates"), QStringLiteral("Duplikate"));
            std::vector<std::string> moved, stayed;
            for (const QUrl& url : out.trashed)
                moved.push_back(nativePathFromFileUrl(url).toStdString());
            for (const CleanupFailure& failure : out.failed)
                stayed.push_back(nativePathFromFileUrl(failure.url).toStdString());
            EXPECT_EQ(moved, std::vector<std::string>{backup.toStdString()});
            EXPECT_EQ(stayed, std::vector<std::string>{alias.toStdString()});
            if (out.failed.size() == 1) {
                const std::string reason = out.failed[0].reason.toStdString();
                EXPECT_THAT(reason, StartsWith("Die Kopie \"" + kept.toStdString() + "\", die bleiben soll, ist "));
                EXPECT_THAT(reason, HasSubstr("dieselbe Datei wie \"" + alias.toStdString() + "\""));
            }
            EXPECT_TRUE(readFile(kept) == photo) << "the kept photo is not there whole";
            EXPECT_TRUE(readFile(alias) == photo) << "its other name does not read it whole";
            EXPECT_FALSE(exists(backup));
            // The backup alone in the Trash, with its info file.
            const QList<QByteArray> inTrash = namesIn(trash + "/files");
            EXPECT_EQ(inTrash.size(), 1);
            if (inTrash.size() == 1) {
                EXPECT_TRUE(readFile(trash + "/files/" + inTrash.front()) == photo);
                EXPECT_EQ(namesIn(trash + "/info"), QList<QByteArray>{inTrash.front() + ".trashinfo"});
            }
            const auto entries = FreedesktopTrash::entries(trash);
            EXPECT_EQ(entries.size(), 1u);
            if (entries.size() == 1) {
                EXPECT_EQ(entries.front().originalPath, backup);
            }
            // What the clean-up said and what lies where, on the drive and below it, once for a
            // run that failed.
            if (::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() > failuresBefore) {
                std::string told;
                for (const CleanupFailure& failure : out.failed)
                    told += "\n  " + failure.url.toLocalFile().toStdString() + " stayed: " + failure.reason.toStdString();
                QList<QByteArray> folders{top + "/photos", top + "/backup", trash + "/files", trash + "/info"};
                if (drive.kind)
                    folders << below + "/photos" << below + "/.Trash-" + QByteArray::number(::geteuid()) + "/files";
                for (const QByteArray& folder : folders)
                    told += "\n  " + folder.toStdString() + ": " + namesIn(folder).join(' ').toStdString();
                ADD_FAILURE() << "what the clean-up said and what lies where:" << told;
            }
            return true;
        };
        for (int run = 0; run < 4; ++run) {
            const bool keepsOriginal = run < 2, otherNameFirst = run % 2 == 0;
            SCOPED_TRACE(std::string(keepsOriginal ? "photos/IMG_7.jpg kept" : "its other name kept")
                         + (otherNameFirst ? ", the other name first in the request" : ", the other name last"));
            if (!cleanUpOnce(QByteArray::number(qulonglong(d)) + '-' + QByteArray::number(run), keepsOriginal, otherNameFirst))
                break;
        }
    }
    if (!skipped.isEmpty())
        GTEST_SKIP() << skipped.join(QStringLiteral("; ")).toStdString();
}

// The same clean-up on sshfs -o follow_symlinks, the other name first, killed right after each call
// that changes a drive, then a start and the next clean-up: the photo and its backup are each at
// their place or in the Trash with the info file that restores them, no info file lies without its
// item, and a photo that is at its place after the start stays there through the next clean-up.
TEST_F(OneFileAtTwoPlaces, AKillAtAnyCallLosesNeitherThePhotoNorItsBackup)
{
    const QByteArray photo = photoBytes();
    const QString digest = ContentHasher::digestOf(photo);
    const QByteArray top = path("home/drive");
    const QByteArray original = top + "/photos/IMG_7.jpg", otherName = top + "/album/IMG_7.jpg",
                     backup = top + "/backup/IMG_7.jpg";
    const QByteArray trash = top + "/.Trash-" + QByteArray::number(::geteuid());
    // The request as the window makes it from what is there now.
    const auto cleanUp = [&] {
        auto keep = std::make_shared<CleanupKeep>();
        keep->copies.push_back({fileUrlFromNativePath(original), ExpectedFile::capture(original), digest});
        std::vector<CleanupItem> items;
        for (const QByteArray& goes : {otherName, backup})
            if (const auto now = ExpectedFile::capture(goes)) {
                items.emplace_back(fileUrlFromNativePath(goes), qint64(photo.size()), PathGuard::Purpose::general, now);
                items.back().keep = keep;
                items.back().contentDigest = digest;
            }
        return cleanUpOnDrive(items, QStringLiteral("duplicates"), QStringLiteral("Duplikate"));
    };
    // Where each is, by what reads whole (sshfs lists a place whose file moved away by its other
    // name for a while): "at its place", "in the Trash" with an info file naming one of its places,
    // or "lost".
    const auto whereIs = [&](bool isPhoto) {
        const bool atPlace = readFile(isPhoto ? original : backup) == photo;
        int inTrash = 0;
        for (const auto& entry : FreedesktopTrash::entries(trash))
            if ((isPhoto ? entry.originalPath == original || entry.originalPath == otherName : entry.originalPath == backup)
                && readFile(entry.trashedPath) == photo)
                ++inTrash;
        return atPlace && inTrash == 0 ? "at its place" : !atPlace && inTrash == 1 ? "in the Trash" : "lost";
    };
    const auto holdings = [&] {
        std::string out;
        for (const QByteArray& folder : {top + "/photos", top + "/backup", trash + "/files", trash + "/info"})
            out += "\n  " + folder.toStdString() + ": " + namesIn(folder).join(' ').toStdString();
        return out;
    };
    const auto expectNothingLost = [&] {
        EXPECT_STRNE(whereIs(true), "lost") << "the photo;" << holdings();
        EXPECT_STRNE(whereIs(false), "lost") << "the backup;" << holdings();
        for (const auto& entry : FreedesktopTrash::entries(trash))
            EXPECT_TRUE(exists(entry.trashedPath)) << "an info file without its item: " << entry.trashedPath.constData();
        for (const QByteArray& name : namesIn(trash + "/files"))
            EXPECT_TRUE(exists(trash + "/info/" + name + ".trashinfo")) << "files/" << name.constData()
                                                                        << " is without its info file";
    };

    int calls = 0;
    for (int call = 1;; ++call) {
        SCOPED_TRACE("killed after call " + std::to_string(call));
        // Laid out below a drive of its own, so that no cache of the drive holds a look from before.
        const QByteArray below = path("backing-" + QByteArray::number(call));
        ASSERT_TRUE(layOutPhotos(below, photo, true, true)) << std::strerror(errno);
        FuseMount drive(below, top, FuseMount::Kind::sshfs, FuseMount::Links::followed);
        if (!drive.mounted())
            GTEST_SKIP() << drive.skipReason().constData();

        const CallKill killed = killedAfterCall(call, [&] { cleanUp(); });
        if (killed == CallKill::unavailable)
            GTEST_SKIP() << "a child's calls cannot be followed here (ptrace)";
        ASSERT_NE(killed, CallKill::broken);
        if (killed == CallKill::finished) {
            // Not killed: the backup alone went.
            EXPECT_STREQ(whereIs(true), "at its place") << holdings();
            EXPECT_STREQ(whereIs(false), "in the Trash") << holdings();
            break;
        }
        calls = call;
        FreedesktopTrash(trashEnvironment(userTrash())).recoverClaims();
        {
            SCOPED_TRACE("after the start");
            expectNothingLost();
        }
        const bool photoStayed = std::strcmp(whereIs(true), "at its place") == 0;
        const auto next = cleanUp();
        {
            SCOPED_TRACE("after the next clean-up");
            expectNothingLost();
            if (photoStayed) {
                QStringList reasons;
                for (const CleanupFailure& failure : next.failed)
                    reasons << failure.reason;
                EXPECT_STREQ(whereIs(true), "at its place")
                    << "the clean-up said: " << reasons.join(QStringLiteral(" | ")).toStdString() << holdings();
                EXPECT_STREQ(whereIs(false), "in the Trash") << holdings();
            }
        }
        // Stopped at the first failure, with the drive as it was.
        if (HasFailure())
            return;
        removeTree(claimsFolder());
    }
    EXPECT_GT(calls, 5);
}

// What the other name of the kept photo says, in both languages, on sshfs -o follow_symlinks: that it
// went back to its place; or, where something took its place as it moved, where it lies in the
// Trash, that it holds the kept photo's content, and that emptying the Trash would lose it.
TEST_F(OneFileAtTwoPlaces, TheOtherNameSaysWhatBecameOfItInBothLanguages)
{
    const QByteArray photo = photoBytes();
    const QString digest = ContentHasher::digestOf(photo);
    const QByteArray top = path("home/drive");
    const QByteArray original = top + "/photos/IMG_7.jpg", otherName = top + "/album/IMG_7.jpg";
    const QByteArray trash = top + "/.Trash-" + QByteArray::number(::geteuid());
    const QString kept = QFile::decodeName(original), alias = QFile::decodeName(otherName);
    const struct {
        const char* name;
        bool placeTaken; // another program writes a file at the photo's place as it moves
        const char* german;
        const char* english;
    } rows[] = {
        {"back at its place", false,
         "Die Kopie \"%k\", die bleiben soll, ist auf diesem Datenträger dieselbe Datei wie \"%a\": Diese Kopie liegt "
         "wieder an ihrem Platz.",
         "The copy \"%k\" meant to stay is the same file as \"%a\" on this drive: that copy went back to its place."},
        {"its place taken meanwhile", true,
         "Die Kopie \"%k\", die bleiben soll, ist auf diesem Datenträger dieselbe Datei wie \"%a\". Diese Kopie konnte "
         "nicht an ihren Platz zurück: An ihrem Platz liegt inzwischen etwas anderes. Sie liegt jetzt im "
         "Papierkorb-Ordner \"%t\", als \"%n\", und hält den Inhalt der Kopie, die bleiben soll. Leere den Papierkorb "
         "erst, wenn du sie zurückgelegt hast – das Leeren würde diesen Inhalt löschen.",
         "The copy \"%k\" meant to stay is the same file as \"%a\" on this drive. That copy could not go back to its "
         "place: Something else has taken its place since. It now lies in the Trash folder \"%t\" as \"%n\" and holds "
         "the content of the copy meant to stay. Do not empty the Trash before you have put it back – emptying it "
         "would delete that content."},
    };
    int run = 0;
    for (const auto& row : rows) {
        for (const bool english : {false, true}) {
            SCOPED_TRACE(std::string(row.name) + (english ? " (en)" : " (de)"));
            const QByteArray below = path("backing-" + QByteArray::number(run++));
            ASSERT_TRUE(layOutPhotos(below, photo, false, true)) << std::strerror(errno);
            FuseMount drive(below, top, FuseMount::Kind::sshfs, FuseMount::Links::followed);
            if (!drive.mounted())
                GTEST_SKIP() << drive.skipReason().constData();
            auto keep = std::make_shared<CleanupKeep>();
            keep->copies.push_back({fileUrlFromNativePath(original), ExpectedFile::capture(original), digest});
            CleanupItem item(fileUrlFromNativePath(otherName), qint64(photo.size()), PathGuard::Purpose::general,
                             ExpectedFile::capture(otherName));
            item.keep = keep;
            item.contentDigest = digest;

            QLocale::setDefault(english ? QLocale(QLocale::English, QLocale::UnitedKingdom)
                                        : QLocale(QLocale::German, QLocale::Germany));
            const auto out = cleanUpOnDrive({item}, QStringLiteral("duplicates"), QStringLiteral("Duplikate"),
                                            [&](FreedesktopTrash::Environment& env) {
                                                if (row.placeTaken)
                                                    env.afterRename = [&] { writeFile(below + "/photos/IMG_7.jpg", "new"); };
                                            });
            QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
            EXPECT_TRUE(out.trashed.empty());
            ASSERT_EQ(out.failed.size(), 1u);
            const QList<QByteArray> inTrash = namesIn(trash + "/files");
            QString expected = QString::fromUtf8(english ? row.english : row.german);
            expected.replace(QStringLiteral("%k"), kept)
                .replace(QStringLiteral("%a"), alias)
                .replace(QStringLiteral("%t"), QFile::decodeName(trash + "/files"))
                .replace(QStringLiteral("%n"), inTrash.isEmpty() ? QString() : QFile::decodeName(inTrash.front()));
            EXPECT_EQ(out.failed[0].reason, expected);
            if (row.placeTaken) {
                // The photo in the Trash with the info file that restores it; the other file at its place.
                ASSERT_EQ(inTrash.size(), 1);
                EXPECT_TRUE(readFile(trash + "/files/" + inTrash.front()) == photo);
                EXPECT_EQ(namesIn(trash + "/info"), QList<QByteArray>{inTrash.front() + ".trashinfo"});
                EXPECT_EQ(readFile(original), "new");
            } else {
                EXPECT_TRUE(readFile(original) == photo);
                EXPECT_EQ(inTrash, QList<QByteArray>{});
                EXPECT_EQ(namesIn(trash + "/info"), QList<QByteArray>{});
            }
        }
    }
}
