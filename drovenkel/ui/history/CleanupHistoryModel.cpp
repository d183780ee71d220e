/*
 * Turns clean-up records into finished texts: one header for the whole list and one row of strings
 * per record. Negative byte figures count as zero throughout, and sums saturate instead of
 * overflowing.
 */
#include "ui/history/CleanupHistoryModel.h"

#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "ui/design/UiText.h"
#include "ui/shared/HistoryText.h"

#include <QStringList>

namespace drovenkel::CleanupHistoryModel {

qint64 totalFreed(const std::vector<CleanupRecord>& records)
{
    qint64 sum = 0;
    for (const auto& r : records)
        sum = saturatingAdd(sum, std::max<qint64>(0, r.bytesFreed));
    return sum;
}

Header header(const std::vector<CleanupRecord>& records)
{
    Header h;
    h.count = HistoryText::plural(QStringLiteral("cleanup.history.subtitle"), static_cast<qint64>(records.size()));
    // What went to the Trash can come back; it is summed apart from what was freed for good.
    qint64 moved = 0;
    qint64 total = 0;
    for (const auto& r : records) {
        // The reference picks the sum this record adds to. Records of 50 moved to the Trash, 20
        // freed and -5 freed give 50 moved and 20 in total.
        qint64& sum = r.movedToTrash ? moved : total;
        sum = saturatingAdd(sum, std::max<qint64>(0, r.bytesFreed));
    }
    if (moved >= 1) {
        h.moved = L10n::cleanupHistoryTotalMoved(UiText::bytes(moved), UiText::locale());
        h.movedHint = UiText::t("cleanup.history.total.movedHint");
    }
    // A sum of zero leaves its text unset, and the view then adds no label for it.
    if (total >= 1)
        h.total = L10n::cleanupHistoryTotalFreed(UiText::bytes(total), UiText::locale());
    return h;
}

Row row(const CleanupRecord& record)
{
    const QLocale locale = UiText::locale();
    Row r;
    r.name = record.displayName;
    r.freed = UiText::bytes(std::max<qint64>(0, record.bytesFreed));
    r.date = L10n::formatAbbreviatedDateTime(record.timestamp, locale);
    r.items = QString::number(record.itemCount) + QLatin1Char(' ') + L10n::objectNoun(record.itemCount, locale);
    // A run cut short left its line unfinished: its counts are what had moved by then, at least.
    if (!record.finished)
        r.items = L10n::text(QStringLiteral("Abgebrochen, mindestens %lld %@"), L10n::bundle(locale),
                             {record.itemCount, L10n::objectNoun(record.itemCount, locale)});
    r.showsTrashMark = record.movedToTrash;
    // Joined in the order listed. The Trash is added as a word because a listener cannot see the
    // icon.
    QStringList a11y{r.name, r.freed, r.date, r.items};
    if (r.showsTrashMark)
        a11y << UiText::t("Papierkorb");
    r.accessibleLabel = a11y.join(QStringLiteral(", "));
    return r;
}

} // namespace drovenkel::CleanupHistoryModel
