/*
 * Checks installed applications for newer versions, asking the store's lookup service or the feed
 * named in the bundle. A Run object carries one check: it starts applications in order up to a
 * limit of open requests, and each finished reply frees a place for the next. Each application has
 * its own result slot, so the answers come back in application order whatever order the replies
 * arrive in. All of this happens in a nested event loop on the calling thread, so the shared state
 * needs no lock. Versions from both sources meet in decide, which picks the final status.
 */
#include "analysis/apps/AppUpdatesScanner.h"

#include "analysis/apps/AppcastReader.h"
#include "analysis/apps/VersionComparator.h"
#include "platform/AppBundle.h"
#include "platform/CappedJsonReader.h"
#include "platform/JsonFields.h"
#include "core/JsonCoding.h"

#include <QEventLoop>
#include <QHostAddress>
#include <QLocale>
#include <QNetworkAccessManager>
#include <QNetworkInterface>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrlQuery>
#include <list>
#include <memory>

namespace drovenkel {

namespace {

using Status = AppUpdateEntry::UpdateStatus;
using Kind = AppUpdateEntry::UpdateStatus::Kind;

AppUpdateEntry failedEntry(const AppUsageInfo& app, const char* key)
{
    return AppUpdateEntry(app, Status::failed(QString::fromLatin1(key)));
}

// The system's locale as the environment names it: Qt's locale always has a region, made up
// from the language where the name has none.
QString defaultRegion()
{
    // The first variable that is not empty decides, even if it names no region: with LC_ALL set to
    // "C" and LANG to "de_DE" the result is "us".
    for (const char* variable : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QString name = qEnvironmentVariable(variable);
        if (!name.isEmpty())
            return AppUpdatesScanner::regionOfLocaleName(name);
    }
    return QStringLiteral("us");
}

// A string member that may be missing or null; any other type fails the whole answer.
bool optionalString(const nlohmann::json& object, const char* key, std::optional<QString>& out)
{
    const nlohmann::json* m = JsonFields::member(object, key);
    if (!m)
        return true;
    out = JsonFields::asString(*m);
    return out.has_value();
}

struct LookupResult {
    std::optional<QString> version;
    std::optional<QString> trackViewUrl;
};

// The store's answer: "resultCount" and "results" are required; absent when it does not decode.
std::optional<std::vector<LookupResult>> decodeLookup(const QByteArray& body, qint64 cap)
{
    // The byte limit of the download also bounds the parser.
    CappedJsonReader::Limits limits;
    limits.maxBytes = cap;
    const CappedJsonReader::Result parsed = CappedJsonReader::parse(body, limits);
    if (!parsed.ok() || !parsed.value->is_object())
        return std::nullopt;
    const nlohmann::json& root = *parsed.value;
    const nlohmann::json* results = JsonFields::array(root, "results");
    if (!JsonFields::integer(root, "resultCount") || !results)
        return std::nullopt;
    std::vector<LookupResult> out;
    for (const nlohmann::json& r : *results) {
        // One malformed result rejects the whole answer, so a caller never works with half a list.
        if (!r.is_object())
            return std::nullopt;
        LookupResult item;
        if (!optionalString(r, "version", item.version) || !optionalString(r, "trackViewUrl", item.trackViewUrl))
            return std::nullopt;
        out.push_back(std::move(item));
    }
    return out;
}

bool isLoopback(const QString& host)
{
    if (host == QLatin1String("localhost"))
        return true;
    // QHostAddress parses literal addresses and does no name lookup; any other host name gives a
    // null address and counts as not loopback.
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

} // namespace

// ---------------------------------------------------------------- one check

class AppUpdatesScanner::Run {
public:
    // The scanner, the application list and both exclusion sets are kept by reference and must
    // outlive the run. The results start as one empty slot per application.
    Run(const AppUpdatesScanner& scanner, const std::vector<AppUsageInfo>& apps, const QSet<QString>& excludedBundleIDs,
        const QSet<QString>& excludedInstallationIDs, std::stop_token stop)
        : m_scanner(scanner), m_env(scanner.m_environment), m_apps(apps), m_excludedBundleIDs(excludedBundleIDs),
          m_excludedInstallationIDs(excludedInstallationIDs), m_stop(std::move(stop)), m_results(apps.size())
    {
        m_systemVersion = m_env.systemVersion ? m_env.systemVersion() : AppcastReader::currentSystemVersion();
    }

