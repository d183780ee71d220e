/*
 * Guards the stored form and the labels of the backup records. Entries, destinations and statuses
 * are encoded to Json and decoded again, and must come back equal. Unset optional fields are left
 * out, while a wrong raw value or a missing required key must throw DecodingError instead of
 * giving a half-filled record. The last two tests go through the enum cases: labels must exist in
 * German and English, and each backup type must have a knowledge ID that leads back to it.
 */
#include "analysis/backups/BackupEntry.h"
#include "analysis/backups/BackupHint.h"
#include "analysis/backups/BackupSourceState.h"
#include "analysis/backups/TimeMachineDestination.h"
#include "knowledge/BackupKnowledgeTable.h"
#include "l10n/L10n.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// Fills optional fields as well, so one that gets lost in encoding or decoding breaks the
// comparison. The two evidence items cover both forms: destination has no reason, size has one.
BackupEntry fullEntry()
{
    BackupEntry e;
    e.id = newUuid();
    e.type = BackupType::superDuper;
    e.name = QStringLiteral("Copy");
    e.sourceURL = QUrl::fromLocalFile(QStringLiteral("/home/u"));
    e.destinationURL = QUrl::fromLocalFile(QStringLiteral("/media/u/Disk"));
    e.size = 123;
    e.versionCount = 4;
    e.lastModified = Date::fromSecondsSince1970(1800000000);
    e.oldestEntry = Date::fromSecondsSince1970(1700000000);
    e.medium = BackupMedium::network;
    e.filesystem = QStringLiteral("ExFAT");
    e.isConnected = true;
    e.availability = BackupAvailability::preparing;
    e.evidence = QMap<QString, BackupEvidence>{
        {QStringLiteral("destination"), {BackupEvidenceQuality::observed, BackupEvidenceSource::destinationMetadata, std::nullopt}},
        {QStringLiteral("size"),
         {BackupEvidenceQuality::unavailable, BackupEvidenceSource::backupMetadata, BackupUnavailableReason::notRequested}}};
    return e;
}

// Returns the keys in the order in which Json iterates, so the comparisons fix that order too; the
// expected lists are alphabetical.
QStringList keysOf(const Json& j)
{
    QStringList keys;
    for (auto it = j.begin(); it != j.end(); ++it)
        keys << QString::fromStdString(it.key());
    return keys;
}

} // namespace

TEST(BackupRecords, EntriesRoundTripWithAndWithoutOptionalFields)
{
    // Stays in force until the end of the test and so covers both directions. A date written in
    // one form and read in another would not survive the round trip.
    const ScopedDateCoding coding(DateCoding::iso8601);
    const BackupEntry full = fullEntry();
    EXPECT_EQ(decode<BackupEntry>(encode(full)), full);

    // Only id, type and name are set. The seven keys that come out all the same are the required
    // ones, the same seven that the next test erases one at a time.
    BackupEntry bare;
    bare.id = newUuid();
    bare.type = BackupType::rsync;
    bare.name = QStringLiteral("rsnapshot");
    const Json j = encode(bare);
    EXPECT_EQ(keysOf(j), (QStringList{"id", "isConnected", "medium", "name", "size", "type", "versionCount"}));
    EXPECT_EQ(decode<BackupEntry>(j), bare);

    // Evidence writes its reason only when it has one.
    const Json evidence = encode(*full.evidence);
    EXPECT_EQ(keysOf(evidence["size"]), (QStringList{"quality", "source", "unavailableReason"}));
    EXPECT_EQ(keysOf(evidence["destination"]), (QStringList{"quality", "source"}));
}

TEST(BackupRecords, UnknownRawValuesAndMissingKeysFailTheRecord)
{
    // Raw values must match exactly, including case: "timeMachine" is known, the first two
    // spellings here are not.
    for (const char* type : {"TimeMachine", "timemachine", "backup"}) {
        Json j = encode(fullEntry());
        j["type"] = type;
        EXPECT_THROW(decode<BackupEntry>(j), DecodingError) << type;
    }
    EXPECT_EQ(enumFromRaw<BackupType>(QStringLiteral("timeMachine")), BackupType::timeMachine);
    for (const char* key : {"id", "type", "name", "size", "versionCount", "medium", "isConnected"}) {
        // Starts from a full record each time, so exactly one key is missing and the exception can
        // be put down to it.
        Json j = encode(fullEntry());
        j.erase(key);
        EXPECT_THROW(decode<BackupEntry>(j), DecodingError) << key;
    }
    Json badEvidence = encode(fullEntry());
    // The bad value sits two levels down in an optional field, yet it fails the whole entry; the
    // evidence is not quietly dropped.
    badEvidence["evidence"]["size"]["quality"] = "unknown";
    EXPECT_THROW(decode<BackupEntry>(badEvidence), DecodingError);

    // 3 is the highest valid number. Values outside the range, 4 and -1, give no priority and are
    // not moved to the nearest one.
    EXPECT_EQ(backupHintPriorityFromRaw(3), BackupHintPriority::information);
    EXPECT_FALSE(backupHintPriorityFromRaw(4));
    EXPECT_FALSE(backupHintPriorityFromRaw(-1));
}

