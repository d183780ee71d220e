/*
 * Builds the privacy statement as plain data, panel by panel, and leaves all widget work to the
 * caller. The panels with fixed wording surround one that depends on the last scan, so the result
 * is built afresh from the arguments on each call and nothing is kept between calls. Row titles
 * and panel titles go out as keys for the caller to translate, while row details leave here as
 * finished words.
 */
#include "ui/settings/PrivacyReportModel.h"

#include "l10n/L10n.h"

#include <QDateTime>

namespace drovenkel::PrivacyReportModel {

namespace {

// The detail stays empty, since a statement consists of its title alone. Some labels hold umlauts
// and dashes, hence the UTF-8 conversion.
Row statement(const char* icon, const char* label)
{
    return {Row::Kind::statement, QString::fromUtf8(icon), QString::fromUtf8(label), {}};
}

// The detail's key is looked up here, so the row holds words.
Row storage(const char* icon, const char* title, const QString& detailKey)
{
    // The title is left as a key but the detail is not, so a caller must not translate the detail
    // again.
    return {Row::Kind::storage, QString::fromUtf8(icon), QString::fromUtf8(title), L10n::text(detailKey, L10n::bundle(QLocale()))};
}

} // namespace

// `locale` formats only the date and time of the scan; the looked-up texts follow the default
// QLocale.
std::vector<Panel> panels(const PrivacyReport& report, const LastScan& scan, const QLocale& locale)
{
    std::vector<Panel> out;
    out.push_back({QStringLiteral("Was Drovenkel niemals tut"), std::nullopt,
                   {statement("network.slash", "Keine Telemetrie, Analytics oder Tracking"),
                    statement("icloud.slash", "Kein iCloud-Sync"),
                    statement("person.slash", "Kein Account, kein Login"),
                    statement("antenna.radiowaves.left.and.right.slash", "Keine Netzwerkverbindung ohne ausgewiesenen Zweck"),
                    statement("trash.slash", "Kein automatisches Löschen – du entscheidest immer")}});
    out.push_back({QStringLiteral("Bewusste Online-Funktionen"), std::nullopt,
                   {storage("arrow.triangle.2.circlepath", "App-Updates prüfen", QStringLiteral("privacy.online.updates.detail"))}});
    // The date decides on the whole panel: without it, a root or counts in `scan` are not shown
    // either, and the storage panel directly follows the online one.
    if (scan.date) {
        Panel last{QStringLiteral("Letzter Scan"), std::nullopt, {}};
        // Qt wants milliseconds, so 90 seconds become 90000; the cast cuts off whatever is finer
        // than that.
        const auto when = QDateTime::fromMSecsSinceEpoch(qint64(scan.date->secondsSince1970() * 1000));
        last.rows.push_back({Row::Kind::detail, {}, QStringLiteral("Zeitpunkt"),
                             L10n::mediumDate(*scan.date, locale) + QLatin1Char(' ')
                                 + locale.toString(when.time(), QLocale::ShortFormat)});
        if (scan.root)
            last.rows.push_back({Row::Kind::detail, {}, QStringLiteral("Analysierter Ordner"), scan.root->toLocalFile()});
        last.rows.push_back({Row::Kind::detail, {}, QStringLiteral("Gefundene Quellen"), QString::number(scan.sources)});
        last.rows.push_back({Row::Kind::detail, {}, QStringLiteral("Analysierte Kategorien"), QString::number(scan.categories)});
        out.push_back(std::move(last));
    }
    // This text depends on a number, which storage() cannot pass on, so its row is put together by
    // hand below.
    const QString retention = L10n::plural(QStringLiteral("privacy.diagnostic.detail"), report.diagnosticRetentionDays(), QLocale());
    out.push_back({QStringLiteral("Was lokal gespeichert wird"), QStringLiteral("privacy.local.subtitle"),
                   {storage("externaldrive", "privacy.storage.caches.title", QStringLiteral("privacy.storage.caches.detail")),
                    {Row::Kind::storage, QStringLiteral("list.bullet.clipboard"), QStringLiteral("Diagnose-Protokoll"), retention},
                    storage("chart.bar", "Speicher-Snapshots", QStringLiteral("Anonyme Größensummen je Quelle · keine Pfade, keine Inhalte")),
                    storage("clock.arrow.trianglehead.counterclockwise.rotate.90", "Bereinigungsprotokoll",
                            QStringLiteral("Kategorie, Zeitpunkt, Größe · kein Dateiinhalt, kein voller Pfad"))}});
    out.push_back({QStringLiteral("Technische Garantien"), std::nullopt,
                   {statement("lock.shield", "PathGuard prüft jeden Löschvorgang"),
                    statement("arrow.uturn.backward.circle", "Nur Papierkorb – nie unwiderruflich löschen"),
                    statement("eye.slash", "Diagnose-Einträge enthalten keine Vollpfade")}});
    return out;
}

QString protectedPathsText(qint64 count)
{
    // The German phrase is itself the lookup key, placeholder included, so a change of wording
    // here also changes the key.
    return L10n::plural(QStringLiteral("%lld Einträge"), count, QLocale());
}

} // namespace drovenkel::PrivacyReportModel
