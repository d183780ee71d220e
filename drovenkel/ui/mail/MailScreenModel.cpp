/*
 * Decides what the mail screen shows, without any widgets. The choice of content, error banner and
 * start button goes to shared on-demand helpers, which are told only whether there are entries,
 * plus the mail-specific values and text key. Totals and card texts are worked out here from the
 * entries.
 */
#include "ui/mail/MailScreenModel.h"

#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "ui/design/UiText.h"

namespace drovenkel::MailScreenModel {

Content content(bool isDirectBuild, const std::vector<MailClientEntry>& entries, const OnDemandAnalysisState& state,
                const std::optional<SourceStatus>& status, bool hasCompletedBefore)
{
    return onDemandContent(isDirectBuild, !entries.empty(), state, status, hasCompletedBefore, Content::noClients,
                           Content::notOnThisSystem);
}

bool showsErrorBanner(const std::vector<MailClientEntry>& entries, const OnDemandAnalysisState& state)
{
    return showsFailureOverResults(!entries.empty(), state);
}

std::optional<QString> startButtonKey(const std::vector<MailClientEntry>& entries, const OnDemandAnalysisState& state)
{
    return onDemandStartKey(!entries.empty(), state, QStringLiteral("mail.manual.action"));
}

qint64 totalBytes(const std::vector<MailClientEntry>& entries)
{
    qint64 sum = 0;
    // A negative size counts as 0, and the sum stops at the limit of qint64 instead of
    // overflowing: 100, -5 and 40 give 140.
    for (const auto& e : entries)
        sum = saturatingAdd(sum, std::max<qint64>(e.totalSize, 0));
    return sum;
}

CardTexts card(const MailClientEntry& entry)
{
    CardTexts t;
    // Without individual files there is nothing to count or open, so only the hint is set and the
    // other fields keep their defaults.
    if (!entry.granularity.isIndividual()) {
        t.subLabel = UiText::t("mail.embedded.hint");
        return t;
    }
    const qint64 count = qint64(entry.granularity.attachments().size());
    // The field is an int, so the count is capped for it, while the texts use the full 64-bit
    // count.
    t.attachmentCount = int(std::min<qint64>(count, INT_MAX));
    t.subLabel = L10n::format(UiText::t(L10n::pluralKey(QStringLiteral("mail.attachment.count"), count)), {count});
    t.hasToggle = count > 0;
    t.visibleCount = int(std::min<qint64>(count, maxVisibleAttachments));
    // With three attachments more than the maximum, visibleCount is the maximum and the line
    // speaks of 3. At exactly the maximum there is no such line.
    if (count > maxVisibleAttachments) {
        const qint64 hidden = count - maxVisibleAttachments;
        t.moreLine = L10n::format(UiText::t(L10n::pluralKey(QStringLiteral("mail.more.attachments"), hidden)), {hidden});
    }
    return t;
}

} // namespace drovenkel::MailScreenModel
