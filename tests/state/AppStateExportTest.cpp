/*
 * Exports from AppState are run against real files in a temporary folder, and the tests then read
 * back what reached the disk. A test sets up the state of a StateFixture, starts an export whose
 * callback stores an ExportResult, and waits with waitUntil until that callback has run before it
 * looks at the outcome. The cases cover which moment of the state an export captures, how figures
 * follow the language, what a failed write leaves behind, and a format that yields no content.
 */
#include "AppStateTestSupport.h"
#include "FileSizeLimit.h"

#include "state/ReportInputsBuilder.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// When the wait runs out, EXPECT_TRUE records the failure but does not stop the function, so an
// empty optional comes back. The caller has to assert the result before it reads a field.
std::optional<ExportResult> exportAndWait(AppState& state, const QString& path, std::function<QByteArray()> make)
{
    std::optional<ExportResult> result;
    state.exportFile(path, std::move(make), [&result](const ExportResult& r) { result = r; });
    EXPECT_TRUE(waitUntil([&] { return result.has_value(); }));
    return result;
}

// A file that cannot be opened reads like an empty one, so the tests compare against expected
// content instead of trusting a read.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(AppStateExport, AReportIsWrittenFromTheStateAsItWasWhenTheExportStarted)
{
    StateFixture fx;
    AppState& state = fx.make();
    state.setLastScanRoot(QUrl::fromLocalFile(QStringLiteral("/home/anna")));
    state.setTotalDiskCapacity(500'000'000'000);
    state.setAvailableDiskSpace(120'000'000'000);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bericht.json"));

    std::optional<ExportResult> result;
    state.exportReport(ExportFormat::json, path, [&result](const ExportResult& r) { result = r; });
    state.setTotalDiskCapacity(1); // a later change does not reach the running export
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(result->succeeded());
    EXPECT_EQ(result->path, path);
    const QJsonObject json = QJsonDocument::fromJson(readAll(path)).object();
    ASSERT_FALSE(json.isEmpty());
    // Searching the serialized text keeps the check independent of the key that holds the
    // capacity.
    EXPECT_NE(QJsonDocument(json).toJson().indexOf("500000000000"), -1);

    // Inputs built now see the capacity of 1, which proves that the later setter took effect and
    // that the export had kept the earlier value.
    const ReportInputs inputs = ReportInputsBuilder::fromState(state);
    EXPECT_EQ(inputs.diskCapacity, 1);
    EXPECT_EQ(inputs.scanRoot, QUrl::fromLocalFile(QStringLiteral("/home/anna")));
    EXPECT_FALSE(inputs.appVersion.isEmpty());
}

// The CSV report's headers are German in both windows; its figures are in the window's language.
TEST(AppStateExport, TheCsvReportsFiguresFollowTheWindowsLanguage)
{
    struct Case {
        const char* language;
        const char* storage;
    };
    // Both rows use the same byte counts in decimal units: 1,500,000,000 bytes are 1.50 GB and
    // 250,000,000 bytes are 250 MB. The decimal separator is what differs.
    const Case cases[] = {
        {"en", "# Speicher: 1.50 GB gesamt / 250 MB frei\n"},
        {"de", "# Speicher: 1,50 GB gesamt / 250 MB frei\n"},
    };
    for (const Case& c : cases) {
        StateFixture fx;
        AppState& state = fx.make();
        state.setLanguageCode(QString::fromLatin1(c.language));
        state.setTotalDiskCapacity(1'500'000'000);
        state.setAvailableDiskSpace(250'000'000);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bericht.csv"));
        std::optional<ExportResult> result;
        state.exportReport(ExportFormat::csv, path, [&result](const ExportResult& r) { result = r; });
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); })) << c.language;
        EXPECT_TRUE(result->succeeded()) << c.language;
        const QString text = QString::fromUtf8(readAll(path));
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.storage))) << c.language << "\n" << text.toStdString();
    }
}

TEST(AppStateExport, AFailedWriteIsReportedInPlainWordsAndLeavesNoFile)
{
    StateFixture fx;
    AppState& state = fx.make();
    state.setLanguageCode(QStringLiteral("de"));
    QTemporaryDir dir;
    const QString existing = dir.filePath(QStringLiteral("liste.csv"));
    {
        // The block ends the life of the QFile, which flushes and closes it, so the old content is
        // on disk before an export targets the same path.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("previous content\n");
    }
    // 256 KiB is four times the 64 KiB limit of the last row, so that write must hit the limit
    // part of the way through. A payload under the limit would let the row succeed.
    const QByteArray big(256 * 1024, 'x');

    struct Case { const char* what; QString path; rlim_t limit; };
    const Case cases[] = {
        // A folder nobody may create files in, root included.
        {"read-only folder", QStringLiteral("/proc/drovenkel-export-test.csv"), RLIM_INFINITY},
        {"missing folder", dir.filePath(QStringLiteral("gone/liste.csv")), RLIM_INFINITY},
        // The disk fills up half-way through the write.
        {"full disk", existing, 64 * 1024},
    };
    for (const auto& c : cases) {
        std::optional<ExportResult> result;
        {
            // The limit lives as long as this block, so it spans the export and its wait and is
            // gone before the checks run.
            std::optional<FileSizeLimit> limit;
            if (c.limit != RLIM_INFINITY)
                limit.emplace(c.limit);
            result = exportAndWait(state, c.path, [big] { return big; });
        }
        ASSERT_TRUE(result) << c.what;
        EXPECT_FALSE(result->succeeded()) << c.what;
        EXPECT_TRUE(result->failure->startsWith(QStringLiteral("Die Datei konnte nicht gespeichert werden: "))) << c.what;
        // The prefix has 43 characters, so a size above 45 means that at least three characters of
        // reason come after it.
        EXPECT_GT(result->failure->size(), 45) << c.what; // the reason follows
    }
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/proc/drovenkel-export-test.csv")));
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("gone"))));
    // The file that was there keeps its content and no temporary stays beside it.
    EXPECT_EQ(readAll(existing), QByteArray("previous content\n"));
    // Hidden files are listed too, because a temporary with a leading dot would otherwise go
    // unnoticed.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("liste.csv")});
}

TEST(AppStateExport, ContentThatCannotBeMadeIsAFailureToo)
{
    StateFixture fx;
    // FAIL() returns from the enclosing function and so needs one that returns void, as this
    // lambda does.
    fx.services.writeExportFile = [](const QString&, const QByteArray&) { FAIL() << "nothing may be written"; };
    AppState& state = fx.make();
    state.setLanguageCode(QStringLiteral("en"));
    QTemporaryDir dir;
    std::optional<ExportResult> result;
    state.exportReport(ExportFormat::brewfile, dir.filePath(QStringLiteral("r.txt")),
                       [&result](const ExportResult& r) { result = r; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }));
    // This has to be an ASSERT, since the next check dereferences the failure text.
    ASSERT_FALSE(result->succeeded());
    EXPECT_EQ(*result->failure, QStringLiteral("This format is not available for this export. Choose Markdown, JSON or CSV."));
}
