#pragma once

#include "core/AppIdentityEnums.h"
#include "platform/ExpectedFile.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace drovenkel {

// One entry in the user's library that holds data of an installed application.
struct AppDataLocation {
    QString id;              // identity of the physical item (two paths to it share it)
    QString libraryCategory; // the library folder relative to home, e.g. "Library/Caches"
    QUrl path;
    qint64 size = 0; // allocated bytes below the entry
    AppDataAssociationQuality associationQuality = AppDataAssociationQuality::derivedName;
    // Named after a leading part of the identifier ("com.example", even "com"): such a folder
    // may hold the data of every application of that vendor, so it is never offered for
    // removal together with the application.
    bool isVendorWide = false;
    // What the analysis saw at the path; a removal goes only while the path still names it.
    std::optional<ExpectedFile> identity = std::nullopt;

    AppDataLocation() = default;
    // A missing id is derived from the path.
    AppDataLocation(std::optional<QString> id, QString libraryCategory, QUrl path, qint64 size,
                    AppDataAssociationQuality quality, bool isVendorWide = false);

    // Whether a removal sheet may select it before the user does: only an exact identifier
    // match that is not vendor-wide.
    bool isPreselectable() const
    {
        return associationQuality == AppDataAssociationQuality::exactBundleIdentifier && !isVendorWide;
    }

    // SHA-256 (lower-case hex) of the item's file identity ("device:inode" after resolving
    // links), or of the resolved path when the item cannot be looked at.
    static QString deriveID(const QUrl& path);

    bool operator==(const AppDataLocation&) const = default;
};

} // namespace drovenkel
