/*
 * Builds the same empty-state view for any section; only the icon differs, and the caller's parent
 * is passed on.
 */
#include "ui/shell/StandIns.h"

#include "ui/design/SharedViews.h"

namespace drovenkel {

QWidget* makePendingScreen(AppSection section, QWidget* parent)
{
    return new EmptyStateView(std::nullopt, sectionIcon(section), QStringLiteral("screen.pending.title"),
                              QStringLiteral("screen.pending.subtitle"), parent);
}

} // namespace drovenkel
