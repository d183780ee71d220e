#pragma once

namespace drovenkel {

class AppState;

// The states the screenshot program shows the history, recommendation and protocol screens in.
namespace HistoryGalleries {

// A scanned home with two months of measurements and every card of the history screen.
void historyWithSeries(AppState& state);
// The same home scanned for the first time: one measurement, no comparison, no forecast.
void historyFirstScan(AppState& state);
// A scanned home whose history was cleared.
void historyEmpty(AppState& state);
// A scanned home whose last scan found nothing to recommend.
void noRecommendations(AppState& state);
// A clean-up protocol of a few runs, one that moved nothing.
void cleanupProtocol(AppState& state);

// The pictures of these screens, registered with the screenshot program.
void registerScreenshots();

} // namespace HistoryGalleries
} // namespace drovenkel
