#include "state/AppState.h"

#include "l10n/L10n.h"

#include <algorithm>

namespace drovenkel {

void AppState::cleanBrowserCategory(const BrowserEntry& browser, const BrowserCleanupCategory& category, bool heldWhileRunning,
                                    std::vector<CleanupItem> items, QString sourceID, QString categoryID, QString displayName,
                                    std::function<void(const CleanupOutcome&)> done)
{
    BrowserCleanupResult result{browser.bundleID, browser.name, category.key, category.localizationKey, {}};
    // What an earlier clean-up of this category said no longer holds once it runs again.
    const auto sameCategory = [bundleID = result.bundleID, key = result.categoryKey](const BrowserCleanupResult& r) {
        return r.bundleID == bundleID && r.categoryKey == key;
    };
    if (std::any_of(m_browserCleanupResults.begin(), m_browserCleanupResults.end(), sameCategory))
        modifyBrowserCleanupResults([&](BrowserCleanupResultList& l) { l.erase(std::remove_if(l.begin(), l.end(), sameCategory), l.end()); });
    // Rescans after the removal in every case, so every browser screen shows what is left; the
    // saved results then hold what is left too, not the emptied entry the move left behind. An
    // outcome that left something behind is kept beside the new list, as the rescan may no
    // longer list what stayed; one that moved everything needs no word.
    const auto finish = [this, done, result, sameCategory](const CleanupOutcome& outcome) {
        rescanBrowsers([this, done, result, sameCategory, outcome] {
            const bool allMoved = outcome.failed.empty() && !outcome.trashed.empty();
            if (!allMoved || std::any_of(m_browserCleanupResults.begin(), m_browserCleanupResults.end(), sameCategory))
                modifyBrowserCleanupResults([&](BrowserCleanupResultList& l) {
                    l.erase(std::remove_if(l.begin(), l.end(), sameCategory), l.end());
                    if (allMoved)
                        return;
                    BrowserCleanupResult r = result;
                    r.outcome = outcome;
                    l.insert(l.begin(), std::move(r));
                });
            if (!outcome.trashed.empty())
                saveResultsAfterCleanup();
            if (done)
                done(outcome);
        });
    };
    auto probe = m_services.isBrowserRunning;
    runInBackground(
        this,
        [probe, browser, heldWhileRunning] {
            // Asked only for what a running browser would write back; a browser that cannot
            // be asked counts as running.
            return heldWhileRunning && (!probe || probe(browser));
        },
        [this, browser, items = std::move(items), sourceID, categoryID, displayName, finish](Outcome<bool> running) {
            if (!running.ok() || *running.value) {
                CleanupOutcome refused;
                const QString reason = L10n::text(QStringLiteral("browser.cleanup.refusedWhileRunning"),
                                                  L10n::bundle(localeForLanguage(m_languageCode)), {L10nArg(browser.name)});
                for (const auto& item : items)
                    refused.failed.push_back({item.url, reason});
                finish(refused);
                return;
            }
            performCleanup(items, sourceID, categoryID, displayName, finish);
        });
}

void AppState::rescanBrowsers(std::function<void()> done)
{
    const quint64 generation = ++m_browserRescanGeneration;
    auto scan = m_services.browserScan;
    runInBackground(
        this,
        [scan]() -> BrowserScanResults {
            if (!scan)
                throw ServiceUnavailableError(QStringLiteral("BrowserScanner"));
            return scan(TaskHandle::create());
        },
        [this, generation, done](Outcome<BrowserScanResults> out) {
            if (generation == m_browserRescanGeneration && out.ok()) {
                setBrowserStatus(out.value->status);
                setBrowserEntries(std::move(out.value->entries));
            }
            if (done)
                done();
        });
}

} // namespace drovenkel
