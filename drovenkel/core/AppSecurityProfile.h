#pragma once

#include "core/AppPermissionEntry.h"
#include "core/AppUsageInfo.h"
#include "core/EvidenceState.h"

#include <vector>

namespace drovenkel {

// Signature, sandbox, privacy permissions and privileged helpers of one installed app,
// identified by the app's URL.
struct AppSecurityProfile {
    AppSecurityProfile(AppUsageInfo app, EvidenceState signatureState, EvidenceState sandboxState,
                       std::vector<AppPermissionEntry> permissions, bool hasPrivilegedHelpers)
        : app(std::move(app))
        , signatureState(signatureState)
        , sandboxState(sandboxState)
        , permissions(std::move(permissions))
        , hasPrivilegedHelpers(hasPrivilegedHelpers)
    {
    }

    // From two plain checks: true is confirmed, false not confirmed (never unavailable).
    AppSecurityProfile(AppUsageInfo app, bool isSigned, bool isSandboxed, std::vector<AppPermissionEntry> permissions,
                       bool hasPrivilegedHelpers)
        : AppSecurityProfile(std::move(app), isSigned ? EvidenceState::confirmed : EvidenceState::notConfirmed,
                             isSandboxed ? EvidenceState::confirmed : EvidenceState::notConfirmed,
                             std::move(permissions), hasPrivilegedHelpers)
    {
    }

    AppUsageInfo app;
    EvidenceState signatureState;
    EvidenceState sandboxState;
    std::vector<AppPermissionEntry> permissions;
    bool hasPrivilegedHelpers;

    const QUrl& id() const { return app.url; }
    bool isSigned() const { return signatureState == EvidenceState::confirmed; }
    bool isSandboxed() const { return sandboxState == EvidenceState::confirmed; }
};

} // namespace drovenkel
