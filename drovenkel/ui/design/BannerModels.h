#pragma once

#include "core/DrovenkelError.h"
#include "core/SkippedDirectory.h"
#include "platform/Date.h"
#include "state/FailedScan.h"
#include "ui/design/DKBadgeTone.h"

#include <QString>
#include <QUrl>
#include <optional>
#include <vector>

namespace drovenkel {

// What the result banners show, computed from plain values (no widgets).
namespace BannerModels {

// Whole minutes from `shown` to `now`, truncated; a date in the future counts 0, and a date
// that is not a number or lies beyond the range of minutes is held inside it.
qint64 cacheAgeMinutes(Date shown, Date now);
// The cache banner's line: the age sentence, " · ", the hint; without a date only " · " and the hint.
QString cacheBannerText(const std::optional<Date>& shown, Date now);

// The cache banner as a whole. While a scan of another folder runs, the lists on screen are still
// those of the folder shown (`shownRoot`): the line names that folder by its last component, the
// tool tip by its full path, and says they stay until the new folder's results arrive. Otherwise
// the line above without a tool tip.
struct CacheBanner {
    QString text;
    QString toolTip;
};
CacheBanner cacheBanner(const std::optional<Date>& shown, Date now, const std::optional<QUrl>& shownRoot,
                        const std::optional<QUrl>& scanningRoot);
QString trashBannerText(qint64 trashBytes);

// The notice of a failed scan, in the window's language. Over earlier results it names the
// folder by its last component and says the analysis failed before the error's message, as the
// results shown are not this run's; the message alone where the folder is not known. The tool
// tip names the folder by its full path.
struct ScanFailureNotice {
    QString text;
    QString toolTip;
};
ScanFailureNotice scanFailureNotice(const std::optional<FailedScan>& failed, const DrovenkelError& error);
// The same on the start screen, where no results are shown: the error's message alone, which
// names the folder itself.
ScanFailureNotice startScreenFailureNotice(const std::optional<FailedScan>& failed, const DrovenkelError& error);

struct SkippedBanner {
    qint64 visibleCount = 0;
    qint64 permissionCount = 0;
    DKBadgeTone tone = DKBadgeTone::accent;
    DKIcon icon = DKIcon::info;
    QString text;
};
SkippedBanner skippedBanner(const std::vector<SkippedDirectory>& visible);

// The sheet: the reasons present, in declaration order, without the hidden ones, with counts.
struct ReasonLine {
    SkipReason reason;
    qint64 count;
};
std::vector<ReasonLine> reasonLines(const std::vector<SkippedDirectory>& issues);
// "<domain> <code>" and, with a POSIX code, " · POSIX <n>".
QString errorCodeLine(const SkippedDirectory& issue);
// A path shown on one line: control characters are written as escapes, so a name cannot
// break the list or hide part of itself.
QString visiblePath(const QString& path);

} // namespace BannerModels
} // namespace drovenkel
