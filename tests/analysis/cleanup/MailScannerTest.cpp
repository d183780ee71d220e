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

class MailScannerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString home(const QString& rel) const { return m_dir.path() + '/' + rel; }
    void bytes(const QString& rel, qint64 n)
    {
        ASSERT_TRUE(QDir().mkpath(QFileInfo(home(rel)).path()));
        QFile f(home(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(n, 'm'));
    }
    void mkdir(const QString& rel) { ASSERT_TRUE(QDir().mkpath(home(rel))); }
    MailScanner scanner() const { return MailScanner(m_dir.path()); }

    QTemporaryDir m_dir;
};

QStringList attachmentNames(const MailClientEntry& e)
{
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
        EXPECT_EQ(c.supportsAttachmentListing, c.id == QLatin1String("apple-mail"));
    }
    EXPECT_EQ(ids, (QStringList{"apple-mail", "thunderbird", "outlook", "spark", "airmail", "mailmate", "mimestream"}));
}

TEST_F(MailScannerTest, WithoutAnyMailFolderTheResultSaysNotAvailable)
{
    mkdir(QStringLiteral("Library/Caches"));
    const auto r = scanner().scan();
    EXPECT_TRUE(r.entries.empty());
    EXPECT_EQ(r.status.kind, SourceStatus::Kind::notOnThisSystem);
    EXPECT_EQ(r.status.reasonKey, QStringLiteral("source.reason.noMailData"));

    // A client folder holding only empty files: looked at, nothing to list.
    bytes(QStringLiteral("Library/Thunderbird/empty"), 0);
    mkdir(QStringLiteral("Library/Thunderbird/Profiles"));
    const auto again = scanner().scan();
    EXPECT_TRUE(again.entries.empty());
    EXPECT_TRUE(again.status.isAvailable());
}

TEST_F(MailScannerTest, TheFirstExistingDataFolderIsMeasuredAndClientsComeLargestFirst)
{
    bytes(QStringLiteral("Library/Group Containers/UBF8T346G9.Office/Outlook/a"), 10000);
    bytes(QStringLiteral("Library/Application Support/Microsoft/Outlook/b"), 100000);
    bytes(QStringLiteral("Library/Application Support/Airmail/c"), 50000);
    bytes(QStringLiteral("Library/Thunderbird/d"), 200000);
    // A mailbox bundle counts as a whole, but its contents are not walked.
    bytes(QStringLiteral("Library/Thunderbird/x.app/Contents/big"), 400000);
    const auto r = scanner().scan();
    ASSERT_EQ(r.entries.size(), 3u);
    EXPECT_EQ(r.entries[0].id, QStringLiteral("thunderbird"));
    EXPECT_LT(r.entries[0].totalSize, 400000);
    EXPECT_EQ(r.entries[1].id, QStringLiteral("airmail"));
    EXPECT_EQ(r.entries[1].dataPath.toLocalFile(), home(QStringLiteral("Library/Application Support/Airmail")));
    EXPECT_EQ(r.entries[2].id, QStringLiteral("outlook"));
    EXPECT_EQ(r.entries[2].dataPath.toLocalFile(), home(QStringLiteral("Library/Group Containers/UBF8T346G9.Office/Outlook")));
    EXPECT_GE(r.entries[2].totalSize, 10000);
    EXPECT_LT(r.entries[2].totalSize, 100000);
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
    EXPECT_EQ(attachmentNames(mail), (QStringList{"nested.pdf", "outer-a.pdf", "outer-z.pdf", "zz-outer.pdf"}));
    EXPECT_EQ(mail.granularity.attachments()[0].size, 500);
    EXPECT_TRUE(mail.granularity.attachments()[0].lastModified);
    EXPECT_GE(mail.totalSize, 900 + 800 + 300 + 500 + 100 + 1);

    // Mail data without any attachment folder lists none, but still lists individually.
    QDir(home(QStringLiteral("Library/Mail/V10"))).removeRecursively();
    const auto bare = scanner().scan();
    ASSERT_EQ(bare.entries.size(), 1u);
    EXPECT_TRUE(bare.entries[0].granularity.isIndividual());
    EXPECT_TRUE(bare.entries[0].granularity.attachments().empty());
}

TEST_F(MailScannerTest, AFileForADataFolderIsNoMailDataAndACancelEndsTheScan)
{
    bytes(QStringLiteral("Library/Mail"), 10); // exists, but is no folder
    EXPECT_EQ(scanner().scan().status.kind, SourceStatus::Kind::notOnThisSystem);

    QFile::remove(home(QStringLiteral("Library/Mail")));
    for (int i = 0; i < 600; ++i)
        bytes(QStringLiteral("Library/Mail/Attachments/f%1").arg(i), 1);
    std::stop_source stop;
    stop.request_stop();
    EXPECT_THROW(scanner().scan(stop.get_token()), CancellationError);
    EXPECT_THROW(scanner().dataFolderSize(home(QStringLiteral("Library/Mail")), stop.get_token()), CancellationError);
    EXPECT_THROW(scanner().listAttachments(home(QStringLiteral("Library/Mail")), stop.get_token()), CancellationError);
    EXPECT_EQ(scanner().listAttachments(home(QStringLiteral("Library/Mail"))).size(), 600u);
}

// A plain file where a data folder would be is passed over for the next data path; the other
// clients are still measured.
TEST_F(MailScannerTest, AFileInPlaceOfADataFolderIsPassedOver)
{
    bytes(QStringLiteral("Library/Group Containers/UBF8T346G9.Office/Outlook"), 100);
    bytes(QStringLiteral("Library/Application Support/Microsoft/Outlook/b"), 100000);
    bytes(QStringLiteral("Library/Thunderbird"), 100);
    bytes(QStringLiteral("Library/Application Support/Spark/s"), 30000);
    const auto r = scanner().scan();
    ASSERT_EQ(r.entries.size(), 2u);
    EXPECT_EQ(r.entries[0].id, QStringLiteral("outlook"));
    EXPECT_EQ(r.entries[0].dataPath.toLocalFile(), home(QStringLiteral("Library/Application Support/Microsoft/Outlook")));
    EXPECT_EQ(r.entries[1].id, QStringLiteral("spark"));
    EXPECT_TRUE(r.status.isAvailable());
}
