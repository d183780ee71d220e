#include "core/SkippedDirectory.h"

#include <cerrno>
#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

const QString kHome = QStringLiteral("/Users/anna");

QUrl dir(const char* path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); }

SystemError other(qint64 code) { return {QStringLiteral("OtherDomain"), code, QStringLiteral("x"), nullptr}; }

} // namespace

TEST(SkippedDirectory, PosixCodeFollowsTheChainOfCauses)
{
    EXPECT_EQ(SystemError::posix(EACCES).posixCode(), EACCES);
    // Three levels: file error, another file error, then the C library's number.
    const auto deep = SystemError::file(SystemError::kFileReadNoPermission, {},
                                        SystemError::file(1, {}, SystemError::posix(EACCES)));
    EXPECT_EQ(deep.posixCode(), EACCES);
    EXPECT_FALSE(other(13).posixCode());
    // A code that does not fit 32 bits is no code.
    SystemError huge{QString::fromLatin1(SystemError::kPosixDomain), qint64(1) << 40, {}, nullptr};
    EXPECT_FALSE(huge.posixCode());
}

TEST(SkippedDirectory, ClassificationTakesTheFirstRuleThatApplies)
{
    struct Case {
        const char* path;
        SystemError error;
        SkipReason expected;
    };
    const auto noSuchFileWrapped = SystemError::file(SystemError::kFileReadNoSuchFile, {}, SystemError::posix(ENOENT));
    const Case cases[] = {
        // Missing wins over every path rule, also through the chain.
        {"/System/Library/x", noSuchFileWrapped, SkipReason::missing},
        {"/Users/anna/x", SystemError::file(SystemError::kFileNoSuchFile, {}), SkipReason::missing},
        // Saved state comes before the permission rules; the folder itself does not match.
        {"/Users/anna/Library/Saved Application State/x.savedState", SystemError::posix(EPERM), SkipReason::systemProtected},
        {"/Users/anna/Library/Saved Application State/x.savedState", SystemError::posix(EACCES), SkipReason::systemProtected},
        {"/Users/anna/Library/Saved Application State", SystemError::posix(EACCES), SkipReason::permissionDenied},
        // Trash, version stores and file providers, in any letter case.
        {"/Users/anna/.TRASH/old", SystemError::posix(EACCES), SkipReason::cloudProvider},
        {"/Users/anna/.Trash", SystemError::posix(EACCES), SkipReason::permissionDenied},
        {"/x/.DocumentRevisions-V100/.file-revisions-by-id", other(1), SkipReason::cloudProvider},
        {"/Users/anna/Library/FileProvider/a", other(1), SkipReason::cloudProvider},
        // The home rule.
        {"/Users/anna", SystemError::posix(EACCES), SkipReason::permissionDenied},
        {"/Users/anna/Documents/Private", SystemError::posix(EACCES), SkipReason::permissionDenied},
        {"/Volumes/Backup/x", SystemError::posix(EACCES), SkipReason::permissionDenied},
        // Outside the home a closed folder is still missing from the total; only the system's
        // own folders are expected to be closed.
        {"/opt/data", SystemError::posix(EACCES), SkipReason::permissionDenied},
        {"/tmp/tree/closed", SystemError::posix(EACCES), SkipReason::permissionDenied},
        {"/Users/annabel/x", SystemError::posix(EACCES), SkipReason::permissionDenied},
        {"/Library/Caches/x", SystemError::posix(EACCES), SkipReason::systemProtected},
        {"/System", SystemError::posix(EACCES), SkipReason::systemProtected},
        {"/proc/1/root", SystemError::posix(EACCES), SkipReason::systemProtected},
        {"/systemd/x", SystemError::posix(EACCES), SkipReason::permissionDenied},
        {"/Users/anna/Documents", SystemError::posix(EPERM), SkipReason::systemProtected},
        {"/Users/anna/x", SystemError::file(SystemError::kFileReadNoPermission, {}, SystemError::posix(EPERM)),
         SkipReason::systemProtected},
        {"/Users/anna/x", SystemError::file(SystemError::kFileReadNoPermission, {}, SystemError::posix(EACCES)),
         SkipReason::permissionDenied},
        {"/Users/anna/x", SystemError::file(SystemError::kFileReadNoPermission, {}), SkipReason::permissionDenied},
        // Devices that do not answer, before the system path rules.
        {"/Users/anna/Movies", SystemError::posix(EIO), SkipReason::fileUnavailable},
        {"/System/x", SystemError::posix(EIO), SkipReason::fileUnavailable},
        {"/mnt/nas", SystemError::posix(ETIMEDOUT), SkipReason::fileUnavailable},
        {"/mnt/nas", SystemError::posix(EBUSY), SkipReason::fileUnavailable},
        {"/mnt/nas", SystemError::posix(EAGAIN), SkipReason::fileUnavailable},
        {"/mnt/nas", SystemError::posix(ENXIO), SkipReason::fileUnavailable},
        // System paths, else unknown.
        {"/usr/local/x", other(7), SkipReason::unknown},
        {"/Library/x", other(7), SkipReason::systemProtected},
        {"/private/var/x", other(7), SkipReason::systemProtected},
        {"/home/anna/x", SystemError::posix(ELOOP), SkipReason::unknown},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classifySkippedDirectory(dir(c.path), c.error, kHome), c.expected)
            << c.path << " " << c.error.domain.toStdString() << " " << c.error.code;
}

