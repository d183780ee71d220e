/*
 * Decides which clean-up items may be offered for a move to the Trash and builds the texts shown
 * before, during and after it. notOffered is the single test behind offered, which filters a list
 * down to the items that pass. The dialog and accessibility texts take their count and size from
 * the list they are given, so callers must pass the same list they will act on. After a move, the
 * summary, the reason lines and the tooltip details are all derived from one CleanupOutcome. The
 * functions keep no state, so they may be called in any order.
 */
#include "ui/design/CleanupActionModel.h"

#include "core/VisibleText.h"
#include "core/SaturatingMath.h"
#include "l10n/L10n.h"
#include "platform/trash/TrashPlaces.h"
#include "ui/design/UiText.h"

namespace drovenkel::CleanupActionModel {

bool isInTrash(const QUrl& url)
{
    // The folder itself too: a Trash is emptied, never moved.
    return url.isLocalFile() && TrashPlaces::isTrashPath(url.toLocalFile());
}

bool isInTrash(const CleanupItem& item)
{
    return isInTrash(item.url);
}

std::optional<NotOffered> notOffered(const QUrl& url, const ProtectionTest& isProtected)
{
    // The Trash test comes first, so an item that is both in a Trash and in a protected folder is
    // reported as inTrash.
    if (isInTrash(url))
        return NotOffered::inTrash;
    // Calling an empty std::function throws, and offered passes an empty one by default; without a
    // test, nothing counts as protected.
    if (isProtected && isProtected(url))
        return NotOffered::protectedFolder;
    return std::nullopt;
}

std::vector<CleanupItem> offered(const std::vector<CleanupItem>& items, const ProtectionTest& isProtected)
{
    std::vector<CleanupItem> out;
    out.reserve(items.size());
    for (const auto& item : items)
        if (!notOffered(item.url, isProtected))
            out.push_back(item);
    return out;
}

QString notOfferedLabel(NotOffered why)
{
    return UiText::t(why == NotOffered::inTrash ? QStringLiteral("cleanup.inTrash") : QStringLiteral("cleanup.protected"));
}

QString notOfferedHint(NotOffered why)
{
    return UiText::t(why == NotOffered::inTrash ? QStringLiteral("cleanup.inTrash.hint") : QStringLiteral("cleanup.protected.hint"));
}

qint64 totalSize(const std::vector<CleanupItem>& items)
{
    qint64 sum = 0;
    for (const auto& i : items)
        sum = saturatingAdd(sum, i.size);
    // An empty list gives 0.
    return sum;
}

bool isEnabled(const std::vector<CleanupItem>& items, bool working)
{
    return !items.empty() && !working;
}

QString label(const QString& title, bool working)
{
    return working ? UiText::t(QStringLiteral("Wird verschoben …")) : title;
}

QString accessibilityLabel(const QString& title, bool working)
{
    return working ? UiText::t(QStringLiteral("Wird verschoben")) : title;
}

QString accessibilityHint(const std::vector<CleanupItem>& items)
{
    if (items.empty())
        return UiText::t(QStringLiteral("Keine Objekte ausgewählt"));
    return L10n::trashActionLabel(static_cast<qint64>(items.size()), UiText::bytes(totalSize(items)), UiText::locale());
}

QString dialogTitle(const std::vector<CleanupItem>& items)
{
    return L10n::trashConfirmationMessage(static_cast<qint64>(items.size()), UiText::bytes(totalSize(items)), UiText::locale());
}

QString dialogMessage(const std::optional<QString>& additionalWarning)
{
    const QString standard = UiText::t(QStringLiteral("Alles bleibt im Papierkorb wiederherstellbar. Drovenkel löscht nie endgültig."));
    // The screen's own warning comes first, set off from the standard text by a blank line.
    return additionalWarning ? *additionalWarning + QStringLiteral("\n\n") + standard : standard;
}

QString outcomeText(const CleanupOutcome& outcome)
{
    const QLocale locale = UiText::locale();
    const auto moved = static_cast<qint64>(outcome.trashed.size());
    const auto failed = static_cast<qint64>(outcome.failed.size());
    // Where every item stayed, "0 items moved (0 KB)" would say the same twice.
    QString text = moved == 0 && failed > 0
        ? UiText::t(QStringLiteral("cleanup.outcome.none"))
        : L10n::plural(QStringLiteral("cleanup.outcome.moved"), moved, locale,
                       {moved, UiText::bytes(std::max<qint64>(outcome.bytesFreed, 0))});
    // With 3 items moved and 2 failed, the text is the moved part, the separator and the failed
    // part. With none moved and 2 failed, the "none" text takes the place of the moved part. When
    // both lists are empty, the moved part stands alone with a count of 0.
    if (failed > 0)
        text += QStringLiteral(" · ") + L10n::plural(QStringLiteral("cleanup.outcome.failed"), failed, locale);
    return text;
}

QString failureDetails(const CleanupOutcome& outcome, int maxLines)
{
    QStringList lines;
    for (const auto& f : outcome.failed) {
        // The check runs before a line is added, so the ellipsis appears only when another failure
        // follows: 8 failures give 8 lines, 9 give 8 and the ellipsis.
        if (lines.size() == maxLines) {
            lines << QStringLiteral("…");
            break;
        }
        lines << visibleControlCharacters(f.url.toLocalFile()) + QStringLiteral(": ") + visibleControlCharacters(f.reason);
    }
    return lines.join(QLatin1Char('\n'));
}

QStringList failureLines(const CleanupOutcome& outcome, int maxLines)
{
    QStringList lines;
    const auto total = static_cast<qint64>(outcome.failed.size());
    for (const auto& f : outcome.failed) {
        // The clamp makes a negative limit act like 0, which leaves just the line with the count.
        // With 10 failures and a limit of 8, rest is 10 - 8 = 2 and nine lines come back.
        if (lines.size() == std::max(maxLines, 0)) {
            const qint64 rest = total - lines.size();
            lines << L10n::plural(QStringLiteral("cleanup.outcome.more"), rest, UiText::locale(), {rest});
            break;
        }
        const QString reason = visibleControlCharacters(f.reason);
        // A folder's URL may end in a slash, and fileName would then be empty; stripping the slash
        // first keeps the folder's name.
        const QString name = visibleControlCharacters(f.url.adjusted(QUrl::StripTrailingSlash).fileName());
        lines << (name.isEmpty() || reason.contains(name) ? reason : name + QStringLiteral(": ") + reason);
    }
    return lines;
}

QString rowOutcomeText(const CleanupOutcome& outcome)
{
    // With a single failure and a limit of 1, failureLines returns exactly one line and no "more"
    // line, so value(0) is the whole reason.
    if (outcome.trashed.empty() && outcome.failed.size() == 1)
        return failureLines(outcome, 1).value(0);
    return outcomeText(outcome);
}

} // namespace drovenkel::CleanupActionModel
