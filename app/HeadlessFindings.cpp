#include "app/HeadlessFindings.h"

#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "l10n/SourceStatusText.h"
#include "state/AppState.h"

#include <algorithm>

namespace drovenkel {

namespace {

// Items shown below one junk category; the rest are summed up in one line.
constexpr size_t kItemsPerCategory = 5;

struct Named {
    QString name;
    qint64 size = 0;
};

void sortLargestFirst(std::vector<Named>& list)
{
    std::stable_sort(list.begin(), list.end(), [](const Named& a, const Named& b) { return a.size > b.size; });
}

QString entry(const char* key, const Named& n, const L10nBundle& table, const QLocale& locale)
{
    return L10n::text(QString::fromLatin1(key), table, {L10nArg(terminalSafeName(n.name)), L10nArg(L10n::byteCount(n.size, locale))});
}

// A section whose source could not be looked at says why instead of listing nothing.
void appendUnchecked(QStringList& lines, const std::optional<SourceStatus>& status, const QLocale& locale)
{
    if (!status || status->isAvailable())
        return;
    const QString reason = SourceStatusText::reason(*status, locale);
    lines << QStringLiteral("  ") + SourceStatusText::title(*status, locale)
                 + (reason.isEmpty() ? QString() : QStringLiteral(": ") + reason);
}

} // namespace

QString terminalSafeName(const QString& name)
{
    QString out;
    out.reserve(name.size());
    for (const QChar c : name) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format || c.unicode() == 0x2028
            || c.unicode() == 0x2029) {
            out += c.unicode() < 0x100 ? QStringLiteral("\\x%1").arg(uint(c.unicode()), 2, 16, QLatin1Char('0'))
                                       : QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
        } else if (c == QLatin1Char('\\')) {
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
        sources.push_back({s.displayName, s.totalSize()});
    sortLargestFirst(sources);
    lines << L10n::text(QStringLiteral("headless.sources"), table, {L10nArg(locale.toString(qint64(sources.size())))});
    for (const Named& s : sources)
        lines << entry("headless.found.entry", s, table, locale);

    qint64 junkTotal = 0;
    std::vector<std::pair<Named, std::vector<Named>>> junk;
    for (const auto& c : state.junkCategories()) {
        std::vector<Named> items;
        for (const auto& item : c.items)
            items.push_back({L10n::text(item.displayName, table), std::max<qint64>(item.size, 0)});
        sortLargestFirst(items);
        junk.push_back({{L10n::text(c.displayName, table), c.totalSize()}, std::move(items)});
        junkTotal = saturatingAdd(junkTotal, c.totalSize());
    }
    std::stable_sort(junk.begin(), junk.end(), [](const auto& a, const auto& b) { return a.first.size > b.first.size; });
    lines << L10n::text(QStringLiteral("headless.junk"), table, {L10nArg(L10n::byteCount(junkTotal, locale))});
    for (const auto& [category, items] : junk) {
        lines << entry("headless.found.entry", category, table, locale);
        for (size_t i = 0; i < items.size() && i < kItemsPerCategory; ++i)
            lines << entry("headless.found.item", items[i], table, locale);
        if (items.size() > kItemsPerCategory) {
            qint64 rest = 0;
            for (size_t i = kItemsPerCategory; i < items.size(); ++i)
                rest = saturatingAdd(rest, items[i].size);
            lines << L10n::text(QStringLiteral("headless.found.more"), table,
                                {L10nArg(locale.toString(qint64(items.size() - kItemsPerCategory))),
                                 L10nArg(L10n::byteCount(rest, locale))});
        }
    }
    for (const auto& s : state.junkStatuses())
        if (!s.status.isAvailable())
            lines << QStringLiteral("  ") + terminalSafeName(L10n::text(s.displayName, table)) + QStringLiteral(": ")
                         + SourceStatusText::title(s.status, locale);

    std::vector<Named> browsers;
    for (const auto& b : state.browserEntries())
        browsers.push_back({b.name, b.storageBreakdown.totalBytes()});
    sortLargestFirst(browsers);
    lines << L10n::text(QStringLiteral("headless.browsers"), table, {L10nArg(locale.toString(qint64(browsers.size())))});
    for (const Named& b : browsers)
        lines << entry("headless.found.entry", b, table, locale);
    appendUnchecked(lines, state.browserStatus(), locale);
    return lines;
}

} // namespace drovenkel
