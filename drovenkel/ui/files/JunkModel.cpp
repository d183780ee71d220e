#include "ui/files/JunkModel.h"

#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "l10n/SourceStatusText.h"
#include "state/AppState.h"

namespace drovenkel::JunkModel {

CleanupItem cleanupItem(const JunkItem& item)
{
    CleanupItem cleanup(item.url, item.size, PathGuard::Purpose::general, item.identity);
    cleanup.fromSavedResults = item.fromSavedResults;
    return cleanup;
}

Screen make(bool isDirectBuild, bool hasScan, const std::vector<JunkCategory>& categories,
            const std::vector<JunkCategoryStatus>& statuses, const QLocale& locale)
{
    Screen s;
    if (!isDirectBuild) {
        s.display = Display::notice;
        return s;
    }
    for (const auto& c : categories) {
        s.totalSize = saturatingAdd(s.totalSize, c.totalSize());
        s.itemCount += qint64(c.items.size());
    }
    // A category that could not be read must never pass for one that was clean.
    const L10nBundle bundle = L10n::bundle(locale);
    for (const auto& st : statuses)
        if (!st.status.isAvailable())
            s.unchecked.push_back({L10n::text(st.displayName, bundle), SourceStatusText::title(st.status, locale),
                                   SourceStatusText::reason(st.status, locale)});
    if (!categories.empty())
        s.display = Display::list;
    else if (!hasScan)
        s.display = Display::noScan;
    // No status (the junk analysis did not run in the scan shown), or no place it could read.
    else if (statuses.empty() || s.unchecked.size() == statuses.size())
        s.display = Display::notChecked;
    else if (!s.unchecked.empty())
        s.display = Display::partlyChecked;
    else
        s.display = Display::nothing;
    return s;
}

EmptyTexts uncheckedTexts(const Screen& screen, const QLocale& locale)
{
    const L10nBundle bundle = L10n::bundle(locale);
    if (screen.display == Display::partlyChecked)
        return {L10n::plural(QStringLiteral("junk.partial.title"), qint64(screen.unchecked.size()), bundle),
                L10n::text(QStringLiteral("junk.partial.subtitle"), bundle)};
    return {L10n::text(QStringLiteral("junk.notChecked.title"), bundle),
            L10n::text(screen.unchecked.empty() ? QStringLiteral("junk.notChecked.notRun")
                                                : QStringLiteral("junk.notChecked.unreadable"),
                       bundle)};
}

Screen make(const AppState& state)
{
    return make(state.services().isDirectBuild, state.lastScanDate().has_value(), state.junkCategories(),
                state.junkStatuses(), QLocale());
}

DKBadgeTone riskTone(RiskLevel level)
{
    switch (level) {
    case RiskLevel::low: return DKBadgeTone::success;
    case RiskLevel::medium: return DKBadgeTone::warning;
    case RiskLevel::high: return DKBadgeTone::danger;
    }
    return DKBadgeTone::neutral;
}

} // namespace drovenkel::JunkModel
