/*
 * Fixes the vocabulary shared by machine records, adapters, the detail screen and the light
 * entries, and gives each enumeration an `EnumTable` that pairs its cases with their text. Other
 * code branches on the values, to choose an adapter or raise a notice, while the tables serve
 * wherever text is needed. The functions at the end go from loose text to a value and, unlike
 * decoding, fall back to `unknown`. A case and its table row have to be added together.
 */
#pragma once

// The small enumerations every virtual-machine record uses. Each is stored as its raw value,
// the case name; any other text fails decoding.

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QString>
#include <optional>

namespace drovenkel {

// A new provider also needs an adapter in `defaultAdapters`, or its detail analysis ends in
// `unsupportedProvider`, and a case in `typeOf`, or its entry becomes `generic`. `unknown` is
// last, so a value-initialised provider is `utm`; fields such as the one in `VMDetailCacheKey`
// therefore name `unknown` as their default.
enum class VMProvider { utm, parallels, vmwareFusion, virtualBox, qemu, multipass, lima, dockerDesktop, appleVirtualization, unknown };
// There is no `unknown` here: a value-initialised classification reads as `userManaged`, so it has
// to be set deliberately.
enum class VMClassification { userManaged, systemManaged, managedDevelopment, containerBackend };
// How firmly a fact is known, separate from where it came from. The coordinator, for example,
// records package dates as `structural` with the source `fileSystemMetadata`.
enum class VMFactQuality { authoritative, structural, derived, unavailable };
enum class VMFactSource { providerConfiguration, packageStructure, standardizedDiskHeader, fileSystemMetadata };
// Shares `missing`, `inaccessible` and `outsideScope` with `VMReferenceStatus`, yet the types do
// not convert into each other; going from one to the other takes an explicit mapping.
enum class VMAvailabilityReason { missing, inaccessible, outsideScope, unsupportedVersion, malformed, notProvided };
// Mixes run states with findings about the record, so one value cannot say both that a machine is
// paused and that a reference is broken.
enum class VMState { running, paused, stopped, saved, possiblyIncomplete, brokenReference, unknown };
// The raw value of `linuxOS` is "linux"; the bare word is a predefined macro for some tools.
enum class VMGuestOSFamily { macOS, windows, linuxOS, unknown };

// `packageFormat` yields only `utm`, `pvm`, `vmwarevm` and `unknown`; the directory formats and
// `providerManaged` have no extension there and must be set by other means.
enum class VMPackageFormat { utm, pvm, vmwarevm, virtualBoxDirectory, limaDirectory, multipassDirectory, providerManaged, unknown };
enum class VirtualDiskFormat { qcow2, vmdk, vdi, vhd, vhdx, hdd, raw, img, asif, unknown };
// Only `external` leads to a notice on the detail screen; `unknown` stays silent, just like
// `internal`.
enum class VMStorageLocation { internal, external, unknown };
// `missing`, `outsideScope` and `inaccessible` each raise their own notice, `available` and
// `unassigned` none. A new case needs a decision in the switch of `VMDetailPresentation::notices`.
enum class VMReferenceStatus { available, missing, outsideScope, inaccessible, unassigned };
enum class VMAllocationKind { dynamic, fixed, sparse, unknown };
// The detail screen groups resources by this value. `other` is last and not the zero value, which
// is why `VMDetailResourceGroup` names it as its default.
enum class VMResourceKind { configuration, disk, snapshot, nvram, savedState, memoryImage, log, cache, iso, temporary, sharedFolderMetadata, other };

enum class VMVirtualizationMode { virtualization, emulation, unknown };
enum class VMFirmware { efi, bios, unknown };
enum class VMNetworkMode { nat, bridged, hostOnly, shared, unknown };

// The array length in each of these tables is written by hand. A list longer than it does not
// compile, but a shorter one is not reliably rejected, so change length and rows together. A
// specialisation must also be visible before its first use, which keeping it beside the
// enumeration ensures.
template <> struct EnumTable<VMProvider> {
    static constexpr std::array<EnumCase<VMProvider>, 10> cases{{
        {VMProvider::utm, "utm"}, {VMProvider::parallels, "parallels"}, {VMProvider::vmwareFusion, "vmwareFusion"},
        {VMProvider::virtualBox, "virtualBox"}, {VMProvider::qemu, "qemu"}, {VMProvider::multipass, "multipass"},
        {VMProvider::lima, "lima"}, {VMProvider::dockerDesktop, "dockerDesktop"},
        {VMProvider::appleVirtualization, "appleVirtualization"}, {VMProvider::unknown, "unknown"}}};
};
template <> struct EnumTable<VMClassification> {
    static constexpr std::array<EnumCase<VMClassification>, 4> cases{{
        {VMClassification::userManaged, "userManaged"}, {VMClassification::systemManaged, "systemManaged"},
        {VMClassification::managedDevelopment, "managedDevelopment"},
        {VMClassification::containerBackend, "containerBackend"}}};
};
template <> struct EnumTable<VMFactQuality> {
    static constexpr std::array<EnumCase<VMFactQuality>, 4> cases{{
        {VMFactQuality::authoritative, "authoritative"}, {VMFactQuality::structural, "structural"},
        {VMFactQuality::derived, "derived"}, {VMFactQuality::unavailable, "unavailable"}}};
};
template <> struct EnumTable<VMFactSource> {
    static constexpr std::array<EnumCase<VMFactSource>, 4> cases{{
        {VMFactSource::providerConfiguration, "providerConfiguration"},
        {VMFactSource::packageStructure, "packageStructure"},
        {VMFactSource::standardizedDiskHeader, "standardizedDiskHeader"},
        {VMFactSource::fileSystemMetadata, "fileSystemMetadata"}}};
};
template <> struct EnumTable<VMAvailabilityReason> {
    static constexpr std::array<EnumCase<VMAvailabilityReason>, 6> cases{{
        {VMAvailabilityReason::missing, "missing"}, {VMAvailabilityReason::inaccessible, "inaccessible"},
        {VMAvailabilityReason::outsideScope, "outsideScope"},
        {VMAvailabilityReason::unsupportedVersion, "unsupportedVersion"},
        {VMAvailabilityReason::malformed, "malformed"}, {VMAvailabilityReason::notProvided, "notProvided"}}};
};
template <> struct EnumTable<VMState> {
    static constexpr std::array<EnumCase<VMState>, 7> cases{{
        {VMState::running, "running"}, {VMState::paused, "paused"}, {VMState::stopped, "stopped"},
        {VMState::saved, "saved"}, {VMState::possiblyIncomplete, "possiblyIncomplete"},
        {VMState::brokenReference, "brokenReference"}, {VMState::unknown, "unknown"}}};
};
// The text is not derived from the case name here: `linuxOS` is written as "linux", and "linuxOS"
// is not a raw value.
template <> struct EnumTable<VMGuestOSFamily> {
    static constexpr std::array<EnumCase<VMGuestOSFamily>, 4> cases{{
        {VMGuestOSFamily::macOS, "macOS"}, {VMGuestOSFamily::windows, "windows"},
        {VMGuestOSFamily::linuxOS, "linux"}, {VMGuestOSFamily::unknown, "unknown"}}};
};
template <> struct EnumTable<VMPackageFormat> {
    static constexpr std::array<EnumCase<VMPackageFormat>, 8> cases{{
        {VMPackageFormat::utm, "utm"}, {VMPackageFormat::pvm, "pvm"}, {VMPackageFormat::vmwarevm, "vmwarevm"},
        {VMPackageFormat::virtualBoxDirectory, "virtualBoxDirectory"},
        {VMPackageFormat::limaDirectory, "limaDirectory"}, {VMPackageFormat::multipassDirectory, "multipassDirectory"},
        {VMPackageFormat::providerManaged, "providerManaged"}, {VMPackageFormat::unknown, "unknown"}}};
};
// These texts serve twice, as stored values and as the file extensions `diskFormat` looks up.
// Renaming one changes which files are recognised; a new row whose text is an extension is
// recognised without touching that function.
template <> struct EnumTable<VirtualDiskFormat> {
    static constexpr std::array<EnumCase<VirtualDiskFormat>, 10> cases{{
        {VirtualDiskFormat::qcow2, "qcow2"}, {VirtualDiskFormat::vmdk, "vmdk"}, {VirtualDiskFormat::vdi, "vdi"},
        {VirtualDiskFormat::vhd, "vhd"}, {VirtualDiskFormat::vhdx, "vhdx"}, {VirtualDiskFormat::hdd, "hdd"},
        {VirtualDiskFormat::raw, "raw"}, {VirtualDiskFormat::img, "img"}, {VirtualDiskFormat::asif, "asif"},
        {VirtualDiskFormat::unknown, "unknown"}}};
};
template <> struct EnumTable<VMStorageLocation> {
    static constexpr std::array<EnumCase<VMStorageLocation>, 3> cases{{
        {VMStorageLocation::internal, "internal"}, {VMStorageLocation::external, "external"},
        {VMStorageLocation::unknown, "unknown"}}};
};
template <> struct EnumTable<VMReferenceStatus> {
    static constexpr std::array<EnumCase<VMReferenceStatus>, 5> cases{{
        {VMReferenceStatus::available, "available"}, {VMReferenceStatus::missing, "missing"},
        {VMReferenceStatus::outsideScope, "outsideScope"}, {VMReferenceStatus::inaccessible, "inaccessible"},
        {VMReferenceStatus::unassigned, "unassigned"}}};
};
template <> struct EnumTable<VMAllocationKind> {
    static constexpr std::array<EnumCase<VMAllocationKind>, 4> cases{{
        {VMAllocationKind::dynamic, "dynamic"}, {VMAllocationKind::fixed, "fixed"},
        {VMAllocationKind::sparse, "sparse"}, {VMAllocationKind::unknown, "unknown"}}};
};
// The texts also set the order of the groups on the detail screen, whatever the order of the rows,
// so renaming one can move its group.
template <> struct EnumTable<VMResourceKind> {
    static constexpr std::array<EnumCase<VMResourceKind>, 12> cases{{
        {VMResourceKind::configuration, "configuration"}, {VMResourceKind::disk, "disk"},
        {VMResourceKind::snapshot, "snapshot"}, {VMResourceKind::nvram, "nvram"},
        {VMResourceKind::savedState, "savedState"}, {VMResourceKind::memoryImage, "memoryImage"},
        {VMResourceKind::log, "log"}, {VMResourceKind::cache, "cache"}, {VMResourceKind::iso, "iso"},
        {VMResourceKind::temporary, "temporary"}, {VMResourceKind::sharedFolderMetadata, "sharedFolderMetadata"},
        {VMResourceKind::other, "other"}}};
};
template <> struct EnumTable<VMVirtualizationMode> {
    static constexpr std::array<EnumCase<VMVirtualizationMode>, 3> cases{{
        {VMVirtualizationMode::virtualization, "virtualization"}, {VMVirtualizationMode::emulation, "emulation"},
        {VMVirtualizationMode::unknown, "unknown"}}};
};
template <> struct EnumTable<VMFirmware> {
    static constexpr std::array<EnumCase<VMFirmware>, 3> cases{{
        {VMFirmware::efi, "efi"}, {VMFirmware::bios, "bios"}, {VMFirmware::unknown, "unknown"}}};
};
// A spelling such as "host-only" is not a raw value and has to be turned into `hostOnly` before it
// is stored.
template <> struct EnumTable<VMNetworkMode> {
    static constexpr std::array<EnumCase<VMNetworkMode>, 5> cases{{
        {VMNetworkMode::nat, "nat"}, {VMNetworkMode::bridged, "bridged"}, {VMNetworkMode::hostOnly, "hostOnly"},
        {VMNetworkMode::shared, "shared"}, {VMNetworkMode::unknown, "unknown"}}};
};

// The family of a free-text guest operating-system name (plain substring tests on the
// lower-cased name; no name gives `unknown`).
VMGuestOSFamily guestOSFamily(const std::optional<QString>& operatingSystem);

// Formats of an extension the caller has already lower-cased; exact matches only.
VMPackageFormat packageFormat(const QString& pathExtension);
// Upper-case input is not folded, so "VMDK" gives `unknown` where "vmdk" gives its format.
VirtualDiskFormat diskFormat(const QString& pathExtension);

} // namespace drovenkel
