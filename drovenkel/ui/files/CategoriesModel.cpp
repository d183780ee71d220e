/*
 * Turns category results into the numbers, text keys, texts and file lists that the categories
 * screen and its sheets show. The functions keep no state of their own between calls: total gives
 * the sum that share and barFill measure a category against, and the text functions format through
 * UiText and L10n. For the archive sheet, visibleFiles narrows a category's nodes by name and
 * extension and sorts its own list of them, while archiveCSV writes out the nodes it is given in
 * their order. Both skip null nodes.
 */
#include "ui/files/CategoriesModel.h"

#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "ui/design/UiText.h"

#include <QCollator>
#include <QStringList>
#include <algorithm>

namespace drovenkel::CategoriesModel {

qint64 total(const std::vector<FileCategoryResult>& results)
{
    // Saturating addition holds the sum at the end of the qint64 range instead of letting it wrap
    // to a negative total.
    qint64 sum = 0;
    for (const FileCategoryResult& r : results)
        sum = saturatingAdd(sum, r.totalSize);
    return sum;
}

double share(const FileCategoryResult& result, qint64 total)
{
    // The clamp matters when the total passed in is smaller than the category's own size: a ratio
    // of 1.5 comes back as 1.0, which keeps barFill's opacity from passing 1.
    return std::clamp(result.share(total), 0.0, 1.0);
}

BarFill barFill(const FileCategoryResult& result, qint64 total, double width)
{
    const double s = total > 0 ? share(result, total) : 0.0;
    BarFill f;
    // In a track of 200, a share of 0.02 gives 4 and is raised to 10, while 0.5 gives 100. The
    // upper bound is itself at least 10, so a track of 6 still yields 10.
    f.width = std::min(std::max(s * width, 10.0), std::max(width, 10.0));
    f.opacity = total > 0 ? 0.4 + 0.6 * s : 0.4;
    return f;
}

QString categoryNameKey(FileCategory category)
{
    return rawValue(category);
}

QString categorySymbol(FileCategory category)
{
    return systemImage(category);
}

QString fileCountText(qint64 count)
{
    // The count goes in twice: once to choose the plural form and once as the value for the
    // placeholder.
    return L10n::plural(QStringLiteral("%lld Dateien"), count, UiText::locale(), {count});
}

QString rowAccessibleText(const FileCategoryResult& result)
{
    return UiText::t(categoryNameKey(result.id)) + QStringLiteral(", ") + UiText::bytes(result.totalSize)
           + QStringLiteral(", ") + fileCountText(result.fileCount);
}

QString headerText(qint64 total)
{
    return L10n::text(QStringLiteral("%@ analysiert"), L10n::bundle(UiText::locale()), {UiText::bytes(total)});
}

QString rescanSummaryText(const FileCategoryResult& result)
{
    return UiText::bytes(result.totalSize) + QStringLiteral(" · ") + fileCountText(result.fileCount);
}

// ---------------------------------------------------------------- archive sheet

namespace {

const QStringList& extensionsOf(ArchiveTypeFilter filter)
{
    // Function statics, so the returned reference stays valid after the call. A new entry must be
    // spelled as archiveExtension delivers it, lower case and without a dot, because admits looks
    // for an exact match.
    static const QStringList zipgz{QStringLiteral("zip"), QStringLiteral("gz"),   QStringLiteral("tgz"),
                                   QStringLiteral("bz2"), QStringLiteral("tbz2"), QStringLiteral("xz"),
                                   QStringLiteral("zst"), QStringLiteral("lz4"),  QStringLiteral("tar")};
    static const QStringList rarsz{QStringLiteral("rar"), QStringLiteral("7z")};
    static const QStringList diskimage{QStringLiteral("iso"), QStringLiteral("dmg"), QStringLiteral("pkg")};
    static const QStringList none;
    switch (filter) {
    case ArchiveTypeFilter::zipgz: return zipgz;
    case ArchiveTypeFilter::rarsz: return rarsz;
    case ArchiveTypeFilter::diskimage: return diskimage;
    case ArchiveTypeFilter::all: break;
    }
    return none;
}

// A text whose first visible character would start a spreadsheet formula (the report's rule).
bool looksLikeFormula(const QString& text)
{
    // Tabs and space separators are skipped and the first other character decides: "  =1" counts
    // as a formula, "a=1" does not. Empty or blank text falls through to false.
    for (const QChar c : text) {
        if (c == QLatin1Char('\t') || c.category() == QChar::Separator_Space)
            continue;
        const char16_t u = c.unicode();
        return u == '=' || u == '+' || u == '-' || u == '@' || u == '\r' || u == '\n';
    }
    return false;
}

QString quoted(const QString& text)
{
    // For example =1+2 becomes "'=1+2" and a"b becomes "a""b". Doubling the inner quotes must come
    // before the outer pair is added, or that pair would be doubled too.
    QString body = looksLikeFormula(text) ? QLatin1Char('\'') + text : text;
    body.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + body + QLatin1Char('"');
}

} // namespace

QString chipKey(ArchiveTypeFilter filter)
{
    switch (filter) {
    case ArchiveTypeFilter::all: return QStringLiteral("archive.filter.type.all");
    case ArchiveTypeFilter::zipgz: return QStringLiteral("archive.filter.type.zipgz");
    case ArchiveTypeFilter::rarsz: return QStringLiteral("archive.filter.type.rarsz");
    case ArchiveTypeFilter::diskimage: return QStringLiteral("archive.filter.type.diskimage");
    }
    return {};
}

QString chipKey(ArchiveSortOrder order)
{
    switch (order) {
    case ArchiveSortOrder::size: return QStringLiteral("archive.sort.size");
    case ArchiveSortOrder::date: return QStringLiteral("archive.sort.date");
    case ArchiveSortOrder::name: return QStringLiteral("archive.sort.name");
    }
    return {};
}

QString archiveExtension(const FSNode& node)
{
    return node.fileExtension().value_or(QString());
}

QString typeLabel(const FSNode& node)
{
    return archiveExtension(node).toUpper();
}

bool admits(ArchiveTypeFilter filter, const FSNode& node)
{
    // The test for all has to come first: extensionsOf returns an empty list for it, and a search
    // in that would reject every node. A node without an extension passes under all alone.
    return filter == ArchiveTypeFilter::all || extensionsOf(filter).contains(archiveExtension(node));
}

std::vector<FSNodePtr> visibleFiles(const std::vector<FSNodePtr>& topNodes, const QString& searchText,
                                    ArchiveTypeFilter filter, ArchiveSortOrder order)
{
    std::vector<FSNodePtr> out;
    for (const FSNodePtr& n : topNodes) {
        if (!n)
            continue;
        // The search text is matched as typed, with any spaces in it.
        if (!searchText.isEmpty() && !n->name().contains(searchText, Qt::CaseInsensitive))
            continue;
        if (!admits(filter, *n))
            continue;
        out.push_back(n);
    }
    switch (order) {
    case ArchiveSortOrder::size:
        std::stable_sort(out.begin(), out.end(), [](const FSNodePtr& a, const FSNodePtr& b) { return a->size() > b->size(); });
        break;
    case ArchiveSortOrder::date:
        std::stable_sort(out.begin(), out.end(), [](const FSNodePtr& a, const FSNodePtr& b) {
            const auto da = a->lastModified();
            const auto db = b->lastModified();
            // Nodes without a date sort behind the dated ones. Two undated nodes compare as equal,
            // which the sort needs for a consistent order, and so keep their given order.
            if (!db)
                return static_cast<bool>(da);
            return da && da->secondsSinceReferenceDate() > db->secondsSinceReferenceDate();
        });
        break;
    case ArchiveSortOrder::name: {
        // Compares names by the rules of the interface language rather than by character code; one
        // collator serves the whole sort.
        QCollator collator(UiText::locale());
        std::stable_sort(out.begin(), out.end(),
                         [&](const FSNodePtr& a, const FSNodePtr& b) { return collator.compare(a->name(), b->name()) < 0; });
        break;
    }
    }
    return out;
}

QString archiveCSV(const std::vector<FSNodePtr>& topNodes)
{
    // The column titles are fixed text, not translated, and their order must match the fields
    // joined below.
    QStringList lines{QStringLiteral("Name,Pfad,Typ,Größe (Bytes),Geändert")};
    for (const FSNodePtr& n : topNodes) {
        if (!n)
            continue;
        const auto modified = n->lastModified();
        // The size is a plain number and stays unquoted. A missing date becomes an empty quoted
        // field, so the line keeps its five columns.
        lines << QStringList{quoted(n->name()), quoted(n->path()), quoted(typeLabel(*n)), QString::number(n->size()),
                             quoted(modified ? modified->toIso8601() : QString())}
                     .join(QLatin1Char(','));
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace drovenkel::CategoriesModel
