#pragma once

// A machine as discovery leaves it, for the provider adapters' targets: a package folder in
// a fresh folder with the configuration written from the input, and one disk beside it so
// that disk references can resolve.

#include "FuzzTarget.h"
#include "analysis/vm/VMIdentity.h"
#include "analysis/vm/VMProviderAdapter.h"

#include <QFileInfo>

namespace drovenkel::fuzz {

struct VMFuzzMachine {
    QString folder;
    VirtualMachine machine;

    QString path(const QString& relative) const { return folder + QLatin1Char('/') + relative; }
    QUrl url(const QString& relative) const { return QUrl::fromLocalFile(path(relative)); }

    // `configuration` is written with the input; with `asResource` it is listed among the
    // package's resources instead of being the package's configuration.
    VMFuzzMachine(VMProvider provider, const QString& package, const QString& configuration,
                  const QByteArray& input, bool asResource = false)
        : folder(freshFolder())
    {
        writeFile(folder, configuration, input);
        writeFile(folder, package + QStringLiteral("/disk.qcow2"), QByteArray(64, '\0'));
        machine.provider = provider;
        machine.id = VMIdentity::providerKey(provider, QStringLiteral("path:") + path(package));
        machine.package = VMPackage{url(package), VMPackageFormat::unknown,
                                    asResource ? std::nullopt : std::optional<QUrl>(url(configuration))};
        const QString diskKey = QStringLiteral("path:") + path(package + QStringLiteral("/disk.qcow2"));
        machine.disks.push_back(VirtualDisk(stableVMIdentifier(VMProvider::unknown, QStringLiteral("disk:") + diskKey),
                                            QStringLiteral("disk.qcow2"), VirtualDiskFormat::qcow2,
                                            VMStorageLocation::internal, VMReferenceStatus::available, {}, std::nullopt,
                                            VMStorageExtent(diskKey, url(package + QStringLiteral("/disk.qcow2")),
                                                            std::nullopt, 64),
                                            {}));
        if (asResource) {
            const QString key = QStringLiteral("path:") + path(configuration);
            machine.resources.push_back(VMResource{stableVMIdentifier(VMProvider::unknown, QStringLiteral("resource:") + key),
                                                   QFileInfo(configuration).fileName(), VMResourceKind::configuration,
                                                   VMStorageExtent(key, url(configuration), std::nullopt, 1)});
        }
    }

    // Runs the adapter; its documented refusals are the expected outcome of bad input.
    template <typename Adapter>
    void parse(const Adapter& adapter) const
    {
        try {
            (void)adapter.parse(machine, VMAdapterContext(QUrl::fromLocalFile(folder), VMAdapterContext::detailAnalysisBytes));
        } catch (VMAdapterError) {
        }
    }
};

} // namespace drovenkel::fuzz
