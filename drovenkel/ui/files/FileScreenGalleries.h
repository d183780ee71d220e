#pragma once

class QWidget;

namespace drovenkel {

class AppState;

// The states the screenshot program shows the duplicate, download and category screens in.
namespace FileScreenGalleries {

// A scan with 56 duplicate groups (one in a cache folder, one of three copies) and the
// candidates of a near-duplicate search.
void duplicates(AppState& state);
// The same with near-duplicate groups found.
void duplicatesWithFuzzy(AppState& state);
// Only groups with a copy in a system or app folder: all hidden by the switch.
void duplicatesInSystemFolders(AppState& state);
// The groups restored at start-up: no candidates for a near-duplicate search.
void restoredDuplicates(AppState& state);
void downloads(AppState& state);
void categories(AppState& state);
// The categories as restored from the cache: totals without file lists.
void cachedCategories(AppState& state);

// The duplicates screen after a clean-up whose group stayed: its kept copy was edited since.
QWidget* duplicatesRefused(AppState& state, QWidget* parent);
// After a clean-up where a drive showed the kept copy at a second place: that name came back.
QWidget* duplicatesTakenBack(AppState& state, QWidget* parent);
QWidget* categorySheet(AppState& state, QWidget* parent);
QWidget* categoryRescanSheet(AppState& state, QWidget* parent);
QWidget* archiveSheet(AppState& state, QWidget* parent);

} // namespace FileScreenGalleries
} // namespace drovenkel
