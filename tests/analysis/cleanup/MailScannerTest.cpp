/*
 * Checks how MailScanner finds the data folders of mail clients below a home folder, measures them
 * and, for one client, lists attachments. The tests write files of known length into a temporary
 * home, scan it and compare the entries, which come largest first, and the status, which says
 * whether there was mail data to look at. The fixture tests work on one folder for each test,
 * while the profile store tests make their own and add a "profiles.ini". Totals are mostly checked
 * between two bounds, chosen so that a folder missed or counted twice falls outside.
 */
#include "analysis/cleanup/MailScanner.h"
#include "core/CancellationError.h"
#include "core/OnDemandAnalysisError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// GoogleTest makes a new object for each test, so `m_dir` starts empty and is deleted with its
// contents afterwards.
class MailScannerTest : public ::testing::Test {
protected:
    // A fatal failure here skips the test body, so no path is ever built on a folder that could
    // not be created.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString home(const QString& rel) const { return m_dir.path() + '/' + rel; }
    // Creates the parent folders as needed. With n = 0 the file exists but is empty, which some
    // tests rely on. A failed ASSERT leaves just this helper, not the test that called it.
    void bytes(const QString& rel, qint64 n)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(home(rel)).path()));
        // The file is closed when `f` goes out of scope, so its bytes are written out before a
        // scan measures them.
        QFile f(home(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(n, 'm'));
    }
    void mkdir(const QString& rel) { ASSERT_TRUE(QDir().mkpath(home(rel))); }
    // Gives a new scanner for each call, so a test can change the tree between two scans and carry
    // nothing over.
    MailScanner scanner() const { return MailScanner(m_dir.path()); }

    QTemporaryDir m_dir;
};

// A file of `data` at `rel` below the temporary folder.
void put(const QTemporaryDir& dir, const QString& rel, const QByteArray& data)
{
    ASSERT_TRUE(QDir().mkpath(QFileInfo(dir.filePath(rel)).path()));
    QFile f(dir.filePath(rel));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QStringList attachmentNames(const MailClientEntry& e)
{
    // Keeps the scanner's order, so comparing the list also checks the sorting.
    QStringList n;
    for (const auto& a : e.granularity.attachments())
        n << a.name;
    return n;
}

} // namespace

TEST_F(MailScannerTest, TheClientTableHoldsSevenClientsInOrder)
{
    QStringList ids;
    for (const auto& c : MailScanner::clients()) {
        ids << c.id;
        // Ties the flag to one id: attachments can be listed for "apple-mail" and for no other
        // client in the table.
        EXPECT_EQ(c.supportsAttachmentListing, c.id == QLatin1String("apple-mail"));
    }
    EXPECT_EQ(ids, (QStringList{"apple-mail", "thunderbird", "outlook", "spark", "airmail", "mailmate", "mimestream"}));
}

TEST_F(MailScannerTest, WithoutAnyMailFolderTheResultSaysNotAvailable)
{
    // The home is not empty, but it has no client's folder, and that alone decides the status.
    mkdir(QStringLiteral("Library/Caches"));
    const auto r = scanner().scan();
    EXPECT_TRUE(r.entries.empty());
    EXPECT_EQ(r.status.kind, SourceStatus::Kind::notOnThisSystem);
    EXPECT_EQ(r.status.reasonKey, QStringLiteral("source.reason.noMailData"));

    // A client folder holding only empty files: looked at, nothing to list.
    bytes(QStringLiteral("Library/Thunderbird/empty"), 0);
    mkdir(QStringLiteral("Library/Thunderbird/Profiles"));
    // The Thunderbird folder now exists but measures 0. That gives no entry and yet an available
    // status, unlike the first scan, where there was no folder to look at.
    const auto again = scanner().scan();
    EXPECT_TRUE(again.entries.empty());
    EXPECT_TRUE(again.status.isAvailable());
}

