#pragma once

#include "core/ObservedFolder.h"

#include <QByteArray>
#include <QLocale>
#include <QUrl>
#include <functional>
#include <optional>

namespace drovenkel {

// What can go wrong reaching an observed folder; the texts are German sentences looked up in
// the user's language.
enum class ObservedFolderError { notFound, bookmarkInvalid, accessDenied, noPath };

QString errorDescription(ObservedFolderError error, const QLocale& locale = QLocale());

// Making and reaching observed folders. Synchronous, on the caller's thread; the record is
// changed in place and must not be shared with another thread meanwhile.
namespace ObservedFolderAccess {

// The platform's grants for user-chosen folders. Here a bookmark is the path itself and
// access needs no grant; the store build's grants are kept as calls.
struct Environment {
    bool isDirectBuild = true;
    std::function<std::optional<QByteArray>(const QUrl&)> createBookmark;
    // The folder and whether the bookmark is stale; none when it cannot be resolved.
    std::function<std::optional<std::pair<QUrl, bool>>(const QByteArray&)> resolveBookmark;
    std::function<bool(const QUrl&)> startAccess;
    std::function<void(const QUrl&)> stopAccess;
    std::function<VolumeIdentity(const QUrl&)> volumeIdentity;
};
Environment standardEnvironment();

// A new record for a folder just chosen: a bookmark only in the store build, the volume only
// when it is mounted, state `valid`.
ObservedFolder makeFolder(const QUrl& folder, FolderScanInterval interval, const Environment& environment = standardEnvironment());

// Work on the folder; it throws to fail.
using Work = std::function<void(const QUrl& folder)>;
// Reaches the folder (by its bookmark, else its last known path), runs the work and records
// the outcome: `stale` when the bookmark does not resolve or cannot be renewed, `denied` when
// access is refused or the work fails, `unknown` with neither bookmark nor path, else `valid`.
// Access granted for the work is always given back.
FolderAccessState withAccess(ObservedFolder& folder, const Work& work, const Environment& environment = standardEnvironment());

} // namespace ObservedFolderAccess
} // namespace drovenkel