    // Blocks until every request has ended. The stop token cannot wake the event loop by itself,
    // so a timer looks at it every 25 ms.
    std::vector<AppUpdateEntry> exec()
    {
        QTimer watch;
        watch.setInterval(25);
        QObject::connect(&watch, &QTimer::timeout, &m_loop, [this] {
            if (m_stop.stop_requested())
                cancelAll();
        });
        watch.start();
        pump();
        // If no application needed a request, pump() has already finished and its quit() came
        // before the loop ran, where it has no effect. Entering the loop then would wait forever.
        if (!finished())
            m_loop.exec();
        std::vector<AppUpdateEntry> entries;
        // After a cancel, applications that were never started have an empty slot and are left
        // out, while requests that were open appear as failed entries.
        for (auto& r : m_results)
            if (r)
                entries.push_back(std::move(*r));
        return entries;
    }

private:
    enum class Source { store, feed };
    struct Request {
        size_t index;
        Source source;
        qint64 cap;
        QNetworkReply* reply = nullptr;
        bool cancelled = false;
        bool tooLarge = false;
    };

    // Open requests must have drained even after a cancel, because their handlers still use this
    // object.
    bool finished() const { return m_inFlight == 0 && (m_cancelled || m_next == m_apps.size()); }

    // Fills the free places and ends the loop once nothing is left. Applications settled without a
    // request take no place: with a limit of 4 and the first two of ten excluded, the first call
    // starts six, and m_next stands at 6 with four requests open.
    void pump()
    {
        while (!m_cancelled && m_inFlight < m_env.maxInFlight && m_next < m_apps.size()) {
            if (m_stop.stop_requested()) {
                cancelAll();
                break;
            }
            start(m_next++);
        }
        if (finished())
            m_loop.quit();
    }

    void cancelAll()
    {
        if (m_cancelled)
            return;
        // Set before the aborts: each abort() runs complete() and then pump() at once, and pump()
        // would otherwise start the next application in the freed place.
        m_cancelled = true;
        // Aborting ends each request through its own handler, which may change the list.
        std::vector<Request*> open;
        for (Request& r : m_requests)
            open.push_back(&r);
        for (Request* r : open) {
            // Marked before abort(), since entryFor reads the flag while abort() is still running.
            r->cancelled = true;
            if (r->reply)
                r->reply->abort();
        }
        if (finished())
            m_loop.quit();
    }

    // Either fills the result slot at once or calls send(), which leaves that to complete().
    // Exclusions come first, so an excluded application has neither its bundle read nor a request
    // sent.
    void start(size_t index)
    {
        const AppUsageInfo& app = m_apps[index];
        if (m_excludedInstallationIDs.contains(app.id.rawValue)
            || (app.bundleID && m_excludedBundleIDs.contains(*app.bundleID))) {
            m_results[index] = AppUpdateEntry(app, Kind::excluded);
            return;
        }
        switch (app.updateSource) {
        case AppUpdateSource::appStore: {
            if (!app.bundleID || app.bundleID->isEmpty()) {
                m_results[index] = failedEntry(app, "updates.error.noBundleID");
                return;
            }
            const QUrl url = m_scanner.lookupURL(*app.bundleID);
            if (!url.isValid() || !m_scanner.isFetchable(url)) {
                m_results[index] = failedEntry(app, "updates.error.url");
                return;
            }
            send(index, Source::store, url, "application/json", m_env.maxLookupBytes);
            return;
        }
        case AppUpdateSource::sparkle: {
            const std::optional<QUrl> feed = feedURL(app.url.toLocalFile());
            if (!feed) {
                m_results[index] = AppUpdateEntry(app, Kind::unknownSource);
                return;
            }
            // Only https: a feed named in a bundle could point at a local file or plain http.
            if (!m_scanner.isFetchable(*feed)) {
                m_results[index] = failedEntry(app, "updates.error.url");
                return;
            }
            send(index, Source::feed, *feed, "application/xml,text/xml", m_env.maxFeedBytes);
            return;
        }
        case AppUpdateSource::unknown:
            m_results[index] = AppUpdateEntry(app, Kind::unknownSource);
            return;
        }
    }

    // The request is stored before get() because the handlers keep a pointer to it. Its place is
    // counted here and given back in complete().
    void send(size_t index, Source source, const QUrl& url, const char* accept, qint64 cap)
    {
        QNetworkRequest request(url);
        request.setRawHeader("Accept", accept);
        request.setTransferTimeout(static_cast<int>(m_env.requestTimeout.count()));
        m_requests.push_back(Request{index, source, cap});
        Request* r = &m_requests.back();
        r->reply = m_network.get(request);
        ++m_inFlight;
        QObject::connect(r->reply, &QNetworkReply::downloadProgress, r->reply, [r](qint64 received, qint64 total) {
            // Qt reports a total of -1 when the length is unknown; that is never above the cap, so
            // the received bytes decide. A declared length over the cap ends the download early.
            if (!r->tooLarge && (received > r->cap || total > r->cap)) {
                r->tooLarge = true;
                // This abort() leads to complete(), which erases the request, so r must not be
                // used after it.
                r->reply->abort();
            }
        });
        QObject::connect(r->reply, &QNetworkReply::finished, &m_loop, [this, r] { complete(r); });
    }

