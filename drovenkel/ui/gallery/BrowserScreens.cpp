/*
 * Fills an AppState with made-up browser data and builds the widgets the screenshot program
 * pictures from it. scannedBrowsers lays the base, a finished scan with disk figures and four
 * browser entries; cleanedAndRefused and both gallery builders start from it. Some of them pick
 * entries by position, Chrome first and Vivaldi third, so the order of that list matters to them.
 * The store-build gallery fills a second AppState that lives inside its host widget, which ties
 * the lifetime of the views to that state.
 */
#include "ui/gallery/BrowserScreens.h"

#include "l10n/L10n.h"
#include "platform/SettingsStore.h"
#include "state/AppState.h"
#include "ui/browser/BrowserDashboardView.h"
#include "ui/browser/BrowserInlineDetails.h"
#include "ui/browser/BrowserView.h"
#include "ui/developer/DeveloperView.h"
#include "ui/design/UiText.h"
#include "ui/registry/ScreenshotCommon.h"

#include <QAbstractButton>
#include <QVBoxLayout>

namespace drovenkel::BrowserScreens {

namespace {

using ScreenshotCommon::kHome;
using ScreenshotCommon::MB;
using ScreenshotCommon::kScanDate;
using ScreenshotCommon::home;

// The folder is relative to the fixtures' home, and the key also ends the localization key:
// "httpCache" gives "browser.cleanup.httpCache". Each category gets exactly one path, which
// cleanedAndRefused relies on when it reads paths[0].
BrowserCleanupCategory category(const QString& key, qint64 size, bool safe, const QString& folder)
{
    BrowserCleanupCategory c;
    c.key = key;
    c.localizationKey = QStringLiteral("browser.cleanup.") + key;
    c.estimatedSize = size;
    c.isSafe = safe;
    c.paths = {home(folder)};
    return c;
}

// The folder is joined from base and dir: ".config/google-chrome" and "Default" give
// ".config/google-chrome/Default" under home. Last use counts back from the current time, not from
// kScanDate, so 0.2 days means 17280 seconds ago. Without daysAgo the date is not set at all.
BrowserProfile profile(const QString& dir, const QString& name, qint64 size, std::optional<double> daysAgo, qint64 extensions,
                       const QString& base)
{
    BrowserProfile p;
    p.directoryName = dir;
    p.displayName = name;
    p.profileDir = home(base + QLatin1Char('/') + dir);
    p.totalSize = size;
    if (daysAgo)
        p.lastUsedDate = Date::now().addingSeconds(-86400.0 * *daysAgo);
    p.extensionCount = extensions;
    return p;
}

BrowserExtension extension(const QString& id, const QString& name, const QString& version, std::optional<QString> developer,
                           qint64 size, bool store)
{
    BrowserExtension x;
    x.extensionID = id;
    x.name = name;
    x.version = version;
    x.developer = std::move(developer);
    x.installSize = size;
    x.isFromStore = store;
    return x;
}

} // namespace

void scannedBrowsers(AppState& state)
{
    state.setLastScanDate(kScanDate);
    state.setLastScanRoot(QUrl::fromLocalFile(kHome));
    state.setScanPhase(ScanPhase::Kind::complete);
    // The disk the scan measured, as every scan does: the header shows what it holds.
    state.setTotalDiskCapacity(512110190592);
    state.setAvailableDiskSpace(187300000000);

    BrowserEntry chrome;
    chrome.name = QStringLiteral("Google Chrome");
    chrome.bundleID = QStringLiteral("com.google.Chrome");
    chrome.vendor = QStringLiteral("Google");
    chrome.version = QStringLiteral("131.0.6778.86");
    chrome.appURL = QUrl::fromLocalFile(QStringLiteral("/opt/google/chrome"));
    chrome.engineType = BrowserEntry::EngineType::chromium;
    chrome.isInstalled = true;
    chrome.isDefaultBrowser = true;
    const QString chromeBase = QStringLiteral(".config/google-chrome");
    // A label that took the second name as rich text would swallow "<Büro>" as a tag. The
    // extension counts 3, 1 and 0 add up to the four extensions below.
    chrome.profiles = {profile(QStringLiteral("Default"), QStringLiteral("Anna"), 1450 * MB, 0.2, 3, chromeBase),
                       profile(QStringLiteral("Profile 2"), QStringLiteral("Arbeit <Büro>"), 620 * MB, 9, 1, chromeBase),
                       profile(QStringLiteral("Profile 3"), QStringLiteral("Test"), 40 * MB, std::nullopt, 0, chromeBase)};
    // Edge cases of an extension row: a name that starts with an HTML tag, a missing developer, a
    // size of zero, one not from the store. The lower-case "adblock" tells sort orders apart:
    // before "Bitwarden" when case is ignored, after it by code point.
    chrome.extensions = {extension(QStringLiteral("a1"), QStringLiteral("uBlock Origin"), QStringLiteral("1.61.0"),
                                   QStringLiteral("Raymond Hill"), 4 * MB, true),
                         extension(QStringLiteral("a2"), QStringLiteral("<img src=x>Notes"), QStringLiteral("0.3"), std::nullopt, 0, false),
                         extension(QStringLiteral("a3"), QStringLiteral("Bitwarden"), QStringLiteral("2024.11.1"),
                                   QStringLiteral("Bitwarden Inc."), 18 * MB, true),
                         extension(QStringLiteral("a4"), QStringLiteral("adblock"), QStringLiteral("5.2"), std::nullopt, 2 * MB, true)};
    // The values go to the fields in the order the struct declares them, so a field inserted there
    // shifts the later ones. The categories below repeat some of them, such as 830 MB for the HTTP
    // cache; change both together.
    chrome.storageBreakdown = {830 * MB, 210 * MB, 44 * MB, 12 * MB, 38 * MB, 420 * MB, 96 * MB, 0, 23 * MB, 390 * MB};
    // The HTTP cache has to stay first, since cleanedAndRefused takes cleanupCategories[0].
    chrome.cleanupCategories = {category(QStringLiteral("httpCache"), 830 * MB, true, chromeBase + QStringLiteral("/Default/Cache")),
                                category(QStringLiteral("codeCache"), 210 * MB, true, chromeBase + QStringLiteral("/Default/Code Cache")),
                                category(QStringLiteral("gpuCache"), 44 * MB, true, chromeBase + QStringLiteral("/Default/GPUCache")),
                                category(QStringLiteral("cookies"), 12 * MB, false, chromeBase + QStringLiteral("/Default/Cookies")),
                                category(QStringLiteral("indexedDB"), 420 * MB, false, chromeBase + QStringLiteral("/Default/IndexedDB")),
                                category(QStringLiteral("sessions"), 23 * MB, false, chromeBase + QStringLiteral("/Default/Sessions"))};

    BrowserEntry firefox;
    firefox.name = QStringLiteral("Firefox");
    firefox.bundleID = QStringLiteral("org.mozilla.firefox");
    firefox.vendor = QStringLiteral("Mozilla");
    firefox.version = QStringLiteral("133.0");
    firefox.engineType = BrowserEntry::EngineType::gecko;
    firefox.isInstalled = true;
    firefox.profiles = {profile(QStringLiteral("abcd.default-release"), QStringLiteral("default-release"), 910 * MB, 1, 0,
                                QStringLiteral(".mozilla/firefox"))};
    // These add up to the 910 MB of the one profile: 640 + 8 + 180 + 4 + 78.
    firefox.storageBreakdown = {640 * MB, 0, 0, 8 * MB, 0, 0, 0, 180 * MB, 4 * MB, 78 * MB};
    firefox.cleanupCategories = {category(QStringLiteral("httpCache"), 640 * MB, true, QStringLiteral(".cache/mozilla/firefox")),
                                 category(QStringLiteral("websiteData"), 180 * MB, false, QStringLiteral(".mozilla/firefox/storage"))};

    BrowserEntry vivaldi;
    vivaldi.name = QStringLiteral("Vivaldi");
    vivaldi.bundleID = QStringLiteral("com.vivaldi.Vivaldi");
    vivaldi.vendor = QStringLiteral("Vivaldi Technologies");
    vivaldi.engineType = BrowserEntry::EngineType::chromium;
    vivaldi.storageBreakdown.cookies = 3 * MB;
    vivaldi.cleanupCategories = {category(QStringLiteral("cookies"), 3 * MB, false, QStringLiteral(".config/vivaldi/Default/Cookies"))};

    // The sparse case: installed, but of unknown engine and without version, profiles, storage or
    // categories. It stays last, because cleanedAndRefused reaches it through entries.back().
    BrowserEntry other;
    other.name = QStringLiteral("Nischenbrowser");
    other.bundleID = QStringLiteral("org.example.niche");
    other.vendor = QStringLiteral("Example");
    other.engineType = BrowserEntry::EngineType::unknown;
    other.isInstalled = true;

    state.setBrowserStatus(SourceStatus::available());
    state.setBrowserEntries({chrome, firefox, vivaldi, other});
}

QWidget* openRowGallery(AppState& state, int tab, QWidget* parent)
{
    scannedBrowsers(state);
    auto* host = new QWidget(parent);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(24, 24, 24, 24);
    if (tab == 0) {
        // The dashboard with the row open, as the user meets it.
        auto* view = new BrowserDashboardView(state, host);
        column->addWidget(view);
        if (auto* details = view->detailsButton(QStringLiteral("com.google.Chrome")))
            details->click();
        // Rebuilt before the height is read, as the size hint has to count the opened row.
        view->rebuild();
        // The picture is as tall as the content, as the scrolling pane would show it.
        view->setMinimumHeight(view->sizeHint().height());
        return host;
    }
    // The other tabs as the panel shows them under the row.
    auto* details = new BrowserInlineDetails(state.browserEntries().front(), false, host);
    // The cast checks nothing and 0 was handled above, so the caller must pass 1 to 3.
    details->selectTab(static_cast<BrowserScreenModel::Tab>(tab));
    column->addWidget(details);
    column->addStretch(1);
    return host;
}

void cleanedAndRefused(AppState& state)
{
    scannedBrowsers(state);
    // A copy: the state sees none of the changes below until setBrowserEntries.
    auto entries = state.browserEntries();
    // Chrome's HTTP caches of two profiles: one moved, the other changed after the scan and
    // stayed, so the rescan still lists it.
    BrowserEntry& chrome = entries[0];
    BrowserCleanupCategory& cache = chrome.cleanupCategories[0];
    // Taken before cache.paths is overwritten, because the outcome still names the moved folder.
    const QUrl movedCache = cache.paths[0];
    const QUrl keptCache = home(QStringLiteral(".config/google-chrome/Profile 2/Cache"));
    cache.paths = {keptCache};
    // The scanned 830 MB split into these 120 MB that stayed and the 710 MB reported as freed. The
    // breakdown gets the same figure so that it keeps agreeing with the category.
    cache.estimatedSize = 120 * MB;
    chrome.storageBreakdown.httpCache = cache.estimatedSize;
    CleanupOutcome partly;
    partly.trashed = {movedCache};
    partly.failed = {{keptCache, L10n::format(UiText::t("\"%@\" hat sich seit der Analyse geändert."), {keptCache.fileName()})}};
    partly.bytesFreed = 710 * MB;
    // Vivaldi's cookies file became a link: refused, and the rescan no longer lists Vivaldi,
    // which holds nothing else.
    const BrowserEntry vivaldi = entries[2];
    // Entry and category are copied, since the erase removes them from the list while the results
    // at the end still read their names and keys.
    const BrowserCleanupCategory cookies = vivaldi.cleanupCategories[0];
    entries.erase(entries.begin() + 2);
    CleanupOutcome refused;
    refused.failed = {{cookies.paths[0], UiText::t("Symbolischer Link")}};
    // Data that no category takes in: the card says so below its total.
    entries.back().storageBreakdown.other = 12 * MB;
    state.setBrowserEntries(entries);
    // Each result carries its own browser name and localization key, so Vivaldi's refusal can be
    // told although its entry is gone.
    state.setBrowserCleanupResults({{vivaldi.bundleID, vivaldi.name, cookies.key, cookies.localizationKey, refused},
                                    {chrome.bundleID, chrome.name, cache.key, cache.localizationKey, partly}});
}

void browsersNotHere(AppState& state)
{
    state.setLastScanDate(kScanDate);
    state.setLastScanRoot(QUrl::fromLocalFile(kHome));
    state.setScanPhase(ScanPhase::Kind::complete);
    // The disk the scan measured, as every scan does: the header shows what it holds.
    state.setTotalDiskCapacity(512110190592);
    state.setAvailableDiskSpace(187300000000);
    // The list is emptied along with the status, so a state filled earlier does not keep browsers
    // beside a status that says there are none.
    state.setBrowserStatus(SourceStatus::notOnThisSystem(QStringLiteral("source.reason.noBrowserData")));
    state.setBrowserEntries({});
}

namespace {

// The views read the build from their state's services, so the notices get a store-build state
// of their own; the views go before the state they read.
class StoreBuildHost : public QWidget {
public:
    // Members are initialised in the order of their declaration, so withLanguage writes into a
    // finished m_defaults just before m_state is built on it. With the two declarations swapped,
    // the state would get a store that does not exist yet.
    StoreBuildHost(const AppServices& services, const QString& languageCode, QWidget* parent)
        : QWidget(parent), m_defaults(QString()), m_state(withLanguage(m_defaults, languageCode), services)
    {
    }
    // QWidget deletes its children in its own destructor, which runs only after m_state is gone.
    // Deleting content here removes the views first; it also leaves the host's list of children,
    // so it is not deleted twice. A null content does no harm.
    ~StoreBuildHost() override { delete content; }
    AppState& state() { return m_state; }
    QWidget* content = nullptr;

private:
    // The picture's language, which the state makes the process's own when it is created.
    static SettingsStore& withLanguage(SettingsStore& defaults, const QString& languageCode)
    {
        defaults.setString(QStringLiteral("drovenkel.language"), languageCode);
        return defaults;
    }
    SettingsStore m_defaults;
    AppState m_state;
};

} // namespace

QWidget* storeBuildGallery(AppState& state, QWidget* parent)
{
    AppServices services = state.services();
    // Set on the local copy, so the caller's state keeps its own value.
    services.isDirectBuild = false;
    auto* host = new StoreBuildHost(services, state.languageCode(), parent);
    host->setAutoFillBackground(true);
    auto* outer = new QVBoxLayout(host);
    outer->setContentsMargins(0, 0, 0, 0);
    // All views go under this one widget, which the destructor deletes. A view parented to the
    // host directly would outlive the state it reads.
    host->content = new QWidget(host);
    outer->addWidget(host->content);
    auto* column = new QVBoxLayout(host->content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);
    AppState& store = host->state();
    // Filled before the views exist, so that they are built from complete data.
    scannedBrowsers(store);
    column->addWidget(new BrowserDashboardView(store, host->content));
    column->addWidget(new BrowserView(store, host->content));
    column->addWidget(new DeveloperView(store, host->content));
    column->addStretch(1);
    return host;
}

} // namespace drovenkel::BrowserScreens
