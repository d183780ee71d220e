/*
 * Looks up a status's title and reason in the locale's table, where the reason's text has the
 * status detail as its only argument.
 */
#include "l10n/SourceStatusText.h"

#include "l10n/L10n.h"

namespace drovenkel::SourceStatusText {

QString title(const SourceStatus& status, const QLocale& locale)
{
    return L10n::text(status.kindKey(), L10n::bundle(locale));
}

QString reason(const SourceStatus& status, const QLocale& locale)
{
    if (status.reasonKey.isEmpty())
        return {};
    return L10n::text(status.reasonKey, L10n::bundle(locale), {status.detail});
}

} // namespace drovenkel::SourceStatusText
