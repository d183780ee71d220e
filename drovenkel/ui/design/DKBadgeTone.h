#pragma once

#include "core/DKColorRole.h"
#include "core/DKIcon.h"

namespace drovenkel {

// The tone scale badges, status indicators and notice boxes share.
enum class DKBadgeTone { neutral, accent, success, warning, danger };

constexpr DKColorRole toneRole(DKBadgeTone tone)
{
    switch (tone) {
    case DKBadgeTone::neutral: return DKColorRole::muted;
    case DKBadgeTone::accent: return DKColorRole::accent;
    case DKBadgeTone::success: return DKColorRole::success;
    case DKBadgeTone::warning: return DKColorRole::warning;
    case DKBadgeTone::danger: return DKColorRole::danger;
    }
    return DKColorRole::muted;
}

// The notice box's icon: a warning sign for warnings and dangers, else the info sign.
constexpr DKIcon noticeIcon(DKBadgeTone tone)
{
    return tone == DKBadgeTone::warning || tone == DKBadgeTone::danger ? DKIcon::alert : DKIcon::info;
}

} // namespace drovenkel
