#pragma once

#include "core/DKIcon.h"
#include "platform/SourceStatus.h"
#include "ui/design/SharedViews.h"

namespace drovenkel {

// The empty state of a screen whose source could not be looked at: what kind of "not
// available" it is and why, never "nothing found".
EmptyStateView* makeSourceUnavailableView(std::optional<QString> symbol, std::optional<DKIcon> icon, const SourceStatus& status,
                                          QWidget* parent = nullptr);

} // namespace drovenkel
