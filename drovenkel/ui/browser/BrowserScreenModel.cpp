/*
 * Derives what the browser screens show from the entries passed in; it keeps no state of its own,
 * so the same input gives the same result. For the dashboard, figures() walks the entries once and
 * overviewCards() and detailCards() turn its sums into cards. The inline details get their facts
 * and storage rows straight from one entry. For the clean-up screen the categories are split by
 * safety, then given their confirmation texts, their hold while the browser runs, and the items to
 * clean. Figures points into the vector it was computed from, so that vector must stay alive and
 * unchanged while the figures are in use.
 */
#include "ui/browser/BrowserScreenModel.h"

#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "ui/design/CleanupActionModel.h"
#include "ui/design/UiText.h"

#include <algorithm>

namespace drovenkel::BrowserScreenModel {

namespace {

// Stands where there is no figure to show, so that "unknown" or "nothing" does not read as a
// measured zero.
const QString kDash = QStringLiteral("—");

// Looks the key up first and fills the arguments into the translated text, so word order is up to
// the translation.
QString fill(const QString& key, const std::vector<L10nArg>& args)
{
    return L10n::format(UiText::t(key), args);
}

// Plain digits without group separators: 1234 gives "1234".
QString number(qint64 n)
{
    return QString::number(n);
}

} // namespace

// The order of the checks decides: a build that is not direct shows the sandbox panel even if
// entries exist, and entries win over a missing scan date or a bad status. The date and the status
// matter for an empty list alone.
Content content(bool isDirectBuild, const std::vector<BrowserEntry>& entries, const std::optional<Date>& lastScanDate,
                const std::optional<SourceStatus>& status)
{
    if (!isDirectBuild)
        return Content::sandbox;
    if (!entries.empty())
        return Content::entries;
    if (!lastScanDate)
        return Content::empty;
    // No status after a scan: the scan did not look at the browsers.
    if (!SourceStatus::orNotChecked(status).isAvailable())
        return Content::unavailable;
    return Content::noResults;
}

// ---------------------------------------------------------------- dashboard

Figures figures(const std::vector<BrowserEntry>& entries, const std::optional<QSet<QString>>& running)
{
    // The raw pointers set below refer to elements of `entries`; a copy of the vector or a
    // reallocation would not carry them along.
    Figures f;
    f.installed = qint64(entries.size());
    qint64 largestTotal = 0;
    for (const auto& e : entries) {
        // The first entry flagged as default wins if several are.
        if (!f.defaultBrowser && e.isDefaultBrowser)
            f.defaultBrowser = &e;
        const qint64 total = e.storageBreakdown.totalBytes();
        // Sums of byte counts go through saturatingAdd because a plain + that overflows a qint64
        // is undefined behaviour.
        f.totalData = saturatingAdd(f.totalData, total);
        f.totalCache = saturatingAdd(f.totalCache, e.storageBreakdown.cacheBytes());
        f.totalExtensions += qint64(e.extensions.size());
        // Browsers with 0, 1 and 3 profiles add up to 1 + 1 + 3 = 5.
        f.totalProfiles += e.profiles.empty() ? 1 : qint64(e.profiles.size());
        // The null test takes the first entry even when its total is 0; after that the strict
        // comparison keeps the earlier of two equals. Totals 5, 9, 9 give the second entry.
        if (!f.largest || total > largestTotal) {
            f.largest = &e;
            largestTotal = total;
        }
        // Same rule as for the largest: with entries present this is set even if none of them has
        // an extension.
        if (!f.mostExtensions || e.extensions.size() > f.mostExtensions->extensions.size())
            f.mostExtensions = &e;
        f.sorted.push_back(&e);
    }
    // An empty set is an answer and gives 0, while no set leaves the figure unset. Ids that match
    // no entry do not count: entries a and b with a and x running give 1.
    if (running) {
        qint64 count = 0;
        for (const auto& e : entries)
            if (running->contains(e.bundleID))
                ++count;
        f.running = count;
    }
    // Orders the pointers and leaves the entries alone. The comparison must stay strict, as
    // std::stable_sort needs; totals 3, 8, 3 come out as 8, the first 3, the second 3.
    std::stable_sort(f.sorted.begin(), f.sorted.end(), [](const BrowserEntry* a, const BrowserEntry* b) {
        return a->storageBreakdown.totalBytes() > b->storageBreakdown.totalBytes();
    });
    return f;
}

// The braces fill Card by position: icon, value, label key, sublabel, tint, opensCleanup. The
// label stays a key, while value and sublabel are finished text. The data and cache cards are the
// two that open the clean-up.
std::vector<Card> overviewCards(const Figures& f)
{
    using R = DKColorRole;
    std::vector<Card> cards;
    cards.push_back({DKIcon::globe, number(f.installed), QStringLiteral("browser.dashboard.installed"),
                     f.defaultBrowser ? fill(QStringLiteral("browser.dashboard.default.label"), {f.defaultBrowser->name})
                                      : UiText::t("browser.dashboard.default.none"),
                     R::accent, false});
    cards.push_back({DKIcon::gauge, UiText::bytes(f.totalData), QStringLiteral("browser.dashboard.totalData"),
                     UiText::t("browser.dashboard.totalData.hint"), f.totalData > 0 ? R::warning : R::muted, true});
    cards.push_back({DKIcon::broom, UiText::bytes(f.totalCache), QStringLiteral("browser.dashboard.totalCache"),
                     UiText::t("browser.dashboard.totalCache.hint"), f.totalCache > 0 ? R::signal : R::muted, true});
    // The 0 stands in for tint and comparison; the tests on f.running itself keep unknown apart
    // from none. Unknown gives a dash and the "checking" text, 0 gives "0" and the "none" text, 2
    // gives "2" in the warning tint.
    const qint64 running = f.running.value_or(0);
    cards.push_back({DKIcon::apps, f.running ? number(running) : kDash, QStringLiteral("browser.dashboard.running"),
                     !f.running      ? UiText::t("browser.dashboard.running.checking")
                     : running > 0 ? UiText::t("browser.dashboard.running.hint")
                                     : UiText::t("browser.dashboard.running.none"),
                     running > 0 ? R::warning : R::muted, false});
    return cards;
}

// The two pointers read here are null just when figures() got no entries, and the cards then show
// dashes.
std::vector<Card> detailCards(const Figures& f)
{
    using R = DKColorRole;
    std::vector<Card> cards;
    // The value counts across browsers and the sublabel names one: with 4 and 7 extensions the
    // card says 11 and the sublabel gets the second browser with 7.
    cards.push_back({DKIcon::package, number(f.totalExtensions), QStringLiteral("browser.dashboard.extensions"),
                     f.mostExtensions ? fill(QStringLiteral("browser.dashboard.extensions.most"),
                                             {f.mostExtensions->name, qint64(f.mostExtensions->extensions.size())})
                                      : kDash,
                     f.totalExtensions > 0 ? R::accent : R::muted, false});
    // A single browser counts at least one profile, so the accent starts at two.
    cards.push_back({DKIcon::apps, number(f.totalProfiles), QStringLiteral("browser.dashboard.profiles"),
                     UiText::t("browser.dashboard.profiles.hint"), f.totalProfiles > 1 ? R::accent : R::muted, false});
    cards.push_back({DKIcon::file, f.largest ? UiText::bytes(f.largest->storageBreakdown.totalBytes()) : kDash,
                     QStringLiteral("browser.dashboard.largest"), f.largest ? f.largest->name : kDash, R::muted, false});
    return cards;
}

QString engineText(BrowserEntry::EngineType engine)
{
    // The switch has no default label, which lets compilers warn when an engine is added without a
    // name here.
    switch (engine) {
    case BrowserEntry::EngineType::webkit: return QStringLiteral("WebKit");
    case BrowserEntry::EngineType::chromium: return QStringLiteral("Chromium");
    case BrowserEntry::EngineType::gecko: return QStringLiteral("Gecko");
    case BrowserEntry::EngineType::unknown: break;
    }
    return kDash;
}

DKBadgeTone engineTone(BrowserEntry::EngineType engine)
{
    return engine == BrowserEntry::EngineType::unknown ? DKBadgeTone::neutral : DKBadgeTone::accent;
}

RowCells rowCells(const BrowserEntry& entry)
{
    const qint64 total = entry.storageBreakdown.totalBytes();
    const qint64 cache = entry.storageBreakdown.cacheBytes();
    RowCells c;
    // A total or cache of 0 becomes the muted dash, not a size of zero.
    c.data = total > 0 ? Cell{UiText::bytes(total), false} : Cell{kDash, true};
    c.cache = cache > 0 ? Cell{UiText::bytes(cache), false} : Cell{kDash, true};
    c.extensions = entry.extensions.empty() ? Cell{kDash, true} : Cell{number(qint64(entry.extensions.size())), false};
    // Shows 1 for an empty list, never the dash, so the rows add up to the profile total in
    // figures().
    c.profiles = Cell{entry.profiles.empty() ? QStringLiteral("1") : number(qint64(entry.profiles.size())), false};
    return c;
}

// ---------------------------------------------------------------- inline details

QString tabTitleKey(Tab tab)
{
    switch (tab) {
    case Tab::overview: return QStringLiteral("browser.detail.tab.overview");
    case Tab::profiles: return QStringLiteral("browser.detail.tab.profiles");
    case Tab::extensions: return QStringLiteral("browser.detail.tab.extensions");
    case Tab::storage: return QStringLiteral("browser.detail.tab.storage");
    }
    // Reached only by a value outside the four tabs; the switch needs it to return something.
    return {};
}

// Version and path are left out when missing, not shown as a dash, so the list has five to seven
// facts and a caller cannot rely on fixed positions. Whether the browser runs is not read from the
// entry; the caller passes it.
std::vector<Fact> generalFacts(const BrowserEntry& entry, bool running)
{
    std::vector<Fact> facts;
    facts.push_back({QStringLiteral("browser.detail.name"), entry.name});
    if (entry.version)
        facts.push_back({QStringLiteral("browser.detail.version"), *entry.version});
    facts.push_back({QStringLiteral("browser.detail.vendor"), entry.vendor});
    facts.push_back({QStringLiteral("browser.detail.engine"), engineText(entry.engineType)});
    if (entry.appURL)
        facts.push_back({QStringLiteral("browser.detail.path"), entry.appURL->toLocalFile()});
    facts.push_back({QStringLiteral("browser.detail.default"),
                     UiText::t(entry.isDefaultBrowser ? "browser.detail.default.yes" : "browser.detail.default.no")});
    facts.push_back({QStringLiteral("browser.detail.running"),
                     UiText::t(running ? "browser.detail.running.yes" : "browser.detail.running.no")});
    return facts;
}

// Total and cache are listed even at zero; website data and cookies join from one byte on, so
// there are two to four lines.
std::vector<Fact> storageSummary(const BrowserEntry& entry)
{
    const auto& b = entry.storageBreakdown;
    std::vector<Fact> facts{{QStringLiteral("browser.detail.storage.total"), UiText::bytes(b.totalBytes())},
                            {QStringLiteral("browser.detail.storage.cache"), UiText::bytes(b.cacheBytes())}};
    if (b.websiteData >= 1)
        facts.push_back({QStringLiteral("browser.detail.storage.websitedata"), UiText::bytes(b.websiteData)});
    if (b.cookies >= 1)
        facts.push_back({QStringLiteral("browser.cleanup.cookies"), UiText::bytes(b.cookies)});
    return facts;
}

std::vector<StorageRow> storageRows(const BrowserStorageBreakdown& b)
{
    // This table fixes both the order of the rows and which kinds carry the warning flag. With
    // httpCache 0, cookies 10 and other 5, the result is cookies with the warning, then other
    // without it.
    const StorageRow all[] = {
        {QStringLiteral("browser.cleanup.httpCache"), b.httpCache, false},
        {QStringLiteral("browser.cleanup.codeCache"), b.codeCache, false},
        {QStringLiteral("browser.cleanup.gpuCache"), b.gpuCache, false},
        {QStringLiteral("browser.cleanup.cookies"), b.cookies, true},
        {QStringLiteral("browser.cleanup.localStorage"), b.localStorage, true},
        {QStringLiteral("browser.cleanup.indexedDB"), b.indexedDB, true},
        {QStringLiteral("browser.cleanup.serviceWorkers"), b.serviceWorkers, true},
        {QStringLiteral("browser.cleanup.websiteData"), b.websiteData, true},
        {QStringLiteral("browser.cleanup.sessions"), b.sessions, true},
        {QStringLiteral("browser.detail.storage.other"), b.other, false},
    };
    std::vector<StorageRow> rows;
    for (const auto& r : all)
        if (r.bytes >= 1)
            rows.push_back(r);
    return rows;
}

std::vector<BrowserExtension> sortedExtensions(const BrowserEntry& entry)
{
    // Sorts a copy, so the entry keeps its scan order. The comparison is case-sensitive: "Zoom"
    // comes before "adblock", as capital letters have lower code units.
    std::vector<BrowserExtension> out = entry.extensions;
    std::stable_sort(out.begin(), out.end(),
                     [](const BrowserExtension& a, const BrowserExtension& b) { return QString::compare(a.name, b.name) < 0; });
    return out;
}

bool showsExtensionsNotScanned(const BrowserEntry& entry)
{
    // For Chromium an empty list means there are none; for another engine it is reported as not
    // scanned. One listed extension makes this false whatever the engine.
    return entry.extensions.empty() && entry.engineType != BrowserEntry::EngineType::chromium;
}

// ---------------------------------------------------------------- clean-up screen

std::vector<BrowserCleanupCategory> safeCategories(const BrowserEntry& entry)
{
    // With cautionCategories() this splits the categories of more than zero bytes: such a category
    // lands in exactly one of the two lists, and one with an estimate of zero or less in neither.
    // The entry's order is kept.
    std::vector<BrowserCleanupCategory> out;
    for (const auto& c : entry.cleanupCategories)
        if (c.isSafe && c.estimatedSize > 0)
            out.push_back(c);
    return out;
}

std::vector<BrowserCleanupCategory> cautionCategories(const BrowserEntry& entry)
{
    // Must keep the same size test as safeCategories(), or a category could drop out of both
    // groups or show up empty.
    std::vector<BrowserCleanupCategory> out;
    for (const auto& c : entry.cleanupCategories)
        if (!c.isSafe && c.estimatedSize > 0)
            out.push_back(c);
    return out;
}

qint64 dataTotal(const BrowserEntry& entry)
{
    return entry.storageBreakdown.totalBytes();
}

QString dataLine(const BrowserEntry& entry)
{
    const qint64 total = dataTotal(entry);
    if (total < 1)
        return UiText::t("browser.data.empty");
    return fill(QStringLiteral("browser.data.size"), {UiText::bytes(total)});
}

QString emptyNote(const BrowserEntry& entry)
{
    // A total of 0 says there is no data; a total of 500 bytes with no category listed says there
    // is nothing to clean.
    return UiText::t(dataTotal(entry) < 1 ? "browser.data.empty" : "browser.data.nothingToClean");
}

std::vector<CleanupItem> makeItems(const BrowserCleanupCategory& category)
{
    std::vector<CleanupItem> items;
    // Must come before the division below, which would otherwise divide by zero.
    if (category.paths.empty())
        return items;
    // A negative estimate counts as 0. The division rounds down: 100 bytes over 3 paths give 33
    // each, so the items may add up to a little less than the category's estimate.
    const qint64 share = std::max<qint64>(category.estimatedSize, 0) / qint64(category.paths.size());
    for (size_t i = 0; i < category.paths.size(); ++i) {
        // Identities belong to paths by index. The list may be shorter than the paths, and a path
        // without one gets none.
        items.emplace_back(category.paths[i], share, PathGuard::Purpose::general,
                           i < category.identities.size() ? category.identities[i] : std::nullopt);
        items.back().fromSavedResults = category.fromSavedResults;
    }
    return items;
}

QString categoryName(const BrowserCleanupCategory& category)
{
    return UiText::t(category.localizationKey);
}

Identifiers cleanupIdentifiers(const BrowserEntry& entry, const BrowserCleanupCategory& category)
{
    // For bundle id "b1" and key "cookies" the source is "browser.b1.cookies" and the category
    // "browser.cookies", so the first tells browsers apart and the second is the same for all of
    // them.
    return {QStringLiteral("browser.") + entry.bundleID + QLatin1Char('.') + category.key,
            QStringLiteral("browser.") + category.key, entry.name + QStringLiteral(" – ") + categoryName(category)};
}

QString confirmationTitle(const BrowserEntry& entry, const BrowserCleanupCategory& category)
{
    return fill(QStringLiteral("browser.confirm.category.title"),
                {entry.name, categoryName(category), UiText::bytes(category.estimatedSize)});
}

QString confirmationMessage(const BrowserEntry& entry, const BrowserCleanupCategory& category, bool running)
{
    // Builds paragraphs with a blank line between them: what goes, what is kept, then the two
    // warnings where they apply. A caution category of a running browser that has other data gives
    // four.
    QStringList lines;
    lines << UiText::t("browser.confirm.deleting") + QLatin1Char(' ') + UiText::bytes(category.estimatedSize);
    QStringList kept;
    // Names the browser's other categories by key, leaving out those without data.
    for (const auto& c : entry.cleanupCategories)
        if (c.key != category.key && c.estimatedSize > 0)
            kept << categoryName(c);
    if (!kept.isEmpty())
        lines << UiText::t("browser.confirm.keeping") + QStringLiteral(": ") + kept.join(QStringLiteral(", "));
    if (running)
        lines << UiText::t("browser.confirm.running.warning");
    if (!category.isSafe)
        lines << UiText::t("browser.confirm.caution.warning");
    return lines.join(QStringLiteral("\n\n"));
}

// The one place that ties the hold to safety: heldReason() uses it for the row and
// BrowserView::clean() passes it on with the clean-up, so both follow the same rule.
bool isHeldWhileRunning(const BrowserCleanupCategory& category)
{
    return !category.isSafe;
}

std::optional<QString> heldReason(const BrowserEntry& entry, const BrowserCleanupCategory& category, bool running)
{
    // Two ways lead to a hold: the category's own flag, which counts whatever `running` says, or a
    // running browser with a caution category. A safe category without the flag stays on offer
    // while the browser runs.
    if (!category.heldWhileRunning && !(running && isHeldWhileRunning(category)))
        return std::nullopt;
    return fill(QStringLiteral("browser.cleanup.heldWhileRunning"), {entry.name});
}

CleanupReport cleanupReport(const BrowserCleanupResult& result)
{
    const CleanupOutcome& o = result.outcome;
    CleanupReport r;
    r.bundleID = result.bundleID;
    r.categoryKey = result.categoryKey;
    // Taken from the result alone, so the title can be built when the entry is no longer in the
    // state.
    r.title = result.browserName + QStringLiteral(" – ") + UiText::t(result.categoryLocalizationKey);
    // Only what stayed: that nothing moved, said plainly, or how many items stayed.
    const auto stayed = static_cast<qint64>(o.failed.size());
    // With 3 items trashed and 2 failed the text counts the 2 that stayed; with none trashed it
    // says the clean-up failed and gives no count.
    r.summary = o.trashed.empty() ? UiText::t("browser.clean.failed")
                                  : L10n::plural(QStringLiteral("browser.clean.stayed"), stayed, UiText::locale());
    r.reasons = CleanupActionModel::failureLines(o);
    return r;
}

} // namespace drovenkel::BrowserScreenModel
