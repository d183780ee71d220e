/*
 * Reduces full machine records to the light entries of a scan, skipping machines without a
 * package, so the result can be shorter than the input.
 */
#include "analysis/vm/VMEntry.h"

#include "analysis/vm/VirtualMachine.h"
#include "core/PathExtension.h"
#include "platform/PathNormalization.h"
#include "platform/UuidText.h"

namespace drovenkel {

namespace {
// Multipass, Lima, Docker Desktop, Apple virtualization and `unknown` all end in `generic`. The
// default also takes a newly added provider without a compiler warning.
VMType typeOf(VMProvider provider)
{
    switch (provider) {
    case VMProvider::utm: return VMType::utm;
    case VMProvider::parallels: return VMType::parallels;
    case VMProvider::vmwareFusion: return VMType::vmwareFusion;
    case VMProvider::virtualBox: return VMType::virtualBox;
    case VMProvider::qemu: return VMType::qemu;
    default: return VMType::generic;
    }
}
} // namespace

std::vector<VMEntry> VMEntry::entriesFromMachines(const std::vector<VirtualMachine>& machines)
{
    std::vector<VMEntry> entries;
    for (const VirtualMachine& m : machines) {
        if (!m.package)
            continue;
        // A display name that is present but empty is still used; only an absent one falls back to
        // the path.
        const QString name = m.facts.displayName.value()
                                 ? *m.facts.displayName.value()
                                 : lastPathComponentOf(filePathOf(m.package->url)).toString();
        entries.push_back(VMEntry{newUuid(), m.package->url, name, typeOf(m.provider), VMKind::bundle,
                                  m.allocatedSize(), m.facts.lastModified.value()});
    }
    return entries;
}

} // namespace drovenkel
