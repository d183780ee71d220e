#include "ui/shell/ScreenRegistry.h"

#include "ui/map/MapScreens.h"
#include "ui/shell/Screenshots.h"

namespace drovenkel::ScreenRegistry {

// Every screen built so far, and its pictures. A screen issue adds its lines here:
//   registerSection(AppSection::junk, [](AppState& s, QWidget* p) { return new JunkView(s, p); });
//   registerScreenshot({"junk", Fixtures::scanned, NavigationTarget::fromSection(AppSection::junk), {}});
void registerBuiltScreens()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    registerShellScreenshots();
    MapScreens::registerScreens();
}

} // namespace drovenkel::ScreenRegistry
