#pragma once

#include "core/DrovenkelError.h"
#include "core/SimilarImageGroup.h"

#include <QString>
#include <vector>

namespace drovenkel {

// One element of the progress stream of the similar-images analysis.
struct SimilarImagesScanProgress {
    // The stage of the run; `failed` carries a message.
    class Phase {
    public:
        enum class Kind { collecting, analyzingImages, clustering, done, cancelled, failed };

        Phase() = default;
        Phase(Kind kind) : m_kind(kind) {} // NOLINT: cases read like the enumeration
        static Phase failed(QString message)
        {
            Phase p(Kind::failed);
            p.m_message = std::move(message);
            return p;
        }
        // Keeps the error itself, so that its message can be told in the user's language.
        static Phase failed(const DrovenkelError& error)
        {
            Phase p = failed(error.errorDescription());
            p.m_failure = error;
            return p;
        }

        Kind kind() const { return m_kind; }
        // The failure message; empty for every other stage.
        const QString& message() const { return m_message; }
        // The system's own error of a failed run; none for any other failure or stage.
        const std::optional<DrovenkelError>& failure() const { return m_failure; }

        friend bool operator==(const Phase& a, const Phase& b)
        {
            return a.m_kind == b.m_kind && (a.m_kind != Kind::failed || a.m_message == b.m_message);
        }

    private:
        Kind m_kind = Kind::collecting;
        QString m_message;
        std::optional<DrovenkelError> m_failure;
    };

    Phase phase;
    qint64 completed = 0;
    qint64 total = 0;
    std::vector<SimilarImageGroup> groups;
    // Images that qualified; above `total` when the cap on one scan left the rest out.
    qint64 qualified = 0;
    // In `done`: images that could not be read or decoded (they have no print).
    qint64 unreadable = 0;
    // In `clustering` and `done`: the time budget ran out, so only `completed` of `total`
    // images were looked at.
    bool timeBudgetExpired = false;

    // For a progress bar: analysing fills the first 80 %, clustering holds there until done.
    double fractionCompleted() const;
};

} // namespace drovenkel
