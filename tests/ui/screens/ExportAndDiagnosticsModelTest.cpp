/*
 * Checks the rules behind the export and diagnostics settings without opening their screens:
 * report formats and file names, when an export is allowed, the counts of what a report includes,
 * and how log events are filtered, cut off by time and put into words. Dates are fixed and passed
 * in where a result depends on them, so the clock does not matter there. Labels follow the
 * LanguageScope in force, while messages and details from the log stay as they were stored in any
 * language.
 */
#include "UiTestSupport.h"
#include "analysis/cleanup/CleanupEngine.h"
#include "export/ExportEngine.h"
#include "l10n/L10n.h"
#include "persistence/DiagnosticLogger.h"
#include "scan/PathGuard.h"
#include "state/AppStateTestSupport.h"
#include "ui/settings/DiagnosticLogModel.h"
#include "ui/settings/DiagnosticLogView.h"
#include "ui/settings/ExportModel.h"

#include <QDateTime>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// The component is always "Scan", which is why that word turns up in the expected accessibility
// texts.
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

// The parts are read as local time. File names and times of day therefore come out as written here
// in whatever time zone the test runs.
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
    // The hint explains a missing scan and nothing else: while an export is running the button is
    // off too, but without the hint.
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
    // One default record is enough to test the singular, "1 entry", in the last row. The first row
    // has no sources and takes the plural, "0 sources".
    s.setCleanupHistory({CleanupRecord{}});
    const auto rows = ExportModel::includedRows(s);
    ASSERT_EQ(rows.size(), 6u);
    EXPECT_EQ(rows[0].countText, QStringLiteral("0 sources"));
    EXPECT_EQ(rows[5].countText, QStringLiteral("1 entry"));
}

TEST(DiagnosticLogModel, FilterKeepsOrderAndTheExportRangeCountsBackFromTheClick)
{
    // All three events share one time, so the order expected below can come only from the list
    // itself.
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
    // The scan lies three days back, which keeps its cutoff apart from those of the last hour and
    // the last day.
    const Date scan = localDate(2026, 3, 1, 8, 0);
    // No date means no cutoff, so the scan date passed in is ignored for this range.
    EXPECT_EQ(DiagnosticLogModel::exportCutoffDate(F::all, scan, now), std::nullopt);
    EXPECT_EQ(DiagnosticLogModel::exportCutoffDate(F::sinceLastScan, scan, now), scan);
    EXPECT_EQ(DiagnosticLogModel::exportCutoffDate(F::sinceLastScan, std::nullopt, now), std::nullopt); // the whole log
    // Counted from the now that is passed in: 12:00 less one hour is 11:00 that day, and less 24
    // hours is 12:00 on 3 March.
    EXPECT_EQ(DiagnosticLogModel::exportCutoffDate(F::lastHour, scan, now), localDate(2026, 3, 4, 11, 0));
    EXPECT_EQ(DiagnosticLogModel::exportCutoffDate(F::lastDay, scan, now), localDate(2026, 3, 3, 12, 0));
    // The raw values are German texts whatever the display language. A text that matches none of
    // them gives no value, not a default range.
    EXPECT_EQ(enumFromRaw<F>(QStringLiteral("Letzte 24 Std.")), F::lastDay);
    EXPECT_FALSE(enumFromRaw<F>(QStringLiteral("Gestern")));
}

TEST(DiagnosticLogModel, RowTextsShowContextTimeAndALocalisedLevel)
{
    const QLocale us(QStringLiteral("en_US"));
    const Date now = localDate(2026, 3, 4, 18, 0);
    // Same day as now, so the time stands alone. The locale is handed in, which keeps the format
    // independent of the machine.
    EXPECT_EQ(DiagnosticLogModel::timeText(localDate(2026, 3, 4, 9, 5, 7), now, us), QStringLiteral("9:05:07 AM"));
    // An event of another day of the week the log keeps says which day.
    EXPECT_EQ(DiagnosticLogModel::timeText(localDate(2026, 3, 1, 9, 5, 7), now, us), QStringLiteral("3/1/26 9:05:07 AM"));

    LanguageScope en("en");
    const auto e = event(DiagnosticLevel::warning, "Cache unreadable");
    // The time arrives already formatted and is appended as it is; the level is the part that is
    // translated.
    EXPECT_EQ(DiagnosticLogModel::accessibilityText(e, QStringLiteral("9:05:07 AM")),
              QStringLiteral("Warning: Cache unreadable, Scan, 9:05:07 AM"));
    // These are lookup keys, not shown text, and so remain German although the scope is English.
    EXPECT_EQ(DiagnosticLogModel::emptySubtitleKey(std::nullopt), QStringLiteral("Nach dem ersten Scan erscheinen hier Diagnose-Ereignisse."));
    EXPECT_EQ(DiagnosticLogModel::emptySubtitleKey(DiagnosticLevel::error), QStringLiteral("Keine Ereignisse dieser Stufe vorhanden."));
}

