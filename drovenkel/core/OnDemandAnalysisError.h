#pragma once

#include "platform/ErrorInfo.h"
#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace drovenkel {

// Why an analysis that runs on request stopped. A value and a thrown error at once.
class OnDemandAnalysisError : public Error {
public:
    enum class Kind { accessDenied, readFailed };

    OnDemandAnalysisError(Kind kind) : m_kind(kind) {} // NOLINT: cases read like the enumeration
    static OnDemandAnalysisError accessDenied() { return Kind::accessDenied; }
    static OnDemandAnalysisError readFailed() { return Kind::readFailed; }
    // Accepts exactly "accessDenied" or "readFailed".
    static std::optional<OnDemandAnalysisError> fromRawValue(const QString& raw);

    Kind kind() const { return m_kind; }
    QString rawValue() const;

    ErrorInfo info() const override;

    friend bool operator==(const OnDemandAnalysisError& a, const OnDemandAnalysisError& b) { return a.m_kind == b.m_kind; }

    static constexpr const char* kDomain = "Drovenkel.OnDemandAnalysisError";

private:
    Kind m_kind;
};

inline size_t qHash(const OnDemandAnalysisError& e, size_t seed = 0) { return qHash(e.rawValue(), seed); }

template <> struct EnumTable<OnDemandAnalysisError::Kind> {
    static constexpr std::array<EnumCase<OnDemandAnalysisError::Kind>, 2> cases{{
        {OnDemandAnalysisError::Kind::accessDenied, "accessDenied"},
        {OnDemandAnalysisError::Kind::readFailed, "readFailed"}}};
};

} // namespace drovenkel
