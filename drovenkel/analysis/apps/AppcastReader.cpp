/*
 * Turns the bytes of an update feed into the one version worth offering. A single forward pass
 * over the XML collects an entry per closed item that names a version; a second step drops entries
 * whose channel or system limits do not fit and keeps the highest version left. The system version
 * comes in as text, for which currentSystemVersion gives a fitting value, so the choice itself
 * does not ask the running system.
 */
#include "analysis/apps/AppcastReader.h"

#include "analysis/apps/VersionComparator.h"

#include <QOperatingSystemVersion>
#include <QXmlStreamReader>

namespace drovenkel::AppcastReader {

namespace {

// Compared as views: a 5 MiB feed has tens of thousands of elements.
constexpr QLatin1StringView kItem("item");
constexpr QLatin1StringView kEnclosure("enclosure");
constexpr QLatin1StringView kMinimum("sparkle:minimumSystemVersion");
constexpr QLatin1StringView kMaximum("sparkle:maximumSystemVersion");
constexpr QLatin1StringView kChannel("sparkle:channel");

} // namespace

std::vector<AppcastFeedItem> items(const QByteArray& data)
{
    std::vector<AppcastFeedItem> found;
    QXmlStreamReader xml(data);
    // Element names are matched with their prefix, as written.
    xml.setNamespaceProcessing(false);
    bool inItem = false;
    std::optional<QString> version, minimum, maximum, channel;
    // The limit or channel element being read. It refers to one of the constants above and not
    // into the reader, whose names last only until the next token.
    std::optional<QLatin1StringView> captured;
    QString text;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::Invalid)
            break;
        if (token == QXmlStreamReader::StartElement) {
            const QStringView name = xml.qualifiedName();
            if (name == kItem) {
                inItem = true;
                // Values of the previous item must not carry over: an item without a limit of its
                // own would otherwise inherit the one before.
                version.reset();
                minimum.reset();
                maximum.reset();
                channel.reset();
            }
            if (!inItem)
                continue;
            if (name == kEnclosure && !xml.attributes().isEmpty()) {
                const QXmlStreamAttributes attributes = xml.attributes();
                // The first name in this list that is present wins, whatever the order in the tag:
                // with sparkle:version 210 and sparkle:shortVersionString 2.1, the item's version
                // is 2.1.
                for (const char* attribute : {"sparkle:shortVersionString", "sparkle:version", "version"}) {
                    bool present = false;
                    for (const QXmlStreamAttribute& a : attributes) {
                        if (a.qualifiedName() == QLatin1String(attribute)) {
                            version = a.value().toString();
                            present = true;
                            break;
                        }
                    }
                    if (present)
                        break;
                }
            } else if (name == kMinimum || name == kMaximum || name == kChannel) {
                captured = name == kMinimum ? kMinimum : name == kMaximum ? kMaximum : kChannel;
                text.clear();
            }
        } else if (token == QXmlStreamReader::Characters) {
            // The text of one element can arrive in several pieces, for example around a CDATA
            // block, so it is collected until the closing tag.
            if (captured)
                text += xml.text();
        } else if (token == QXmlStreamReader::EndElement) {
            const QStringView name = xml.qualifiedName();
            if (captured && *captured == name) {
                const QString trimmed = text.trimmed();
                // An empty limit is kept as an empty string, but an empty channel becomes none, so
                // the item passes the channel check.
                if (name == kMinimum)
                    minimum = trimmed;
                else if (name == kMaximum)
                    maximum = trimmed;
                else
                    channel = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
                captured.reset();
                text.clear();
            }
            if (name == kItem) {
                // An item whose enclosures gave no version is dropped, since there is nothing to
                // compare.
                if (version)
                    found.push_back({*version, minimum, maximum, channel});
                inItem = false;
            }
        }
    }
    return found;
}

std::optional<QString> newestAppcastVersion(const QByteArray& data, const QString& systemVersion,
                                            const QSet<QString>& allowedChannels)
{
    if (data.size() > kMaxFeedBytes)
        return std::nullopt;
    std::optional<AppcastFeedItem> best;
    for (const AppcastFeedItem& item : items(data)) {
        if (item.channel && !allowedChannels.contains(*item.channel))
            continue;
        // A system exactly at a limit passes: 14.0 meets both a minimum and a maximum of 14.0,
        // while 13.6 fails that minimum.
        if (item.minimumSystemVersion && VersionComparator::compare(systemVersion, *item.minimumSystemVersion) < 0)
            continue;
        if (item.maximumSystemVersion && VersionComparator::compare(systemVersion, *item.maximumSystemVersion) > 0)
            continue;
        if (!best || VersionComparator::compare(best->version, item.version) < 0)
            best = item;
    }
    return best ? std::optional<QString>(best->version) : std::nullopt;
}

QString currentSystemVersion()
{
    const QOperatingSystemVersion v = QOperatingSystemVersion::current();
    // Qt reports an unknown part as a negative number. It becomes 0, so 14.5 without a patch
    // number reads as 14.5.0.
    const auto part = [](int n) { return QString::number(n < 0 ? 0 : n); };
    return part(v.majorVersion()) + QLatin1Char('.') + part(v.minorVersion()) + QLatin1Char('.') + part(v.microVersion());
}

} // namespace drovenkel::AppcastReader
