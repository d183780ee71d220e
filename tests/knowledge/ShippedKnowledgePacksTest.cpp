// The packs compiled into the program: a broken pack stops the application at start, and a
// storage source or category without an object goes unexplained, so both are build defects.

#include "knowledge/BackupKnowledgeTable.h"
#include "knowledge/KnowledgeBase.h"
#include "knowledge/KnowledgePackLoader.h"
#include "knowledge/KnowledgePackValidator.h"
#include "scan/SourceMapper.h"

#include <gtest/gtest.h>

#include <QLocale>

#include <algorithm>
#include <map>
#include <set>

using namespace drovenkel;

namespace {

// Turns a load error into a test failure that carries the exception's text, then returns an empty
// list. ADD_FAILURE is needed because FAIL returns from the function without a value and so works
// just in void functions. Callers carry on after it, with the failure already recorded.
std::vector<LoadedKnowledgePack> shippedPacks()
{
    try {
        return KnowledgePackLoader::loadBundledPacks();
    } catch (const std::exception& e) {
        ADD_FAILURE() << "the shipped packs do not load: " << e.what();
        return {};
    }
}

const QLocale kGerman(QLocale::German, QLocale::Germany);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

} // namespace

TEST(ShippedKnowledgePacks, LoadAndValidateWithoutAnyIssue)
{
    const auto packs = shippedPacks();
    // Without this check an empty list would skip the loop below and the test would pass without
    // having validated a pack.
    ASSERT_FALSE(packs.empty());
    for (const auto& pack : packs) {
        // Issues are reported one by one without stopping, so a single run lists the problems of
        // the whole set.
        for (const auto& issue : KnowledgePackValidator::validate(pack))
            ADD_FAILURE() << pack.document.pack.id.toStdString() << ": " << issue.code.toStdString() << " at "
                          << issue.location.toStdString() << " (" << issue.message.toStdString() << ")";
    }
}