    // The entry is made first, while the request and its reply are both intact. The place is given
    // back before pump(), which needs the lowered count to start another application or to see
    // that all are done.
    void complete(Request* r)
    {
        QNetworkReply* reply = r->reply;
        const AppUsageInfo& app = m_apps[r->index];
        m_results[r->index] = entryFor(*r, app);
        // The call comes from a signal of this reply, so it may not be deleted directly.
        reply->deleteLater();
        for (auto it = m_requests.begin(); it != m_requests.end(); ++it) {
            if (&*it == r) {
                m_requests.erase(it);
                break;
            }
        }
        --m_inFlight;
        pump();
    }

    // Turns one ended request into an entry. The two flags are tested before the reply's error,
    // because an abort made here ends with the same error code as a time-out.
    AppUpdateEntry entryFor(const Request& r, const AppUsageInfo& app) const
    {
        QNetworkReply* reply = r.reply;
        if (r.cancelled)
            return failedEntry(app, "updates.error.cancelled");
        if (r.tooLarge)
            return failedEntry(app, "updates.error.network");
        if (reply->error() != QNetworkReply::NoError) {
            // Our own aborts are flagged above: what else ends as "cancelled" is the time-out.
            const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError;
            return AppUpdateEntry(app, Status::failed(updateErrorKey(reply->error(), false, timedOut, isNetworkUp())));
        }
        // A reply without a status code gives 0 here and fails the range test.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (status < 200 || status > 299)
            return failedEntry(app, "updates.error.network");
        const QByteArray body = reply->readAll();
        // Measures the body itself, independent of what the progress signals reported.
        if (body.size() > r.cap)
            return failedEntry(app, "updates.error.network");

        if (r.source == Source::store) {
            const auto results = decodeLookup(body, r.cap);
            if (!results)
                return failedEntry(app, "updates.error.network");
            if (results->empty())
                return failedEntry(app, "updates.error.notInAppStore");
            // Only the first result counts. A page address that does not qualify is dropped, but
            // the version is still compared.
            const LookupResult& first = results->front();
            std::optional<QUrl> page;
            if (first.trackViewUrl) {
                const QUrl url(*first.trackViewUrl, QUrl::StrictMode);
                // The page is opened for the user: a web address, nothing else.
                if (url.isValid() && (url.scheme() == QLatin1String("https") || url.scheme() == QLatin1String("http")))
                    page = url;
            }
            return decide(app, first.version, page);
        }
        const auto newest = AppcastReader::newestAppcastVersion(body, m_systemVersion, {});
        if (!newest)
            return failedEntry(app, "updates.error.appcastInvalid");
        return decide(app, newest, std::nullopt);
    }