// A row shows an event's message as the log stored it, in every language, as it shows its
// details: the log is read as the program wrote it.
TEST(DiagnosticLogModel, MessagesShowAsStored)
{
    const auto finished = event(DiagnosticLevel::info, "Scan abgeschlossen");
    DiagnosticEventListModel model;
    // Set once, outside the loop, so both languages read the same stored event and a translation
    // made on reading would show.
    model.setEvents({finished});
    for (const char* language : {"de", "en"}) {
        LanguageScope scope(language);
        EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("Scan abgeschlossen")) << language;
    }
    LanguageScope en("en");
    EXPECT_EQ(DiagnosticLogModel::accessibilityText(finished, QStringLiteral("9:05 AM")),
              QStringLiteral("Info: Scan abgeschlossen, Scan, 9:05 AM"));
}

// A row shows an event's details as the log stored them, key "=" value, neither named nor looked
// up, in the same words in every language, and in the order of the map the event keeps (by key),
// as the export lists them. The path guard's reason stays its stored value here, while a refused
// item names it in the window's language.
TEST(DiagnosticLogModel, DetailsShowAsStored)
{
    // Inserted with phasen first, but QMap iterates by key, so the text reads app_reste,
    // junk_kategorien, phasen.
    const QMap<QString, QString> deep{{QStringLiteral("phasen"), QStringLiteral("7")},
                                      {QStringLiteral("app_reste"), QStringLiteral("0")},
                                      {QStringLiteral("junk_kategorien"), QStringLiteral("3")}};
    const QMap<QString, QString> apps{{QStringLiteral("existiert"), QStringLiteral("nein")}, {QStringLiteral("zukunft"), QStringLiteral("1")}};
    const QMap<QString, QString> link{{QStringLiteral("reason"), rawValue(PathGuard::DenyReason::isSymbolicLink)}};
    const QMap<QString, QString> systemHome{{QStringLiteral("reason"), rawValue(PathGuard::DenyReason::homeInSystemArea)}};
    // Holds a reason that is free text, and a second entry besides. Both values come out
    // unchanged, and key sorts ahead of reason.
    const QMap<QString, QString> other{{QStringLiteral("reason"), QStringLiteral("Zu nah")}, {QStringLiteral("key"), QStringLiteral("Symbolischer Link")}};
    struct Case {
        QMap<QString, QString> context;
        QString shown;
    };
    const Case cases[] = {
        {deep, QStringLiteral("app_reste=0 junk_kategorien=3 phasen=7")},
        {apps, QStringLiteral("existiert=nein zukunft=1")},
        {link, QStringLiteral("reason=") + rawValue(PathGuard::DenyReason::isSymbolicLink)},
        {systemHome, QStringLiteral("reason=") + rawValue(PathGuard::DenyReason::homeInSystemArea)},
        {other, QStringLiteral("key=Symbolischer Link reason=Zu nah")},
        {{}, QString()},
    };
    for (const char* language : {"de", "en"}) {
        LanguageScope scope(language);
        for (const Case& c : cases)
            EXPECT_EQ(DiagnosticLogModel::contextText(c.context), c.shown) << language;
    }
    {
        LanguageScope en("en");
        // The counterpart to the loop above: the same reason that the log shows raw is put into
        // words for a refused item.
        EXPECT_NE(CleanupEngine::refusalText(PathGuard::DenyReason::isSymbolicLink), rawValue(PathGuard::DenyReason::isSymbolicLink))
            << "a refused item still says why in the window's language";
    }
    auto e = event(DiagnosticLevel::info, "Phase 4 Gruppe 2 – Alle Tiefenanalysen");
    e.context = deep;
    // The exported line has the same pairs in the same order, but joined with a comma and set off
    // by a dot, where the row joins them with spaces.
    EXPECT_TRUE(DiagnosticLogger::formatEventLine(e).endsWith(QStringLiteral(" · app_reste=0, junk_kategorien=3, phasen=7")))
        << DiagnosticLogger::formatEventLine(e).toStdString();
}