TEST_F(MailScannerTest, TheFirstExistingDataFolderIsMeasuredAndClientsComeLargestFirst)
{
    // Outlook has two possible folders, and this one comes first in its list. It must win with
    // 10000 bytes over the 100000 of the next, so Outlook ends up last, after 200000 and 50000.
    bytes(QStringLiteral("Library/Group Containers/UBF8T346G9.Office/Outlook/a"), 10000);
    bytes(QStringLiteral("Library/Application Support/Microsoft/Outlook/b"), 100000);
    bytes(QStringLiteral("Library/Application Support/Airmail/c"), 50000);
    bytes(QStringLiteral("Library/Thunderbird/d"), 200000);
    // A mailbox bundle counts as a whole, but its contents are not walked.
    bytes(QStringLiteral("Library/Thunderbird/x.app/Contents/big"), 400000);
    const auto r = scanner().scan();
    ASSERT_EQ(r.entries.size(), 3u);
    EXPECT_EQ(r.entries[0].id, QStringLiteral("thunderbird"));
    // The file `d` accounts for 200000. Walking into x.app would add 400000 more and break this
    // limit.
    EXPECT_LT(r.entries[0].totalSize, 400000);
    EXPECT_EQ(r.entries[1].id, QStringLiteral("airmail"));
    EXPECT_EQ(r.entries[1].dataPath.toLocalFile(), home(QStringLiteral("Library/Application Support/Airmail")));
    EXPECT_EQ(r.entries[2].id, QStringLiteral("outlook"));
    EXPECT_EQ(r.entries[2].dataPath.toLocalFile(), home(QStringLiteral("Library/Group Containers/UBF8T346G9.Office/Outlook")));
    EXPECT_GE(r.entries[2].totalSize, 10000);
    // Together with the line above, this shows that one folder was measured: adding the second
    // would give at least 110000.
    EXPECT_LT(r.entries[2].totalSize, 100000);
    // None of these clients supports attachment listing, so each is offered as a whole.
    for (const auto& e : r.entries)
        EXPECT_FALSE(e.granularity.isIndividual());
}

TEST_F(MailScannerTest, AttachmentsAreTheFilesBelowAnyAttachmentsFolder)
{
    const QString box = QStringLiteral("Library/Mail/V10/INBOX.mbox/");
    bytes(QStringLiteral("Library/Mail/loose.emlx"), 900);          // counted, not listed
    bytes(box + QStringLiteral("attachments/lower.pdf"), 800);       // wrong case
    bytes(box + QStringLiteral("Attachments/1/outer-a.pdf"), 300);
    bytes(box + QStringLiteral("Attachments/1/2/Attachments/nested.pdf"), 500);
    // Met after the nested folder, still inside the outer one: kept.
    bytes(box + QStringLiteral("Attachments/9/outer-z.pdf"), 100);
    bytes(box + QStringLiteral("Attachments/zz-outer.pdf"), 1);
    bytes(box + QStringLiteral("Attachments/empty.pdf"), 0);
    const auto r = scanner().scan();
    ASSERT_EQ(r.entries.size(), 1u);
    const MailClientEntry& mail = r.entries[0];
    EXPECT_EQ(mail.id, QStringLiteral("apple-mail"));
    ASSERT_TRUE(mail.granularity.isIndividual());
    // Sorted by size: 500, 300, 100, 1. nested.pdf lies below two Attachments folders and is still
    // listed once. The empty file, the one below the lower-case folder and the loose message are
    // missing.
    EXPECT_EQ(attachmentNames(mail), (QStringList{"nested.pdf", "outer-a.pdf", "outer-z.pdf", "zz-outer.pdf"}));
    // An attachment's size is its exact length in bytes, whereas the client's total is checked
    // only from below, against the 2601 bytes written.
    EXPECT_EQ(mail.granularity.attachments()[0].size, 500);
    EXPECT_TRUE(mail.granularity.attachments()[0].lastModified);
    EXPECT_GE(mail.totalSize, 900 + 800 + 300 + 500 + 100 + 1);

    // Mail data without any attachment folder lists none, but still lists individually.
    QDir(home(QStringLiteral("Library/Mail/V10"))).removeRecursively();
    // loose.emlx is still there, so the client keeps a size and its entry. An empty list of
    // attachments is a different answer from a client that cannot list them.
    const auto bare = scanner().scan();
    ASSERT_EQ(bare.entries.size(), 1u);
    EXPECT_TRUE(bare.entries[0].granularity.isIndividual());
    EXPECT_TRUE(bare.entries[0].granularity.attachments().empty());
}

