#include "UiTestSupport.h"
#include "export/ExportEngine.h"
#include "l10n/L10n.h"
#include "scan/PathGuard.h"
#include "state/AppStateTestSupport.h"
#include "ui/settings/DiagnosticLogModel.h"
#include "ui/settings/ExportModel.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

DiagnosticEvent event(DiagnosticLevel level, const char* message, Date when = Date::now())
{
    DiagnosticEvent e;
    e.id = QUuid::createUuid();
    e.level = level;
    e.message = QString::fromUtf8(message);
    e.component = QStringLiteral("Scan");
    e.timestamp = when;
    return e;
}

Date localDate(int y, int m, int d, int h, int min, int s = 0)
{
    return Date::fromSecondsSince1970(double(QDateTime(QDate(y, m, d), QTime(h, min, s)).toSecsSinceEpoch()));
}

} // namespace

TEST(ExportModel, OffersTheThreeReportFormatsAndNeedsAScan)
{
    EXPECT_EQ(ExportModel::formats(), (std::vector<ExportFormat>{ExportFormat::markdown, ExportFormat::json, ExportFormat::csv}));
    const Date day = localDate(2026, 3, 4, 12, 0);
    EXPECT_TRUE(ExportEngine::reportFileName(ExportFormat::json, day).startsWith(QStringLiteral("drovenkel-bericht-2026-03-04")));
    EXPECT_TRUE(ExportEngine::reportFileName(ExportFormat::csv, day).endsWith(QStringLiteral(".csv")));
    EXPECT_TRUE(ExportEngine::reportFileName(ExportFormat::markdown, day).endsWith(QStringLiteral(".md")));

    struct Case {
        bool scanned, exporting, enabled, hint;
    };
    for (const Case c : {Case{false, false, false, true}, Case{true, false, true, false}, Case{true, true, false, false}}) {
        const auto a = ExportModel::action(c.scanned, c.exporting);
        EXPECT_EQ(a.enabled, c.enabled);
        EXPECT_EQ(a.showsHint, c.hint);
    }
}

TEST(ExportModel, CountsUseOneKeyPerRowInTheChosenLanguage)
{
    StateFixture f;
    f.defaults->setString(QStringLiteral("drovenkel.language"), QStringLiteral("en"));
    AppState& s = f.make();
    s.setCleanupHistory({CleanupRecord{}});
    const auto rows = ExportModel::includedRows(s);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].countText, QStringLiteral("0 sources"));
    EXPECT_EQ(rows[5].countText, QStringLiteral("1 entry"));
}

TEST(DiagnosticLogModel, FilterKeepsOrderAndTheExportRangeCountsBackFromTheClick)
{
    const Date now = localDate(2026, 3, 4, 12, 0);
    const std::vector<DiagnosticEvent> events{event(DiagnosticLevel::error, "c", now), event(DiagnosticLevel::info, "b", now),
                                              event(DiagnosticLevel::error, "a", now)};
    const auto errors = DiagnosticLogModel::filteredEvents(events, DiagnosticLevel::error);
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0].message, QStringLiteral("c"));
    EXPECT_EQ(errors[1].message, QStringLiteral("a"));
    EXPECT_EQ(DiagnosticLogModel::filteredEvents(events, std::nullopt).size(), 3u);
    EXPECT_TRUE(DiagnosticLogModel::filteredEvents(events, DiagnosticLevel::warning).empty());

    using F = DiagnoseExportFilter;
    const Date scan = localDate(2026, 3, 1, 8, 0);
    EXPECT_EQ(DiagnosticLogModel::exportCutoffDate(F::all, scan, now), std::nullopt);
    EXPECT_EQ(DiagnosticLogModel::exportCutoffDate(F::sinceLastScan, scan, now), scan);
    EXPECT_EQ(DiagnosticLogModel::exportCutoffDate(F::sinceLastScan, std::nullopt, now), std::nullopt); // the whole log
    EXPECT_EQ(DiagnosticLogModel::exportCutoffDate(F::lastHour, scan, now), localDate(2026, 3, 4, 11, 0));
    EXPECT_EQ(DiagnosticLogModel::exportCutoffDate(F::lastDay, scan, now), localDate(2026, 3, 3, 12, 0));
    EXPECT_EQ(enumFromRaw<F>(QStringLiteral("Letzte 24 Std.")), F::lastDay);
    EXPECT_FALSE(enumFromRaw<F>(QStringLiteral("Gestern")));
}

