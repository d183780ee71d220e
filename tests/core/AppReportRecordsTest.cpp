#include "core/AppRemnant.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

FSNodePtr node(const char* path, bool isDirectory, qint64 size)
{
    const QUrl url = QUrl::fromLocalFile(QString::fromUtf8(path));
    return FSNode::create(url, url.fileName(), isDirectory, size, std::nullopt, std::nullopt);
}

} // namespace

TEST(AppRemnant, NeverVerifiedAndCountsFoldersWithTheirOwnSize)
{
    EXPECT_FALSE(AppRemnant::make(newUuid(), "A", "com.a", {}, TrustLevel::verified));

    const auto r = AppRemnant::make(newUuid(), "A", "com.a",
                                    {node("/h/Library/Application Support/A", true, 10), node("/h/Library/Prefs/a.plist", false, 5)},
                                    TrustLevel::review);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->totalRemnantSize(), 15);
    EXPECT_EQ(r->trustLevel(), TrustLevel::review);

    auto empty = *r;
    empty.setRemnants({});
    EXPECT_EQ(empty.totalRemnantSize(), 0);
}
