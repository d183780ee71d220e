#include "platform/PathNormalization.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSet>
#include <gtest/gtest.h>
#include <sys/stat.h>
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

// A walk follows the links on the way to its root and none below it: a folder is named below the
// root as the walk spells the root, whichever links lead to either of them.
TEST(PathNormalization, AFolderIsPlacedInAWalkAsTheWalkNamesIt)
{
    QTemporaryDir tmp;
    const QString home = QDir(tmp.path()).canonicalPath();
    ASSERT_TRUE(QDir().mkpath(home + QStringLiteral("/.local/share/Drovenkel")));
    ASSERT_TRUE(QFile::link(home + QStringLiteral("/.local/share"), home + QStringLiteral("/share-link")));
    ASSERT_TRUE(QFile::link(home, home + QStringLiteral("/.local/home-link")));
    const QString own = home + QStringLiteral("/.local/share/Drovenkel");
    struct Case {
        const char* what;
        QString folder;
        QString root;
        QString named; // empty: the walk does not meet it
    };
    const Case cases[] = {
        {"inside", own, home, own},
        {"named through a link", home + QStringLiteral("/share-link/Drovenkel/"), home, own},
        {"walked through a link", own, home + QStringLiteral("/.local/home-link"),
         home + QStringLiteral("/.local/home-link/.local/share/Drovenkel")},
        {"the walked folder itself", own, own, own},
        {"holding the walked folder", home, own + QStringLiteral("/sub"), own + QStringLiteral("/sub")},
        {"a folder whose name begins alike", own, home + QStringLiteral("/.local/share/Drov"), {}},
        {"beside it", own, home + QStringLiteral("/Documents"), {}},
        {"a walk of /", own, QStringLiteral("/"), own},
        {"no folder", {}, home, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pathInWalk(c.folder, QFile::encodeName(c.root)), QFile::encodeName(c.named)) << c.what;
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
    // For a path that is text, the URL is the ordinary one, so the two compare equal.
    for (const char* path : {"/tmp/[a] b", "/tmp/ä#?%", "/"})
        EXPECT_EQ(fileUrlFromNativePath(QByteArray(path)), QUrl::fromLocalFile(QString::fromUtf8(path))) << path;
}

// Stored paths: text stays as it is; bytes that are not UTF-8 are escaped and come back exactly,
// never merged with another name or with one that really holds U+FFFD.
TEST(PathNormalization, StoredPathsKeepEveryByte)
{
    struct Case {
        QByteArray native;
        bool plain; // stored as the text itself
    };
    const Case cases[] = {
        {"/home/anna/Übung 100% #1.pdf", true},
        {"/tmp/dup-\xef\xbf\xbd-a.bin", true}, // a name that really holds U+FFFD
        {"/tmp/dup-\xff-a.bin", false},
        {"/tmp/dup-\xfe-a.bin", false},
        {"/tmp/\xc3(/x%41", false}, // a broken sequence beside a percent sign
        {"dup-\xff-a.bin", false}, // a single name
        {"file:", true},
        {"file://looks-escaped", false}, // no path or name has this form; kept apart all the same
        {"", true},
    };
    QSet<QString> stored;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.native.toPercentEncoding("/").toStdString());
        const QString s = storedPath(c.native);
        EXPECT_EQ(s == QString::fromUtf8(c.native), c.plain) << s.toStdString();
        EXPECT_EQ(nativePathFromStored(s), c.native);
        if (c.native.startsWith('/')) {
            EXPECT_EQ(nativePathFromFileUrl(storedFileUrl(s)), c.native);
        }
        EXPECT_FALSE(stored.contains(s));
        stored.insert(s);
    }
}

// A file dialog answers with text, where a name that is not UTF-8 has lost its bytes: the
// folder it names is found again on the file system.
TEST(PathNormalization, DecodedPathsFindTheirBytesAgain)
{
    QTemporaryDir dir;
    const QByteArray root = QFile::encodeName(dir.path());
    ASSERT_EQ(::mkdir((root + "/a\xff").constData(), 0755), 0);
    ASSERT_EQ(::mkdir((root + "/a\xff/b\xfe").constData(), 0755), 0);
    const QString decoded = QFile::decodeName(root + "/a\xff/b\xfe");
    EXPECT_EQ(nativePathOfDecoded(decoded), root + "/a\xff/b\xfe");
    // What exists as written stays; a missing tail is kept as written.
    EXPECT_EQ(nativePathOfDecoded(dir.path()), root);
    EXPECT_EQ(nativePathOfDecoded(decoded + QStringLiteral("/gone")), root + "/a\xff/b\xfe/gone");
    // Two names that read alike: neither is guessed.
    ASSERT_EQ(::mkdir((root + "/a\xfe").constData(), 0755), 0);
    EXPECT_EQ(nativePathOfDecoded(decoded), QFile::encodeName(decoded));
}
