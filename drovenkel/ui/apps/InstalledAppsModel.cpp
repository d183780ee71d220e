/*
 * Converts the list's choices to and from stored text, narrows and orders applications by them,
 * and decides what the main part shows. One table per enum serves both directions of the
 * conversion and also gives the order in which the choices are offered. Filtering copies the
 * applications that pass both tests and sorts the copy, leaving the input untouched. The body
 * decision works from plain flags alone, so the caller has to compute them from the same
 * application list it filtered.
 */
#include "ui/apps/InstalledAppsModel.h"

#include "ui/design/UiText.h"

#include <QCollator>
#include <algorithm>

namespace drovenkel::InstalledAppsModel {

namespace {

constexpr qint64 kLongIdleAfterDays = 180;

// Declared but not defined for other types, so using rawOf, allOf or fromRaw with an enum that has
// no table fails to compile.
template <typename E> struct Raw;
template <> struct Raw<UsageFilter> {
    static std::vector<std::pair<UsageFilter, const char*>> table()
    {
        return {{UsageFilter::all, "Alle"}, {UsageFilter::unused, "Ungenutzt"}, {UsageFilter::unknown, "Nutzung unbekannt"}};
    }
};
template <> struct Raw<SortOrder> {
    static std::vector<std::pair<SortOrder, const char*>> table()
    {
        return {{SortOrder::lastUsed, "Zuletzt genutzt"}, {SortOrder::size, "Größe"}, {SortOrder::name, "Name"},
                {SortOrder::byOrigin, "Herkunft"}};
    }
};
// These texts are translation keys as well as stored values. Changing one means that contexts
// written with the old text no longer match, and restore then keeps the choice it was given.
template <> struct Raw<OriginFilter> {
    static std::vector<std::pair<OriginFilter, const char*>> table()
    {
        return {{OriginFilter::all, "apps.origin.all"},
                {OriginFilter::appStore, "apps.origin.appStore"},
                {OriginFilter::sparkle, "apps.origin.sparkle"},
                {OriginFilter::direct, "apps.origin.direct"},
                {OriginFilter::other, "apps.origin.other"}};
    }
};

// Searches the table from the front; a value without an entry gives a null string, which fromRaw
// does not match to any entry.
template <typename E> QString rawOf(E value)
{
    for (const auto& [e, raw] : Raw<E>::table())
        if (e == value)
            return QString::fromUtf8(raw);
    return {};
}

template <typename E> std::vector<E> allOf()
{
    std::vector<E> out;
    for (const auto& [e, raw] : Raw<E>::table())
        out.push_back(e);
    return out;
}

} // namespace

QString rawValue(UsageFilter f) { return rawOf(f); }
QString rawValue(SortOrder s) { return rawOf(s); }
QString rawValue(OriginFilter f) { return rawOf(f); }
std::vector<UsageFilter> allUsageFilters() { return allOf<UsageFilter>(); }
std::vector<SortOrder> allSortOrders() { return allOf<SortOrder>(); }
std::vector<OriginFilter> allOriginFilters() { return allOf<OriginFilter>(); }

// Compares the whole text, case included: "Name" gives SortOrder::name, "name" gives nothing.
template <typename E> std::optional<E> fromRaw(const QString& raw)
{
    for (const auto& [e, r] : Raw<E>::table())
        if (raw == QString::fromUtf8(r))
            return e;
    return std::nullopt;
}
// The template's body is visible only here, so each enum that other sources convert needs its
// instantiation in this list, or linking fails.
template std::optional<UsageFilter> fromRaw<UsageFilter>(const QString&);
template std::optional<SortOrder> fromRaw<SortOrder>(const QString&);
template std::optional<OriginFilter> fromRaw<OriginFilter>(const QString&);

// Each choice is restored on its own. A context with usage "Ungenutzt", an unreadable origin and
// no sort changes only the usage.
Choices restore(const NavigationContext& context, Choices current)
{
    if (const auto it = context.filters.constFind(QStringLiteral("usage")); it != context.filters.constEnd())
        if (const auto f = fromRaw<UsageFilter>(*it))
            current.usage = *f;
    if (const auto it = context.filters.constFind(QStringLiteral("origin")); it != context.filters.constEnd())
        if (const auto f = fromRaw<OriginFilter>(*it))
            current.origin = *f;
    if (context.sort)
        if (const auto s = fromRaw<SortOrder>(*context.sort))
            current.sort = *s;
    return current;
}

void store(NavigationContext& context, const Choices& choices)
{
    context.filters.insert(QStringLiteral("usage"), rawValue(choices.usage));
    context.filters.insert(QStringLiteral("origin"), rawValue(choices.origin));
    context.sort = rawValue(choices.sort);
}

bool isLongIdle(const AppUsageInfo& app, Date now)
{
    // A missing last use counts as 0 days and so is not idle. The comparison is strict: 180 days
    // is not long idle, 181 is.
    return app.daysSinceLastUse(now).value_or(0) > kLongIdleAfterDays;
}

bool passesUsage(const AppUsageInfo& app, UsageFilter filter, Date now)
{
    switch (filter) {
    case UsageFilter::all:
        return true;
    case UsageFilter::unused:
        return isLongIdle(app, now);
    case UsageFilter::unknown:
        return !app.lastUsedDate;
    }
    return true;
}

// The chips overlap, because sparkle tests the update source while the others test the
// installation channel. An application with an unknown channel and Sparkle updates passes both
// direct and sparkle.
bool passesOrigin(const AppUsageInfo& app, OriginFilter filter)
{
    switch (filter) {
    case OriginFilter::all:
        return true;
    case OriginFilter::appStore:
        return app.installationChannel == AppInstallationChannel::appStore;
    case OriginFilter::sparkle:
        return app.updateSource == AppUpdateSource::sparkle;
    case OriginFilter::direct:
        return app.installationChannel == AppInstallationChannel::unknown;
    case OriginFilter::other:
        return app.installationChannel == AppInstallationChannel::homebrew;
    }
    return true;
}

int originRank(AppOrigin origin)
{
    switch (origin) {
    case AppOrigin::appStore:
        return 0;
    case AppOrigin::direct:
        return 1;
    case AppOrigin::homebrew:
        return 2;
    case AppOrigin::sparkle:
        return 3;
    case AppOrigin::unknown:
        return 4;
    }
    return 4;
}

// Both tests must pass for an application to be kept.
std::vector<AppUsageInfo> filteredApps(const std::vector<AppUsageInfo>& apps, const Choices& choices, Date now)
{
    std::vector<AppUsageInfo> out;
    for (const auto& app : apps)
        if (passesUsage(app, choices.usage, now) && passesOrigin(app, choices.origin))
            out.push_back(app);
    QCollator collator(UiText::locale());
    const auto byName = [&](const AppUsageInfo& a, const AppUsageInfo& b) { return collator.compare(a.name, b.name) < 0; };
    switch (choices.sort) {
    // Nothing is sorted here, so the result is in last-use order only if the caller's list already
    // is.
    case SortOrder::lastUsed:
        break;
    case SortOrder::size:
        // Largest first; applications of equal size keep their order from the input.
        std::stable_sort(out.begin(), out.end(), [](const AppUsageInfo& a, const AppUsageInfo& b) { return a.size > b.size; });
        break;
    case SortOrder::name:
        std::stable_sort(out.begin(), out.end(), byName);
        break;
    case SortOrder::byOrigin:
        std::stable_sort(out.begin(), out.end(), [&](const AppUsageInfo& a, const AppUsageInfo& b) {
            // The rank decides first and the name only breaks ties: a direct "Zebra" (1) comes
            // before a Homebrew "Alpha" (2).
            const int ra = originRank(a.origin);
            const int rb = originRank(b.origin);
            return ra != rb ? ra < rb : byName(a, b);
        });
        break;
    }
    return out;
}

// The order of the tests matters. Applications found win over access errors, and access errors win
// over a missing scan date, so no applications with errors and no date gives accessDenied, not
// noScan.
Body body(const BodyInput& input)
{
    if (input.hasApps)
        return input.hasFilteredApps ? Body::list : Body::filteredEmpty;
    if (input.hadAccessErrors)
        return Body::accessDenied;
    if (!input.hasScanDate)
        return Body::noScan;
    // No application folder on this system, or no look at all: that is no "nothing found".
    if (!SourceStatus::orNotChecked(input.status).isAvailable())
        return Body::notAvailable;
    // Reached only when a scan ran, the source was available, no access error was reported and
    // still nothing was found.
    return Body::empty;
}

} // namespace drovenkel::InstalledAppsModel
