#pragma once

#include "platform/ErrorInfo.h"

#include <QUrl>
#include <optional>

namespace drovenkel {

// The system's own error. Its message here is the German one; screens show it through the
// language tables (l10n/DrovenkelErrorText.h), which hold the same German text.
class DrovenkelError : public Error {
public:
    enum class Kind { accessDenied, pathNotFound, trashFailed, unknown, scanCancelled, insufficientStorage };

    static DrovenkelError accessDenied(const QUrl& url) { return {Kind::accessDenied, url, {}}; }
    static DrovenkelError pathNotFound(const QUrl& url) { return {Kind::pathNotFound, url, {}}; }
    static DrovenkelError trashFailed(const QUrl& url, ErrorInfo underlying) { return {Kind::trashFailed, url, std::move(underlying)}; }
    static DrovenkelError unknown(ErrorInfo underlying) { return {Kind::unknown, {}, std::move(underlying)}; }
    static DrovenkelError scanCancelled() { return {Kind::scanCancelled, {}, {}}; }
    static DrovenkelError insufficientStorage() { return {Kind::insufficientStorage, {}, {}}; }

    Kind kind() const { return m_kind; }
    const QUrl& url() const { return m_url; }
    const std::optional<ErrorInfo>& underlying() const { return m_underlying; }

    // The message shown to the user; never empty.
    QString errorDescription() const;

    ErrorInfo info() const override;
    QString localizedDescription() const override { return errorDescription(); }

    static constexpr const char* kDomain = "Drovenkel.DrovenkelError";

private:
    DrovenkelError(Kind kind, QUrl url, std::optional<ErrorInfo> underlying)
        : m_kind(kind), m_url(std::move(url)), m_underlying(std::move(underlying)) {}

    Kind m_kind;
    QUrl m_url;
    std::optional<ErrorInfo> m_underlying;
};

// The stage a scan run is in. `failed` carries the error that stopped it.
class ScanPhase {
public:
    enum class Kind { idle, scanning, mapping, analyzing, cancelling, complete, failed };

    ScanPhase() = default;
    ScanPhase(Kind kind) : m_kind(kind) {} // NOLINT: cases read like the enumeration
    static ScanPhase failed(ErrorInfo error) { ScanPhase p(Kind::failed); p.m_error = std::move(error); return p; }
    // Keeps the error itself, so that its message can be told in the user's language.
    static ScanPhase failed(const DrovenkelError& error)
    {
        ScanPhase p = failed(error.info());
        p.m_failure = error;
        return p;
    }

    Kind kind() const { return m_kind; }
    const std::optional<ErrorInfo>& error() const { return m_error; }
    // The system's own error of a failed run; none for any other error or phase.
    const std::optional<DrovenkelError>& failure() const { return m_failure; }

    // A scan is in progress while it walks, maps, analyses or winds down.
    bool isInProgress() const;
    // The status line in German; screens show it through the language tables.
    QString description() const;

private:
    Kind m_kind = Kind::idle;
    std::optional<ErrorInfo> m_error;
    std::optional<DrovenkelError> m_failure;
};

// The last path component of a URL, also for a folder URL that ends in a slash.
QString lastPathComponent(const QUrl& url);

} // namespace drovenkel
