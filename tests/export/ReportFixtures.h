/*
 * Supplies two fixed reports that can be fed to the writers without assembling them first. One has
 * its lists filled with values that are awkward to write, the other holds little more than a
 * clock, a version and disk figures. Both are returned by value, so a test can change its copy
 * freely.
 */
#pragma once

#include "export/ExportReport.h"
#include "ExportTestSupport.h"

namespace drovenkel::exporttest {

// A report with every list filled and one value of each kind that needs care.
inline ExportReport fullReport()
{
    const Date now = pinnedNow();
    // Three days and one minute back, which matches the whole-day count of 3 typed in for Editor
    // below.
    const Date dayAgo = now.addingSeconds(-86400 * 3 - 60);
    ExportReport r;
    r.generatedAt = now;
    r.appVersion = QStringLiteral("1.4.2");
    // The backtick would end a Markdown code span fenced by a single one.
    r.scanRoot = QStringLiteral("/home/ada/Pro`jekte");
    r.diskCapacityBytes = 500'000'000'000;
    r.diskFreeBytes = 123'456'789'000;
    // An unescaped pipe would split a table cell. Values in these braces go by position, so they
    // must follow the order of the snapshot's fields.
    r.sources = {{QStringLiteral("dev"), QStringLiteral("Entwicklung | Werkzeuge"), 42'000'000'000,
                  {{QStringLiteral("xcode"), QStringLiteral("Xcode"), 42'000'000'000, QStringLiteral("medium"), 12}}},
                 {QStringLiteral("media"), QStringLiteral("Medien"), 1'500'000, {}}};
    // The comma needs CSV quoting, and a spreadsheet would run the leading = as a formula.
    r.topLargeFiles = {{QStringLiteral("film,final.mov"), QStringLiteral("/home/ada/film,final.mov"), 8'200'000'000, dayAgo},
                       {QStringLiteral("=HYPERLINK(\"x\")"), QStringLiteral("/home/ada/=HYPERLINK(\"x\")"), 2'000, std::nullopt}};
    // A raw line break would tear a list item in two.
    r.junkCategories = {{QStringLiteral("caches"), QStringLiteral("App-Caches"), 3'000'000, 2,
                         {{QStringLiteral("Browser"), QStringLiteral("/home/ada/.cache/browser"), 2'000'000, QStringLiteral("low")},
                          {QStringLiteral("Zeile\nzwei"), QStringLiteral("/home/ada/.cache/a\nb"), 1'000'000, QStringLiteral("high")}}},
                        {QStringLiteral("logs"), QStringLiteral("Protokolle"), 0, 0, {}}};
    // Editor has its optional values set, Tool has none of them.
    r.installedApps = {{QStringLiteral("Editor"), QStringLiteral("/opt/Editor.app"), 300'000'000, dayAgo, 3,
                        QStringLiteral("2.0\nbeta"), QStringLiteral("App Store"), QStringLiteral("org.example.editor")},
                       {QStringLiteral("Tool"), QStringLiteral("/opt/Tool.app"), 1'000, std::nullopt, std::nullopt,
                        std::nullopt, std::nullopt, std::nullopt}};
    r.duplicateGroupCount = 4;
    r.duplicateWastedBytes = 700'000;
    r.cleanupHistory = {{QUuid(), dayAgo, QStringLiteral("caches"), QStringLiteral("caches"), QStringLiteral("Caches geleert"),
                         2'500'000, 7, true}};
    r.insights = {{QStringLiteral("growth.fast"), QStringLiteral("attention"), QStringLiteral("Mail | Anhänge"),
                   QStringLiteral("1,2 GB"), QStringLiteral("+300 MB"), QStringLiteral("geschätzt, nicht sicher belegt")},
                  {QStringLiteral("=cmd"), QStringLiteral("info"), QStringLiteral("Fotos"), QStringLiteral("5 GB"), std::nullopt,
                   std::nullopt}};
    r.collections = {{QStringLiteral("cache"), QStringLiteral("Caches"), QStringLiteral("2,5 GB"), 3}};
    r.topMovers = {{QStringLiteral("Downloads"), QStringLiteral("grew"), QStringLiteral("+1,1 GB"), true},
                   {QStringLiteral("Papierkorb"), QStringLiteral("shrunk"), QStringLiteral("\u2212400 MB"), false}};
    return r;
}

// Used space works out as 1 GB - 250 MB = 750 MB. Tests add just the lists they are about.
inline ExportReport emptyReport()
{
    ExportReport r;
    r.generatedAt = pinnedNow();
    r.appVersion = QStringLiteral("1.4.2");
    r.diskCapacityBytes = 1'000'000'000;
    r.diskFreeBytes = 250'000'000;
    return r;
}

} // namespace drovenkel::exporttest
