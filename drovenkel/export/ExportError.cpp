#include "export/ExportError.h"

#include "l10n/L10n.h"

namespace drovenkel {

ExportError::ExportError(Kind kind, QString detail)
    : std::runtime_error(kind == Kind::unsupportedFormat ? "export format not available"
                                                         : "export write failed: " + detail.toStdString())
    , m_kind(kind)
    , m_detail(std::move(detail))
{
}

QString ExportError::localizedDescription(const QLocale& locale) const
{
    const L10nBundle table = L10n::bundle(locale);
    if (m_kind == Kind::unsupportedFormat)
        return L10n::string(QStringLiteral("export.error.unsupportedFormat"), table);
    return L10n::text(QStringLiteral("export.error.writeFailed"), table, {m_detail});
}

} // namespace drovenkel
