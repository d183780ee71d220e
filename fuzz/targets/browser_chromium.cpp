// A Chromium profile's "Preferences" and an extension's "manifest.json", read by scanning a
// fixture home. The input is split at its first zero byte into the two files.
#include "FuzzBrowser.h"

using namespace drovenkel;

DROVENKEL_FUZZ_TARGET(browser_chromium)
{
    const QString folder = fuzz::freshFolder();
    const auto [preferences, manifest] = fuzz::splitAtZero(fuzz::bytes(data, size));
    const QString profile = QStringLiteral("home/Library/Application Support/Google/Chrome/Default/");
    fuzz::writeFile(folder, profile + QStringLiteral("Preferences"), preferences);
    fuzz::writeFile(folder, profile + QStringLiteral("Extensions/aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa/1.0_0/manifest.json"), manifest);
    const BrowserScanner scanner = fuzz::fixtureScanner(folder);
    (void)scanner.scanChromiumProfiles(fuzz::browserRow("Google Chrome"), std::nullopt, std::nullopt, false);
    return 0;
}
