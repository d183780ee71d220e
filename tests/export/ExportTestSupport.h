/*
 * Helpers that let a test judge exported text by what an outside program reads from it, not by
 * string matching alone. A reader helper pipes the text as UTF-8 through runTool, reports a
 * nonzero exit code as a test failure and turns standard output into C++ values, while
 * expectGolden compares bytes with a stored file. The calls share no state, but the tools have to
 * be installed on the machine that runs the tests.
 */
#pragma once

// Fixed clock, locale and zone for the export tests, golden files, and the real readers of
// each format (Python's csv module, cmark and cmark-gfm, sh, bash and shellcheck).

#include "export/ExportContext.h"
#include "core/JsonCoding.h"
#include "GoldenFile.h"

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <vector>

namespace drovenkel::exporttest {

// 2026-03-14 09:26:53 UTC.
inline Date pinnedNow()
{
    return Date::fromSecondsSince1970(1773480413);
}

// The German locale gives texts such as "1,50 KB" and "14. März 2026", and UTC keeps 09:26:53 at
// 09:26 whatever zone the machine is set to.
inline ExportContext germanContext()
{
    return {pinnedNow(), QLocale(QLocale::German, QLocale::Germany), QTimeZone::utc()};
}

struct ToolRun {
    // Stays -1 when the program cannot be started, so a check for 0 fails then too.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

inline ToolRun runTool(const QString& program, const QStringList& args, const QByteArray& input)
{
    QProcess p;
    p.start(program, args);
    ToolRun run;
    if (!p.waitForStarted(10000)) {
        run.err = "could not start " + program.toUtf8();
        return run;
    }
    p.write(input);
    // Tools that read standard input to its end need this end-of-file; without it they would keep
    // waiting for more.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    run.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    run.out = p.readAllStandardOutput();
    run.err = p.readAllStandardError();
    return run;
}

// The rows Python's csv module reads from the text.
inline std::vector<std::vector<std::string>> pythonCsvRows(const QString& text)
{
    const ToolRun run = runTool(QStringLiteral("python3"),
                                {QStringLiteral("-c"),
                                 QStringLiteral("import csv,io,json,sys; "
                                                "print(json.dumps(list(csv.reader(io.StringIO(sys.stdin.read(), newline='')))))")},
                                text.toUtf8());
    // EXPECT, not ASSERT: a fatal assertion returns without a value and does not compile in a
    // function with a result.
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    std::vector<std::vector<std::string>> rows;
    // With exceptions off, unreadable output gives a discarded value that is no array, so the
    // caller gets zero rows.
    const auto j = nlohmann::json::parse(run.out.toStdString(), nullptr, false);
    if (j.is_array())
        for (const auto& row : j)
            rows.push_back(row.get<std::vector<std::string>>());
    return rows;
}

// Each table the GitHub-flavoured CommonMark reader finds: its rows as lists of cell texts.
using Table = std::vector<QStringList>;
inline std::vector<Table> markdownTables(const QString& text)
{
    const ToolRun run = runTool(QStringLiteral("cmark-gfm"), {QStringLiteral("-e"), QStringLiteral("table"),
                                                              QStringLiteral("-t"), QStringLiteral("xml")},
                                text.toUtf8());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    std::vector<Table> tables;
    QXmlStreamReader xml(run.out);
    bool inCell = false;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isEndElement() && xml.name() == QLatin1String("table_cell"))
            inCell = false;
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("table"))
            tables.emplace_back();
        else if (name == QLatin1String("table_header") || name == QLatin1String("table_row"))
            tables.back().emplace_back();
        else if (name == QLatin1String("table_cell")) {
            // The empty string goes in before any text arrives, so a blank cell still counts as a
            // column; later text pieces are appended to it.
            tables.back().back() << QString();
            inCell = true;
        } else if ((name == QLatin1String("text") || name == QLatin1String("code")) && inCell)
            tables.back().back().last() += xml.readElementText();
    }
    return tables;
}

// The CommonMark reader's XML of the text (plain cmark, no extensions).
inline QString commonMarkXml(const QString& text)
{
    const ToolRun run = runTool(QStringLiteral("cmark"), {QStringLiteral("-t"), QStringLiteral("xml")}, text.toUtf8());
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    return QString::fromUtf8(run.out);
}

// Compares with tests/export/golden/<name>; DROVENKEL_UPDATE_GOLDEN=1 rewrites the file.
inline void expectGolden(const QString& name, const QByteArray& actual)
{
    testing::expectGoldenFile(QStringLiteral("export/golden/") + name, actual);
}

} // namespace drovenkel::exporttest