    const AppUpdatesScanner& m_scanner;
    const Environment& m_env;
    const std::vector<AppUsageInfo>& m_apps;
    const QSet<QString>& m_excludedBundleIDs;
    const QSet<QString>& m_excludedInstallationIDs;
    std::stop_token m_stop;
    QString m_systemVersion;
    std::vector<std::optional<AppUpdateEntry>> m_results;
    // A list keeps its elements in place when others are added or erased; the handlers' Request
    // pointers depend on that, and a vector would break them.
    std::list<Request> m_requests;
    QEventLoop m_loop;
    QNetworkAccessManager m_network;
    size_t m_next = 0;
    int m_inFlight = 0;
    bool m_cancelled = false;
};

// ---------------------------------------------------------------- the scanner

AppUpdatesScanner::AppUpdatesScanner() : AppUpdatesScanner(Environment{}) {}

AppUpdatesScanner::AppUpdatesScanner(Environment environment) : m_environment(std::move(environment)) {}

// Returns when the check is over, but the nested event loop goes on delivering other events of
// this thread, so a caller must expect its own slots to run meanwhile.
std::vector<AppUpdateEntry> AppUpdatesScanner::checkUpdates(const std::vector<AppUsageInfo>& apps,
                                                            const QSet<QString>& excludedBundleIDs,
                                                            const QSet<QString>& excludedInstallationIDs,
                                                            std::stop_token stop) const
{
    Run run(*this, apps, excludedBundleIDs, excludedInstallationIDs, std::move(stop));
    return run.exec();
}

// "de_AT.UTF-8@euro" is cut to "de_AT", whose second part gives "at". "C" has no second part and
// "sr-Latn-RS" has one of four letters, so both give "us".
QString AppUpdatesScanner::regionOfLocaleName(const QString& name)
{
    // language[_territory][.codeset][@modifier]
    QString base = name.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('.'), 0, 0);
    base.replace(QLatin1Char('-'), QLatin1Char('_'));
    const QString region = base.section(QLatin1Char('_'), 1, 1);
    const bool letters = region.size() == 2 && region.at(0).isLetter() && region.at(1).isLetter();
    return letters ? region.toLower() : QStringLiteral("us");
}

// Gives nothing when the bundle cannot be opened, the key is missing or the address has no scheme.
// Which schemes are allowed is not decided here; the caller asks isFetchable before fetching.
std::optional<QUrl> AppUpdatesScanner::feedURL(const QString& bundlePath)
{
    const auto bundle = AppBundle::open(bundlePath);
    if (!bundle)
        return std::nullopt;
    const auto text = bundle->infoString(QStringLiteral("SUFeedURL"));
    if (!text)
        return std::nullopt;
    const QUrl url(*text, QUrl::StrictMode);
    if (!url.isValid() || url.isRelative())
        return std::nullopt;
    return url;
}

QUrl AppUpdatesScanner::lookupURL(const QString& bundleID) const
{
    QUrl url;
    url.setScheme(m_environment.lookupScheme);
    url.setHost(m_environment.lookupHost);
    // A port of 0 or below leaves the scheme's default in force.
    if (m_environment.lookupPort > 0)
        url.setPort(m_environment.lookupPort);
    url.setPath(QStringLiteral("/lookup"));
    const QString region = m_environment.regionCode ? m_environment.regionCode() : defaultRegion();
    QUrlQuery query;
    // Encoded beforehand so that reserved characters stay part of the value: "&" goes in as "%26",
    // and QUrlQuery keeps that form.
    query.addQueryItem(QStringLiteral("bundleId"), QString::fromLatin1(QUrl::toPercentEncoding(bundleID)));
    query.addQueryItem(QStringLiteral("country"),
                       QString::fromLatin1(QUrl::toPercentEncoding(region.isEmpty() ? QStringLiteral("us") : region.toLower())));
    url.setQuery(query);
    return url;
}

// Plain http passes only if the environment allows it and the host is this machine; https needs no
// more than a host.
bool AppUpdatesScanner::isFetchable(const QUrl& url) const
{
    if (url.scheme() == QLatin1String("https"))
        return !url.host().isEmpty();
    return m_environment.allowPlainHttpToLoopback && url.scheme() == QLatin1String("http") && isLoopback(url.host());
}

// A missing installed version is reported before a missing offered one, so it wins when both are
// absent. An installed version newer than the offered one counts as up to date.
AppUpdateEntry AppUpdatesScanner::decide(const AppUsageInfo& app, const std::optional<QString>& offered,
                                         const std::optional<QUrl>& actionURL)
{
    const auto installed = VersionComparator::normalized(app.version);
    const auto latest = VersionComparator::normalized(offered);
    if (!installed)
        return AppUpdateEntry(app, Kind::installedVersionUnavailable, offered, actionURL);
    if (!latest)
        return AppUpdateEntry(app, Kind::latestVersionUnavailable, std::nullopt, actionURL);
    if (VersionComparator::compare(*latest, *installed) > 0)
        return AppUpdateEntry(app, Kind::updateAvailable, latest, actionURL);
    return AppUpdateEntry(app, Kind::upToDate, latest, actionURL);
}

// Cancel outranks time-out, and both outrank the error code, since an aborted reply's code alone
// does not tell them apart.
QString AppUpdatesScanner::updateErrorKey(QNetworkReply::NetworkError error, bool cancelled, bool timedOut,
                                          bool networkUp)
{
    if (cancelled)
        return QStringLiteral("updates.error.cancelled");
    if (timedOut || error == QNetworkReply::TimeoutError)
        return QStringLiteral("updates.error.timeout");
    switch (error) {
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::TemporaryNetworkFailureError:
        return QStringLiteral("updates.error.offline");
    case QNetworkReply::HostNotFoundError:
        // A failed name lookup is ambiguous: without any active interface it means the machine is
        // offline, otherwise it is an ordinary network error.
        return networkUp ? QStringLiteral("updates.error.network") : QStringLiteral("updates.error.offline");
    default:
        return QStringLiteral("updates.error.network");
    }
}

// Tells whether some interface other than loopback is up and running, not whether the internet can
// be reached through it.
bool AppUpdatesScanner::isNetworkUp()
{
    const auto interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface& i : interfaces) {
        const auto flags = i.flags();
        if (flags.testFlag(QNetworkInterface::IsUp) && flags.testFlag(QNetworkInterface::IsRunning)
            && !flags.testFlag(QNetworkInterface::IsLoopBack))
            return true;
    }
    return false;
}

} // namespace drovenkel
