// What tells a file the scan saw from what lies at its path now.

#include "platform/ExpectedFile.h"

#include <functional>
#include <optional>

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

using Difference = ExpectedFile::Difference;

// A file of 20 bytes as a walk records it: 8 blocks, as sshfs counts them from the length and as
// any drive with blocks of 4 KiB gives them.
ExpectedFile fileOfTwentyBytes(bool inodeIsIdentity)
{
    ExpectedFile e;
    e.type = ExpectedFile::Type::file;
    e.identity = {41, 7};
    e.inodeIsIdentity = inodeIsIdentity;
    e.volume = VolumeStamp{std::nullopt, 0x1234};
    e.allocatedSize = 8 * 512;
    e.byteSize = 20;
    e.modified = Date(700000000.0);
    e.changed = Date(700000000.0);
    e.place = "/drive/work/a.txt";
    return e;
}

} // namespace

TEST(ExpectedFile, ComparesLengthBlocksAndTimesOfAFileAndLeavesAFolderToItsContent)
{
    struct Row {
        const char* what;
        std::function<void(ExpectedFile&)> change;
        Difference expected;
        std::optional<Difference> onFuse = std::nullopt; // where it differs from `expected`
    };
    const Row rows[] = {
        {"the same", [](ExpectedFile&) {}, Difference::none},
        {"the same blocks, another length", [](ExpectedFile& e) { e.byteSize = 3000; }, Difference::edited},
        {"other blocks, the same length", [](ExpectedFile& e) { e.allocatedSize = 16 * 512; }, Difference::edited},
        {"another modification time", [](ExpectedFile& e) { e.modified = Date(700000001.0); }, Difference::edited},
        {"another change time", [](ExpectedFile& e) { e.changed = Date(700000100.0); }, Difference::edited},
        // Results saved before lengths were kept compare the rest.
        {"no length on one side", [](ExpectedFile& e) { e.byteSize.reset(); }, Difference::none},
        // A folder on the way replaced by a link: to its new place, to a copy made later (cp -p), or
        // to another drive. The place is the cause; a copy is another file where numbers tell.
        {"the same file reached through a link", [](ExpectedFile& e) { e.place = "/drive/work.old/a.txt"; },
         Difference::place},
        {"a copy made later, reached through a link",
         [](ExpectedFile& e) {
             e.place = "/drive/copies/a.txt";
             e.identity.inode = 8;
             e.changed = Date(700000100.0);
         },
         Difference::replaced, Difference::place},
        {"a file of another drive, reached through a link",
         [](ExpectedFile& e) {
             e.place = "/other/work/a.txt";
             e.identity.device = 42;
             e.volume = VolumeStamp{std::nullopt, 0x5678};
             e.changed = Date(700000100.0);
         },
         Difference::replaced, Difference::place},
    };
    for (const bool inodeIsIdentity : {true, false}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (inodeIsIdentity ? ", numbers compared" : ", on FUSE"));
            const ExpectedFile seen = fileOfTwentyBytes(inodeIsIdentity);
            ExpectedFile now = seen;
            row.change(now);
            EXPECT_EQ(seen.compare(now), inodeIsIdentity ? row.expected : row.onFuse.value_or(row.expected));
        }
        // A folder whose file grew from 20 to 3,000 bytes: its own figures move with every entry
        // and are not compared, what it holds is (the clean-up measures a folder of the user's).
        SCOPED_TRACE("a folder whose file changed its length");
        ExpectedFile folder = fileOfTwentyBytes(inodeIsIdentity);
        folder.type = ExpectedFile::Type::folder;
        folder.place = "/drive/work";
        ExpectedFile now = folder;
        now.allocatedSize = 16 * 512;
        now.byteSize = 4096;
        now.modified = Date(700000200.0);
        now.changed = Date(700000200.0);
        EXPECT_EQ(folder.compare(now), Difference::none);
    }
}
