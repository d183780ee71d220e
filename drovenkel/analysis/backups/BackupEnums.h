/*
 * Defines the value sets that describe a backup: the tool, where it lies, whether it can be
 * reached, and how a statement about it was established. Each enumeration is paired with an
 * EnumTable specialisation that gives every value its stored text. A new value therefore needs a
 * table line and a higher array size as well. Where the merge or the advice rules tell values
 * apart, it also needs a decision there.
 */
#pragma once

// The enumerations of backup records. Each is stored as its raw value, the case name; any
// other text (also one that differs only in letter case) gives no value.

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QString>

namespace drovenkel {

// Merging drops apfsSnapshot entries and lets a generic entry give way to a named tool with the
// same destination.
enum class BackupType { timeMachine, apfsSnapshot, carbonCopyCloner, superDuper, rsync, arq, generic };
enum class BackupMedium { local, external, network };
// The advice rules count available, running and preparing as reachable, and only offline as
// offline. An entry with notChecked stays out of the checked total; notPresent, inaccessible and
// incomplete count as checked but as neither reachable nor offline.
enum class BackupAvailability { notChecked, notPresent, offline, inaccessible, available, incomplete, running, preparing };
enum class BackupEvidenceQuality { authoritative, observed, derived, unavailable };
enum class BackupEvidenceSource { systemConfiguration, providerConfiguration, destinationMetadata, backupMetadata, fileSystemMetadata };
enum class BackupUnavailableReason {
    notRequested, notConfigured, notMounted, permissionDenied, outsideScope, timeout, malformed, unsupportedVersion, ioFailure
};

// These texts are what records hold, so changing one makes records already written unreadable,
// while renaming an enumerator alone does not. The array size has to match the list, here 7.
template <> struct EnumTable<BackupType> {
    static constexpr std::array<EnumCase<BackupType>, 7> cases{{
        {BackupType::timeMachine, "timeMachine"}, {BackupType::apfsSnapshot, "apfsSnapshot"},
        {BackupType::carbonCopyCloner, "carbonCopyCloner"}, {BackupType::superDuper, "superDuper"},
        {BackupType::rsync, "rsync"}, {BackupType::arq, "arq"}, {BackupType::generic, "generic"}}};
};
// Changing a text here also changes the localization key built from it, not only the stored form.
template <> struct EnumTable<BackupMedium> {
    static constexpr std::array<EnumCase<BackupMedium>, 3> cases{{
        {BackupMedium::local, "local"}, {BackupMedium::external, "external"}, {BackupMedium::network, "network"}}};
};
template <> struct EnumTable<BackupAvailability> {
    static constexpr std::array<EnumCase<BackupAvailability>, 8> cases{{
        {BackupAvailability::notChecked, "notChecked"}, {BackupAvailability::notPresent, "notPresent"},
        {BackupAvailability::offline, "offline"}, {BackupAvailability::inaccessible, "inaccessible"},
        {BackupAvailability::available, "available"}, {BackupAvailability::incomplete, "incomplete"},
        {BackupAvailability::running, "running"}, {BackupAvailability::preparing, "preparing"}}};
};
template <> struct EnumTable<BackupEvidenceQuality> {
    static constexpr std::array<EnumCase<BackupEvidenceQuality>, 4> cases{{
        {BackupEvidenceQuality::authoritative, "authoritative"}, {BackupEvidenceQuality::observed, "observed"},
        {BackupEvidenceQuality::derived, "derived"}, {BackupEvidenceQuality::unavailable, "unavailable"}}};
};
template <> struct EnumTable<BackupEvidenceSource> {
    static constexpr std::array<EnumCase<BackupEvidenceSource>, 5> cases{{
        {BackupEvidenceSource::systemConfiguration, "systemConfiguration"},
        {BackupEvidenceSource::providerConfiguration, "providerConfiguration"},
        {BackupEvidenceSource::destinationMetadata, "destinationMetadata"},
        {BackupEvidenceSource::backupMetadata, "backupMetadata"},
        {BackupEvidenceSource::fileSystemMetadata, "fileSystemMetadata"}}};
};
template <> struct EnumTable<BackupUnavailableReason> {
    static constexpr std::array<EnumCase<BackupUnavailableReason>, 9> cases{{
        {BackupUnavailableReason::notRequested, "notRequested"}, {BackupUnavailableReason::notConfigured, "notConfigured"},
        {BackupUnavailableReason::notMounted, "notMounted"}, {BackupUnavailableReason::permissionDenied, "permissionDenied"},
        {BackupUnavailableReason::outsideScope, "outsideScope"}, {BackupUnavailableReason::timeout, "timeout"},
        {BackupUnavailableReason::malformed, "malformed"}, {BackupUnavailableReason::unsupportedVersion, "unsupportedVersion"},
        {BackupUnavailableReason::ioFailure, "ioFailure"}}};
};

// "backup.type." + raw value.
QString localizationKey(BackupType type);
// "backup.medium." + raw value.
QString localizationKey(BackupMedium medium);

// The knowledge object that explains the backup type (one table maps each type to its object).
QString knowledgeID(BackupType type);

} // namespace drovenkel
