#pragma once

#include <QString>
#include <functional>

namespace drovenkel {

enum class FullDiskAccessStatus { granted, denied, unknown };

// Probes whether the program may read the protected folders of a home folder.
namespace FullDiskAccessChecker {

// Lists a folder; true when the listing succeeded.
using DirectoryLister = std::function<bool(const QString& path)>;

// A plain listing of the folder's entries (opendir/readdir).
bool listDirectory(const QString& path);

// Tries "Library/Mail", "Library/Safari" and "Library/Messages" under `home` in this order:
// `unknown` when none exists (as anything: a plain file there exists too), `granted` as soon as
// one existing candidate can be listed, else `denied`. Probes afresh on every call; never throws.
FullDiskAccessStatus check(const QString& home, const DirectoryLister& lister = listDirectory);

} // namespace FullDiskAccessChecker
} // namespace drovenkel
