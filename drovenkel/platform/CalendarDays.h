#pragma once

#include "platform/Date.h"

namespace drovenkel {

// The date `days` calendar days before `now` in the local calendar (so that a change to or
// from daylight saving time does not shift the cut-off by an hour).
Date calendarDaysBefore(Date now, int days);

} // namespace drovenkel
