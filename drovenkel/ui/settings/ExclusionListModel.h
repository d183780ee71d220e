#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace drovenkel {

// What the exclusion editor makes of a typed path before anything is stored.
namespace ExclusionListModel {

struct Parsed {
    std::optional<QUrl> url;   // the folder to protect
    QString errorKey;          // why the text was refused (empty when it was not)
    bool needsConfirmation = false; // "/" or a folder that holds the last scan's root
};

// Trims the text, refuses control characters, a relative path and "~user", expands "~" and
// "~/…" to `home`, standardises ("." and ".." resolved, no trailing slash) and makes a file URL
// of the path as written (never parsed as a URL, so "#" and "%" stay part of the name). A path
// that would protect the whole scan asks first.
Parsed parse(const QString& text, const QString& home, const std::optional<QString>& scanRoot);

// Whether adding `path` (standardised) would leave nothing of `scanRoot` to scan.
bool coversScanRoot(const QString& path, const std::optional<QString>& scanRoot);

} // namespace ExclusionListModel
} // namespace drovenkel
