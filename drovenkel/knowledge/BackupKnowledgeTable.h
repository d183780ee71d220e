#pragma once

#include <QString>
#include <QStringView>
#include <array>
#include <optional>

namespace drovenkel {

// Which knowledge object explains each backup type. A raw value with capitals
// ("timeMachine") is no stable id, so those objects carry ids of their own; all lie under one
// prefix, whose objects' bytes the history sums. The table is one to one, so an object id found
// in a snapshot names its backup type again.
struct BackupKnowledgeTable {
    struct Row {
        const char* backupType; // the raw value of the backup type
        const char* objectID;
    };

    // The prefix of every backup object's id.
    static constexpr const char* prefix = "drovenkel.backup.";
    static constexpr std::array<Row, 7> rows{{
        {"timeMachine", "drovenkel.backup.time-machine"},
        {"apfsSnapshot", "drovenkel.backup.apfs-snapshot"},
        {"carbonCopyCloner", "drovenkel.backup.carbon-copy-cloner"},
        {"superDuper", "drovenkel.backup.super-duper"},
        {"rsync", "drovenkel.backup.rsync"},
        {"arq", "drovenkel.backup.arq"},
        {"generic", "drovenkel.backup.generic"},
    }};

    // The object that explains the backup type with this raw value; none for an unknown type.
    static std::optional<QString> objectID(QStringView backupType);
    // The raw value of the backup type this object explains; none for any other id.
    static std::optional<QString> backupType(QStringView objectID);
};

} // namespace drovenkel
