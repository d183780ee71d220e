#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// One usable item of an application's update feed (an RSS document whose items carry
// "sparkle:" elements and attributes).
struct AppcastFeedItem {
    QString version; // as written in the feed
    std::optional<QString> minimumSystemVersion;
    std::optional<QString> maximumSystemVersion;
    std::optional<QString> channel;
};

// Reads update feeds from the network without trusting them: no external entities, a size
// cap, and items never closed (a cut-off or malformed feed) do not count. Text in CDATA
// blocks counts as text, so a channel or system limit written that way is not lost.
namespace AppcastReader {

constexpr qint64 kMaxFeedBytes = 8 * 1024 * 1024;

// The items completed before the end or the first error, in document order.
std::vector<AppcastFeedItem> items(const QByteArray& data);
// The newest version the feed offers to `systemVersion` on the allowed channels (an item with
// a channel needs it allowed; with the empty set only items without one count); the first of
// equal versions wins. Absent when none is left, or the feed is larger than the cap.
std::optional<QString> newestAppcastVersion(const QByteArray& data, const QString& systemVersion,
                                            const QSet<QString>& allowedChannels);
// The running system's version as "major.minor.patch".
QString currentSystemVersion();

} // namespace AppcastReader
} // namespace drovenkel
