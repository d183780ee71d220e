#include "core/StablePathFingerprint.h"

#include "core/StandardizedPath.h"

#include <cstdint>

namespace drovenkel {

QString stablePathFingerprint(const std::optional<QUrl>& url)
{
    if (!url)
        return QStringLiteral("unknown");
    const QString path = withoutTrailingSlash(url->path(QUrl::FullyDecoded));

    uint32_t hash = 2166136261u;
    const QByteArray bytes = path.toUtf8();
    for (const char c : bytes) {
        hash ^= static_cast<uint8_t>(c);
        hash *= 16777619u; // wraps modulo 2^32
    }
    return QStringLiteral("%1").arg(hash, 8, 16, QLatin1Char('0'));
}

} // namespace drovenkel
