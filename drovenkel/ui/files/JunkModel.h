#pragma once

#include "analysis/cleanup/CleanupOutcome.h"
#include "analysis/cleanup/JunkCategory.h"
#include "core/Grades.h"
#include "ui/design/DKBadgeTone.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

class AppState;

// What the junk screen shows, derived from the state on every redraw.
namespace JunkModel {

enum class Display {
    notice,        // store build: the junk places are out of reach
    noScan,        // nothing has been scanned yet
    nothing,       // a scan looked at every category and left no item: nothing found, or all in the Trash
    partlyChecked, // no item where the scan could look, but some categories it could not look at
    notChecked,    // no category was looked at: the scan did not get to them, or none could be read
    list,
};

// A category whose places could not be looked at, with why.
struct Unchecked {
    QString title;  // the category's name
    QString status; // "Auf diesem System nicht verfügbar", …
    QString reason;
};

struct Screen {
    Display display = Display::noScan;
    qint64 totalSize = 0; // negative item sizes count 0
    qint64 itemCount = 0;
    std::vector<Unchecked> unchecked;
};

// The empty state of `partlyChecked` and `notChecked`: in words, never a check mark.
struct EmptyTexts {
    QString title;
    QString subtitle;
};
EmptyTexts uncheckedTexts(const Screen& screen, const QLocale& locale);

Screen make(bool isDirectBuild, bool hasScan, const std::vector<JunkCategory>& categories,
            const std::vector<JunkCategoryStatus>& statuses, const QLocale& locale);
Screen make(const AppState& state);

DKBadgeTone riskTone(RiskLevel level);

// What an item's Trash button moves: the file or folder the analysis saw.
CleanupItem cleanupItem(const JunkItem& item);

} // namespace JunkModel
} // namespace drovenkel
