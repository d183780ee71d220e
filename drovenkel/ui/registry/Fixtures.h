#pragma once

namespace drovenkel {

class AppState;

// The states the screenshot program shows the window in, for the shell and every screen.
namespace Fixtures {
void fresh(AppState& state);    // no scan yet
void scanning(AppState& state); // the first scan runs
void scanned(AppState& state);  // a finished scan with results, skipped folders and a Trash
void cached(AppState& state);   // results restored from the cache
} // namespace Fixtures

} // namespace drovenkel