TEST(DiagnosticLogModel, RowTextsShowContextTimeAndALocalisedLevel)
{
    const QLocale us(QStringLiteral("en_US"));
    const Date now = localDate(2026, 3, 4, 18, 0);
    EXPECT_EQ(DiagnosticLogModel::timeText(localDate(2026, 3, 4, 9, 5, 7), now, us), QStringLiteral("9:05:07 AM"));
    // An event of another day of the week the log keeps says which day.
    EXPECT_EQ(DiagnosticLogModel::timeText(localDate(2026, 3, 1, 9, 5, 7), now, us), QStringLiteral("3/1/26 9:05:07 AM"));

    LanguageScope en("en");
    const auto e = event(DiagnosticLevel::warning, "Cache unreadable");
    EXPECT_EQ(DiagnosticLogModel::accessibilityText(e, QStringLiteral("9:05:07 AM")),
              QStringLiteral("Warning: Cache unreadable, Scan, 9:05:07 AM"));
    EXPECT_EQ(DiagnosticLogModel::emptySubtitleKey(std::nullopt), QStringLiteral("Nach dem ersten Scan erscheinen hier Diagnose-Ereignisse."));
    EXPECT_EQ(DiagnosticLogModel::emptySubtitleKey(DiagnosticLevel::error), QStringLiteral("Keine Ereignisse dieser Stufe vorhanden."));
}

// The log keeps the German text it was written with; the window shows it in its own language,
// and a message the tables do not know (an older program's) as it was stored.
TEST(DiagnosticLogModel, MessagesShowInTheWindowsLanguage)
{
    const auto finished = event(DiagnosticLevel::info, "Scan abgeschlossen");
    const auto unknown = event(DiagnosticLevel::warning, "Eine Meldung einer älteren Version");
    {
        LanguageScope en("en");
        EXPECT_EQ(DiagnosticLogModel::messageText(finished), QStringLiteral("Scan finished"));
        EXPECT_EQ(DiagnosticLogModel::messageText(unknown), QStringLiteral("Eine Meldung einer älteren Version"));
        EXPECT_EQ(DiagnosticLogModel::accessibilityText(finished, QStringLiteral("9:05 AM")),
                  QStringLiteral("Info: Scan finished, Scan, 9:05 AM"));
    }
    LanguageScope de("de");
    EXPECT_EQ(DiagnosticLogModel::messageText(finished), QStringLiteral("Scan abgeschlossen"));
    EXPECT_EQ(finished.message, QStringLiteral("Scan abgeschlossen")) << "the event keeps its stored text";
}

// The stored details keep their keys; the window names them in its own language, and a key the
// tables do not know (an older program's) shows as stored.
TEST(DiagnosticLogModel, DetailsShowInTheWindowsLanguage)
{
    const QMap<QString, QString> deep{{QStringLiteral("app_reste"), QStringLiteral("0")},
                                      {QStringLiteral("junk_kategorien"), QStringLiteral("3")},
                                      {QStringLiteral("phasen"), QStringLiteral("7")}};
    const QMap<QString, QString> apps{{QStringLiteral("existiert"), QStringLiteral("nein")}, {QStringLiteral("zukunft"), QStringLiteral("1")}};
    // The path guard's reason is stored raw (German) and shows as a refused item shows it; a
    // reason of another kind stays as stored.
    const QMap<QString, QString> link{{QStringLiteral("reason"), rawValue(PathGuard::DenyReason::isSymbolicLink)}};
    const QMap<QString, QString> excluded{{QStringLiteral("reason"), rawValue(PathGuard::DenyReason::userExcluded)}};
    const QMap<QString, QString> systemHome{{QStringLiteral("reason"), rawValue(PathGuard::DenyReason::homeInSystemArea)}};
    const QMap<QString, QString> other{{QStringLiteral("reason"), QStringLiteral("Zu nah")}, {QStringLiteral("key"), QStringLiteral("Symbolischer Link")}};
    struct Case {
        const char* language;
        QMap<QString, QString> context;
        const char* shown;
    };
    const Case cases[] = {
        {"en", deep, "app leftovers: 0 · junk categories: 3 · phases: 7"},
        {"de", deep, "App-Reste: 0 · Junk-Kategorien: 3 · Phasen: 7"},
        {"en", apps, "exists: no · zukunft: 1"},
        {"de", apps, "vorhanden: nein · zukunft: 1"},
        {"en", link, "reason: Symbolic link"},
        {"de", link, "Grund: Symbolischer Link"},
        {"en", excluded, "reason: Protected by you"},
        {"en", systemHome, "reason: Your home folder lies in a system area, so nothing in it is moved."},
        {"de", systemHome, "Grund: Dein Persönlicher Ordner liegt in einem Systembereich; darin wird nichts verschoben."},
        {"en", other, "key: Symbolischer Link · reason: Zu nah"},
        {"en", {}, ""},
    };
    for (const Case& c : cases) {
        LanguageScope scope(c.language);
        EXPECT_EQ(DiagnosticLogModel::contextText(c.context), QString::fromUtf8(c.shown)) << c.language;
    }
}

