#pragma once

#include "analysis/cleanup/CleanupOutcome.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace drovenkel {

// What the clean-up button shows and asks, from its items (no widgets).
namespace CleanupActionModel {

// Whether the item already lies in a Trash (the home trash or a drive's) or is such a Trash
// folder itself: either is shown as being in the Trash and never offered for a move.
bool isInTrash(const QUrl& url);
bool isInTrash(const CleanupItem& item);
// Why an item is shown without its Trash button: it lies in a Trash or is one, or it lies in a
// folder the user protected (`isProtected`, the state's test).
enum class NotOffered { inTrash, protectedFolder };
using ProtectionTest = std::function<bool(const QUrl&)>;
std::optional<NotOffered> notOffered(const QUrl& url, const ProtectionTest& isProtected);
// The items that can be offered for a move: those not in a Trash and none the user protected.
std::vector<CleanupItem> offered(const std::vector<CleanupItem>& items, const ProtectionTest& isProtected = {});
// What stands in place of the Trash button of an item that is not offered, and its explanation.
QString notOfferedLabel(NotOffered why);
QString notOfferedHint(NotOffered why);

// The items' sizes added up; the sum saturates instead of wrapping.
qint64 totalSize(const std::vector<CleanupItem>& items);
bool isEnabled(const std::vector<CleanupItem>& items, bool working);
QString label(const QString& title, bool working);
QString accessibilityLabel(const QString& title, bool working);
QString accessibilityHint(const std::vector<CleanupItem>& items);
QString dialogTitle(const std::vector<CleanupItem>& items);
QString dialogMessage(const std::optional<QString>& additionalWarning);
// What happened, in one line: moved items with their size, and the failures when any.
QString outcomeText(const CleanupOutcome& outcome);
// The failures, one line each (for the tooltip of the outcome).
QString failureDetails(const CleanupOutcome& outcome, int maxLines = 8);
// Why each item stayed, in the engine's words, one line each; a reason that does not name its
// item is preceded by the item's name. After `maxLines` lines, one more says how many follow.
QStringList failureLines(const CleanupOutcome& outcome, int maxLines = 8);
// What the row of one item shows after its move: why it stayed, else the summary.
QString rowOutcomeText(const CleanupOutcome& outcome);

} // namespace CleanupActionModel
} // namespace drovenkel
