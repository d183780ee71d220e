/*
 * Picks the sentence for a storage notice by its kind and fills it with the notice's path, its
 * detail or both. A key missing from the table becomes the pattern itself, and the notice's values
 * then do not show.
 */
#include "l10n/StorageNoticeText.h"

#include "l10n/L10n.h"

#include <QFileInfo>

namespace drovenkel {

QString storageNoticeText(const StorageNotice& notice, const QLocale& locale)
{
    const L10nBundle table = L10n::bundle(locale);
    switch (notice.kind) {
    case StorageNotice::Kind::setAside:
        // Path comes first and detail second; a table text that needs the other order must use
        // positional placeholders.
        return L10n::format(L10n::string(QStringLiteral("storageNotice.setAside"), table), {notice.path, notice.detail});
    case StorageNotice::Kind::notWritable:
        return L10n::format(L10n::string(QStringLiteral("storageNotice.notWritable"), table), {notice.path, notice.detail});
    case StorageNotice::Kind::entriesSetAside:
        return L10n::format(L10n::string(QStringLiteral("storageNotice.entriesSetAside"), table), {notice.path, notice.detail});
    case StorageNotice::Kind::savedResultsUnreadable:
        return notice.detail.isEmpty()
                   ? L10n::string(QStringLiteral("storageNotice.savedResultsUnreadable"), table)
                   // The name alone keeps the banner's one line readable; the file stays in the same folder.
                   : L10n::format(L10n::string(QStringLiteral("storageNotice.savedResultsSetAside"), table),
                                  {QFileInfo(notice.detail).fileName()});
    case StorageNotice::Kind::historyNotSaved:
        // The detail is the first argument here, not the second as in the sentences that also name
        // the path.
        return L10n::format(L10n::string(QStringLiteral("storageNotice.historyNotSaved"), table), {notice.detail});
    }
    // A kind that no case handles gives an empty text.
    return {};
}

} // namespace drovenkel
