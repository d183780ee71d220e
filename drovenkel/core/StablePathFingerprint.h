#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace drovenkel {

// A short stable name for a folder or a volume without UUID: the 32-bit FNV-1a hash of
// the URL's path (percent-decoded UTF-8, case kept, no trailing slash except for the root)
// as eight lower-case hexadecimal digits; "unknown" without a URL.
QString stablePathFingerprint(const std::optional<QUrl>& url);

} // namespace drovenkel
