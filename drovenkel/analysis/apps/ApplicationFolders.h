#pragma once

#include "platform/DirectoryAccess.h"

#include <QString>
#include <QStringList>
#include <vector>

namespace drovenkel {

// What one application folder holds, as the inventory and the collection of installed
// bundle identifiers read it: its direct entries (hidden ones skipped, links listed as they
// are) and the application bundles ("*.app", extension compared exactly) among them and in
// its ordinary subfolders (such as "Utilities" or a vendor's folder), so that no installed
// application's data can later pass for the remnant of a removed one.
struct ApplicationFolderListing {
    static constexpr int kMaxSubfolderDepth = 3;

    QString folder;
    bool exists = false;     // something is at the path (links followed)
    bool listed = false;     // the folder itself could be listed
    int errorNumber = 0;     // why it could not be listed
    QStringList entries;     // paths of the direct entries, in listing order
    QStringList bundles;     // paths of the bundles: direct ones first, then those below
    int unreadableSubfolders = 0;

    // The system's description of the listing error; "—" when there was none.
    QString errorText() const;

    // Subfolders are entered only when they are real folders (not links, not packages, not
    // hidden), at most `kMaxSubfolderDepth` levels below the folder.
    static ApplicationFolderListing read(const QString& folder, DirectoryAccess& access);
    // The file-name test: the extension is exactly "app" and the name is not hidden.
    static bool isApplicationName(const QString& name);
};

} // namespace drovenkel
