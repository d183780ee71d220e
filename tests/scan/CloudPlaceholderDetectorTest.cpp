/*
 * Checks how a file is recognised as a cloud placeholder, from resource values, a path and the
 * space it takes on disk. Items marked as ubiquitous are judged by their download state, the
 * others by their path together with a non-zero size and no space taken. All inputs are passed in
 * directly, so none of the paths has to exist.
 */
#include "scan/CloudPlaceholderDetector.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::CloudPlaceholderDetector;

namespace {

QUrl at(const char* path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); }

// With the first two values empty the item isn't marked as ubiquitous, so detection has to go by
// the path.
ResourceValues plain(std::optional<qint64> fileSize) { return {std::nullopt, std::nullopt, fileSize}; }

} // namespace

TEST(CloudPlaceholderDetector, UbiquitousItemsByDownloadState)
{
    const auto notDownloaded = ResourceValues{true, DownloadingStatus::notDownloaded, 1048576};
    // Still a placeholder with 4096 bytes allocated: here the download state decides, not the
    // space taken.
    EXPECT_EQ(detect(notDownloaded, at("/x/f"), 4096), (CloudPlaceholderInfo{CloudProvider::iCloud, 1048576}));
    EXPECT_EQ(detect(ResourceValues{true, std::nullopt, 10}, at("/x/f"), 0),
              (CloudPlaceholderInfo{CloudProvider::iCloud, 10}));
    EXPECT_FALSE(detect(ResourceValues{true, DownloadingStatus::current, 10}, at("/x/f"), 0));
    EXPECT_FALSE(detect(ResourceValues{true, DownloadingStatus::downloaded, 10}, at("/x/f"), 0));
    // Without a logical size there is nothing to report, even when the state says not downloaded.
    EXPECT_FALSE(detect(ResourceValues{true, DownloadingStatus::notDownloaded, std::nullopt}, at("/x/f"), 0));
}

TEST(CloudPlaceholderDetector, OtherFilesByPath)
{
    struct Case {
        const char* path;
        std::optional<CloudProvider> expected;
    };
    // OneDrive-x/dropbox-notes gives Dropbox, so that match comes before OneDrive. Under
    // CloudStorage a part of a name is enough, and an unrecognised service becomes unknown;
    // elsewhere MyDropbox doesn't match, while DROPBOX does.
    const Case cases[] = {
        {"/Users/u/Library/CloudStorage/OneDrive-Personal/a.docx", CloudProvider::oneDrive},
        {"/Users/u/Library/CloudStorage/GoogleDrive-x/b.pdf", CloudProvider::googleDrive},
        {"/Users/u/Library/CloudStorage/My Google Drive/b.pdf", CloudProvider::googleDrive},
        {"/Users/u/Library/CloudStorage/Box-Box/c.pdf", CloudProvider::unknown},
        {"/Users/u/Library/CloudStorage/OneDrive-x/dropbox-notes/a", CloudProvider::dropbox},
        {"/Users/u/Dropbox/d.pdf", CloudProvider::dropbox},
        {"/Users/u/DROPBOX/g.pdf", CloudProvider::dropbox},
        {"/Users/u/MyDropbox/e.pdf", std::nullopt},
        {"/Users/u/Library/Mobile Documents/com~apple~CloudDocs/f.txt", CloudProvider::iCloud},
        {"/home/u/Documents/plain.txt", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto info = detect(plain(5000), at(c.path), 0);
        EXPECT_EQ(info ? std::optional<CloudProvider>(info->provider) : std::nullopt, c.expected) << c.path;
        if (info) {
            EXPECT_EQ(info->logicalBytes, 5000);
        }
    }
    const char* dropbox = "/Users/u/Dropbox/d.pdf";
    EXPECT_FALSE(detect(plain(5000), at(dropbox), 4096)); // takes space: not a placeholder
    EXPECT_FALSE(detect(plain(0), at(dropbox), 0));        // empty file
    EXPECT_FALSE(detect(std::nullopt, at(dropbox), 0));    // nothing known
    EXPECT_EQ(rawValue(CloudProvider::googleDrive), QStringLiteral("Google Drive"));
    EXPECT_EQ(rawValue(CloudProvider::unknown), QStringLiteral("Cloud"));
    // Decoding takes the raw value "Google Drive", not the enumerator's name.
    EXPECT_THROW(decode<CloudProvider>(Json("googleDrive")), DecodingError);
}
