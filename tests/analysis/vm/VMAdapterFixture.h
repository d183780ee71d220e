#pragma once

// A granted folder with a machine package in it, for the provider adapters. The configuration
// fixtures are small files written by hand from the key tables of each provider.

#include "analysis/vm/VMProviderAdapter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace drovenkel::vmtest {

inline QByteArray fixture(const char* name)
{
    QFile f(QStringLiteral(DROVENKEL_TEST_FIXTURES "/analysis/vm/fixtures/") + QString::fromUtf8(name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

struct AdapterFixture {
    QTemporaryDir dir;

    QString path(const QString& relative) const { return dir.path() + QLatin1Char('/') + relative; }
    QUrl url(const QString& relative) const { return QUrl::fromLocalFile(path(relative)); }
    QUrl scope() const { return QUrl::fromLocalFile(dir.path()); }

    QUrl write(const QString& relative, const QByteArray& bytes) const
    {
        const QString p = path(relative);
        QDir().mkpath(QFileInfo(p).path());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << p.toStdString();
        f.write(bytes);
        return QUrl::fromLocalFile(p);
    }

    // A machine as discovery leaves it, with its package and the configuration it recognised.
    VirtualMachine machine(VMProvider provider, const QString& package,
                           std::optional<QString> configuration = std::nullopt) const
    {
        VirtualMachine m;
        m.provider = provider;
        m.id = VMIdentity::providerKey(provider, QStringLiteral("path:") + path(package));
        m.package = VMPackage{url(package), VMPackageFormat::unknown,
                              configuration ? std::optional<QUrl>(url(*configuration)) : std::nullopt};
        return m;
    }

    // A disk discovery found in the package.
    VirtualDisk discoveredDisk(const QString& relative, qint64 size = 100) const
    {
        const QString key = QStringLiteral("path:") + path(relative);
        return VirtualDisk(stableVMIdentifier(VMProvider::unknown, QStringLiteral("disk:") + key),
                           QFileInfo(relative).fileName(), diskFormat(QFileInfo(relative).suffix().toLower()),
                           VMStorageLocation::internal, VMReferenceStatus::available, {}, std::nullopt,
                           VMStorageExtent(key, url(relative), std::nullopt, size), {});
    }

    VMResource resource(const QString& relative, VMResourceKind kind = VMResourceKind::other) const
    {
        const QString key = QStringLiteral("path:") + path(relative);
        return VMResource{stableVMIdentifier(VMProvider::unknown, QStringLiteral("resource:") + key),
                          QFileInfo(relative).fileName(), kind, VMStorageExtent(key, url(relative), std::nullopt, 1)};
    }

    VMAdapterContext context(qint64 maximum = VMAdapterContext::detailAnalysisBytes) const
    {
        return VMAdapterContext(scope(), maximum);
    }
};

// Facts as the adapters write them from a configuration.
template <typename T>
VMFact<T> structural(T v)
{
    return VMFact<T>::structural(std::move(v), VMFactSource::providerConfiguration);
}

template <typename T>
VMFact<T> authoritative(T v)
{
    return VMFact<T>::authoritative(std::move(v), VMFactSource::providerConfiguration);
}

// The error an adapter threw, or nothing when it returned a machine.
template <typename Adapter>
std::optional<VMAdapterError> failureOf(const Adapter& adapter, const VirtualMachine& machine,
                                        const VMAdapterContext& context, const std::stop_token& stop = {})
{
    try {
        (void)adapter.parse(machine, context, stop);
        return std::nullopt;
    } catch (VMAdapterError e) {
        return e;
    }
}

} // namespace drovenkel::vmtest
