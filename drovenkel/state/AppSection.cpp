/*
 * Answers questions about a section from one constant table, so its symbol, icon, group and
 * requirements sit together in a single row. The accessors go through info(), which turns the enum
 * value into a row index, and read one field of that row. The visibility and fallback rules are
 * built on these accessors and take the running variant as an argument. Nothing here changes at
 * run time, so calls need no particular order or locking.
 */
#include "state/AppSection.h"

namespace drovenkel {

namespace {

// Rows fill these members by position, and the two bools sit side by side: swapping them in a row
// still compiles and silently changes which sections the store build offers.
struct SectionInfo {
    const char* systemImage;
    AppSectionGroup group;
    // Only reported through sectionRequiresScan(). Visibility and fallback ignore it, so a section
    // that needs a scan can be visible while there is none.
    bool requiresScan;
    bool requiresDirectVariant;
    DKIcon icon;
};

using G = AppSectionGroup;

// Indexed by AppSection, in declaration order.
constexpr SectionInfo kSections[] = {
    {"square.grid.2x2", G::dashboard, true, false, DKIcon::apps},                        // overview
    {"square.grid.3x3", G::analysis, true, false, DKIcon::map},                          // analyze
    {"square.3.layers.3d", G::analysis, true, false, DKIcon::layers},                    // categories
    {"magnifyingglass", G::analysis, true, false, DKIcon::search},                       // search
    {"terminal", G::development, true, true, DKIcon::package},                           // developer
    {"sparkles", G::analysis, true, false, DKIcon::sparkle},                             // recommendations
    {"wrench.and.screwdriver", G::hidden, true, false, DKIcon::settings},                // systemMaintenance
    {"arrow.down.circle", G::systemDevices, true, true, DKIcon::cloudDownload},          // softwareUpdates
    {"camera.on.rectangle", G::systemDevices, true, true, DKIcon::history},              // apfsSnapshots
    {"trash", G::cleanup, false, true, DKIcon::broom},                                   // junk
    {"doc.richtext", G::cleanup, true, false, DKIcon::file},                             // largeFiles
    {"doc.on.doc", G::cleanup, true, false, DKIcon::duplicate},                          // duplicates
    {"photo.stack", G::cleanup, false, false, DKIcon::photo},                            // similarImages
    {"square.grid.2x2", G::appsCenter, true, false, DKIcon::apps},                       // appsDashboard
    {"app.badge.checkmark", G::appsCenter, true, false, DKIcon::apps},                   // installedApps
    {"hand.raised", G::appsCenter, false, false, DKIcon::shield},                        // appsPrivacy
    {"checkmark.shield", G::appsCenter, false, false, DKIcon::shield},                   // securityReport
    {"minus.circle", G::appsCenter, true, true, DKIcon::minus},                          // appRemnants
    {"arrow.clockwise.circle", G::appsCenter, true, false, DKIcon::refresh},             // updates
    {"shippingbox", G::development, true, true, DKIcon::package},                        // packageManager
    {"square.grid.2x2", G::appsCenter, true, true, DKIcon::globe},                       // browserDashboard
    {"globe", G::appsCenter, true, true, DKIcon::globe},                                 // browser
    {"arrow.down.circle", G::cleanup, true, false, DKIcon::file},                        // downloads
    {"paperclip", G::cleanup, true, true, DKIcon::file},                                 // mailAttachments
    {"iphone", G::systemDevices, true, true, DKIcon::archive},                           // iosBackups
    {"internaldrive", G::systemDevices, true, false, DKIcon::disk},                      // virtualMachines
    {"externaldrive.badge.timemachine", G::systemDevices, true, true, DKIcon::restore},  // backups
    {"lock.shield", G::hidden, false, false, DKIcon::shield},                            // privacy
    {"clock.arrow.circlepath", G::hidden, false, false, DKIcon::history},                // cleanupHistory
    {"list.bullet.clipboard", G::hidden, false, false, DKIcon::info},                    // diagnostics
    {"chart.line.uptrend.xyaxis", G::analysis, true, false, DKIcon::gauge},              // storageHistory
    {"shield.lefthalf.filled", G::hidden, false, false, DKIcon::lock},                   // exclusionList
    {"square.and.arrow.up", G::hidden, false, false, DKIcon::externalLink},              // exportReport
    {"gearshape", G::prefs, false, false, DKIcon::settings},                             // settings
};
// The array takes its size from its rows, so a missing or extra row stops the build here. Two rows
// in the wrong order pass unnoticed: a new section needs its row at the same position as its
// enumerator.
static_assert(std::size(kSections) == 34);

// The enum value is the index: junk is 9 and reads the tenth row. The index is not range-checked,
// so `s` must be a declared enumerator, 0 to 33.
const SectionInfo& info(AppSection s) { return kSections[static_cast<int>(s)]; }

} // namespace

// The symbol names are plain ASCII, so reading them as Latin-1 loses nothing.
QString sectionSystemImage(AppSection s) { return QString::fromLatin1(info(s).systemImage); }
AppSectionGroup sectionGroup(AppSection s) { return info(s).group; }
DKIcon sectionIcon(AppSection s) { return info(s).icon; }
bool sectionRequiresScan(AppSection s) { return info(s).requiresScan; }
bool sectionRequiresDirectVariant(AppSection s) { return info(s).requiresDirectVariant; }

bool sectionIsVisible(AppSection s, bool isDirectVariant)
{
    // The hidden group wins over the variant: privacy needs no direct build, yet stays out of the
    // sidebar in both. junk is in a visible group but needs the direct build, so it shows only
    // when `isDirectVariant` is true.
    return sectionGroup(s) != AppSectionGroup::hidden && (!sectionRequiresDirectVariant(s) || isDirectVariant);
}

AppSection sectionResolvedForVariant(AppSection s, bool isDirectVariant)
{
    // With `isDirectVariant` false, junk becomes overview while largeFiles stays as it is. Hidden
    // sections are not redirected, so privacy remains reachable. overview must itself never
    // require the direct build, or the fallback would lead to an unavailable section.
    return sectionRequiresDirectVariant(s) && !isDirectVariant ? AppSection::overview : s;
}

} // namespace drovenkel
