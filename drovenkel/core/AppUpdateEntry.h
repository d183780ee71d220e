#pragma once

#include "core/AppUsageInfo.h"

#include <QString>
#include <QUrl>
#include <optional>

namespace drovenkel {

// The result of checking one installed copy for a newer version; one entry per installation.
struct AppUpdateEntry {
    // Outcome of a check; `failed` carries a message.
    class UpdateStatus {
    public:
        enum class Kind {
            upToDate,
            updateAvailable,
            checking,
            installedVersionUnavailable,
            latestVersionUnavailable,
            excluded,
            unknownSource,
            failed,
        };

        UpdateStatus(Kind kind) : m_kind(kind) {} // NOLINT: cases read like the enumeration
        static UpdateStatus failed(QString message)
        {
            UpdateStatus s(Kind::failed);
            s.m_message = std::move(message);
            return s;
        }

        Kind kind() const { return m_kind; }
        // The failure message; empty for every other case.
        const QString& message() const { return m_message; }

        friend bool operator==(const UpdateStatus& a, const UpdateStatus& b)
        {
            return a.m_kind == b.m_kind && (a.m_kind != Kind::failed || a.m_message == b.m_message);
        }

    private:
        Kind m_kind;
        QString m_message;
    };

    AppUpdateEntry(AppUsageInfo app, UpdateStatus status, std::optional<QString> latestVersion = std::nullopt,
                   std::optional<QUrl> updateActionURL = std::nullopt)
        : app(std::move(app)), status(std::move(status)), latestVersion(std::move(latestVersion)),
          updateActionURL(std::move(updateActionURL))
    {
    }

    AppUsageInfo app;
    UpdateStatus status;
    std::optional<QString> latestVersion;
    std::optional<QUrl> updateActionURL;

    // The installation id's text.
    const QString& id() const { return app.id.rawValue; }
};

} // namespace drovenkel