TEST(BackupRecords, DestinationsAndStatusesRoundTrip)
{
    const ScopedDateCoding coding(DateCoding::iso8601);
    TimeMachineDestination d;
    d.id = QStringLiteral("ABC");
    d.name = QStringLiteral("Disk");
    d.kind = TimeMachineDestination::DestinationKind::external;
    d.mountPoint = QUrl::fromLocalFile(QStringLiteral("/Volumes/Disk"));
    d.diskCapacity = 10;
    d.diskUsed = 5;
    d.latestBackupDate = Date::fromSecondsSince1970(1800000000);
    d.isConnected = true;
    d.backupStatus = TMBackupStatus::running(QStringLiteral("Copying"), 0.25);
    d.autoBackupEnabled = false;
    EXPECT_EQ(decode<TimeMachineDestination>(encode(d)), d);
    Json j = encode(d);
    // The kind is stored as a number, so external has to keep the value 3 for stored records to
    // keep their meaning. A number without a kind, such as 7, fails the record.
    EXPECT_EQ(j["kind"], 3);
    j["kind"] = 7;
    EXPECT_THROW(decode<TimeMachineDestination>(j), DecodingError);

    struct Case {
        const char* json;
        std::optional<TMBackupStatus> expected; // absent: decoding fails
    };
    // Keys that do not belong to a state are ignored, as the phase of the idle case shows. A
    // running state without details gets an empty phase and no progress, but a missing or wrongly
    // cased type fails.
    const Case cases[] = {
        {R"({"type":"idle","phase":"x"})", TMBackupStatus::idle()},
        {R"({"type":"stopping"})", TMBackupStatus::stopping()},
        {R"({"type":"running"})", TMBackupStatus::running(QString(), std::nullopt)},
        {R"({"type":"running","phase":"Copying","progress":0.5})", TMBackupStatus::running(QStringLiteral("Copying"), 0.5)},
        {R"({"type":"Running"})", std::nullopt},
        {R"({"phase":"Copying"})", std::nullopt},
    };
    for (const auto& c : cases) {
        const Json in = Json::parse(c.json);
        if (c.expected) {
            EXPECT_EQ(decode<TMBackupStatus>(in), *c.expected) << c.json;
            // The texts above may hold more than encode() writes, so its own output is decoded as
            // a separate check.
            EXPECT_EQ(decode<TMBackupStatus>(encode(*c.expected)), *c.expected) << c.json;
        } else {
            EXPECT_THROW(decode<TMBackupStatus>(in), DecodingError) << c.json;
        }
    }
}

TEST(BackupRecords, LabelsExistInBothLanguages)
{
    QStringList keys;
    // Takes the cases from the enum, so one that allCases lists without a label fails here with no
    // change to the test.
    for (const BackupType t : allCases<BackupType>())
        keys << localizationKey(t);
    for (const BackupMedium m : allCases<BackupMedium>())
        keys << localizationKey(m);
    // These names are written out by hand, so a new hint is covered only once it is added here.
    // Each of them needs a title and a subtitle; unknownDate and multipleTargets follow separately
    // because they have a title alone.
    for (const char* hint : {"none", "tmDisabled", "fdaError", "tmTimeout", "allOffline", "someOffline", "stale", "running",
                             "almostFull", "sameVolume", "noTM", "slowFS", "snapshotHigh"})
        keys << QStringLiteral("backup.hint.%1.title").arg(QLatin1String(hint))
             << QStringLiteral("backup.hint.%1.subtitle").arg(QLatin1String(hint));
    keys << QStringLiteral("backup.hint.unknownDate.title") << QStringLiteral("backup.hint.multipleTargets.title");
    for (const char* source : {BackupSourceState::kTimeMachine, BackupSourceState::kLocalSnapshots,
                               BackupSourceState::kCarbonCopyCloner, BackupSourceState::kSuperDuper,
                               BackupSourceState::kRsnapshot, BackupSourceState::kRdiffBackup, BackupSourceState::kArq})
        keys << QStringLiteral("backup.source.") + QLatin1String(source);
    for (const char* language : {"de", "en"}) {
        const L10nBundle bundle = L10n::bundle(QLocale(QLatin1String(language)));
        // A key that comes back unchanged is taken to have no text in that language.
        for (const QString& key : keys)
            EXPECT_NE(L10n::string(key, bundle), key) << language << " lacks " << key.toStdString();
    }
    EXPECT_EQ(localizationKey(BackupType::carbonCopyCloner), QStringLiteral("backup.type.carbonCopyCloner"));
    EXPECT_EQ(localizationKey(BackupMedium::network), QStringLiteral("backup.medium.network"));
}

TEST(BackupRecords, EveryBackupTypeNamesTheObjectThatExplainsIt)
{
    EXPECT_EQ(knowledgeID(BackupType::rsync), QStringLiteral("drovenkel.backup.rsync"));
    EXPECT_EQ(knowledgeID(BackupType::timeMachine), QStringLiteral("drovenkel.backup.time-machine"));
    // Goes from the type to its ID and back through the table. As this must hold for each type,
    // two types cannot share an ID.
    for (const BackupType type : allCases<BackupType>()) {
        SCOPED_TRACE(rawValue(type).toStdString());
        EXPECT_EQ(BackupKnowledgeTable::backupType(knowledgeID(type)), rawValue(type));
    }
}
