/*
 * Checks how ArchitectureReader tells an application's architecture from the first bytes of its
 * executable. One test feeds raw headers to fromHeader; the other lays out bundles in a temporary
 * folder and goes through detect and readExecutable, which must first settle on a file that may be
 * read. Files there hold different headers, so the architecture returned shows which file was
 * read. Whatever can't be settled has to come out as unknown.
 */
#include "platform/ArchitectureReader.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace drovenkel;

namespace {

// Takes ints because values above 0x7F in a braced list would be a narrowing error where char is
// signed. Appending byte by byte also keeps the zeros, which would end a C string.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// These two headers differ only in the fifth byte, 0x0C against 0x07, which is enough to tell the
// files of the bundle test apart.
const QByteArray kArm64 = bytes({0xCF, 0xFA, 0xED, 0xFE, 0x0C, 0x00, 0x00, 0x01});
const QByteArray kIntel = bytes({0xCF, 0xFA, 0xED, 0xFE, 0x07, 0x00, 0x00, 0x01});

void writeBundleFile(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

// An application bundle whose information list names `executable` (none: no list).
QString bundle(const QTemporaryDir& dir, const QString& name, const std::optional<QString>& executable)
{
    // The MacOS folder is made but left empty; the caller adds the executable. The name goes into
    // the XML as it is, so it must hold no & or <.
    const QString path = dir.filePath(name + QStringLiteral(".app"));
    QDir().mkpath(path + QStringLiteral("/Contents/MacOS"));
    if (executable)
        writeBundleFile(path + QStringLiteral("/Contents/Info.plist"),
              QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                             "<key>CFBundleExecutable</key><string>%1</string></dict></plist>\n")
                  .arg(*executable)
                  .toUtf8());
    return path;
}

} // namespace