// Every detail key the program writes into the log has a label in both languages, so that no
// window shows a raw key.
TEST(DiagnosticLogModel, EveryDetailTheProgramLogsHasALabel)
{
    // A log call, then its arguments up to the closing parenthesis; a context built on its own.
    static const QRegularExpression call(QStringLiteral(R"re((?:\.info|\.warning|\.error|logInfo|logWarning|logError|logFailure|logActionFailure|warn|\blog)\s*\()re"));
    static const QRegularExpression pair(QStringLiteral(R"re(\{\s*QStringLiteral\("([A-Za-z0-9_]+)"\)\s*,)re"));
    static const QRegularExpression inserted(QStringLiteral(R"re((?:context|ctx)\.insert\(QStringLiteral\("([A-Za-z0-9_]+)"\))re"));
    static const QRegularExpression declared(QStringLiteral(R"re(LogContext\s+\w+\s*\{)re"));
    const auto argumentsFrom = [](const QString& source, qsizetype open) {
        int depth = 1;
        qsizetype i = open;
        while (i < source.size() && depth > 0) {
            if (source[i] == QLatin1Char('(') || source[i] == QLatin1Char('{'))
                ++depth;
            else if (source[i] == QLatin1Char(')') || source[i] == QLatin1Char('}'))
                --depth;
            ++i;
        }
        return source.mid(open, i - open);
    };
    QSet<QString> keys;
    for (const char* folder : {"drovenkel", "app"}) {
        QDirIterator it(QStringLiteral(DROVENKEL_SOURCE_DIR "/") + QLatin1String(folder), {QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.contains(QLatin1String("/ui/gallery/")))
                continue; // the gallery's invented events
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(file.readAll());
            for (const QRegularExpression* start : {&call, &declared})
                for (auto m = start->globalMatch(source); m.hasNext();) {
                    const QString arguments = argumentsFrom(source, m.next().capturedEnd());
                    for (auto p = pair.globalMatch(arguments); p.hasNext();)
                        keys.insert(p.next().captured(1));
                }
            for (auto m = inserted.globalMatch(source); m.hasNext();)
                keys.insert(m.next().captured(1));
        }
    }
    for (const char* known : {"app_reste", "phasen", "errorDomain", "reason", "movedTo"})
        EXPECT_TRUE(keys.contains(QLatin1String(known))) << "the pattern still finds " << known;
    for (const char* language : {"de", "en"}) {
        const L10nBundle b = L10n::bundle(QLocale(QLatin1String(language)));
        QStringList missing;
        for (const QString& key : keys)
            if (!b.text(QStringLiteral("log.detail.") + key))
                missing << key;
        missing.sort();
        EXPECT_TRUE(missing.isEmpty()) << language << ": " << missing.join(QStringLiteral(" ")).toStdString();
    }
}

// A message written through the log's calls has its English text, so that an English window
// does not show German events.
TEST(DiagnosticLogModel, EveryMessageTheProgramLogsHasAnEnglishText)
{
    static const QRegularExpression call(QStringLiteral(
        R"re((?:\.info|\.warning|logInfo|logWarning|logFailure|logActionFailure|warn)\s*\(\s*(?:m_services\s*,\s*)?QStringLiteral\("([^"]+)"\))re"));
    const L10nBundle en = L10n::bundle(QLocale(QStringLiteral("en")));
    QStringList missing;
    int found = 0;
    for (const char* folder : {"drovenkel", "app"}) {
        QDirIterator it(QStringLiteral(DROVENKEL_SOURCE_DIR "/") + QLatin1String(folder), {QStringLiteral("*.cpp")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const QString source = QString::fromUtf8(file.readAll());
            for (auto m = call.globalMatch(source); m.hasNext();) {
                const QString message = m.next().captured(1);
                ++found;
                if (!en.text(message))
                    missing << message;
            }
        }
    }
    EXPECT_GT(found, 40) << "the pattern still finds the program's messages";
    missing.removeDuplicates();
    EXPECT_TRUE(missing.isEmpty()) << missing.join(QStringLiteral(" | ")).toStdString();
}
