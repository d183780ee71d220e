/*
 * Turns the lists that AppState holds after a scan into text, reading the state without changing
 * it. Each list is copied into Named pairs, sorted by size and written as a heading followed by
 * entries. The order of the groups is fixed: sources, junk, browsers, packages, machines. Junk has
 * a second level, where a category carries its own items. Names stay raw until entry() escapes
 * them, so a new group should go through it too.
 */
#include "app/HeadlessFindings.h"

#include "core/SaturatingMath.h"
#include "knowledge/StorageSourceName.h"
#include "l10n/L10n.h"
#include "l10n/SourceStatusText.h"
#include "state/AppState.h"
#include "ui/vm/VMScreenModel.h"

#include <algorithm>

namespace drovenkel {

namespace {

// Items shown below one junk category; the rest are summed up in one line.
constexpr size_t kItemsPerCategory = 5;

// The common shape that lets every group share one sort and one formatter. The name is unescaped
// here; escaping it before entry() would double its backslashes twice.
struct Named {
    QString name;
    qint64 size = 0;
};

// The stable sort keeps items of equal size in the order the state lists them, so the same input
// gives the same output.
void sortLargestFirst(std::vector<Named>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const Named& a, const Named& b) { return a.size > b.size; });
}

// The table text receives the name first and the formatted size second. Headings do not pass
// through here.
QString entry(const char* key, const Named& n, const L10nBundle& table, const QLocale& locale)
{
    return L10n::text(QString::fromLatin1(key), table, {L10nArg(terminalSafeName(n.name)), L10nArg(L10n::byteCount(n.size, locale))});
}

// "Not available on this system: <why>", or the title alone when there is no reason.
QString statusText(const SourceStatus& status, const QLocale& locale)
{
    const QString reason = SourceStatusText::reason(status, locale);
    return SourceStatusText::title(status, locale) + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}


// A group's heading: its count, or, when its source could not be looked at and nothing was
// found, what kept it from being checked — never a count of nothing.
QString groupHeading(const char* key, size_t count, const std::optional<SourceStatus>& status, const L10nBundle& table,
                     const QLocale& locale)
{
    // With nothing found and an unavailable source, the heading shows the status title. An
    // available source with nothing found shows 0, and an unavailable one with 3 finds shows 3,
    // leaving the status to appendWhyUnchecked().
    const bool unchecked = status && !status->isAvailable() && count == 0;
    return L10n::text(QString::fromLatin1(key), table,
                      {L10nArg(unchecked ? SourceStatusText::title(*status, locale) : locale.toString(qint64(count)))});
}

// Below a group whose source could not be (fully) looked at: why. The heading already says
// the status when nothing was found.
void appendWhyUnchecked(QStringList& lines, size_t count, const std::optional<SourceStatus>& status, const QLocale& locale)
{
    // A source without a recorded status is treated like an available one and adds no line.
    if (!status || status->isAvailable())
        return;
    const QString reason = SourceStatusText::reason(*status, locale);
    // With finds, the heading holds a number, so the title and the reason are both written here.
    // Without finds the title already stands in the heading, and only a reason, if there is one,
    // is added.
    if (count > 0)
        lines << QStringLiteral("  ") + statusText(*status, locale);
    else if (!reason.isEmpty())
        lines << QStringLiteral("  ") + reason;
}

void appendPackages(QStringList& lines, const AppState& state, const L10nBundle& table, const QLocale& locale)
{
    std::vector<Named> packages;
    // The version follows the name after a space when there is one, and a negative size counts as
    // 0 so that it neither prints nor sorts below empty packages.
    for (const auto& p : state.homebrewPackages())
        packages.push_back({p.version.isEmpty() ? p.name : p.name + QLatin1Char(' ') + p.version, std::max<qint64>(p.sizeBytes, 0)});
    sortLargestFirst(packages);
    const auto& status = state.homebrewStatus();
    lines << groupHeading("headless.packages", packages.size(), status, table, locale);
    for (const Named& p : packages)
        lines << entry("headless.found.entry", p, table, locale);
    // Must get the same count and status as groupHeading(), or the status title could appear twice
    // or not at all.
    appendWhyUnchecked(lines, packages.size(), status, locale);
}

// The machines with their provider, then the disk images no machine uses and the providers'
// own storage, each group largest first.
void appendMachines(QStringList& lines, const AppState& state, const L10nBundle& table, const QLocale& locale)
{
    const VMInventory& inventory = state.vmInventory();
    std::vector<Named> machines;
    for (const auto& m : inventory.machines)
        machines.push_back({VMScreenModel::title(m) + QStringLiteral(" (") + VMScreenModel::providerName(m.provider)
                                + QLatin1Char(')'),
                            m.allocatedSize()});
    sortLargestFirst(machines);
    // This heading is written even for a count of 0, unlike the two groups below, which disappear
    // when they are empty.
    lines << L10n::text(QStringLiteral("headless.machines"), table, {L10nArg(locale.toString(qint64(machines.size())))});
    for (const Named& m : machines)
        lines << entry("headless.found.entry", m, table, locale);

    std::vector<Named> disks;
    for (const auto& d : inventory.unassignedDisks) {
        const auto row = VMScreenModel::row(d);
        // Title and size are taken from the row that VMScreenModel builds, so the wording of a
        // disk is decided there and not here.
        disks.push_back({row.title, row.size});
    }
    sortLargestFirst(disks);
    if (!disks.empty())
        lines << L10n::text(QStringLiteral("headless.machines.disks"), table, {L10nArg(locale.toString(qint64(disks.size())))});
    for (const Named& d : disks)
        lines << entry("headless.found.item", d, table, locale);

    std::vector<Named> storage;
    for (const auto& s : inventory.providerStorage) {
        const auto row = VMScreenModel::row(s);
        storage.push_back({row.title + QStringLiteral(" – ") + row.subtitle, row.size});
    }
    sortLargestFirst(storage);
    if (!storage.empty())
        lines << L10n::text(QStringLiteral("headless.machines.storage"), table,
                            {L10nArg(locale.toString(qint64(storage.size())))});
    for (const Named& s : storage)
        lines << entry("headless.found.item", s, table, locale);
}

} // namespace

