/*
 * Turns the fields of a similar-images scan into one plain Screen value, and builds the clean-up
 * item for a single picture of a group. The AppState overload of make reads the fields and passes
 * them to the other overload, which works from its arguments alone. That one settles the result in
 * a fixed order: not yet run, running, failed, cancelled, then finished with or without groups.
 * SimilarImagesView draws its screen from the value, and its rows call cleanupItem.
 */
#include "ui/files/SimilarImagesModel.h"

#include "l10n/DrovenkelErrorText.h"
#include "l10n/L10n.h"
#include "state/AppState.h"

namespace drovenkel::SimilarImagesModel {

using Kind = SimilarImagesScanProgress::Phase::Kind;

QString progressText(const SimilarImagesScanProgress& progress, const QLocale& locale)
{
    switch (progress.phase.kind()) {
    case Kind::collecting: return L10n::text(QStringLiteral("similarimages.progress.collecting"), L10n::bundle(locale));
    case Kind::analyzingImages: return L10n::similarImagesAnalyzing(progress.completed, progress.total, locale);
    case Kind::clustering: return L10n::text(QStringLiteral("similarimages.progress.clustering"), L10n::bundle(locale));
    // The three end states have no progress line, because results, failure and notes speak for
    // them.
    case Kind::done:
    case Kind::cancelled:
    case Kind::failed: return {};
    }
    return {};
}

Screen make(bool isScanning, bool hasRun, const std::optional<SimilarImagesScanProgress>& progress, size_t groupCount,
            const QLocale& locale)
{
    Screen s;
    s.isScanning = isScanning;
    s.hasProgress = progress.has_value();
    if (progress) {
        s.fraction = progress->fractionCompleted();
        s.progressText = progressText(*progress, locale);
    }
    if (!hasRun)
        return s;
    if (isScanning) {
        s.results = Results::scanning;
        return s;
    }
    const L10nBundle bundle = L10n::bundle(locale);
    // With no progress at hand the scan counts as done, so the group count alone decides between
    // groups and noGroups, and no notes are added.
    const Kind last = progress ? progress->phase.kind() : Kind::done;
    if (last == Kind::failed) {
        // A scan that broke off says why; it never passes for one that found nothing.
        s.results = Results::failed;
        const auto& failure = progress->phase.failure();
        // A typed failure is put into words first; without one, the phase's message serves as a
        // key into the bundle.
        s.failure = failure ? drovenkelErrorText(*failure, locale) : L10n::text(progress->phase.message(), bundle);
        return s;
    }
    if (last == Kind::cancelled) {
        s.results = Results::cancelled;
        return s;
    }
    s.results = groupCount > 0 ? Results::groups : Results::noGroups;
    if (progress && last == Kind::done) {
        // With 1200 qualified and a total of 1000, the note names 1000. The three notes are
        // independent and can appear together.
        if (progress->qualified > progress->total)
            s.notes << L10n::text(QStringLiteral("similarimages.result.moreInFolder"), bundle, {L10nArg(progress->total)});
        if (progress->timeBudgetExpired)
            s.notes << L10n::text(QStringLiteral("similarimages.result.partial"), bundle,
                                  {L10nArg(progress->completed), L10nArg(progress->total)});
        if (progress->unreadable > 0)
            s.notes << L10n::plural(QStringLiteral("similarimages.result.unreadable"), progress->unreadable, bundle);
    }
    return s;
}

Screen make(const AppState& state)
{
    return make(state.isScanningSimilarImages(), state.similarImagesHasRun(), state.similarImagesProgress(),
                state.similarImageGroups().size(), QLocale());
}

CleanupItem cleanupItem(const SimilarImageGroup& group, const SimilarImageEntry& entry)
{
    CleanupItem item(entry.url, entry.fileSize, PathGuard::Purpose::general, entry.identity);
    auto keep = std::make_shared<CleanupKeep>();
    // For pictures A, B and C, the item for A lists B and C as copies. The URL is compared besides
    // the id, so a file cannot vouch for its own removal.
    for (const SimilarImageEntry& other : group.members())
        if (other.id != entry.id && other.url != entry.url)
            keep->copies.push_back({other.url, other.identity, std::nullopt});
    item.keep = std::move(keep);
    return item;
}

} // namespace drovenkel::SimilarImagesModel
