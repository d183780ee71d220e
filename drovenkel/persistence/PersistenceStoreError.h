#pragma once

#include "platform/ErrorInfo.h"

#include <QtGlobal>

namespace drovenkel {

// The error of every budgeted write: the encoded document is longer than its budget.
// Carries the budget, not the actual length.
class PersistenceStoreError : public Error {
public:
    enum class Kind { budgetExceeded };

    static PersistenceStoreError budgetExceeded(qint64 maximumBytes) { return PersistenceStoreError(maximumBytes); }

    Kind kind() const { return Kind::budgetExceeded; }
    qint64 maximumBytes() const { return m_maximumBytes; }

    friend bool operator==(const PersistenceStoreError& a, const PersistenceStoreError& b)
    {
        return a.m_maximumBytes == b.m_maximumBytes;
    }

    static constexpr const char* kDomain = "Drovenkel.PersistenceStoreError";
    ErrorInfo info() const override { return {QString::fromLatin1(kDomain), 0, {}}; }

private:
    explicit PersistenceStoreError(qint64 maximumBytes) : m_maximumBytes(maximumBytes) {}
    qint64 m_maximumBytes;
};

} // namespace drovenkel
