#include "knowledge/KnowledgeBase.h"
#include "knowledge/KnowledgePackLoader.h"
#include "knowledge/KnowledgePackValidator.h"
#include "scan/SourceMapper.h"

#include <QFile>
#include <gtest/gtest.h>

#include <set>

using namespace drovenkel;

// The packs compiled into the program, read by the real loader and validator: any error or
// warning fails, and so does a storage source or category of the source mapper without its
// knowledge object.
TEST(ShippedKnowledgePacks, LoadValidateAndCoverEveryMappedID)
{
    if (!QFile::exists(QStringLiteral(":/KnowledgePacks/index.json")))
        GTEST_SKIP() << "resources/KnowledgePacks/index.json is not in the build yet; this test checks the shipped packs";

    std::vector<LoadedKnowledgePack> packs;
    try {
        packs = KnowledgePackLoader::loadBundledPacks();
    } catch (const std::exception& e) {
        FAIL() << KnowledgeBase::stopMessage(e).toStdString();
    }
    ASSERT_FALSE(packs.empty()) << "the index lists no pack";

    for (const auto& pack : packs)
        for (const auto& issue : KnowledgePackValidator::validate(pack))
            ADD_FAILURE() << pack.document.pack.id.toStdString() << ": " << rawValue(issue.severity).toStdString() << " "
                          << issue.code.toStdString() << " at " << issue.location.toStdString() << ": "
                          << issue.message.toStdString();

    EXPECT_EQ(KnowledgeBase::loadShared(), std::nullopt);
    ASSERT_FALSE(SourceMapper::defaultMappings().empty());

    for (const char* language : {"de", "en"}) {
        std::unique_ptr<KnowledgeBase> kb;
        try {
            kb = std::make_unique<KnowledgeBase>(packs, QLocale(QString::fromLatin1(language)));
        } catch (const std::exception& e) {
            FAIL() << language << ": " << KnowledgeBase::stopMessage(e).toStdString();
        }
        for (const auto& o : kb->allObjects()) {
            for (const QString& text : {o.displayName, o.whatIsIt, o.whyExists, o.stillNeeded, o.canRemove,
                                        o.howReturns, o.recommendationText})
                EXPECT_FALSE(text.trimmed().isEmpty()) << language << " " << o.id.toStdString();
        }

        std::set<QString> missing;
        for (const auto& mapping : SourceMapper::defaultMappings())
            for (const QString& id : {mapping.sourceID, mapping.categoryID})
                if (!kb->object(id))
                    missing.insert(id);
        for (const auto& id : missing)
            ADD_FAILURE() << "no knowledge object for the mapped id " << id.toStdString();
    }
}
