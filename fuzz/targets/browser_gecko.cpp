// A Gecko profile's "prefs.js" and "extensions.json", read by scanning a fixture home. The
// input is split at its first zero byte into the two files.
#include "FuzzBrowser.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(browser_gecko)
{
    const QString folder = fuzz::freshFolder();
    const auto [prefs, extensions] = fuzz::splitAtZero(fuzz::bytes(data, size));
    const QString profile = QStringLiteral("home/Library/Application Support/Firefox/Profiles/abcd.default/");
    fuzz::writeFile(folder, profile + QStringLiteral("prefs.js"), prefs);
    fuzz::writeFile(folder, profile + QStringLiteral("extensions.json"), extensions);
    const BrowserScanner scanner = fuzz::fixtureScanner(folder);
    (void)scanner.scanGeckoProfiles(fuzz::browserRow("Firefox"), std::nullopt, std::nullopt, false);
    return 0;
}
