#include "ui/design/BannerModels.h"

#include "l10n/DrovenkelErrorText.h"
#include "l10n/L10n.h"
#include "ui/design/UiText.h"
#include "core/VisibleText.h"

#include <QFileInfo>
#include <cmath>
#include <limits>

namespace drovenkel::BannerModels {

qint64 cacheAgeMinutes(Date shown, Date now)
{
    const double minutes = std::trunc(now.secondsSince(shown) / 60.0);
    if (!std::isfinite(minutes) || minutes <= 0)
        return std::isinf(minutes) && minutes > 0 ? std::numeric_limits<qint64>::max() : 0;
    // A double beyond the 64-bit range must not be converted as it is.
    if (minutes >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    return static_cast<qint64>(minutes);
}

QString cacheBannerText(const std::optional<Date>& shown, Date now)
{
    const QString age = shown ? L10n::cacheAge(cacheAgeMinutes(*shown, now), UiText::locale()) : QString();
    return age + QStringLiteral(" · ") + UiText::t("cache.banner.hint");
}

CacheBanner cacheBanner(const std::optional<Date>& shown, Date now, const std::optional<QUrl>& shownRoot,
                        const std::optional<QUrl>& scanningRoot)
{
    if (!shownRoot || !scanningRoot || *shownRoot == *scanningRoot)
        return {cacheBannerText(shown, now), {}};
    const QString path = shownRoot->toLocalFile();
    QString name = QFileInfo(path).fileName();
    if (name.isEmpty())
        name = path; // the root folder
    const QLocale locale = UiText::locale();
    const QString text =
        shown ? L10n::format(UiText::t("cache.banner.previousFolder"),
                             {visibleControlCharacters(name), L10n::cacheAgeSpan(cacheAgeMinutes(*shown, now), locale)})
              : L10n::format(UiText::t("cache.banner.previousFolder.undated"), {visibleControlCharacters(name)});
    return {text, visibleControlCharacters(path)};
}

QString trashBannerText(qint64 trashBytes)
{
    return UiText::t("trash.banner.title") + QStringLiteral(": ") + UiText::bytes(trashBytes);
}

namespace {

QString failedFolderPath(const std::optional<FailedScan>& failed)
{
    if (!failed || failed->folder.isEmpty())
        return {};
    const QUrl& folder = failed->folder;
    return visibleControlCharacters(folder.isLocalFile() ? folder.toLocalFile() : folder.toString());
}

} // namespace

ScanFailureNotice scanFailureNotice(const std::optional<FailedScan>& failed, const DrovenkelError& error)
{
    const QString reason = drovenkelErrorText(error, UiText::locale());
    if (!failed || failed->folder.isEmpty())
        return {reason, {}};
    const QString name = visibleControlCharacters(lastPathComponent(failed->folder));
    return {L10n::format(UiText::t("scan.failure.notice"), {name, reason}), failedFolderPath(failed)};
}

ScanFailureNotice startScreenFailureNotice(const std::optional<FailedScan>& failed, const DrovenkelError& error)
{
    return {drovenkelErrorText(error, UiText::locale()), failedFolderPath(failed)};
}

SkippedBanner skippedBanner(const std::vector<SkippedDirectory>& visible)
{
    SkippedBanner b;
    b.visibleCount = static_cast<qint64>(visible.size());
    for (const auto& s : visible)
        b.permissionCount += s.reason == SkipReason::permissionDenied;
    b.tone = b.permissionCount > 0 ? DKBadgeTone::warning : DKBadgeTone::accent;
    b.icon = b.permissionCount > 0 ? DKIcon::alert : DKIcon::info;
    b.text = L10n::skippedSummary(b.visibleCount, b.permissionCount, UiText::locale());
    return b;
}

std::vector<ReasonLine> reasonLines(const std::vector<SkippedDirectory>& issues)
{
    std::vector<ReasonLine> lines;
    for (const SkipReason r : allCases<SkipReason>()) {
        if (r == SkipReason::systemProtected || r == SkipReason::cloudProvider || r == SkipReason::missing)
            continue;
        qint64 n = 0;
        for (const auto& i : issues)
            n += i.reason == r;
        if (n > 0)
            lines.push_back({r, n});
    }
    return lines;
}

QString errorCodeLine(const SkippedDirectory& issue)
{
    QString line = issue.errorDomain + QLatin1Char(' ') + QString::number(issue.errorCode);
    if (issue.posixCode)
        line += QStringLiteral(" · POSIX ") + QString::number(*issue.posixCode);
    return line;
}

QString visiblePath(const QString& path)
{
    return visibleControlCharacters(path);
}

} // namespace drovenkel::BannerModels
