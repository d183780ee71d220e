#include "state/AppState.h"

#include "l10n/L10n.h"

namespace drovenkel {

void AppState::cleanBrowserCategory(const BrowserEntry& browser, bool heldWhileRunning, std::vector<CleanupItem> items,
                                    QString sourceID, QString categoryID, QString displayName,
                                    std::function<void(const CleanupOutcome&)> done)
{
    // Rescans after the removal in every case, so every browser screen shows what is left; the
    // saved results then hold what is left too, not the emptied entry the move left behind.
    const auto finish = [this, done](const CleanupOutcome& outcome) {
        rescanBrowsers([this, done, outcome] {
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
