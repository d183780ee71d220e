/*
 * Checks the small records that an analysis produces: file types of downloads, identities given at
 * construction, and the totals and date ranges derived from lists. The records are built directly
 * in memory and the paths in them are just text, so no file has to exist. The edge cases matter
 * most here: empty lists, missing dates and a sum too large for its type.
 */
#include "core/APFSSnapshotGroup.h"
#include "core/DownloadEntry.h"
#include "core/IOSBackupEntry.h"
#include "core/MailClientEntry.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>

#include <limits>

using namespace drovenkel;

TEST(DownloadEntry, FileTypeFromTheLastExtension)
{
    using T = DownloadEntry::FileType;
    struct Row {
        const char* path;
        T expected;
    };
    // Only the last component counts, and case does not: "backup.tar.gz" is judged by "gz",
    // "a.b/c" has no extension because the dot is in the folder, and "dir.zip/" is still an
    // archive despite its slash. A leading dot, as in ".png", or a trailing one, as in "name.",
    // gives no extension and so "other".
    const Row rows[] = {
        {"/d/Photo.JPG", T::image},       {"/d/backup.tar.gz", T::archive}, {"/d/README", T::other},
        {"/d/slides.key", T::other},      {"/d/slides.keynote", T::document}, {"/d/clip.ts", T::video},
        {"/d/song.OPUS", T::audio},       {"/d/.png", T::other},            {"/d/name.", T::other},
        {"/d/My File.pdf", T::document},  {"/d/dir.zip/", T::archive},      {"/d/a.b/c", T::other},
    };
    for (const Row& r : rows)
        EXPECT_EQ(DownloadEntry::fileTypeFor(QUrl::fromLocalFile(QString::fromUtf8(r.path))), r.expected) << r.path;

    EXPECT_EQ(encode(T::document), Json("document"));
    // Unlike the extensions, the stored names are matched with their case, so "Document" is
    // refused.
    EXPECT_THROW(decode<T>(Json("Document")), DecodingError);
}

TEST(AnalysisRecords, ConstructorsMakeNewIdentities)
{
    const QUrl url = QUrl::fromLocalFile("/d/a.zip");
    const DownloadEntry a(url, QStringLiteral("a.zip"), 1, std::nullopt, DownloadEntry::fileTypeFor(url));
    const DownloadEntry b(url, QStringLiteral("a.zip"), 1, std::nullopt, DownloadEntry::fileTypeFor(url));
    // Equal arguments still give different ids: two records of the same file are told apart by id,
    // not by content.
    EXPECT_NE(a.id, b.id);
    EXPECT_FALSE(a.id.isNull());

    const IOSBackupEntry x(url, QStringLiteral("Phone"), std::nullopt, 1, std::nullopt, std::nullopt);
    const IOSBackupEntry y(url, QStringLiteral("Phone"), std::nullopt, 1, std::nullopt, std::nullopt);
    EXPECT_NE(x.id, y.id);

    const MailAttachment m(QUrl::fromLocalFile("/mail/Attachments/1/Invoice 2024.pdf"), 3, std::nullopt);
    // The name is not passed in; it is the last component of the URL, with its space kept.
    EXPECT_EQ(m.name, QStringLiteral("Invoice 2024.pdf"));

    const APFSSnapshotGroup g(QStringLiteral("/"), QStringLiteral("Macintosh HD"), {});
    // This id is not random. It is the first argument, so a group built again for "/" has the same
    // id.
    EXPECT_EQ(g.id, QStringLiteral("/"));
}

TEST(AnalysisRecords, MailAttachmentTotals)
{
    const QUrl url = QUrl::fromLocalFile("/mail/a");
    MailClientEntry aggregate{QStringLiteral("apple-mail"), QStringLiteral("Mail"), url, 5000,
                              MailClientEntry::AttachmentGranularity::aggregate()};
    // With an aggregate only the total of 5000 is known, so the attachments count as 0 and not as
    // 5000.
    EXPECT_EQ(aggregate.attachmentsSize(), 0);
    EXPECT_FALSE(aggregate.granularity.isIndividual());

    MailClientEntry listed{QStringLiteral("outlook"), QStringLiteral("Outlook"), url, 5000,
                           MailClientEntry::AttachmentGranularity::individual(
                               {MailAttachment(url, 3, std::nullopt), MailAttachment(url, 4, std::nullopt)})};
    // The sum of the listed sizes, 3 + 4, independent of the entry's own 5000.
    EXPECT_EQ(listed.attachmentsSize(), 7);

    const MailClientEntry none{QStringLiteral("x"), QStringLiteral("X"), url, 0,
                               MailClientEntry::AttachmentGranularity::individual({})};
    // An empty list is still a list: it also totals 0 but must not turn into an aggregate.
    EXPECT_TRUE(none.granularity.isIndividual());
    EXPECT_EQ(none.attachmentsSize(), 0);

    const MailClientEntry huge{QStringLiteral("x"), QStringLiteral("X"), url, 0,
                               MailClientEntry::AttachmentGranularity::individual(
                                   {MailAttachment(url, std::numeric_limits<qint64>::max(), std::nullopt),
                                    MailAttachment(url, 1, std::nullopt)})};
    // The largest qint64 plus 1 stays at the maximum; a plain signed addition would overflow,
    // which is undefined in C++.
    EXPECT_EQ(huge.attachmentsSize(), std::numeric_limits<qint64>::max());
}

TEST(AnalysisRecords, SnapshotGroupDateRange)
{
    const Date march1 = Date::fromSecondsSince1970(1709251200), march3 = march1.addingSeconds(2 * 86400);
    // Listed newest first with an undated snapshot between, so taking the first and last elements
    // would give the wrong ends. The undated one is passed over.
    const APFSSnapshotGroup g(QStringLiteral("/Volumes/D"), QStringLiteral("D"),
                              {{QStringLiteral("s3"), march3}, {QStringLiteral("s0"), std::nullopt}, {QStringLiteral("s1"), march1}});
    EXPECT_EQ(g.oldestSnapshotDate(), march1);
    EXPECT_EQ(g.newestSnapshotDate(), march3);

    const APFSSnapshotGroup undated(QStringLiteral("/"), QStringLiteral("/"), {{QStringLiteral("s"), std::nullopt}});
    // With no date to compare, the result is empty and not some default date; the same holds for a
    // group without snapshots.
    EXPECT_FALSE(undated.oldestSnapshotDate());
    EXPECT_FALSE(undated.newestSnapshotDate());
    EXPECT_FALSE(APFSSnapshotGroup(QStringLiteral("/"), QStringLiteral("/"), {}).newestSnapshotDate());
}
