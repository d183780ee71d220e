/*
 * Sorts a flat list of recommendations into graded panels ready to be drawn. panels() walks a
 * fixed table of grades, gathers each grade's rows, orders them and writes the subtitle, calling
 * totalSize() for the grade without fixed wording. Nothing is kept between calls.
 */
#include "ui/history/RecommendationsModel.h"

#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "ui/design/UiText.h"
#include "ui/shared/RecommendationOrdering.h"

namespace drovenkel::RecommendationsModel {

qint64 totalSize(const std::vector<Recommendation>& recommendations)
{
    // A negative size counts as 0 and can't shrink the total: 5, -3 and 7 give 12.
    qint64 sum = 0;
    for (const auto& r : recommendations)
        sum = saturatingAdd(sum, std::max<qint64>(0, r.size()));
    return sum;
}

std::vector<Panel> panels(const std::vector<Recommendation>& recommendations, const UserProfilePreferences& preferences)
{
    std::vector<Panel> out;
    // The table's order is the order of the panels; a null subtitleKey asks for a computed
    // subtitle.
    const struct {
        RecommendationPriority priority;
        const char* titleKey;
        const char* subtitleKey;
    } grades[] = {
        {RecommendationPriority::high, "Sicher freigeben", nullptr},
        {RecommendationPriority::medium, "Prüfen empfohlen", "Mittlerer Nutzen oder mittleres Risiko"},
        {RecommendationPriority::low, "Nicht empfohlen", "Geringer Nutzen oder hohes Risiko"},
    };
    for (const auto& g : grades) {
        Panel p;
        p.priority = g.priority;
        p.titleKey = QString::fromUtf8(g.titleKey);
        p.prominent = g.priority == RecommendationPriority::high;
        for (const auto& r : recommendations)
            if (r.priority() == g.priority)
                p.rows.push_back(r);
        if (p.rows.empty())
            continue;
        if (preferences.hasTagFocus())
            sortRecommendationsByProfile(p.rows, preferences.primaryProfile, preferences.interests);
        // The computed line adds up this panel's own rows, so it has to follow the loop that fills
        // them.
        p.subtitle = g.subtitleKey ? UiText::t(QString::fromUtf8(g.subtitleKey))
                                   : L10n::topRecommendationsSubtitle(UiText::bytes(totalSize(p.rows)), UiText::locale());
        out.push_back(std::move(p));
    }
    return out;
}

} // namespace drovenkel::RecommendationsModel