TEST(ShippedKnowledgePacks, EveryObjectHasItsTextsInGermanAndEnglish)
{
    const auto packs = shippedPacks();
    // Declared outside the try block because the comparison below needs both maps after resolving
    // has succeeded.
    std::map<QString, KnowledgeObject> german, english;
    try {
        german = KnowledgeBase::resolveObjects(packs, kGerman);
        english = KnowledgeBase::resolveObjects(packs, kEnglish);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    // Equal sizes together with the lookup by id in the loop mean that both languages hold exactly
    // the same objects. A missing id would make at() throw, which fails the test.
    ASSERT_EQ(german.size(), english.size());
    for (const auto& [id, de] : german) {
        const KnowledgeObject& en = english.at(id);
        // A text copied instead of translated shows up as the same long answer in both.
        EXPECT_NE(de.whatIsIt, en.whatIsIt) << id.toStdString();
        EXPECT_NE(de.canRemove, en.canRemove) << id.toStdString();
        // The address is optional, so its presence is tested before it is dereferenced; an object
        // without one fails as well.
        EXPECT_TRUE(de.learnMoreURL && de.learnMoreURL->scheme() == QLatin1String("https")) << id.toStdString();
    }
}

TEST(ShippedKnowledgePacks, EveryMappedSourceAndCategoryIsExplainedWithTheTablesGrades)
{
    const auto packs = shippedPacks();
    std::map<QString, KnowledgeObject> objects;
    try {
        objects = KnowledgeBase::resolveObjects(packs, kGerman);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    // Several rows can name the same source, so the ids are gathered in a set and each source is
    // checked once after the loop.
    std::set<QString> sources;
    for (const auto& row : SourceMapper::defaultMappings()) {
        sources.insert(row.sourceID);
        const auto found = objects.find(row.categoryID);
        // A missing object is recorded and the row skipped, since found can't be dereferenced; the
        // remaining rows are still checked.
        if (found == objects.end()) {
            ADD_FAILURE() << "no object for category " << row.categoryID.toStdString();
            continue;
        }
        const KnowledgeObject& object = found->second;
        // The grades stand both in the mapping table and in the packs. Whoever changes one side
        // has to change the other, or the same category would be graded in two ways.
        EXPECT_EQ(object.riskLevel, row.riskLevel) << row.categoryID.toStdString();
        EXPECT_EQ(object.trustLevel, row.trustLevel) << row.categoryID.toStdString();
        EXPECT_EQ(object.benefitLevel, row.benefitLevel) << row.categoryID.toStdString();
        // The object has to name the row's source among its related ones, so the link from source
        // to category also holds in the other direction.
        const auto& related = object.relatedSourceIDs;
        EXPECT_NE(std::find(related.begin(), related.end(), row.sourceID), related.end())
            << row.categoryID.toStdString() << " is not part of " << row.sourceID.toStdString();
    }
    for (const QString& source : sources) {
        const auto found = objects.find(source);
        if (found == objects.end()) {
            ADD_FAILURE() << "no object for source " << source.toStdString();
            continue;
        }
        // The source's own id among its related sources sends the help to the right area.
        const auto& related = found->second.relatedSourceIDs;
        EXPECT_NE(std::find(related.begin(), related.end(), source), related.end()) << source.toStdString();
    }
}

// Every backup type is explained by an object of the shipped packs, under an id the validator
// accepts and the history's prefix covers, and the object's id names its type again.
TEST(ShippedKnowledgePacks, EveryBackupTypeIsExplained)
{
    // The types are spelled out instead of being read from the table, so that a row lost from the
    // table is noticed.
    const char* backupTypes[] = {"timeMachine", "apfsSnapshot", "carbonCopyCloner", "superDuper", "rsync", "arq", "generic"};
    const auto packs = shippedPacks();
    std::map<QString, KnowledgeObject> german, english;
    try {
        german = KnowledgeBase::resolveObjects(packs, kGerman);
        english = KnowledgeBase::resolveObjects(packs, kEnglish);
    } catch (const std::exception& e) {
        FAIL() << e.what();
    }
    std::set<QString> objectIDs;
    for (const char* type : backupTypes) {
        SCOPED_TRACE(type);
        const auto id = BackupKnowledgeTable::objectID(QString::fromLatin1(type));
        // Stops the test on an unknown type, because the lines below dereference the id.
        ASSERT_TRUE(id);
        EXPECT_TRUE(KnowledgePackValidator::isStableID(*id));
        EXPECT_TRUE(id->startsWith(QLatin1String(BackupKnowledgeTable::prefix)));
        // insert reports false in second when the id was already there, which would mean two types
        // lead to one explanation.
        EXPECT_TRUE(objectIDs.insert(*id).second) << "two types share " << id->toStdString();
        EXPECT_EQ(BackupKnowledgeTable::backupType(*id), QString::fromLatin1(type));
        // Checked before the calls to at() below, which would throw on a missing id and hide which
        // type is affected.
        ASSERT_TRUE(german.count(*id)) << id->toStdString();
        ASSERT_TRUE(english.count(*id)) << id->toStdString();
        EXPECT_EQ(german.at(*id).kind, KnowledgeObjectKind::backup);
        EXPECT_FALSE(german.at(*id).displayName.isEmpty());
        EXPECT_NE(german.at(*id).whatIsIt, english.at(*id).whatIsIt);
    }
    // The loop proves that the listed types are in the table; equal counts prove that the table
    // has no further rows. A new backup type therefore has to be added to the list above too.
    EXPECT_EQ(BackupKnowledgeTable::rows.size(), std::size(backupTypes));
    // The lookup is exact: another case or an added hyphen finds nothing, and neither does an
    // unfamiliar object id in the other direction.
    EXPECT_FALSE(BackupKnowledgeTable::objectID(u"TimeMachine"));
    EXPECT_FALSE(BackupKnowledgeTable::objectID(u"time-machine"));
    EXPECT_FALSE(BackupKnowledgeTable::backupType(u"drovenkel.backup.timeMachine"));
    EXPECT_FALSE(BackupKnowledgeTable::backupType(u"iphone-backup"));
    // Only the table's objects lie under the backup prefix, so history counts nothing else.
    for (const auto& [id, object] : german) {
        // The loop over the types went from the table to the packs; this goes from the packs back
        // to the table and catches a backup object that no type leads to.
        if (id.startsWith(QLatin1String(BackupKnowledgeTable::prefix))) {
            EXPECT_TRUE(objectIDs.count(id)) << id.toStdString();
        }
    }
}
