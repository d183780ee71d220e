/*
 * Converts hotspots one to one into display rows, with texts already localised and a dot colour
 * chosen by how recoverable the data is. The order of the input is kept, and no sorting or
 * filtering happens here.
 */
#include "ui/history/HotspotListModel.h"

#include "l10n/L10n.h"
#include "ui/design/UiText.h"
#include "ui/shared/HistoryText.h"

namespace drovenkel::HotspotListModel {

using R = DKColorRole;

DKColorRole recoverabilityRole(KnowledgeRecoverability recoverability)
{
    switch (recoverability) {
    case KnowledgeRecoverability::regenerates:
    case KnowledgeRecoverability::redownloadable: return R::success;
    case KnowledgeRecoverability::restorable: return R::warning;
    case KnowledgeRecoverability::userOwned:
    // Unknown data is coloured like the user's own: whatever is not known to come back counts as
    // the worst case.
    case KnowledgeRecoverability::unknown: break;
    }
    return R::danger;
}

std::vector<Row> rows(const std::vector<StorageHotspot>& hotspots)
{
    std::vector<Row> out;
    out.reserve(hotspots.size());
    for (const auto& h : hotspots) {
        out.push_back({h.objectDisplayName, L10n::hotspotRate(h.dailyRateBytes, UiText::locale()),
                       HistoryText::signedBytes(h.bytesAdded), HistoryText::relativeChange(h.relativeGrowth),
                       recoverabilityRole(h.recoverability), true});
    }
    // Rows start with a divider and the last one loses it, so three hotspots give true, true,
    // false. The check is needed because back() on an empty vector is undefined.
    if (!out.empty())
        out.back().dividerBelow = false;
    return out;
}

QString subtitle(qsizetype count)
{
    return HistoryText::plural(QStringLiteral("hotspot.subtitle"), count);
}

} // namespace drovenkel::HotspotListModel
