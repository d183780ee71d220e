// The analysis report as Markdown, JSON and CSV.

#include "core/SaturatingMath.h"
#include "export/ExportEngine.h"
#include "export/ExportText.h"
#include "knowledge/StorageSourceName.h"
#include "l10n/RelativeDate.h"
#include "core/JsonCoding.h"

#include <QStringList>

namespace drovenkel::ExportEngine {

using namespace ExportText;

namespace {

// Any text other than low and medium, including an unknown or empty one, gets the red mark, so an
// unexpected level is shown as the highest risk rather than hidden.
QString riskMark(const QString& risk)
{
    if (risk == QLatin1String("low"))
        return QStringLiteral("🟢");
    if (risk == QLatin1String("medium"))
        return QStringLiteral("🟡");
    return QStringLiteral("🔴");
}

// Here the fallback is the mildest mark: a label that is neither attention nor notice gets the
// blue dot.
QString severityMark(const QString& severity)
{
    if (severity == QLatin1String("attention"))
        return QStringLiteral("⚠️");
    if (severity == QLatin1String("notice"))
        return QStringLiteral("ℹ️");
    return QStringLiteral("🔵");
}

// The Markdown and CSV reports are German documents: their dates, sizes and relative times are
// German whatever the window's language.
ExportContext germanDocument(const ExportContext& context)
{
    // Works on a copy, so only the locale changes and the caller's context, with its now, stays as
    // it was.
    ExportContext german = context;
    german.locale = QLocale(QLocale::German, QLocale::Germany);
    return german;
}

// A source's name in a German document, whatever language the report was made in.
QString germanName(const SourceSnapshot& source)
{
    return knowledgeObjectName(source.id, source.displayName, QLocale(QLocale::German, QLocale::Germany));
}

// The note on where the app-use dates come from, naming only the sources really used. The footer
// always carries it; with no dated app it names no source.
QString appUseNote(const std::vector<AppSnapshot>& apps)
{
    bool spotlight = false;
    bool access = false;
    for (const AppSnapshot& a : apps) {
        // An undated application must not count: its dateSource would name a source that gave no
        // date.
        if (!a.lastUsedDate)
            continue;
        spotlight = spotlight || a.dateSource == AppUsageInfo::DateSource::spotlight;
        access = access || a.dateSource == AppUsageInfo::DateSource::fileAccess;
    }
    // The case with both sources has to come first, since each of the single tests below would
    // also match it.
    if (spotlight && access)
        return QStringLiteral("*Datumsangaben für die App-Nutzung sind Näherungswerte (Spotlight-Metadaten und Zugriffsdaten der Dateien).*");
    if (spotlight)
        return QStringLiteral("*Datumsangaben für die App-Nutzung sind Näherungswerte (Spotlight-Metadaten).*");
    if (access)
        return QStringLiteral("*Datumsangaben für die App-Nutzung sind Näherungswerte (Zugriffsdaten der Dateien).*");
    return QStringLiteral("*Datumsangaben für die App-Nutzung sind Näherungswerte.*");
}

} // namespace

// Collects the report as a list of lines and joins them once at the end. Each section is written
// only when the report has data for it and closes with an empty string, which becomes the blank
// line before the next heading. The opening lines and the footer stand in every report.
QString markdownReport(const ExportReport& r, const ExportContext& chosenContext)
{
    const ExportContext context = germanDocument(chosenContext);
    QStringList lines;
    const auto cell = [](const QString& text) { return markdownCell(text); };
    const auto bytes = [&](qint64 v) { return byteText(v, context); };

    // Two spaces at the end of a line force a line break in Markdown; without them these lines
    // would flow into one paragraph.
    lines << QStringLiteral("# Drovenkel – Analysebericht") << QString()
          << QStringLiteral("Erstellt: ") + dateTimeText(r.generatedAt, context) + QStringLiteral("  ")
          << QStringLiteral("Drovenkel v") + oneLine(r.appVersion) + QStringLiteral("  ");
    if (r.scanRoot)
        lines << QStringLiteral("Scan-Verzeichnis: ") + codeSpan(oneLine(*r.scanRoot)) + QStringLiteral("  ");
    // Used space is derived here: 500 GB capacity less 120 GB free shows 380 GB. The saturating
    // subtraction keeps extreme figures from overflowing.
    lines << QStringLiteral("Speicher: ") + bytes(r.diskCapacityBytes) + QStringLiteral(" gesamt · ")
                 + bytes(r.diskFreeBytes) + QStringLiteral(" frei · ")
                 + bytes(saturatingSubtract(r.diskCapacityBytes, r.diskFreeBytes)) + QStringLiteral(" belegt")
          << QString();

    if (!r.sources.empty()) {
        lines << QStringLiteral("## Speicherquellen") << QString() << QStringLiteral("| Quelle | Größe |")
              << QStringLiteral("|--------|------:|");
        for (const auto& s : r.sources)
            lines << QStringLiteral("| ") + cell(germanName(s)) + QStringLiteral(" | ") + bytes(s.totalBytes) + QStringLiteral(" |");
        lines << QString();
    }

    if (!r.junkCategories.empty()) {
        lines << QStringLiteral("## Datenmüll & Caches") << QString();
        for (const auto& c : r.junkCategories) {
            // The test uses the category's own itemCount, not the size of items, so a category
            // with a count below 1 is left out even if it has a total.
            if (c.itemCount < 1)
                continue;
            lines << QStringLiteral("### ") + cell(c.displayName) + QStringLiteral(" (") + bytes(c.totalBytes) + QLatin1Char(')')
                  << QString();
            // Each entry takes two lines. The two spaces before the path keep it inside the list
            // item of the line above.
            for (const auto& item : c.items)
                lines << QStringLiteral("- ") + riskMark(item.riskLevel) + QStringLiteral(" **") + cell(item.displayName)
                             + QStringLiteral("** – ") + bytes(item.bytes)
                      << QStringLiteral("  ") + codeSpan(oneLine(item.path));
            lines << QString();
        }
    }

    if (!r.topLargeFiles.empty()) {
        // The number in the heading is the size of the list, so it fits the rows below; this
        // function cuts nothing off.
        lines << QStringLiteral("## Große Dateien (Top %1)").arg(r.topLargeFiles.size()) << QString()
              << QStringLiteral("| Name | Größe | Letzter Zugriff |") << QStringLiteral("|------|------:|-----------------|");
        for (const auto& f : r.topLargeFiles) {
            // Relative times count from context.now, not from the clock at the moment of writing,
            // so all rows share one reference. A file without an access date shows kDash.
            const QString access = f.lastAccessed ? L10n::relativeDateTime(*f.lastAccessed, context.now, context.locale) : kDash;
            lines << QStringLiteral("| ") + cell(f.name) + QStringLiteral(" | ") + bytes(f.bytes) + QStringLiteral(" | ")
                         + cell(access) + QStringLiteral(" |");
        }
        lines << QString();
    }

    if (!r.installedApps.empty()) {
        lines << QStringLiteral("## Installierte Apps") << QString()
              << QStringLiteral("| App | Version | Herkunft | Größe | Zuletzt genutzt (ca.) |")
              << QStringLiteral("|-----|---------|----------|------:|----------------------:|");
        // Missing version and origin become kDash, while a missing last use becomes the word
        // Unbekannt. The row needs five cells to match the header.
        for (const auto& a : r.installedApps)
            lines << QStringLiteral("| ") + cell(a.name) + QStringLiteral(" | ") + cell(a.version.value_or(kDash))
                         + QStringLiteral(" | ") + cell(a.origin.value_or(kDash)) + QStringLiteral(" | ") + bytes(a.bytes)
                         + QStringLiteral(" | ")
                         + cell(a.lastUsedDate ? dateText(*a.lastUsedDate, context) : QStringLiteral("Unbekannt"))
                         + QStringLiteral(" |");
        lines << QString();
    }

    if (r.duplicateGroupCount > 0)
        lines << QStringLiteral("## Duplikate") << QString()
              << QStringLiteral("Gefundene Gruppen: **%1**  ").arg(r.duplicateGroupCount)
              << QStringLiteral("Verschwendeter Speicher: **") + bytes(r.duplicateWastedBytes) + QStringLiteral("**")
              << QString();

    if (!r.collections.empty()) {
        lines << QStringLiteral("## Thematische Sammlungen") << QString() << QStringLiteral("| Thema | Speicher | Objekte |")
              << QStringLiteral("|-------|------:|------:|");
        for (const auto& c : r.collections)
            lines << QStringLiteral("| ") + cell(c.displayName) + QStringLiteral(" | ") + c.formattedBytes
                         + QStringLiteral(" | %1 |").arg(c.objectCount);
        lines << QString();
    }

    if (!r.topMovers.empty()) {
        lines << QStringLiteral("## Top Movers") << QString();
        // Goes over the movers twice, gains first and then losses, so each direction forms its own
        // list and keeps the report's order within it.
        for (const bool gains : {true, false}) {
            QStringList entries;
            for (const auto& m : r.topMovers)
                if (m.isGain == gains)
                    entries << QStringLiteral("- ") + (gains ? QStringLiteral("▲ ") : QStringLiteral("▼ "))
                                   + cell(m.objectDisplayName) + QStringLiteral(" · ") + m.formattedDelta;
            if (entries.isEmpty())
                continue;
            lines << (gains ? QStringLiteral("**Zuwächse**") : QStringLiteral("**Rückgänge**")) << QString() << entries
                  << QString();
        }
    }

    if (!r.insights.empty()) {
        lines << QStringLiteral("## Erkenntnisse aus Verlaufsvergleich") << QString()
              << QStringLiteral("| Schweregrad | Kategorie | Speicher | Veränderung |")
              << QStringLiteral("|------------|-----------|------:|------:|");
        for (const auto& i : r.insights) {
            const QString note = i.confidenceNote ? QStringLiteral(" (") + *i.confidenceNote + QLatin1Char(')') : QString();
            lines << QStringLiteral("| ") + severityMark(i.severityLabel) + QStringLiteral(" | ") + cell(i.objectDisplayName)
                         + note + QStringLiteral(" | ") + i.formattedBytes + QStringLiteral(" | ")
                         + cell(i.formattedDelta.value_or(kDash)) + QStringLiteral(" |");
        }
        lines << QString();
    }

    if (!r.cleanupHistory.empty()) {
        lines << QStringLiteral("## Bereinigungsprotokoll") << QString() << QStringLiteral("| Datum | Aktion | Freigemacht |")
              << QStringLiteral("|-------|--------|------------:|");
        // Shows at most the first 20 records in stored order: 35 records give 20 rows, 3 give 3.
        // Nothing is sorted here, so the order of cleanupHistory decides which ones appear.
        // csvReport writes them all.
        const size_t shown = std::min<size_t>(20, r.cleanupHistory.size());
        for (size_t k = 0; k < shown; ++k) {
            const CleanupRecord& c = r.cleanupHistory[k];
            lines << QStringLiteral("| ") + cell(dateText(c.timestamp, context)) + QStringLiteral(" | ") + cell(c.displayName)
                         + QStringLiteral(" | ") + bytes(c.bytesFreed) + QStringLiteral(" |");
        }
        lines << QString();
    }

    lines << QStringLiteral("---") << QString()
          << QStringLiteral("*Keine Daten wurden an Dritte übertragen. Alle Analysen finden ausschließlich lokal statt.*")
          << appUseNote(r.installedApps);
    return lines.join(QLatin1Char('\n'));
}

QByteArray jsonReport(const ExportReport& report)
{
    // The date coding is switched for as long as this object lives. It needs a name: an unnamed
    // temporary would end before encode runs, and the dates would not be written as ISO 8601.
    const ScopedDateCoding iso(DateCoding::iso8601);
    return jsonText(encode(report));
}

// Writes several tables into one text, each with a # title line and its own column header. A
// section whose list is empty is skipped. Where a table has a Bytes column, the raw number serves
// for calculation and the text beside it for reading.
QString csvReport(const ExportReport& r, const ExportContext& context)
{
    // Headers stay German, but a spreadsheet reads the figures and dates in the window's locale.
    const auto f = [](const QString& text) { return csvField(text); };
    // Plain digits without group separators, whatever the locale, so these columns need no
    // quoting.
    const auto n = [](qint64 v) { return QString::number(v); };
    // Formatted sizes go through csvField because a locale may write a decimal comma, as in 1,5
    // GB, which would otherwise split the column.
    const auto bytes = [&](qint64 v) { return csvField(byteText(v, context)); };
    // A missing date gives an empty cell, so the row keeps its number of columns.
    const auto date = [&](const std::optional<Date>& d) { return d ? csvField(dateText(*d, context)) : QString(); };

    QString out;
    out += QStringLiteral("# Drovenkel Analysebericht – ") + oneLine(dateTimeText(r.generatedAt, context)) + QLatin1Char('\n');
    // oneLine keeps a line break in the value from starting a row outside the # line.
    out += QStringLiteral("# Version: ") + oneLine(r.appVersion) + QLatin1Char('\n');
    out += QStringLiteral("# Speicher: ") + byteText(r.diskCapacityBytes, context) + QStringLiteral(" gesamt / ")
        + byteText(r.diskFreeBytes, context) + QStringLiteral(" frei\n\n");

    // Sections are separated by an empty line; the last one written has none after it only
    // when it is the clean-up protocol.
    if (!r.sources.empty()) {
        // The header names and the values in csvLine must stay in the same order and number;
        // nothing here checks this. The source name is German whatever the window's locale, like
        // the headers.
        out += QStringLiteral("# Speicherquellen\nQuelle,Bytes,Groesse\n");
        for (const auto& s : r.sources)
            out += csvLine({f(germanName(s)), n(s.totalBytes), bytes(s.totalBytes)});
        out += QLatin1Char('\n');
    }
    if (!r.installedApps.empty()) {
        out += QStringLiteral("# Installierte Apps\nName,Version,Herkunft,Pfad,Bytes,Groesse,Zuletzt genutzt\n");
        // Unlike in the Markdown table, missing values stay empty instead of getting a dash or a
        // word, so a spreadsheet sees no text where nothing is known.
        for (const auto& a : r.installedApps)
            out += csvLine({f(a.name), f(a.version.value_or(QString())), f(a.origin.value_or(QString())), f(a.path),
                           n(a.bytes), bytes(a.bytes), date(a.lastUsedDate)});
        out += QLatin1Char('\n');
    }
    if (!r.topLargeFiles.empty()) {
        out += QStringLiteral("# Grosse Dateien\nName,Pfad,Bytes,Groesse,Letzter Zugriff\n");
        for (const auto& file : r.topLargeFiles)
            out += csvLine({f(file.name), f(file.path), n(file.bytes), bytes(file.bytes), date(file.lastAccessed)});
        out += QLatin1Char('\n');
    }
    if (!r.junkCategories.empty()) {
        out += QStringLiteral("# Datenmuell & Caches\nKategorie,Eintrag,Pfad,Bytes,Groesse,Risiko\n");
        for (const auto& c : r.junkCategories) {
            // The category is escaped once and repeated in every row, so each row can be filtered
            // or sorted alone. Categories are not tested for itemCount here; one without items
            // simply adds no row.
            const QString category = f(c.displayName);
            for (const auto& item : c.items)
                out += csvLine({category, f(item.displayName), f(item.path), n(item.bytes), bytes(item.bytes), f(item.riskLevel)});
        }
        out += QLatin1Char('\n');
    }
    if (!r.collections.empty()) {
        out += QStringLiteral("# Thematische Sammlungen\nThema,Tag,Groesse,Objekte\n");
        for (const auto& c : r.collections)
            out += csvLine({f(c.displayName), f(c.tag), f(c.formattedBytes), n(c.objectCount)});
        out += QLatin1Char('\n');
    }
    if (!r.insights.empty()) {
        out += QStringLiteral("# Erkenntnisse\nSchweregrad,Regel,Kategorie,Groesse,Veraenderung,Confidence\n");
        // Here severity stays the label text and the confidence note has a column of its own; in
        // the Markdown table they are an icon and a suffix.
        for (const auto& i : r.insights)
            out += csvLine({f(i.severityLabel), f(i.ruleID), f(i.objectDisplayName), f(i.formattedBytes),
                           f(i.formattedDelta.value_or(QString())), f(i.confidenceNote.value_or(QString()))});
        out += QLatin1Char('\n');
    }
    if (!r.cleanupHistory.empty()) {
        out += QStringLiteral("# Bereinigungsprotokoll\nDatum,Aktion,Bytes,Freigemacht\n");
        for (const auto& c : r.cleanupHistory)
            out += csvLine({csvField(dateText(c.timestamp, context)), f(c.displayName), n(c.bytesFreed), bytes(c.bytesFreed)});
    }
    return out;
}

} // namespace drovenkel::ExportEngine