TEST_F(MailScannerTest, AFileForADataFolderIsNoMailDataAndACancelEndsTheScan)
{
    bytes(QStringLiteral("Library/Mail"), 10); // exists, but is no folder
    EXPECT_EQ(scanner().scan().status.kind, SourceStatus::Kind::notOnThisSystem);

    // The file has to go first, since a folder of the same name could not be created while it
    // exists.
    QFile::remove(home(QStringLiteral("Library/Mail")));
    for (int i = 0; i < 600; ++i)
        bytes(QStringLiteral("Library/Mail/Attachments/f%1").arg(i), 1);
    std::stop_source stop;
    // Stopping before the calls begin makes the outcome independent of timing: the first check of
    // the token has to throw.
    stop.request_stop();
    EXPECT_THROW(scanner().scan(stop.get_token()), CancellationError);
    // Measuring and listing are also called directly, so each must watch the token itself and not
    // depend on `scan` to do so.
    EXPECT_THROW(scanner().dataFolderSize(home(QStringLiteral("Library/Mail")), stop.get_token()), CancellationError);
    EXPECT_THROW(scanner().listAttachments(home(QStringLiteral("Library/Mail")), stop.get_token()), CancellationError);
    // The same folder without a token gives all 600 files, so the exceptions above came from the
    // stop request and not from the tree.
    EXPECT_EQ(scanner().listAttachments(home(QStringLiteral("Library/Mail"))).size(), 600u);
}

// A plain file where a data folder would be is passed over for the next data path; the other
// clients are still measured.
TEST_F(MailScannerTest, AFileInPlaceOfADataFolderIsPassedOver)
{
    // A plain file at Outlook's first path. The scan must go on to the second path, and `dataPath`
    // must name the folder that was really measured.
    bytes(QStringLiteral("Library/Group Containers/UBF8T346G9.Office/Outlook"), 100);
    bytes(QStringLiteral("Library/Application Support/Microsoft/Outlook/b"), 100000);
    // Thunderbird has no other folder in this tree, so it gets no entry, and this must not keep
    // Spark from being measured.
    bytes(QStringLiteral("Library/Thunderbird"), 100);
    bytes(QStringLiteral("Library/Application Support/Spark/s"), 30000);
    const auto r = scanner().scan();
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[0].id, QStringLiteral("outlook"));
    EXPECT_EQ(r.entries[0].dataPath.toLocalFile(), home(QStringLiteral("Library/Application Support/Microsoft/Outlook")));
    EXPECT_EQ(r.entries[1].id, QStringLiteral("spark"));
    EXPECT_TRUE(r.status.isAvailable());
}

