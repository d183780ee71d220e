/*
 * Checks when an inventory counts as empty, and that the types and kinds of entries are stored and
 * read back as exact raw texts, some of them German.
 */
#include "analysis/vm/VMInventory.h"
#include "core/JsonCoding.h"
#include "analysis/vm/VMFactCoding.h"

#include <gtest/gtest.h>

using namespace drovenkel;

TEST(VMInventory, EmptinessAndLegacyEntries)
{
    EXPECT_TRUE(VMInventory::empty().isEmpty());
    EXPECT_EQ(VMInventory::legacyEntries({}), VMInventory::empty());

    const VMEntry entry{newUuid(), QUrl::fromLocalFile("/vm/W.pvm"), QStringLiteral("W"), VMType::parallels,
                        VMKind::bundle, 10, std::nullopt};
    (void)VMInventory::legacyEntries({entry}); // never fails

    VMInventory withDisk;
    // A single unassigned disk, even one with nothing but defaults, makes the inventory not empty;
    // no machine is needed.
    withDisk.unassignedDisks.emplace_back();
    EXPECT_FALSE(withDisk.isEmpty());
    EXPECT_NE(withDisk, VMInventory::empty());
}

TEST(VMEntry, GermanRawValuesAreTheStoredForm)
{
    EXPECT_EQ(rawValue(VMType::generic), QStringLiteral("Virtuelle Festplatte"));
    EXPECT_EQ(rawValue(VMType::vmwareFusion), QStringLiteral("VMware Fusion"));
    EXPECT_EQ(rawValue(VMKind::disk), QStringLiteral("Festplatten-Image"));
    EXPECT_EQ(decode<VMKind>(Json("Bundle")), VMKind::bundle);
    // Reading is exact about letter case: "Bundle" is accepted, "bundle" throws.
    EXPECT_THROW(decode<VMKind>(Json("bundle")), DecodingError);
    EXPECT_THROW(decode<VMType>(Json("Virtuelle festplatte")), DecodingError);
}