// A folder URL with a trailing "/" is classified as the same folder without it: the saved-state
// folder itself and the trash folder itself match no pattern that ends in "/".
TEST(SkippedDirectory, ATrailingSlashChangesNoClassification)
{
    const char* folders[] = {"/Users/anna/Library/Saved Application State", "/Users/anna/.Trash", "/Library",
                             "/Users/anna/Library/Saved Application State/x.savedState", "/Users/anna/.Trash/old",
                             "/Users/anna", "/Volumes/Backup", "/private/var"};
    for (const char* folder : folders)
        for (const SystemError& error : {SystemError::posix(EACCES), SystemError::posix(EPERM), other(7)}) {
            const QString path = QString::fromUtf8(folder);
            EXPECT_EQ(classifySkippedDirectory(QUrl::fromLocalFile(path + QStringLiteral("/")), error, kHome),
                      classifySkippedDirectory(QUrl::fromLocalFile(path), error, kHome))
                << folder << " " << error.code;
            EXPECT_EQ(classifySkippedDirectory(QUrl::fromLocalFile(path), error, kHome + QStringLiteral("/")),
                      classifySkippedDirectory(QUrl::fromLocalFile(path), error, kHome))
                << folder << " " << error.code;
        }
    EXPECT_EQ(classifySkippedDirectory(QUrl::fromLocalFile(QStringLiteral("/Users/anna/.Trash/")), SystemError::posix(EACCES), kHome),
              SkipReason::permissionDenied);
    EXPECT_EQ(classifySkippedDirectory(QUrl::fromLocalFile(QStringLiteral("/Users/anna/Library/Saved Application State/")),
                                       SystemError::posix(EACCES), kHome),
              SkipReason::permissionDenied);
}

TEST(SkippedDirectory, RecordCopiesTheErrorAndClassifiesIt)
{
    const Date when(1000);
    const auto error = SystemError::file(SystemError::kFileReadNoPermission, QStringLiteral("no access"),
                                         SystemError::posix(EACCES));
    const auto a = SkippedDirectory::make(dir("/Users/anna/Private"), error, when, kHome);
    const auto b = SkippedDirectory::make(dir("/Users/anna/Private"), error, when, kHome);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.errorDomain, QString::fromLatin1(SystemError::kFileDomain));
    EXPECT_EQ(a.errorCode, SystemError::kFileReadNoPermission);
    EXPECT_EQ(a.posixCode, EACCES);
    EXPECT_EQ(a.localizedDescription, QStringLiteral("no access"));
    EXPECT_EQ(a.reason, SkipReason::permissionDenied);
    EXPECT_EQ(a.timestamp, when);
}

TEST(SkippedDirectory, OnlyPermissionUnavailableAndUnknownNeedAttention)
{
    std::vector<SkipReason> attention;
    for (SkipReason r : allCases<SkipReason>())
        if (requiresAttention(r))
            attention.push_back(r);
    EXPECT_EQ(attention, (std::vector<SkipReason>{SkipReason::permissionDenied, SkipReason::fileUnavailable,
                                                  SkipReason::unknown}));
    EXPECT_EQ(rawValue(SkipReason::cloudProvider), QStringLiteral("cloudProvider"));
    EXPECT_TRUE(isPermissionDenied(SkipReason::permissionDenied));
    EXPECT_FALSE(isPermissionDenied(SkipReason::unknown));
}
