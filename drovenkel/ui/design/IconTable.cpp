/*
 * Turns a design icon or a platform symbol name into the resource path of an SVG file. Design
 * icons index an array by their enum value; symbol names are found by binary search in a second,
 * sorted array, where several names may share one file. Both ways end in pathOfFile(), the one
 * place that knows the folder and the extension. The tables are constant and hold bare file names,
 * so a lookup changes nothing and builds a new string for its answer.
 */
#include "ui/design/IconTable.h"

#include <QByteArray>
#include <algorithm>

namespace drovenkel::IconTable {

namespace {

// The file of each design icon, in `DKIcon` order.
constexpr const char* kIconFiles[] = {
    "alert-triangle", // alert
    "apps", // apps
    "archive", // archive
    "arrow-right", // arrowRight
    "bell", // bell
    "bookmark", // bookmark
    "brush", // broom
    "calendar", // calendar
    "check", // check
    "circle-check", // checkCircle
    "chevron-down", // chevronDown
    "chevron-right", // chevronRight
    "clock", // clock
    "x", // close
    "cloud-download", // cloudDownload
    "cookie", // cookie
    "server", // disk
    "download", // download
    "copy", // duplicate
    "external-link", // externalLink
    "eye", // eye
    "eye-off", // eyeOff
    "file", // file
    "filter", // filter
    "folder", // folder
    "gauge", // gauge
    "world", // globe
    "history", // history
    "info-circle", // info
    "stack-2", // layers
    "link", // link
    "lock", // lock
    "map", // map
    "circle-minus", // minus
    "dots", // more
    "package", // package
    "photo", // photo
    "plus", // plus
    "power", // power
    "help-circle", // question
    "refresh", // refresh
    "restore", // restore
    "search", // search
    "settings", // settings
    "shield", // shield
    "arrows-sort", // sort
    "sparkles", // sparkle
    "star", // star
    "arrows-exchange", // sync
    "trash", // trash
    "lock-open", // unlock
    "terminal-2", // vmLinux
    "device-laptop", // vmMacOS
    "app-window", // vmWindows
    "tools", // wrenches
};
// Guards the number of rows, not their order: two swapped rows still compile and show each other's
// images. A new design icon needs its row at the position of its enum value, and this number
// raised with it. The number is written out here, so a value added to the enum alone does not trip
// the check; resourcePath() then answers with its fallback image.
static_assert(std::size(kIconFiles) == 55);

// Platform symbol names the screens pass, sorted by name.
constexpr SymbolEntry kSymbols[] = {
    {"accessibility", "accessible"},
    {"ant", "bug"},
    {"antenna.radiowaves.left.and.right", "antenna"},
    {"antenna.radiowaves.left.and.right.slash", "network-off"},
    {"app", "app-window"},
    {"app.badge", "app-window"},
    {"app.badge.checkmark", "app-window"},
    {"app.fill", "app-window"},
    {"archivebox", "archive"},
    {"arrow.clockwise", "rotate-clockwise"},
    {"arrow.clockwise.circle", "rotate-clockwise"},
    {"arrow.clockwise.circle.fill", "rotate-clockwise"},
    {"arrow.down", "arrow-down"},
    {"arrow.down.circle", "circle-arrow-down"},
    {"arrow.down.doc", "file-download"},
    {"arrow.down.left", "arrow-down-left"},
    {"arrow.down.right", "arrow-down-right"},
    {"arrow.right", "arrow-right"},
    {"arrow.right.circle", "circle-arrow-right"},
    {"arrow.triangle.2.circlepath", "refresh"},
    {"arrow.triangle.branch", "git-branch"},
    {"arrow.up", "arrow-up"},
    {"arrow.up.arrow.down", "arrows-sort"},
    {"arrow.up.circle.fill", "chevrons-up"},
    {"arrow.up.right", "arrow-up-right"},
    {"arrow.uturn.backward.circle", "arrow-back-up"},
    {"arrow.uturn.left", "arrow-back-up"},
    {"bag.fill", "shopping-bag"},
    {"bolt.fill", "bolt"},
    {"bolt.square", "bolt"},
    {"cable.connector", "plug-connected"},
    {"calendar", "calendar"},
    {"camera", "camera"},
    {"camera.on.rectangle", "camera"},
    {"chart.bar", "chart-bar"},
    {"chart.line.uptrend.xyaxis", "chart-line"},
    {"chart.pie", "chart-pie"},
    {"chart.pie.fill", "chart-pie"},
    {"checklist", "list-check"},
    {"checkmark", "check"},
    {"checkmark.circle", "circle-check"},
    {"checkmark.circle.fill", "circle-check"},
    {"checkmark.seal.fill", "circle-check"},
    {"checkmark.shield", "shield-check"},
    {"checkmark.shield.fill", "shield-check"},
    {"checkmark.square.fill", "square-check"},
    {"chevron.down", "chevron-down"},
    {"chevron.down.2", "chevrons-down"},
    {"chevron.left.forwardslash.chevron.right", "code"},
    {"chevron.right", "chevron-right"},
    {"chevron.up", "chevron-up"},
    {"chevron.up.2", "chevrons-up"},
    {"circle", "circle"},
    {"circle.inset.filled", "circle-half-2"},
    {"clock.arrow.circlepath", "history"},
    {"clock.arrow.trianglehead.counterclockwise.rotate.90", "history"},
    {"clock.badge.checkmark.fill", "clock-check"},
    {"clock.badge.questionmark", "clock-question"},
    {"cloud", "cloud"},
    {"cube.box", "box"},
    {"curlybraces", "braces"},
    {"diamond", "diamond"},
    {"doc", "file"},
    {"doc.dashed", "file-dots"},
    {"doc.on.clipboard", "clipboard-copy"},
    {"doc.on.doc", "copy"},
    {"doc.richtext", "file-description"},
    {"doc.text", "file-text"},
    {"dot.radiowaves.left.and.right", "broadcast"},
    {"envelope", "mail"},
    {"exclamationmark.circle", "alert-circle"},
    {"exclamationmark.circle.fill", "alert-circle"},
    {"exclamationmark.shield.fill", "shield-exclamation"},
    {"exclamationmark.triangle", "alert-triangle"},
    {"exclamationmark.triangle.fill", "alert-triangle"},
    {"externaldrive", "server-2"},
    {"externaldrive.badge.timemachine", "restore"},
    {"eye.slash", "eye-off"},
    {"film", "movie"},
    {"folder", "folder"},
    {"folder.badge.gearshape", "folder-cog"},
    {"folder.badge.minus", "folder-minus"},
    {"folder.badge.plus", "folder-plus"},
    {"folder.badge.questionmark", "folder-question"},
    {"folder.fill", "folder"},
    {"gear", "settings"},
    {"gearshape", "settings"},
    {"gearshape.2", "settings"},
    {"globe", "world"},
    {"hammer", "hammer"},
    {"hammer.circle", "hammer"},
    {"hand.raised", "hand-stop"},
    {"hdd", "server"},
    {"hourglass", "hourglass"},
    {"icloud.and.arrow.up", "cloud-upload"},
    {"icloud.slash", "cloud"},
    {"info.circle", "info-circle"},
    {"internaldrive", "server"},
    {"ipad.and.iphone", "devices"},
    {"iphone", "device-mobile"},
    {"key", "key"},
    {"key.fill", "key"},
    {"lightbulb", "bulb"},
    {"line.3.horizontal.decrease.circle", "filter"},
    {"list.bullet.clipboard", "clipboard-list"},
    {"list.bullet.rectangle", "clipboard-list"},
    {"location", "map-pin"},
    {"lock", "lock"},
    {"lock.shield", "shield-lock"},
    {"magnifyingglass", "search"},
    {"memorychip", "cpu"},
    {"mic", "microphone"},
    {"minus.circle", "circle-minus"},
    {"minus.circle.fill", "circle-minus"},
    {"mug", "mug"},
    {"music.note", "music"},
    {"network", "network"},
    {"network.slash", "network-off"},
    {"paperclip", "paperclip"},
    {"person.circle", "user-circle"},
    {"person.crop.circle", "user-circle"},
    {"person.fill", "user"},
    {"person.slash", "user-off"},
    {"photo", "photo"},
    {"photo.stack", "photo"},
    {"plus", "plus"},
    {"plus.circle.fill", "circle-plus"},
    {"puzzlepiece.fill", "box"},
    {"questionmark.circle", "help-circle"},
    {"questionmark.folder", "folder-question"},
    {"record.circle", "circle-dot"},
    {"rectangle.on.rectangle.angled", "versions"},
    {"restart.circle", "refresh"},
    {"server.rack", "server-2"},
    {"shield.lefthalf.filled", "shield-half"},
    {"shield.slash", "shield-off"},
    {"shippingbox", "package"},
    {"sparkles", "sparkles"},
    {"square", "square"},
    {"square.3.layers.3d", "stack-2"},
    {"square.and.arrow.down", "download"},
    {"square.and.arrow.up", "file-export"},
    {"square.grid.2x2", "layout-grid"},
    {"square.grid.3x3", "grid-dots"},
    {"square.stack.3d.up", "stack-3"},
    {"stop.circle", "circle-square"},
    {"swift", "code-dots"},
    {"tablecells", "table"},
    {"terminal", "terminal-2"},
    {"textformat.size", "text-size"},
    {"tortoise.fill", "snail"},
    {"trash", "trash"},
    {"trash.circle", "trash"},
    {"trash.slash", "hand-stop"},
    {"wand.and.stars", "sparkles"},
    {"waveform", "wave-sine"},
    {"wifi", "wifi"},
    {"wrench.and.screwdriver", "tools"},
    {"xmark", "x"},
    {"xmark.circle", "circle-x"},
    {"xmark.circle.fill", "circle-x"},
    {"xmark.seal", "circle-x"},
};

} // namespace
namespace {

// Expects a bare file name in Latin-1, without folder or extension: "trash" gives
// ":/icons/tabler/trash.svg". It does not check that the resource exists, so a misspelt table
// entry shows up when the image is loaded, not here.
QString pathOfFile(const char* file)
{
    return QStringLiteral(":/icons/tabler/%1.svg").arg(QLatin1String(file));
}

} // namespace

QString resourcePath(DKIcon icon)
{
    // The enum value is used directly as the row number, so the first row answers for value 0 and
    // the last for value 54.
    const auto index = static_cast<size_t>(icon);
    // A value beyond the table gets the question mark's file instead of reading past the array.
    // This is the same file that the symbol lookup falls back to, so an unknown icon looks alike
    // on both paths.
    return pathOfFile(index < std::size(kIconFiles) ? kIconFiles[index] : "help-circle");
}

// A view of the table itself, not a copy. The array has static storage, so the span stays valid
// for the whole run of the program, and its entries come in the order the search relies on.
std::span<const SymbolEntry> symbols()
{
    return kSymbols;
}

// The match is exact and case-sensitive: "trash" is found, "Trash" is not. Nothing is shortened to
// a more general name either, so a variant such as "trash.fill" needs a row of its own even though
// "trash" has one.
std::optional<QString> symbolResourcePath(const QString& symbol)
{
    // Converted once, so that the search compares bytes with bytes. The array must outlive the
    // search, which reads its data in each comparison.
    const QByteArray name = symbol.toUtf8();
    // Binary search needs the rows in the byte order of qstrcmp, and a row out of place can make
    // itself or others impossible to find. In that order a name comes before its own extensions
    // and a dot before digits and letters: "app", "app.badge", "app.fill", then "archivebox".
    const auto it = std::lower_bound(std::begin(kSymbols), std::end(kSymbols), name,
                                     [](const SymbolEntry& e, const QByteArray& n) { return qstrcmp(e.symbol, n.constData()) < 0; });
    // lower_bound gives the first row not less than the name, which need not be a match:
    // "applepencil" stops at "archivebox" and is turned down here. The test for the end comes
    // first, because a name after the last row leaves no entry to read. An empty name stops at the
    // first row and finds nothing.
    if (it == std::end(kSymbols) || name != it->symbol)
        return std::nullopt;
    return pathOfFile(it->file);
}

QString symbolResourcePathOrQuestionMark(const QString& symbol)
{
    // The argument of value_or is evaluated before the call, so the question mark is looked up
    // even when the symbol was found. Its result is dereferenced without a test, so the table must
    // keep a row for "questionmark.circle"; removing or renaming that row would break this
    // function for known names as well.
    return symbolResourcePath(symbol).value_or(*symbolResourcePath(kQuestionMarkSymbol));
}

} // namespace drovenkel::IconTable
