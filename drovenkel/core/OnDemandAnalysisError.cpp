/*
 * Translates an error's kind to and from raw text and into an ErrorInfo.
 */
#include "core/OnDemandAnalysisError.h"

namespace drovenkel {

std::optional<OnDemandAnalysisError> OnDemandAnalysisError::fromRawValue(const QString& raw)
{
    if (const auto kind = enumFromRaw<Kind>(raw))
        return OnDemandAnalysisError(*kind);
    return std::nullopt;
}

QString OnDemandAnalysisError::rawValue() const
{
    // Qualified because the member of the same name hides the free function.
    return drovenkel::rawValue(m_kind);
}

ErrorInfo OnDemandAnalysisError::info() const
{
    const QString text = m_kind == Kind::accessDenied ? QStringLiteral("Kein Zugriff auf die Daten der Analyse.")
                                                      : QStringLiteral("Die Daten der Analyse konnten nicht gelesen werden.");
    // The code is the enumerator's position, accessDenied 0 and readFailed 1, so reordering Kind
    // changes it.
    return {QString::fromLatin1(kDomain), static_cast<qint64>(m_kind), text};
}

} // namespace drovenkel