// Thunderbird keeps its profiles here in a folder with "profiles.ini": the user's own, else its
// flatpak's, else its snap's. The Mac folder comes first; a folder without "profiles.ini" holds
// no profiles.
TEST(MailScannerProfileStores, ThunderbirdIsReadWhereItKeepsItsProfilesHere)
{
    // With IsRelative=1 the path counts from the folder that holds "profiles.ini", so it leads to
    // the k3x.default-release folder written for each store below.
    const QByteArray ini = "[General]\nStartWithLastProfile=1\n\n[Profile0]\nName=default-release\nIsRelative=1\n"
                           "Path=k3x.default-release\nDefault=1\n";
    const QString own = QStringLiteral(".thunderbird");
    const QString flatpak = QStringLiteral(".var/app/org.mozilla.Thunderbird/.thunderbird");
    const QString snap = QStringLiteral("snap/thunderbird/common/.thunderbird");
    const QString mac = QStringLiteral("Library/Thunderbird");
    // Folders in `storesWithIni` get a "profiles.ini" and a mailbox, those in `bareFolders` the
    // mailbox alone. `read` is the one folder that must be measured, or nullopt if there is none.
    struct Case {
        const char* what;
        QStringList storesWithIni;
        QStringList bareFolders;
        std::optional<QString> read;
    };
    // Where several stores compete, they are listed and created with the preferred one last, so
    // the order of creation cannot explain the result. The last row also shows that the Mac folder
    // needs no "profiles.ini".
    const Case cases[] = {
        {"the user's own", {own}, {}, own},
        {"the flatpak's", {flatpak}, {}, flatpak},
        {"the snap's", {snap}, {}, snap},
        {"the user's own before the flatpak's and the snap's", {snap, flatpak, own}, {}, own},
        {"the flatpak's before the snap's", {snap, flatpak}, {}, flatpak},
        {"no profiles.ini: no profiles", {}, {own}, std::nullopt},
        {"a bare own folder does not hide the flatpak's", {flatpak}, {own}, flatpak},
        {"the Mac folder first", {own}, {mac}, mac},
    };
    // Large enough that "profiles.ini" hardly matters: one store measures just over 3000000 bytes,
    // while two would reach 6000000 and fail the upper bound.
    constexpr qint64 kInbox = 3 * 1000 * 1000;
    for (const Case& c : cases) {
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        for (const QString& store : c.storesWithIni) {
            put(dir, store + QStringLiteral("/profiles.ini"), ini);
            put(dir, store + QStringLiteral("/k3x.default-release/Mail/Local Folders/Inbox"), QByteArray(kInbox, 'm'));
        }
        for (const QString& folder : c.bareFolders)
            put(dir, folder + QStringLiteral("/k3x.default-release/Mail/Local Folders/Inbox"), QByteArray(kInbox, 'm'));
        const MailScanResult r = MailScanner(dir.path()).scan();
        if (!c.read) {
            EXPECT_TRUE(r.entries.empty()) << c.what;
            EXPECT_EQ(r.status.kind, SourceStatus::Kind::notOnThisSystem) << c.what;
            continue;
        }
        EXPECT_TRUE(r.status.isAvailable()) << c.what;
        ASSERT_EQ(r.entries.size(), 1u) << c.what;
        EXPECT_EQ(r.entries[0].id, QStringLiteral("thunderbird")) << c.what;
        EXPECT_EQ(r.entries[0].dataPath.toLocalFile(), dir.filePath(*c.read)) << c.what;
        EXPECT_GE(r.entries[0].totalSize, kInbox) << c.what;
        EXPECT_LT(r.entries[0].totalSize, 2 * kInbox) << c.what << ": one store measured";
        EXPECT_FALSE(r.entries[0].granularity.isIndividual()) << c.what;
    }
}

// Profiles that "profiles.ini" names by an absolute path count where they are, each once.
TEST(MailScannerProfileStores, AbsoluteProfilesCountOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    constexpr qint64 kBox = 1000 * 1000;
    // Lies outside .thunderbird, so walking the store folder alone would miss it.
    const QString elsewhere = dir.filePath(QStringLiteral("Mailarchiv/work"));
    const QString inside = dir.filePath(QStringLiteral(".thunderbird/inside.default"));
    // Five profiles but two folders to count. Profile2 names the folder of Profile0 by its
    // absolute path, Profile3 repeats Profile1 with a slash at the end, and Profile4 points to a
    // folder that does not exist and must not disturb the rest.
    put(dir, QStringLiteral(".thunderbird/profiles.ini"),
          "[Profile0]\nName=a\nIsRelative=1\nPath=inside.default\n\n"
          "[Profile1]\nName=work\nIsRelative=0\nPath=" + elsewhere.toUtf8() + "\n\n"
          "[Profile2]\nName=same\nIsRelative=0\nPath=" + inside.toUtf8() + "\n\n"
          "[Profile3]\nName=again\nIsRelative=0\nPath=" + elsewhere.toUtf8() + "/\n\n"
          "[Profile4]\nName=gone\nIsRelative=0\nPath=" + dir.filePath(QStringLiteral("gone")).toUtf8() + "\n");
    put(dir, QStringLiteral(".thunderbird/inside.default/Mail/Inbox"), QByteArray(kBox, 'm'));
    // Twice the size of the inner mailbox, so the right sum is 3000000 bytes. Missing this folder
    // gives about 1000000, counting the inner one twice at least 4000000 and this one twice at
    // least 5000000, all outside the bounds.
    put(dir, QStringLiteral("Mailarchiv/work/Mail/Inbox"), QByteArray(2 * kBox, 'm'));
    const MailScanResult r = MailScanner(dir.path()).scan();
    // Profiles kept elsewhere add to the one Thunderbird entry and do not become entries of their
    // own.
    ASSERT_EQ(r.entries.size(), 1u);
    EXPECT_GE(r.entries[0].totalSize, 3 * kBox);
    EXPECT_LT(r.entries[0].totalSize, 4 * kBox);
}
