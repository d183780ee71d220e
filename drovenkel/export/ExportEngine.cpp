#include "export/ExportEngine.h"

#include "core/SaturatingMath.h"
#include "export/ExportText.h"
#include "history/ThematicCollectionEngine.h"
#include "knowledge/StorageSourceName.h"
#include "l10n/L10n.h"
#include "platform/AtomicFile.h"
#include "platform/PathNormalization.h"

#include <algorithm>
#include <limits>

namespace drovenkel::ExportEngine {

using namespace ExportText;

namespace {

constexpr qsizetype kTopLargeFiles = 25;
constexpr qsizetype kInstalledApps = 50;

QString severityLabel(InsightSeverity severity)
{
    return rawValue(severity);
}

qint64 magnitude(qint64 v)
{
    return v == std::numeric_limits<qint64>::min() ? std::numeric_limits<qint64>::max() : (v < 0 ? -v : v);
}

} // namespace

ExportReport makeReport(const ReportInputs& in, const ExportContext& context)
{
    ExportReport r;
    r.generatedAt = context.now;
    r.appVersion = in.appVersion;
    if (in.scanRoot)
        r.scanRoot = storedPathOf(*in.scanRoot);
    r.diskCapacityBytes = in.diskCapacity;
    r.diskFreeBytes = in.diskFree;

    r.sources.reserve(in.sources.size());
    for (const StorageSource& source : in.sources) {
        SourceSnapshot s{source.id, storageSourceName(source, context.locale), 0, {}};
        s.categories.reserve(source.categories.size());
        for (const SourceCategory& category : source.categories) {
            const qint64 bytes = category.size();
            s.totalBytes = saturatingAdd(s.totalBytes, bytes);
            s.categories.push_back({category.id, storageCategoryName(category, context.locale), bytes, rawValue(category.riskLevel),
                                    static_cast<qint64>(category.nodes.size())});
        }
        r.sources.push_back(std::move(s));
    }
    std::stable_sort(r.sources.begin(), r.sources.end(),
                     [](const SourceSnapshot& a, const SourceSnapshot& b) { return a.totalBytes > b.totalBytes; });

    const auto fileCount = std::min<qsizetype>(kTopLargeFiles, static_cast<qsizetype>(in.largeFiles.size()));
    for (qsizetype i = 0; i < fileCount; ++i) {
        const FSNodePtr& node = in.largeFiles[static_cast<size_t>(i)];
        if (node)
            r.topLargeFiles.push_back({node->name(), storedPath(node->nativePath()), node->size(), node->lastAccessed()});
    }

    const L10nBundle table = L10n::bundle(context.locale);
    // The junk scan names its categories and items by text keys, which the screens look up;
    // a report must carry the words, not the keys. A plain name is not a key and stays.
    r.junkCategories.reserve(in.junkCategories.size());
    for (const JunkCategory& category : in.junkCategories) {
        JunkCategorySnapshot s{category.id, L10n::string(category.displayName, table), 0,
                               static_cast<qint64>(category.items.size()), {}};
        s.items.reserve(category.items.size());
        for (const JunkItem& item : category.items) {
            const qint64 bytes = std::max<qint64>(item.size, 0);
            s.totalBytes = saturatingAdd(s.totalBytes, bytes);
            s.items.push_back({L10n::string(item.displayName, table), storedPathOf(item.url), bytes, rawValue(item.riskLevel)});
        }
        r.junkCategories.push_back(std::move(s));
    }

    const auto appCount = std::min<qsizetype>(kInstalledApps, static_cast<qsizetype>(in.installedApps.size()));
    for (qsizetype i = 0; i < appCount; ++i)
        r.installedApps.push_back(appSnapshot(in.installedApps[static_cast<size_t>(i)], context.now, context.zone));

    r.duplicateGroupCount = static_cast<qint64>(in.duplicateGroups.size());
    for (const DuplicateGroup& group : in.duplicateGroups)
        r.duplicateWastedBytes = saturatingAdd(r.duplicateWastedBytes, group.wastedBytes());

    r.cleanupHistory = in.cleanupHistory;

    for (const Insight& insight : in.insights) {
        InsightPresentation p{insight.ruleID, severityLabel(insight.severity), insight.objectDisplayName,
                              byteText(insight.bytes, context), std::nullopt, std::nullopt};
        if (insight.deltaBytes)
            p.formattedDelta = (*insight.deltaBytes >= 1 ? QStringLiteral("+") : QString())
                + byteText(*insight.deltaBytes, context);
        if (insight.confidence == KnowledgeConfidence::heuristic || insight.confidence == KnowledgeConfidence::unknown)
            p.confidenceNote = L10n::string(QStringLiteral("export.insight.confidence.heuristic"), table);
        r.insights.push_back(std::move(p));
    }

    for (const ThematicCollection& collection : in.collections)
        r.collections.push_back({collection.tag,
                                 ThematicCollectionEngine::displayNameForTag(collection.tag, table),
                                 byteText(collection.totalBytes, context), collection.objectCount});

    if (in.changeSummary) {
        for (const GrowthRecord& g : in.changeSummary->topGrowers())
            r.topMovers.push_back({g.objectDisplayName, g.ruleID, QStringLiteral("+") + byteText(g.deltaBytes, context), true});
        for (const GrowthRecord& g : in.changeSummary->topShrinkers())
            r.topMovers.push_back({g.objectDisplayName, g.ruleID,
                                   QStringLiteral("\u2212") + byteText(magnitude(g.deltaBytes), context), false});
    }
    return r;
}

QString csvField(const QString& text)
{
    bool defuse = false;
    for (const QChar c : text) {
        if (c == QLatin1Char('\t') || c.category() == QChar::Separator_Space)
            continue;
        const char16_t u = c.unicode();
        defuse = u == '=' || u == '+' || u == '-' || u == '@' || u == '\r' || u == '\n';
        break;
    }
    if (!defuse) {
        bool quote = false;
        for (const QChar c : text) {
            const char16_t u = c.unicode();
            if (u == ',' || u == '"' || u == '\n' || u == '\r') {
                quote = true;
                break;
            }
        }
        if (!quote)
            return text;
    }
    QString body = defuse ? QLatin1Char('\'') + text : text;
    body.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + body + QLatin1Char('"');
}

QString markdownCell(const QString& text)
{
    // Every character that can open markup where this text stands (emphasis, links and
    // images, HTML, code, a heading's closing marks, table cells, strike-through, entities) is
    // escaped, so a name from the disk reads back as itself.
    static const QString special = QStringLiteral("\\`*_[]<>#|~&");
    const QString line = oneLine(text);
    QString out;
    out.reserve(line.size() + 8);
    for (const QChar c : line) {
        if (special.contains(c))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

void writeReport(const ExportReport& report, ExportFormat format, const QString& path, const ExportContext& context)
{
    QByteArray data;
    switch (format) {
    case ExportFormat::markdown: data = markdownReport(report, context).toUtf8(); break;
    case ExportFormat::json: data = jsonReport(report); break;
    case ExportFormat::csv: data = csvReport(report, context).toUtf8(); break;
    case ExportFormat::brewfile: throw ExportError(ExportError::Kind::unsupportedFormat);
    }
    writeFile(path, data);
}

void writeFile(const QString& path, const QByteArray& data)
{
    QString error;
    AtomicFile::ChosenFileRefusal refusal;
    if (!AtomicFile::writeChosenFile(path, data, &error, &refusal))
        throw ExportError(ExportError::Kind::writeFailed, error, refusal);
}

QString reportFileName(ExportFormat format, Date now)
{
    return datedFileName(QStringLiteral("drovenkel-bericht-"), now, fileExtension(format));
}

} // namespace drovenkel::ExportEngine
