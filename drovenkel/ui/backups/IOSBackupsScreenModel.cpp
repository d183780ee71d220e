/*
 * Decides what the device backups screen shows, from plain values and without widgets or stored
 * state. The choice of content, error strip and start button is handed to shared on-demand
 * helpers, which get the entry list reduced to whether it has entries. The rest prepares the
 * results themselves: the notice about incomplete results, the total size, and the line of details
 * on a device.
 */
#include "ui/backups/IOSBackupsScreenModel.h"

#include "core/SaturatingMath.h"

#include <QHash>
#include <algorithm>

namespace drovenkel::IOSBackupsScreenModel {

// The last two arguments are this screen's own values for a search without backups and for an
// unavailable source; the shared helper chooses among them.
Content content(bool isDirectBuild, const std::vector<IOSBackupEntry>& entries, const OnDemandAnalysisState& state,
                const std::optional<SourceStatus>& status, bool hasCompletedBefore)
{
    return onDemandContent(isDirectBuild, !entries.empty(), state, status, hasCompletedBefore, Content::noBackups,
                           Content::sourceUnavailable);
}

bool showsErrorStrip(const std::vector<IOSBackupEntry>& entries, const OnDemandAnalysisState& state)
{
    return showsFailureOverResults(!entries.empty(), state);
}

std::optional<SourceStatus> partialResultStatus(const std::vector<IOSBackupEntry>& entries,
                                                const std::optional<SourceStatus>& status)
{
    // The order matters: `status` is tested for a value before it is read. With an empty list
    // there are no results to qualify, so nothing is returned even for an unavailable source.
    if (entries.empty() || !status || status->isAvailable())
        return std::nullopt;
    return status;
}

std::optional<QString> startButtonKey(const std::vector<IOSBackupEntry>& entries, const OnDemandAnalysisState& state)
{
    return onDemandStartKey(!entries.empty(), state, QStringLiteral("iosbackups.manual.action"));
}

qint64 totalSize(const std::vector<IOSBackupEntry>& entries)
{
    qint64 sum = 0;
    // Each negative size counts as zero, so it cannot reduce the sum: 5, -3 and 7 give 12. The
    // saturating addition keeps a huge total at the limit where plain signed addition would
    // overflow.
    for (const auto& e : entries)
        sum = saturatingAdd(sum, std::max<qint64>(e.size, 0));
    return sum;
}

QString deviceModelName(const QString& productType)
{
    // Built once, on the first call, and shared by later ones. Keys must match the identifier
    // exactly, including case and the comma.
    static const QHash<QString, QString> names{
        {QStringLiteral("iPhone14,2"), QStringLiteral("iPhone 13 Pro")},
        {QStringLiteral("iPhone14,3"), QStringLiteral("iPhone 13 Pro Max")},
        {QStringLiteral("iPhone14,4"), QStringLiteral("iPhone 13 mini")},
        {QStringLiteral("iPhone14,5"), QStringLiteral("iPhone 13")},
        {QStringLiteral("iPhone14,6"), QStringLiteral("iPhone SE (3rd gen)")},
        {QStringLiteral("iPhone14,7"), QStringLiteral("iPhone 14")},
        {QStringLiteral("iPhone14,8"), QStringLiteral("iPhone 14 Plus")},
        {QStringLiteral("iPhone15,2"), QStringLiteral("iPhone 14 Pro")},
        {QStringLiteral("iPhone15,3"), QStringLiteral("iPhone 14 Pro Max")},
        {QStringLiteral("iPhone15,4"), QStringLiteral("iPhone 15")},
        {QStringLiteral("iPhone15,5"), QStringLiteral("iPhone 15 Plus")},
        {QStringLiteral("iPhone16,1"), QStringLiteral("iPhone 15 Pro")},
        {QStringLiteral("iPhone16,2"), QStringLiteral("iPhone 15 Pro Max")},
        {QStringLiteral("iPhone17,1"), QStringLiteral("iPhone 16 Pro")},
        {QStringLiteral("iPhone17,2"), QStringLiteral("iPhone 16 Pro Max")},
        {QStringLiteral("iPhone17,3"), QStringLiteral("iPhone 16")},
        {QStringLiteral("iPhone17,4"), QStringLiteral("iPhone 16 Plus")},
        {QStringLiteral("iPad13,4"), QStringLiteral("iPad Pro 11\" (3rd gen)")},
        {QStringLiteral("iPad13,8"), QStringLiteral("iPad Pro 12.9\" (5th gen)")},
        {QStringLiteral("iPad14,3"), QStringLiteral("iPad Pro 11\" (4th gen)")},
        {QStringLiteral("iPad14,6"), QStringLiteral("iPad Pro 12.9\" (6th gen)")},
        {QStringLiteral("iPad14,8"), QStringLiteral("iPad Air (5th gen)")},
        {QStringLiteral("iPad14,9"), QStringLiteral("iPad Air 11\" (M2)")},
        {QStringLiteral("iPad14,10"), QStringLiteral("iPad Air 13\" (M2)")},
        {QStringLiteral("iPad16,3"), QStringLiteral("iPad Pro 11\" (M4)")},
        {QStringLiteral("iPad16,6"), QStringLiteral("iPad Pro 13\" (M4)")},
    };
    // The second argument is the fallback: "iPhone18,1" has no row and comes back unchanged, so a
    // newer device still shows something.
    return names.value(productType, productType);
}

// Version comes first, then model. An entry with only the type "iPhone18,1" gives just that text,
// because join sets the separator between parts and not around a single one.
QString detailLine(const IOSBackupEntry& entry)
{
    QStringList parts;
    if (entry.productVersion)
        parts << QStringLiteral("iOS ") + *entry.productVersion;
    if (entry.productType)
        parts << deviceModelName(*entry.productType);
    return parts.join(QStringLiteral(" \u00B7 "));
}

} // namespace drovenkel::IOSBackupsScreenModel
