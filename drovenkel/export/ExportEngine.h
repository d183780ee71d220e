#pragma once

#include "analysis/cleanup/JunkCategory.h"
#include "core/AppUsageInfo.h"
#include "core/CleanupRecord.h"
#include "core/DuplicateGroup.h"
#include "core/FSNode.h"
#include "core/HomebrewPackage.h"
#include "core/StorageSource.h"
#include "export/ExportContext.h"
#include "export/ExportError.h"
#include "export/ExportFormat.h"
#include "export/ExportReport.h"
#include "history/ScanChangeSummary.h"
#include "history/ThematicCollection.h"
#include "knowledge/Insight.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>
#include <optional>
#include <vector>

namespace drovenkel {

// The state values a report is made of, copied by the caller.
struct ReportInputs {
    std::optional<QUrl> scanRoot;
    qint64 diskCapacity = 0;
    qint64 diskFree = 0;
    std::vector<StorageSource> sources;
    std::vector<FSNodePtr> largeFiles;
    std::vector<JunkCategory> junkCategories;
    std::vector<AppUsageInfo> installedApps;
    std::vector<DuplicateGroup> duplicateGroups;
    std::vector<CleanupRecord> cleanupHistory;
    std::vector<Insight> insights;
    std::vector<ThematicCollection> collections;
    std::optional<ScanChangeSummary> changeSummary;
    QString appVersion = QStringLiteral("—");
};

// What the application reinstall script looks up about each application. Each lookup has an
// absent result instead of an error.
struct AppLookups {
    std::function<std::optional<qint64>(const QUrl&)> appStoreItemID;
    std::function<std::optional<QString>(const QUrl&)> updateFeedURL;
    // The lookups of this system.
    static AppLookups standard();
};

// Reports and list exports as text. Every function is pure apart from what the context
// gives (clock, locale, zone) and, for the application script, the lookups; none keeps state,
// so any thread may call them. makeReport reads the nodes the inputs hold: call it where
// those are not being changed; the report it returns is a plain value.
namespace ExportEngine {

ExportReport makeReport(const ReportInputs& inputs, const ExportContext& context);

QString markdownReport(const ExportReport& report, const ExportContext& context);
QByteArray jsonReport(const ExportReport& report);
QString csvReport(const ExportReport& report, const ExportContext& context);
// Writes the report atomically; throws ExportError for the Brewfile format (nothing is
// written) and when the file cannot be written (an existing file keeps its content).
void writeReport(const ExportReport& report, ExportFormat format, const QString& path, const ExportContext& context);
QString reportFileName(ExportFormat format, Date now);
// Writes an export's bytes atomically (a temporary renamed into place, so a failed write
// leaves no half file and an existing file keeps its content); throws ExportError.
void writeFile(const QString& path, const QByteArray& data);

// One CSV field: quoted where CSV needs it; a text a spreadsheet would take for a formula
// gets a leading apostrophe.
QString csvField(const QString& text);
// Text from the disk in Markdown (a table cell, a heading, a list item): every character that
// could start markup escaped, control characters and line breaks as spaces.
QString markdownCell(const QString& text);

// Throw ExportError for the Brewfile format.
QString installedAppsExport(const std::vector<AppUsageInfo>& apps, ExportFormat format, const ExportContext& context);
QString installedAppsFileName(ExportFormat format, Date now);
// `regex` is the query's regular-expression rendering, possibly empty.
QString searchResultsExport(const std::vector<FSNodePtr>& results, const QString& regex, ExportFormat format,
                            const ExportContext& context);
QString searchExportFileName(ExportFormat format, Date now);

QString homebrewExport(const std::vector<HomebrewPackage>& packages, ExportFormat format, const ExportContext& context);
QString homebrewFileName(ExportFormat format, Date now);
// Safe to hand to Homebrew: 1 to 255 UTF-8 bytes, an ASCII letter or digit first, then only
// ASCII letters, digits and "@+._-".
bool isSafePackageName(const QString& name);

QString homebrewReinstallScript(const std::vector<HomebrewPackage>& packages, const ExportContext& context);
QString homebrewScriptFileName(Date now);
QString appsReinstallScript(const std::vector<AppUsageInfo>& apps, const ExportContext& context,
                            const AppLookups& lookups = AppLookups::standard());
QString appsReinstallScriptFileName(Date now);
// The cask token: the folder after "Caskroom" in the path, else the name reduced to a-z0-9-.
QString caskToken(const AppUsageInfo& app);
// "SUFeedURL" of the bundle's Contents/Info.plist, when it is readable and a text.
std::optional<QString> updateFeedURL(const QUrl& appURL);

} // namespace ExportEngine
} // namespace drovenkel
