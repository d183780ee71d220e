#pragma once

#include "state/NavigationResolver.h"

#include <optional>

namespace drovenkel {

// The detail pane's decisions as pure functions of what it reads from the state.
namespace DetailRouter {

enum class Body { detailReport, unavailable, scanProgress, scanStart, section };
enum class Banner { none, cachedResults, skippedPaths, trash };

struct Inputs {
    NavigationTarget target;
    bool isDirectBuild = true;
    bool hasScanResult = false;
    bool isScanning = false;
    bool isShowingCachedResults = false;
    bool hasVisibleSkippedDirectories = false;
    bool isSkippedBannerDismissed = false;
    qint64 trashSize = 0;
    bool hasScanFailure = false; // the last scan failed and no other runs
};

struct Decision {
    Body body = Body::section;
    Banner banner = Banner::none;           // only above a section screen
    bool showsScanFailure = false;          // above the banner, only above a section screen
    AppSection section = AppSection::overview;
    std::optional<NavigationTarget> fallback; // for an unavailable section
    bool showsHeader = true;                // everything but a detail report
    bool scrollsItself = false;             // the section brings its own scroll view

    bool operator==(const Decision&) const = default;
};

Banner banner(bool isShowingCachedResults, bool hasVisibleSkippedDirectories, bool isSkippedBannerDismissed, qint64 trashSize);
bool scrollsItself(AppSection section);
Decision decide(const Inputs& in);

} // namespace DetailRouter
} // namespace drovenkel
