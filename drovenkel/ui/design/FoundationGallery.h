#pragma once

class QWidget;

namespace drovenkel {

class AppState;

// The screenshot program's pictures of the shared screen components: filter chips, stat
// cards and charts.
namespace FoundationGallery {
QWidget* filtersAndCards(AppState& state, QWidget* parent);
QWidget* charts(AppState& state, QWidget* parent);
} // namespace FoundationGallery

} // namespace drovenkel
