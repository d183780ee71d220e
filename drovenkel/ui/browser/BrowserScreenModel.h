#pragma once

#include "analysis/cleanup/CleanupOutcome.h"
#include "core/BrowserEntry.h"
#include "core/DKColorRole.h"
#include "core/DKIcon.h"
#include "platform/Date.h"
#include "platform/SourceStatus.h"
#include "state/BrowserCleanupResult.h"
#include "ui/design/DKBadgeTone.h"

#include <QSet>
#include <QStringList>
#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// What the browser dashboard, its inline details and the browser clean-up screen show,
// derived from the state's browser entries (no widgets).
namespace BrowserScreenModel {

enum class Content { sandbox, empty, noResults, unavailable, entries };
// Without entries: never scanned, scanned and none found, or the browsers' places do not
// exist here or were not looked at (then the status says why, never "none found").
Content content(bool isDirectBuild, const std::vector<BrowserEntry>& entries, const std::optional<Date>& lastScanDate,
                const std::optional<SourceStatus>& status);

// ---- dashboard
struct Figures {
    qint64 installed = 0;
    const BrowserEntry* defaultBrowser = nullptr;
    qint64 totalData = 0;
    qint64 totalCache = 0;
    std::optional<qint64> running; // none until the running browsers are known
    qint64 totalExtensions = 0;
    qint64 totalProfiles = 0; // an entry without profiles counts as one
    const BrowserEntry* largest = nullptr;
    const BrowserEntry* mostExtensions = nullptr;
    std::vector<const BrowserEntry*> sorted; // by total, largest first, stable
};
// `running`: the bundle ids found running, none while unknown.
Figures figures(const std::vector<BrowserEntry>& entries, const std::optional<QSet<QString>>& running);

struct Card {
    DKIcon icon = DKIcon::globe;
    QString value;
    QString labelKey;
    QString sublabel;
    DKColorRole tint = DKColorRole::accent;
    bool opensCleanup = false;
};
std::vector<Card> overviewCards(const Figures& figures);
std::vector<Card> detailCards(const Figures& figures);

// Engine name as shown and its badge tone; an unknown engine is an em dash in neutral.
QString engineText(BrowserEntry::EngineType engine);
DKBadgeTone engineTone(BrowserEntry::EngineType engine);

// A figure of a row: the text and whether it is the muted dash.
struct Cell {
    QString text;
    bool muted = false;
};
struct RowCells {
    Cell data, cache, extensions, profiles;
};
RowCells rowCells(const BrowserEntry& entry);

// ---- inline details
enum class Tab { overview, profiles, extensions, storage };
QString tabTitleKey(Tab tab);
struct Fact {
    QString labelKey;
    QString value;
};
// Name, version (when known), vendor, engine, path (when known), default, running.
std::vector<Fact> generalFacts(const BrowserEntry& entry, bool running);
std::vector<Fact> storageSummary(const BrowserEntry& entry);
struct StorageRow {
    QString labelKey;
    qint64 bytes = 0;
    bool warning = false;
};
// The kinds of at least one byte, in fixed order.
std::vector<StorageRow> storageRows(const BrowserStorageBreakdown& breakdown);
// By name in code-unit order, equal names in scan order.
std::vector<BrowserExtension> sortedExtensions(const BrowserEntry& entry);
bool showsExtensionsNotScanned(const BrowserEntry& entry);

// ---- clean-up screen
std::vector<BrowserCleanupCategory> safeCategories(const BrowserEntry& entry);
std::vector<BrowserCleanupCategory> cautionCategories(const BrowserEntry& entry);
// The header's total is the storage breakdown's alone, as the dashboard counts it; the rows come
// from the categories. The note that stands for the rows when none is listed tells no data from
// data that no category here takes in.
qint64 dataTotal(const BrowserEntry& entry);
QString dataLine(const BrowserEntry& entry);
QString emptyNote(const BrowserEntry& entry);
// One item per path with the estimate split evenly (integer division).
std::vector<CleanupItem> makeItems(const BrowserCleanupCategory& category);
struct Identifiers {
    QString sourceID;
    QString categoryID;
    QString displayName;
};
Identifiers cleanupIdentifiers(const BrowserEntry& entry, const BrowserCleanupCategory& category);
QString categoryName(const BrowserCleanupCategory& category);
QString confirmationTitle(const BrowserEntry& entry, const BrowserCleanupCategory& category);
QString confirmationMessage(const BrowserEntry& entry, const BrowserCleanupCategory& category, bool running);
// Sign-ins and site data: what a running browser writes back, so it stays while it runs.
bool isHeldWhileRunning(const BrowserCleanupCategory& category);
// Why a category is not offered now (its browser runs and would write it back), shown on its
// row before anything is confirmed; none when it can be cleaned.
std::optional<QString> heldReason(const BrowserEntry& entry, const BrowserCleanupCategory& category, bool running);
// What the screen says about a clean-up that left something behind, apart from the rows (the
// rescan may no longer list the category, or even the browser): which browser and category,
// how much stayed, and why each item that stayed was kept, in the engine's words.
struct CleanupReport {
    QString bundleID;
    QString categoryKey;
    QString title;       // browser – category
    QString summary;     // that nothing moved, or how many items stayed
    QStringList reasons; // one line per item that stayed
};
CleanupReport cleanupReport(const BrowserCleanupResult& result);

} // namespace BrowserScreenModel
} // namespace drovenkel
