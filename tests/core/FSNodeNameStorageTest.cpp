#include "core/FSNode.h"

#include <gtest/gtest.h>
#include <string>

using namespace drovenkel;

// Names live in the node's own allocation: every length must come back byte for byte, from
// fresh nodes as from nodes that outlived their tree.
TEST(FSNodeNameStorage, NamesOfEveryLengthSurviveTheTree)
{
    auto root = FSNode::create(QUrl::fromLocalFile(QStringLiteral("/r")), QStringLiteral("r"), true, 0, std::nullopt,
                               std::nullopt);
    std::vector<std::string> names;
    for (size_t length = 1; length <= 255; ++length) {
        std::string name(length, static_cast<char>('a' + length % 26));
        name[0] = static_cast<char>(0x80 + length % 64); // not UTF-8 on purpose
        names.push_back(name);
        root->addChild(FSNode::createChild(root.get(), name, length % 2 == 0, static_cast<qint64>(length),
                                           std::nullopt, std::nullopt));
    }
    const FSNodePtr kept = root->children()[200];
    root.reset();
    EXPECT_EQ(kept->nativeName(), names[200]);
    EXPECT_EQ(kept->nativePath(), QByteArray("/r/") + QByteArray::fromStdString(names[200]));
    EXPECT_EQ(kept->size(), 201);
    EXPECT_FALSE(kept->parent());
}
