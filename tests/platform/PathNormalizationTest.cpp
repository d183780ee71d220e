#include "platform/PathNormalization.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace drovenkel;

TEST(PathNormalization, StandardisesResolvesLinksAndKeepsMissingTails)
{
    QTemporaryDir tmp;
    const QString root = QDir(tmp.path()).canonicalPath();
    ASSERT_TRUE(QDir().mkpath(root + QStringLiteral("/real/sub")));
    ASSERT_EQ(::symlink(QFile::encodeName(root + QStringLiteral("/real")).constData(),
                        QFile::encodeName(root + QStringLiteral("/link")).constData()),
              0);
    EXPECT_EQ(normalizedPath(root + QStringLiteral("/link/sub/")), root + QStringLiteral("/real/sub"));
    EXPECT_EQ(normalizedPath(root + QStringLiteral("/real/./sub/../sub")), root + QStringLiteral("/real/sub"));
    EXPECT_EQ(normalizedPath(root + QStringLiteral("/link/missing/file")), root + QStringLiteral("/real/missing/file"));
    EXPECT_EQ(normalizedPath(QStringLiteral("/no/such//place/")), QStringLiteral("/no/such/place"));
    EXPECT_EQ(normalizedPath(QUrl::fromLocalFile(root + QStringLiteral("/link"))), root + QStringLiteral("/real"));
    EXPECT_EQ(normalizedPath(QStringLiteral("/")), QStringLiteral("/"));
}

TEST(PathNormalization, WithinIsByWholeComponents)
{
    EXPECT_TRUE(pathIsWithin(QStringLiteral("/a/b"), QStringLiteral("/a")));
    EXPECT_TRUE(pathIsWithin(QStringLiteral("/a"), QStringLiteral("/a")));
    EXPECT_FALSE(pathIsWithin(QStringLiteral("/ab"), QStringLiteral("/a")));
    EXPECT_TRUE(pathIsWithin(QStringLiteral("/x"), QStringLiteral("/")));
    EXPECT_FALSE(pathIsWithin(QStringLiteral("/a"), QStringLiteral("/a/b")));
}

TEST(PathNormalization, FileUrlsCarryRawPathBytes)
{
    for (const QByteArray& path : {QByteArray("/tmp/plain"), QByteArray("/tmp/a b%25/ä"), QByteArray("/tmp/\xFF\xFE/x\n#?"),
                                  QByteArray("/tmp/%FF")}) {
        const QUrl url = fileUrlFromNativePath(path);
        EXPECT_TRUE(url.isLocalFile()) << path.constData();
        EXPECT_EQ(nativePathFromFileUrl(url), path);
    }
    // A file URL made the ordinary way gives its UTF-8 bytes.
    EXPECT_EQ(nativePathFromFileUrl(QUrl::fromLocalFile(QStringLiteral("/tmp/ä b"))), QByteArray("/tmp/ä b"));
    EXPECT_TRUE(nativePathFromFileUrl(QUrl(QStringLiteral("http://host/tmp/x"))).isEmpty());
    EXPECT_TRUE(nativePathFromFileUrl(QUrl(QStringLiteral("file://host/tmp/x"))).isEmpty());
}
