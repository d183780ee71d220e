#pragma once

#include "core/AppUpdateEntry.h"
#include "core/AppUsageInfo.h"

#include <QNetworkReply>
#include <QSet>
#include <QString>
#include <QUrl>
#include <chrono>
#include <functional>
#include <optional>
#include <stop_token>
#include <vector>

namespace drovenkel {

// Finds out whether newer versions of installed applications exist: store applications
// through the store's public lookup service, applications that name an update feed through
// that feed. The only analysis that uses the network; it neither asks for the user's consent
// nor reads the exclusion list (the state does both) and logs nothing.
//
// At most five requests are in flight; only https addresses are fetched; answers are capped
// (1 MiB for lookups, 8 MiB for feeds) and each request gives up after 10 s without data.
class AppUpdatesScanner {
public:
    struct Environment {
        QString lookupScheme = QStringLiteral("https");
        QString lookupHost = QStringLiteral("itunes.apple.com");
        int lookupPort = -1;
        // The region whose store is asked, lower-case ("de"); default: the system's region.
        std::function<QString()> regionCode;
        // The system version feeds are filtered for; default: the running system's.
        std::function<QString()> systemVersion;
        int maxInFlight = 5;
        std::chrono::milliseconds requestTimeout{10000};
        qint64 maxLookupBytes = 1024 * 1024;
        qint64 maxFeedBytes = 8 * 1024 * 1024;
        // Tests talk plain HTTP to a server on this machine; never set otherwise.
        bool allowPlainHttpToLoopback = false;
    };

    AppUpdatesScanner();
    explicit AppUpdatesScanner(Environment environment);

    // One entry per application that was started, in the order of `apps`. Once `stop` is
    // requested no further application starts and requests in flight end as cancelled.
    // Runs its own event loop on the calling thread (any thread; not the main thread's
    // loop, which it would block).
    std::vector<AppUpdateEntry> checkUpdates(const std::vector<AppUsageInfo>& apps,
                                             const QSet<QString>& excludedBundleIDs,
                                             const QSet<QString>& excludedInstallationIDs,
                                             std::stop_token stop = {}) const;

    // The bundle's "SUFeedURL" when it is a string holding a valid URL.
    static std::optional<QUrl> feedURL(const QString& bundlePath);

    // The store region of a locale name ("de_DE.UTF-8" → "de"): its region in lower case, "us"
    // when it names none ("de", "C").
    static QString regionOfLocaleName(const QString& name);
    // The lookup address of a bundle identifier for the configured region.
    QUrl lookupURL(const QString& bundleID) const;
    // Whether an address may be fetched: https only.
    bool isFetchable(const QUrl& url) const;

    // The status and latest version for an installed application and the version a source
    // offered (as received).
    static AppUpdateEntry decide(const AppUsageInfo& app, const std::optional<QString>& offered,
                                 const std::optional<QUrl>& actionURL);
    // The "updates.error." key of a failed request.
    static QString updateErrorKey(QNetworkReply::NetworkError error, bool cancelled, bool timedOut,
                                  bool networkUp);
    // Whether any network interface other than loopback is up.
    static bool isNetworkUp();

private:
    class Run;
    Environment m_environment;
};

} // namespace drovenkel
