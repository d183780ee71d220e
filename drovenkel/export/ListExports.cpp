// The installed-applications, file-search and Homebrew lists as Markdown, CSV, JSON and
// Brewfile.

#include "analysis/cleanup/HomebrewScanner.h"
#include "export/ExportEngine.h"
#include "export/ExportText.h"
#include "core/JsonCoding.h"
#include "platform/PathNormalization.h"

#include <QStringList>
#include <algorithm>

namespace drovenkel::ExportEngine {

using namespace ExportText;

namespace {

// Closes the application and Homebrew lists in Markdown; the file search has no footer.
const QString kFooter = QStringLiteral("*Erstellt von Drovenkel – alle Daten lokal, keine Übertragung.*");

// An unknown channel gives an empty text, which the CSV keeps as an empty field and the Markdown
// table replaces by the dash.
QString originCell(AppInstallationChannel channel)
{
    switch (channel) {
    case AppInstallationChannel::appStore: return QStringLiteral("App Store");
    case AppInstallationChannel::homebrew: return QStringLiteral("Homebrew");
    case AppInstallationChannel::unknown: break;
    }
    return {};
}

QString joined(const std::vector<QString>& parts, const QString& separator)
{
    QStringList list(parts.begin(), parts.end());
    return list.join(separator);
}

} // namespace

// Each supported format returns from inside its case. Brewfile breaks out to the throw at the end,
// so an unsupported format never yields an empty export that looks like a success.
QString installedAppsExport(const std::vector<AppUsageInfo>& apps, ExportFormat format, const ExportContext& context)
{
    const QString stamp = dateTimeText(context.now, context);
    switch (format) {
    case ExportFormat::markdown: {
        QStringList lines{QStringLiteral("# Drovenkel – Installierte Apps"), QString(),
                          QStringLiteral("Erstellt: ") + stamp + QStringLiteral("  "), QString(),
                          QStringLiteral("| App | Bundle-ID | Version | Herkunft | Größe | Zuletzt genutzt (ca.) |"),
                          QStringLiteral("|-----|-----------|---------|----------|------:|----------------------:|")};
        for (const AppUsageInfo& a : apps) {
            const QString origin = originCell(a.installationChannel);
            lines << tableRow({markdownCell(a.name), markdownCell(a.bundleID.value_or(kDash)),
                          markdownCell(a.version.value_or(kDash)), markdownCell(origin.isEmpty() ? kDash : origin),
                          byteText(a.size, context),
                          markdownCell(a.lastUsedDate ? dateText(*a.lastUsedDate, context) : QStringLiteral("Unbekannt"))});
        }
        lines << QString() << kFooter;
        return lines.join(QLatin1Char('\n'));
    }
    case ExportFormat::csv: {
        // The first line is a note starting with "#" and the column names come second, so a reader
        // has to skip one line. oneLine keeps the stamp from breaking that note in two.
        QString out = QStringLiteral("# Drovenkel Installierte Apps – ") + oneLine(stamp) + QLatin1Char('\n')
            + QStringLiteral("Name,BundleID,Version,Herkunft,Bytes,Groesse,Zuletzt genutzt\n");
        // Seven fields per row, matching the header: a missing value becomes an empty field, not a
        // dropped one. The byte number is plain for calculations, while the formatted size goes
        // through csvField because a text such as "1,5 GB" would otherwise split into two columns.
        for (const AppUsageInfo& a : apps)
            out += csvLine({csvField(a.name), csvField(a.bundleID.value_or(QString())), csvField(a.version.value_or(QString())),
                            csvField(originCell(a.installationChannel)), QString::number(a.size),
                            csvField(byteText(a.size, context)),
                            a.lastUsedDate ? csvField(dateText(*a.lastUsedDate, context)) : QString()});
        return out;
    }
    case ExportFormat::json: {
        // The guard has to live until jsonArrayText returns, because the dates are encoded inside
        // the callback, one application at a time.
        const ScopedDateCoding iso(DateCoding::iso8601);
        return QString::fromUtf8(
            jsonArrayText(apps.size(), [&](size_t i) { return encode(appSnapshot(apps[i], context.now, context.zone)); }));
    }
    case ExportFormat::brewfile: break;
    }
    throw ExportError(ExportError::Kind::unsupportedFormat);
}

QString installedAppsFileName(ExportFormat format, Date now)
{
    return datedFileName(QStringLiteral("drovenkel-apps-"), now, fileExtension(format));
}

// Null nodes are skipped in each format. Names, paths and sizes are read from the nodes during the
// call, so the nodes must not be changed meanwhile.
QString searchResultsExport(const std::vector<FSNodePtr>& results, const QString& regex, ExportFormat format,
                            const ExportContext& context)
{
    switch (format) {
    case ExportFormat::markdown: {
        // The two spaces before the line feed are a Markdown hard break that puts the regex on its
        // own line. The regex is flattened first and then fenced, not escaped, since backslashes
        // added by escaping would show up inside a code span. An empty regex becomes the dash,
        // because empty text would leave two bare backticks.
        QString out = QStringLiteral("# Drovenkel – Dateisuche\n\nErstellt: ") + dateTimeText(context.now, context)
            + QStringLiteral("  \nRegex: ") + codeSpan(oneLine(regex.isEmpty() ? kDash : regex))
            + QStringLiteral("\n\n| Name | Pfad | Größe | Bytes |\n|---|---|---:|---:|");
        for (const FSNodePtr& node : results) {
            if (!node)
                continue;
            // Each row brings its own leading line feed, so the text ends without one, and with no
            // results only the table head remains.
            out += QLatin1Char('\n')
                + tableRow({markdownCell(node->name()), markdownCell(storedPath(node->nativePath())), byteText(node->size(), context),
                       QString::number(node->size())});
        }
        return out;
    }
    case ExportFormat::csv: {
        // Unlike the other two CSV lists, this one starts directly with the column names, and the
        // regex is not recorded.
        QString out = QStringLiteral("Name,Pfad,Erweiterung,Bytes,Groesse\n");
        for (const FSNodePtr& node : results)
            if (node)
                out += csvLine({csvField(node->name()), csvField(storedPath(node->nativePath())),
                                csvField(node->fileExtension().value_or(QString())), QString::number(node->size()),
                                csvField(byteText(node->size(), context))});
        return out;
    }
    case ExportFormat::json: {
        // The object's keys in sorted order, as jsonText writes them.
        const ScopedDateCoding iso(DateCoding::iso8601);
        // Nulls are removed beforehand because jsonArrayText needs the exact count and places
        // commas by index. The raw pointers are borrowed from results, which keeps the nodes alive
        // during the call.
        std::vector<const FSNode*> nodes;
        nodes.reserve(results.size());
        for (const FSNodePtr& node : results)
            if (node)
                nodes.push_back(node.get());
        // Depth 1 because the list is a value inside the object put together below.
        const QByteArray list = jsonArrayText(nodes.size(), [&](size_t i) {
            const FSNode* node = nodes[i];
            return encode(FileSnapshot{node->name(), storedPath(node->nativePath()), node->size(), node->lastAccessed()});
        }, 1);
        // The object is written by hand so that the results never form one big tree. A new key
        // must be inserted in sorted position (generatedAt, regex, results), and its value must go
        // through jsonText to be quoted and escaped. Here an empty regex stays an empty string
        // instead of the dash.
        return QString::fromUtf8("{\n  \"generatedAt\": " + jsonText(encode(context.now)) + ",\n  \"regex\": "
                                 + jsonText(encode(regex)) + ",\n  \"results\": " + list + "\n}");
    }
    case ExportFormat::brewfile: break;
    }
    throw ExportError(ExportError::Kind::unsupportedFormat);
}

QString searchExportFileName(ExportFormat format, Date now)
{
    return datedFileName(QStringLiteral("drovenkel-dateisuche-"), now, fileExtension(format));
}

bool isSafePackageName(const QString& name)
{
    // The length is measured in UTF-8 bytes, not in QString units, where "ü" would count as one
    // instead of two. The check of the characters themselves is left to HomebrewScanner.
    return !name.isEmpty() && name.toUtf8().size() <= 255 && HomebrewScanner::isValidPackageName(name);
}

// The one list here with a form for all four formats, so it has no throw. The formats differ in
// what they carry: the install date is only in the JSON, and the Brewfile drops versions, sizes
// and dependencies.
QString homebrewExport(const std::vector<HomebrewPackage>& packages, ExportFormat format, const ExportContext& context)
{
    const QString stamp = dateTimeText(context.now, context);
    switch (format) {
    case ExportFormat::markdown: {
        QStringList lines{QStringLiteral("# Drovenkel – Homebrew-Pakete"), QString(),
                          QStringLiteral("Erstellt: ") + stamp + QStringLiteral("  "), QString(),
                          QStringLiteral("| Paket | Typ | Version | Größe | Abhängigkeiten |"),
                          QStringLiteral("|-------|-----|---------|------:|----------------|")};
        for (const HomebrewPackage& p : packages)
            lines << tableRow({markdownCell(p.name),
                          p.type == HomebrewPackageType::cask ? QStringLiteral("Cask") : QStringLiteral("Formulae"),
                          markdownCell(p.version), byteText(p.sizeBytes, context),
                          markdownCell(p.dependencies.empty() ? kDash : joined(p.dependencies, QStringLiteral(", ")))});
        lines << QString() << kFooter;
        return lines.join(QLatin1Char('\n'));
    }
    case ExportFormat::csv: {
        QString out = QStringLiteral("# Drovenkel Homebrew-Pakete – ") + oneLine(stamp) + QLatin1Char('\n')
            + QStringLiteral("Name,Typ,Version,Bytes,Groesse,Abhaengigkeiten\n");
        // Dependencies are joined with semicolons so that the list stays within one field and is
        // not confused with the column separator. The type needs no csvField, as it comes from the
        // fixed enum names.
        for (const HomebrewPackage& p : packages)
            out += csvLine({csvField(p.name), rawValue(p.type), csvField(p.version), QString::number(p.sizeBytes),
                            csvField(byteText(p.sizeBytes, context)), csvField(joined(p.dependencies, QStringLiteral(";")))});
        return out;
    }
    case ExportFormat::json: {
        const ScopedDateCoding iso(DateCoding::iso8601);
        return QString::fromUtf8(jsonArrayText(packages.size(), [&](size_t i) {
            const HomebrewPackage& p = packages[i];
            Json j{{"name", encode(p.name)}, {"type", encode(rawValue(p.type))}, {"version", encode(p.version)},
                   {"sizeBytes", p.sizeBytes}, {"dependencies", encode(p.dependencies)}};
            putOptional(j, "installedAt", p.installedAt);
            return j;
        }));
    }
    case ExportFormat::brewfile: {
        // A Brewfile is evaluated as Ruby, so the stamp must stay on its comment line; text after
        // a line break would be run as a statement.
        QStringList lines{QStringLiteral("# Drovenkel – Homebrew Brewfile"), QStringLiteral("# Erstellt: ") + oneLine(stamp),
                          QStringLiteral("# Verwendung: brew bundle --file=<diese Datei>")};
        // Filtering comes before writing because names are later put between double quotes without
        // escaping, and a quote inside a name would end the string. The pointers refer into
        // packages, which stays unchanged here.
        std::vector<const HomebrewPackage*> kept;
        for (const HomebrewPackage& p : packages)
            if (isSafePackageName(p.name))
                kept.push_back(&p);
        // Cannot wrap around, since kept is a subset of packages: five packages with one rejected
        // name give 5 - 4 = 1.
        const auto skipped = static_cast<qint64>(packages.size() - kept.size());
        // A restore file that silently lacks packages would mislead: say how many were left out.
        if (skipped > 0)
            lines << QStringLiteral("# %1 ungültige Paketnamen wurden sicher übersprungen.").arg(skipped);
        lines << QString();
        // Sorting pointers leaves the caller's order alone. The comparison goes by code unit, so
        // "Zsh" comes before "abc". A cask and a formula of the same name keep their input order,
        // which makes the output repeatable.
        std::stable_sort(kept.begin(), kept.end(),
                         [](const HomebrewPackage* a, const HomebrewPackage* b) { return a->name < b->name; });
        for (const HomebrewPackage* p : kept)
            lines << (p->type == HomebrewPackageType::cask ? QStringLiteral("cask \"") : QStringLiteral("brew \"")) + p->name
                    + QLatin1Char('"');
        return lines.join(QLatin1Char('\n'));
    }
    }
    // Reached only by a value outside the enum, as the four cases return.
    return {};
}

QString homebrewFileName(ExportFormat format, Date now)
{
    // "Brewfile" is the name brew bundle looks for by default, so it gets neither date nor
    // extension, and repeated exports suggest the same name.
    if (format == ExportFormat::brewfile)
        return QStringLiteral("Brewfile");
    return datedFileName(QStringLiteral("drovenkel-homebrew-"), now, fileExtension(format));
}

} // namespace drovenkel::ExportEngine
