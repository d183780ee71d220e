#include "l10n/StorageNoticeText.h"

#include "l10n/L10n.h"

namespace drovenkel {

QString storageNoticeText(const StorageNotice& notice, const QLocale& locale)
{
    const L10nBundle table = L10n::bundle(locale);
    switch (notice.kind) {
    case StorageNotice::Kind::setAside:
        return L10n::format(L10n::string(QStringLiteral("storageNotice.setAside"), table), {notice.path, notice.detail});
    case StorageNotice::Kind::notWritable:
        return L10n::format(L10n::string(QStringLiteral("storageNotice.notWritable"), table), {notice.path, notice.detail});
    case StorageNotice::Kind::entriesSetAside:
        return L10n::format(L10n::string(QStringLiteral("storageNotice.entriesSetAside"), table), {notice.path, notice.detail});
    case StorageNotice::Kind::savedResultsUnreadable:
        return notice.detail.isEmpty()
                   ? L10n::string(QStringLiteral("storageNotice.savedResultsUnreadable"), table)
                   : L10n::format(L10n::string(QStringLiteral("storageNotice.savedResultsSetAside"), table), {notice.detail});
    case StorageNotice::Kind::historyNotSaved:
        return L10n::format(L10n::string(QStringLiteral("storageNotice.historyNotSaved"), table), {notice.detail});
    }
    return {};
}

} // namespace drovenkel
