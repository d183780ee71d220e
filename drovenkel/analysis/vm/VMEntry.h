#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"

#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>
#include <vector>

namespace drovenkel {

struct VirtualMachine;

// The virtualisation product of a light entry; the raw values are the German labels shown.
enum class VMType { parallels, vmwareFusion, utm, virtualBox, qemu, generic };
// What a light entry points at: a machine bundle or a loose disk image.
enum class VMKind { bundle, disk };

template <> struct EnumTable<VMType> {
    static constexpr std::array<EnumCase<VMType>, 6> cases{{
        {VMType::parallels, "Parallels"},
        {VMType::vmwareFusion, "VMware Fusion"},
        {VMType::utm, "UTM"},
        {VMType::virtualBox, "VirtualBox"},
        {VMType::qemu, "QEMU"},
        {VMType::generic, "Virtuelle Festplatte"}}};
};

template <> struct EnumTable<VMKind> {
    static constexpr std::array<EnumCase<VMKind>, 2> cases{{{VMKind::bundle, "Bundle"}, {VMKind::disk, "Festplatten-Image"}}};
};

// The light virtual-machine entry of a scan.
struct VMEntry {
    QUuid id;
    QUrl url;
    QString name;
    VMType vmType = VMType::generic;
    VMKind kind = VMKind::bundle;
    qint64 size = 0;
    std::optional<Date> lastModified;

    // One entry per machine that has a package, in order, each with a new id: named by its
    // display name (else the package's last path component), sized by its distinct extents.
    static std::vector<VMEntry> entriesFromMachines(const std::vector<VirtualMachine>& machines);
};

} // namespace drovenkel