// Works on UTF-16 units. The halves of a surrogate pair belong to neither tested category and are
// copied one after the other, so the pair stays whole.
QString terminalSafeName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        // U+2028 and U+2029 are tested by value because Unicode files them as line and paragraph
        // separators, outside the control and format categories.
        if (category == QChar::Other_Control || category == QChar::Other_Format || c.unicode() == 0x2028
            || c.unicode() == 0x2029) {
            out += c.unicode() < 0x100 ? QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0'))
                                       : QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
        } else if (c == QLatin1Char('\\')) {
            // Doubling keeps the result unambiguous: a name that literally contains \x1b prints as
            // \\x1b and cannot be mistaken for an escaped control character.
            out += QStringLiteral("\\\\");
        } else {
            out += c;
        }
    }
    return out;
}

QStringList headlessFindingLines(const AppState& state, const QLocale& locale)
{
    const L10nBundle table = L10n::bundle(locale);
    QStringList lines;

    std::vector<Named> sources;
    for (const auto& s : state.storageSources())
        sources.push_back({storageSourceName(s, locale), s.totalSize()});
    sortLargestFirst(sources);
    lines << L10n::text(QStringLiteral("headless.sources"), table, {L10nArg(locale.toString(qint64(sources.size())))});
    for (const Named& s : sources)
        lines << entry("headless.found.entry", s, table, locale);

    qint64 junkTotal = 0;
    // Each category is paired with its own items, so sorting the categories moves the items along
    // with them.
    std::vector<std::pair<Named, std::vector<Named>>> junk;
    for (const auto& c : state.junkCategories()) {
        std::vector<Named> items;
        for (const auto& item : c.items)
            items.push_back({L10n::text(item.displayName, table), std::max<qint64>(item.size, 0)});
        sortLargestFirst(items);
        // The category's size comes from its own totalSize(), not from adding the items above,
        // whose negative sizes were raised to 0.
        junk.push_back({{L10n::text(c.displayName, table), c.totalSize()}, std::move(items)});
        // Saturates at the limit of the type, since overflow of a signed sum would be undefined.
        junkTotal = saturatingAdd(junkTotal, c.totalSize());
    }
    std::stable_sort(junk.begin(), junk.end(), [](const auto& a, const auto& b) { return a.first.size > b.first.size; });
    lines << L10n::text(QStringLiteral("headless.junk"), table, {L10nArg(L10n::byteCount(junkTotal, locale))});
    for (const auto& [category, items] : junk) {
        lines << entry("headless.found.entry", category, table, locale);
        for (size_t i = 0; i < items.size() && i < kItemsPerCategory; ++i)
            lines << entry("headless.found.item", items[i], table, locale);
        // Eight items give five lines and one more that names 3 items and the sum of their sizes.
        // As the list is sorted, these are the smallest. Exactly five items give no such line, and
        // the check also keeps the unsigned subtraction from wrapping.
        if (items.size() > kItemsPerCategory) {
            qint64 rest = 0;
            for (size_t i = kItemsPerCategory; i < items.size(); ++i)
                rest = saturatingAdd(rest, items[i].size);
            lines << L10n::text(QStringLiteral("headless.found.more"), table,
                                {L10nArg(locale.toString(qint64(items.size() - kItemsPerCategory))),
                                 L10nArg(L10n::byteCount(rest, locale))});
        }
    }
    // Listed after the categories, because a junk source that could not be looked at has no size
    // to sort by. The line is put together by hand, so the name is escaped here and not by
    // entry().
    for (const auto& s : state.junkStatuses())
        if (!s.status.isAvailable())
            lines << QStringLiteral("  ") + terminalSafeName(L10n::text(s.displayName, table)) + QStringLiteral(": ")
                         + statusText(s.status, locale);

    std::vector<Named> browsers;
    for (const auto& b : state.browserEntries())
        browsers.push_back({b.name, b.storageBreakdown.totalBytes()});
    sortLargestFirst(browsers);
    lines << groupHeading("headless.browsers", browsers.size(), state.browserStatus(), table, locale);
    for (const Named& b : browsers)
        lines << entry("headless.found.entry", b, table, locale);
    // Follows the entries, so the explanation closes the group it belongs to.
    appendWhyUnchecked(lines, browsers.size(), state.browserStatus(), locale);

    appendPackages(lines, state, table, locale);
    appendMachines(lines, state, table, locale);
    return lines;
}

} // namespace drovenkel
