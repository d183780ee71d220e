#pragma once

#include "core/MailClientEntry.h"
#include "core/OnDemandAnalysisState.h"
#include "platform/SourceStatus.h"

#include <QString>
#include <optional>
#include <vector>

namespace drovenkel {

// What the mail attachments screen shows (no widgets).
namespace MailScreenModel {

inline constexpr int maxVisibleAttachments = 50;

enum class Content {
    storeBuild,      // the store build: an unavailable state, no header
    results,         // the cards (with the error banner after a failed repeat)
    neverAnalyzed,   // idle without results, and no analysis has ever completed
    running,         // the first analysis runs
    noClients,       // analysed and nothing found
    notOnThisSystem, // analysed, but the clients' places do not exist here
    failed,          // the analysis failed without earlier results
};
// `hasCompletedBefore`: an earlier analysis completed, so a cancelled repeat (back to idle) still
// shows what that one found rather than "never analysed".
Content content(bool isDirectBuild, const std::vector<MailClientEntry>& entries, const OnDemandAnalysisState& state,
                const std::optional<SourceStatus>& status, bool hasCompletedBefore);
bool showsErrorBanner(const std::vector<MailClientEntry>& entries, const OnDemandAnalysisState& state);
// The start button's key, or none while the analysis runs (then progress and cancel show).
std::optional<QString> startButtonKey(const std::vector<MailClientEntry>& entries, const OnDemandAnalysisState& state);
qint64 totalBytes(const std::vector<MailClientEntry>& entries);

struct CardTexts {
    QString subLabel;
    bool hasToggle = false;
    int attachmentCount = 0;
    int visibleCount = 0;
    std::optional<QString> moreLine; // "n more" below the first fifty
};
CardTexts card(const MailClientEntry& entry);

} // namespace MailScreenModel
} // namespace drovenkel