TEST(ArchitectureReader, HeadersGiveTheirArchitectureAndAnythingDoubtfulIsUnknown)
{
    struct Case { const char* what; QByteArray head; AppArchitecture expected; };
    // Java class files share the fat magic, so the count after it decides: 1 and 2 give universal,
    // 0 and 0x34 (52) unknown. In the other byte order, 02 00 00 00 is 2 only if read in that
    // order too. A missing or cut count leaves the magic to stand for itself, while a thin header
    // cut within its CPU field is unknown. No row fixes the exact limit between 2 and 52.
    const Case cases[] = {
        {"thin arm64", kArm64, AppArchitecture::arm64},
        {"thin x86_64", kIntel, AppArchitecture::x86_64},
        {"thin, another CPU", bytes({0xCF, 0xFA, 0xED, 0xFE, 0x12, 0x00, 0x00, 0x01}), AppArchitecture::unknown},
        {"fat, two architectures", bytes({0xCA, 0xFE, 0xBA, 0xBE, 0x00, 0x00, 0x00, 0x02}), AppArchitecture::universal},
        {"fat, one architecture", bytes({0xCA, 0xFE, 0xBA, 0xBE, 0x00, 0x00, 0x00, 0x01}), AppArchitecture::universal},
        {"fat magic in the other byte order", bytes({0xBE, 0xBA, 0xFE, 0xCA, 0x02, 0x00, 0x00, 0x00}), AppArchitecture::universal},
        {"fat, no architectures", bytes({0xCA, 0xFE, 0xBA, 0xBE, 0x00, 0x00, 0x00, 0x00}), AppArchitecture::unknown},
        {"Java class file (version 52)", bytes({0xCA, 0xFE, 0xBA, 0xBE, 0x00, 0x00, 0x00, 0x34}), AppArchitecture::unknown},
        {"64-bit fat header", bytes({0xCA, 0xFE, 0xBA, 0xBF, 0x00, 0x00, 0x00, 0x02}), AppArchitecture::unknown},
        {"32-bit Mach-O", bytes({0xCE, 0xFA, 0xED, 0xFE, 0x07, 0x00, 0x00, 0x00}), AppArchitecture::unknown},
        {"64-bit Mach-O in the other byte order", bytes({0xFE, 0xED, 0xFA, 0xCF, 0x01, 0x00, 0x00, 0x0C}), AppArchitecture::unknown},
        {"a script", QByteArray("#!/bin/sh\necho"), AppArchitecture::unknown},
        {"fat magic alone", bytes({0xCA, 0xFE, 0xBA, 0xBE}), AppArchitecture::universal},
        {"fat magic alone, other byte order", bytes({0xBE, 0xBA, 0xFE, 0xCA}), AppArchitecture::universal},
        {"fat header cut within its count", bytes({0xCA, 0xFE, 0xBA, 0xBE, 0x00, 0x00, 0x00}), AppArchitecture::universal},
        {"three bytes of the fat magic", bytes({0xCA, 0xFE, 0xBA}), AppArchitecture::unknown},
        {"truncated thin header", bytes({0xCF, 0xFA, 0xED, 0xFE, 0x0C, 0x00}), AppArchitecture::unknown},
        {"empty", QByteArray(), AppArchitecture::unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ArchitectureReader::fromHeader(c.head), c.expected) << c.what;
}

TEST(ArchitectureReader, OnlyTheRegularFileTheBundleNamesIsRead)
{
    QTemporaryDir dir;
    // The named executable wins over an earlier name in the folder.
    const QString named = bundle(dir, QStringLiteral("Named"), QStringLiteral("Tool"));
    // Sorts before Tool and holds the other architecture, so taking the first file of the folder
    // would give x86_64.
    writeBundleFile(named + QStringLiteral("/Contents/MacOS/.hidden"), kIntel);
    writeBundleFile(named + QStringLiteral("/Contents/MacOS/Tool"), kArm64);
    EXPECT_EQ(ArchitectureReader::detect(named), AppArchitecture::arm64);

    // Without a list: the first regular file by name; a link sorted before it is skipped.
    const QString unnamed = bundle(dir, QStringLiteral("Unnamed"), std::nullopt);
    writeBundleFile(unnamed + QStringLiteral("/Contents/MacOS/b-tool"), kIntel);
    // The later link and path cases use this file too. It holds a valid arm64 header, so following
    // a link to it would show as arm64 instead of passing unnoticed.
    writeBundleFile(dir.filePath(QStringLiteral("elsewhere")), kArm64);
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath(QStringLiteral("elsewhere"))).constData(),
                        QFile::encodeName(unnamed + QStringLiteral("/Contents/MacOS/a-link")).constData()),
              0);
    EXPECT_EQ(ArchitectureReader::detect(unnamed), AppArchitecture::x86_64);

    // The named executable is a link: not followed.
    const QString linked = bundle(dir, QStringLiteral("Linked"), QStringLiteral("Tool"));
    ASSERT_EQ(::symlink(QFile::encodeName(dir.filePath(QStringLiteral("elsewhere"))).constData(),
                        QFile::encodeName(linked + QStringLiteral("/Contents/MacOS/Tool")).constData()),
              0);
    EXPECT_EQ(ArchitectureReader::detect(linked), AppArchitecture::unknown);
    // Asked directly as well, so the refusal of links can't rest on detect alone.
    EXPECT_EQ(ArchitectureReader::readExecutable(linked + QStringLiteral("/Contents/MacOS/Tool")), AppArchitecture::unknown);

    // A FIFO is never opened for reading (it would block with no writer).
    const QString piped = bundle(dir, QStringLiteral("Piped"), QStringLiteral("Tool"));
    const QString fifo = piped + QStringLiteral("/Contents/MacOS/Tool");
    // Must succeed before the checks below mean anything, as a missing file could give unknown
    // too. If the FIFO were opened for a blocking read, the test would hang rather than fail.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_EQ(ArchitectureReader::detect(piped), AppArchitecture::unknown);
    EXPECT_EQ(ArchitectureReader::readExecutable(fifo), AppArchitecture::unknown);

    // A name that leaves the folder is not used.
    const QString escaping = bundle(dir, QStringLiteral("Escaping"), QStringLiteral("../../../elsewhere"));
    // From Contents/MacOS the three steps up lead to the temporary folder, where elsewhere is a
    // readable arm64 file. Unknown therefore comes from refusing the name, not from finding
    // nothing.
    EXPECT_EQ(ArchitectureReader::detect(escaping), AppArchitecture::unknown);

    // A truncated executable and a bundle without executables.
    const QString truncated = bundle(dir, QStringLiteral("Truncated"), QStringLiteral("Tool"));
    // Five bytes are the whole magic and the first CPU byte. That 0x0C alone must not be taken for
    // arm64.
    writeBundleFile(truncated + QStringLiteral("/Contents/MacOS/Tool"), kArm64.left(5));
    EXPECT_EQ(ArchitectureReader::detect(truncated), AppArchitecture::unknown);
    EXPECT_EQ(ArchitectureReader::detect(bundle(dir, QStringLiteral("Empty"), std::nullopt)), AppArchitecture::unknown);
    EXPECT_EQ(ArchitectureReader::detect(dir.filePath(QStringLiteral("missing.app"))), AppArchitecture::unknown);
}
