/*
 * Gathers from the file system what can run without being opened by hand: launchd jobs, login
 * items and system extensions, found under the home folder, the system library and the bundles of
 * the given applications. collect() calls the separate readers and joins their lists. The readers
 * share just the two root paths fixed at construction, so they can also be called alone and in any
 * order. What cannot be listed or parsed is left out rather than ending the scan, so a short list
 * is no proof of absence; collect() sets a status for the case where both libraries are missing.
 */
#include "analysis/apps/SystemServicesScanner.h"

#include "core/StandardizedPath.h"
#include "platform/AppPaths.h"
#include "platform/PropertyListReader.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <algorithm>
#include <climits>

namespace drovenkel {

namespace {

// Direct entries, hidden ones and links included, in the order the folder lists them; absent
// when the folder cannot be listed.
std::optional<QStringList> listFolder(const QString& folder)
{
    // entryList() gives an empty list for an unreadable folder as well as for an empty one, so the
    // two are told apart here first. A link to a folder passes as a folder.
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable())
        return std::nullopt;
    // QDir::System is what makes links with a missing target appear in the list.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                  QDir::Unsorted);
}

// The extension after the last dot, compared exactly.
bool hasExtension(const QString& name, QLatin1StringView extension)
{
    // The dot must not be the first character: "a.b.plist" has the extension "plist", while a file
    // named just ".plist" has none.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 && QStringView(name).mid(dot + 1) == extension;
}

QString withoutExtension(const QString& name)
{
    // Same rule for the dot as hasExtension(): "com.example.agent.plist" becomes
    // "com.example.agent", and ".plist" stays whole.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? name.left(dot) : name;
}

bool existsAt(const QString& path)
{
    // exists() follows links and is false when the target is gone; the second test counts the link
    // itself as present. A job whose program is such a link is therefore not marked orphaned.
    return QFileInfo::exists(path) || QFileInfo(path).isSymLink();
}

// A dictionary with at least one entry.
bool isNonEmptyDictionary(const PropertyListValue* value)
{
    const auto* dict = value ? value->toDictionary() : nullptr;
    return dict && !dict->empty();
}

// A missing value, a value of another type and an empty array all give an empty list, so callers
// cannot tell them apart.
std::vector<QString> stringList(const PropertyListValue* value)
{
    const auto* array = value ? value->toArray() : nullptr;
    if (!array)
        return {};
    std::vector<QString> out;
    for (const PropertyListValue& element : *array) {
        auto s = element.toString();
        if (!s)
            return {}; // a list holding anything else counts as absent
        out.push_back(std::move(*s));
    }
    return out;
}

// Kept to ASCII because compareFolded() orders digit runs by length and code unit, which matches
// their value only within one set of digits.
bool isAsciiDigit(QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); }

// Without regard to case, runs of digits by their value.
int compareFolded(const QString& a, const QString& b)
{
    // Two positions, because equal numbers may differ in length: after "file007" and "file7" they
    // stand at 7 and 5.
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (isAsciiDigit(a[i]) && isAsciiDigit(b[j])) {
            const qsizetype si = i;
            const qsizetype sj = j;
            while (i < a.size() && isAsciiDigit(a[i]))
                ++i;
            while (j < b.size() && isAsciiDigit(b[j]))
                ++j;
            QStringView x = QStringView(a).mid(si, i - si);
            QStringView y = QStringView(b).mid(sj, j - sj);
            // Leading zeros go, but one digit always stays, so "000" becomes "0".
            while (x.size() > 1 && x.front() == QLatin1Char('0'))
                x = x.mid(1);
            while (y.size() > 1 && y.front() == QLatin1Char('0'))
                y = y.mid(1);
            // Without leading zeros the longer run is the larger number: "9" against "10" is 1
            // digit against 2, so -1. No conversion takes place, so a run of any length cannot
            // overflow.
            if (x.size() != y.size())
                return x.size() < y.size() ? -1 : 1;
            // At equal length the order of the digits is the order of the values.
            if (const int c = x.compare(y); c != 0)
                return c;
            // Both positions are already past their runs, so "07" and "7" count as equal and the
            // comparison goes on behind them.
            continue;
        }
        // A digit facing a non-digit also ends up here and is ordered by its code: "1" (49) comes
        // before "a" (97).
        const char32_t x = QChar::toCaseFolded(a[i].unicode());
        const char32_t y = QChar::toCaseFolded(b[j].unicode());
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // At least one name is used up here, and the one with characters left is the greater: "Beta"
    // against "Beta 2" gives 0 - 1 = -1. Both used up gives 0.
    return (a.size() - i > 0) - (b.size() - j > 0);
}

// The letters without their accents: "Äpfel" → "Apfel".
QString baseLetters(const QString& name)
{
    QString out;
    // Form D splits "Ä" into "A" and a combining mark, which the loop drops. Letters without such
    // a split, like "ø", stay as they are.
    const QString decomposed = name.normalized(QString::NormalizationForm_D);
    out.reserve(decomposed.size());
    for (const QChar c : decomposed)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c;
    return out;
}

// Names as a person orders them: without regard to case or accents ("Äpfel" beside "Apfel"),
// and runs of digits by their value ("Beta 9" before "Beta 10"); accents decide only between
// names that are otherwise equal. The locale's collator cannot be relied on for the numbers.
int compareNames(const QString& a, const QString& b)
{
    if (const int c = compareFolded(baseLetters(a), baseLetters(b)); c != 0)
        return c;
    // Reached only when the base letters tie: "resume" and "résumé" are equal above, and here "e"
    // sorts before "é". The result can still be 0 for different strings, such as "Beta 07" and
    // "beta 7", so a sort needs a further key.
    return compareFolded(a, b);
}

} // namespace

SystemServicesScanner::SystemServicesScanner() : SystemServicesScanner(Roots{}) {}

// An empty home directory stands for the real one; the system library is used exactly as given.
// Tests or callers can thus point both at other folders.
SystemServicesScanner::SystemServicesScanner(Roots roots)
    : m_home(roots.homeDirectory.isEmpty() ? AppPaths::homeDirectory() : roots.homeDirectory)
    , m_systemLibrary(roots.systemLibrary)
{
}

// ---------------------------------------------------------------- launch agents and daemons

std::optional<LaunchItem> SystemServicesScanner::parseLaunchItem(const QString& file, LaunchItem::Scope scope)
{
    const PropertyListReader::Result read = PropertyListReader::readFile(file);
    if (!read.ok() || !read.value->isDictionary())
        return std::nullopt;
    const PropertyListValue& job = *read.value;

    // A job without a usable label goes by its file name without the extension.
    const QString label = job.string(QStringLiteral("Label")).value_or(withoutExtension(QFileInfo(file).fileName()));
    std::vector<QString> arguments = stringList(job.value(QStringLiteral("ProgramArguments")));
    std::optional<QString> program = job.string(QStringLiteral("Program"));
    // launchd runs the first argument when no Program is given. It is copied, not moved, because
    // the whole argument list is handed to the item below.
    if (!program && !arguments.empty())
        program = arguments.front();
    const bool runAtLoad = job.boolean(QStringLiteral("RunAtLoad")).value_or(false);
    const PropertyListValue* keepAliveValue = job.value(QStringLiteral("KeepAlive"));
    bool keepAlive = false;
    // The key may hold a boolean or a dictionary of conditions. A boolean is taken as it is, a
    // dictionary with entries counts as true, and an empty dictionary, another type or no value
    // counts as false.
    if (auto b = keepAliveValue ? keepAliveValue->toBoolean() : std::nullopt)
        keepAlive = *b;
    else
        keepAlive = isNonEmptyDictionary(keepAliveValue);
    const bool disabled = job.boolean(QStringLiteral("Disabled")).value_or(false);
    const bool machServices = isNonEmptyDictionary(job.value(QStringLiteral("MachServices")));
    // launchd keeps the interval as a C int; anything outside is a damaged or hostile file.
    std::optional<qint64> interval = job.integer(QStringLiteral("StartInterval"));
    // 300 is kept, while 0 and 2147483648 are dropped; the job itself stays in the list without an
    // interval.
    if (interval && (*interval < 1 || *interval > INT_MAX))
        interval.reset();
    // A relative program is not resolved against any folder.
    const bool orphaned = program && program->startsWith(QLatin1Char('/')) && !existsAt(*program);

    return LaunchItem(label, program, std::move(arguments), runAtLoad, keepAlive, disabled, machServices, interval,
                      orphaned, QUrl::fromLocalFile(file), scope);
}

std::vector<LaunchItem>
SystemServicesScanner::readLaunchFolders(const std::vector<std::pair<QString, LaunchItem::Scope>>& folders) const
{
    std::vector<LaunchItem> items;
    // The scope comes with the folder because parseLaunchItem() does not derive it from the file.
    for (const auto& [folder, scope] : folders) {
        auto entries = listFolder(folder);
        if (!entries)
            continue;
        QStringList plists;
        for (const QString& name : *entries)
            if (hasExtension(name, QLatin1StringView("plist")))
                plists << name;
        // listFolder() returns entries unsorted, so this is what makes the order repeatable. It
        // compares code units, which puts "B.plist" before "a.plist".
        std::sort(plists.begin(), plists.end(), [](const QString& a, const QString& b) { return a < b; });
        for (const QString& name : plists)
            if (auto item = parseLaunchItem(joinedPath(folder, name), scope))
                items.push_back(std::move(*item));
    }
    return items;
}

std::vector<LaunchItem> SystemServicesScanner::launchItems() const
{
    using S = LaunchItem::Scope;
    return readLaunchFolders({{joinedPath(m_home, QStringLiteral("Library/LaunchAgents")), S::userLaunchAgent},
                              {joinedPath(m_systemLibrary, QStringLiteral("LaunchAgents")), S::systemLaunchAgent},
                              {joinedPath(m_systemLibrary, QStringLiteral("LaunchDaemons")), S::systemLaunchDaemon}});
}

std::vector<LaunchItem> SystemServicesScanner::bundledLaunchAgents(const std::vector<AppUsageInfo>& apps) const
{
    std::vector<LaunchItem> items;
    for (const AppUsageInfo& app : apps) {
        const QString folder = joinedPath(app.url.toLocalFile(), QStringLiteral("Contents/Library/LaunchAgents"));
        auto entries = listFolder(folder);
        if (!entries)
            continue;
        // Not sorted, unlike readLaunchFolders(): within one application the items keep the order
        // of the folder listing.
        for (const QString& name : *entries)
            if (hasExtension(name, QLatin1StringView("plist")))
                if (auto item = parseLaunchItem(joinedPath(folder, name), LaunchItem::Scope::bundledAgent))
                    items.push_back(std::move(*item));
    }
    return items;
}

// ---------------------------------------------------------------- login items

std::optional<LoginItem> SystemServicesScanner::legacyLoginItem(const PropertyListValue& entry)
{
    // The name is the one required key; an entry without it gives no item.
    auto name = entry.string(QStringLiteral("Name"));
    if (!name)
        return std::nullopt;
    const bool hidden = entry.boolean(QStringLiteral("Hide")).value_or(false);
    // No URL and no owning application are passed on from this format, and with no path to check
    // the last argument stays false.
    return LoginItem(*name, std::nullopt, std::nullopt, hidden, LoginItem::Source::legacyPlist, false);
}

std::vector<LoginItem> SystemServicesScanner::legacyLoginItems() const
{
    const PropertyListReader::Result read =
        PropertyListReader::readFile(joinedPath(m_home, QStringLiteral("Library/Preferences/com.apple.loginitems.plist")));
    if (!read.ok() || !read.value->isDictionary())
        return {};
    // The entries sit two levels down, in CustomListItems inside SessionItems; if either is
    // missing the result is empty.
    const PropertyListValue* session = read.value->dictionary(QStringLiteral("SessionItems"));
    const PropertyListValue::Array* list = session ? session->array(QStringLiteral("CustomListItems")) : nullptr;
    if (!list)
        return {};
    // One element of another type discards the whole list, as in stringList(). A dictionary that
    // merely lacks a name is skipped alone in the loop below.
    if (std::any_of(list->begin(), list->end(), [](const PropertyListValue& e) { return !e.isDictionary(); }))
        return {};
    std::vector<LoginItem> items;
    for (const PropertyListValue& entry : *list)
        if (auto item = legacyLoginItem(entry))
            items.push_back(std::move(*item));
    return items;
}

std::vector<LoginItem> SystemServicesScanner::bundledHelperLoginItems(const std::vector<AppUsageInfo>& apps) const
{
    std::vector<LoginItem> items;
    for (const AppUsageInfo& app : apps) {
        const QString folder = joinedPath(app.url.toLocalFile(), QStringLiteral("Contents/Library/LoginItems"));
        auto entries = listFolder(folder);
        if (!entries)
            continue;
        for (const QString& name : *entries) {
            if (!hasExtension(name, QLatin1StringView("app")))
                continue;
            const QString path = joinedPath(folder, name);
            // The helper's own property list is not opened: "Sync Helper.app" gives the name "Sync
            // Helper", with the surrounding application as its owner. A link with a missing target
            // still counts as present.
            items.emplace_back(withoutExtension(name), QUrl::fromLocalFile(path), app.name, false,
                               LoginItem::Source::bundledHelper, !existsAt(path));
        }
    }
    return items;
}

std::vector<LoginItem> SystemServicesScanner::loginItems(const std::vector<AppUsageInfo>& apps) const
{
    // The legacy items go in first, so they are the ones kept when a helper has the same id.
    std::vector<LoginItem> all = legacyLoginItems();
    std::vector<LoginItem> helpers = bundledHelperLoginItems(apps);
    std::move(helpers.begin(), helpers.end(), std::back_inserter(all));
    std::vector<LoginItem> unique;
    QSet<QString> seen;
    for (LoginItem& item : all)
        if (!seen.contains(item.id())) {
            // The id has to be stored before the item is moved away on the next line. The set only
            // answers whether an id was met; the vector keeps the order.
            seen.insert(item.id());
            unique.push_back(std::move(item));
        }
    return unique;
}

// ---------------------------------------------------------------- system extensions

SystemExtensionItem::Category SystemServicesScanner::extensionCategory(const AppBundle& bundle)
{
    using C = SystemExtensionItem::Category;
    const auto& info = bundle.infoDictionary();
    const PropertyListValue* extension = info ? info->dictionary(QStringLiteral("NSExtension")) : nullptr;
    // Each lookup depends on the one before, so a bundle without an information dictionary,
    // extension entry or point identifier falls through to the plain category.
    const auto point = extension ? extension->string(QStringLiteral("NSExtensionPointIdentifier")) : std::nullopt;
    if (!point)
        return C::other;
    // The order of the tests decides, since the next one matches its words anywhere in the
    // identifier. One that starts with "com.apple.networkextension" and also contains "security"
    // is a network extension, but one that starts with "com.apple.driverkit" and contains
    // "security" never reaches the driver test. Case matters in all of them.
    if (point->startsWith(QLatin1String("com.apple.networkextension")))
        return C::networkExtension;
    if (point->contains(QLatin1String("security")) || point->contains(QLatin1String("endpoint")))
        return C::endpointSecurity;
    if (point->startsWith(QLatin1String("com.apple.driverkit")))
        return C::driverKit;
    return C::other;
}

std::vector<SystemExtensionItem> SystemServicesScanner::systemExtensions() const
{
    const QString root = joinedPath(m_systemLibrary, QStringLiteral("SystemExtensions"));
    std::vector<SystemExtensionItem> items;
    const auto teams = listFolder(root);
    if (!teams)
        return items;
    // Expects one level of folders with the bundles inside, and passes the folder's name on as the
    // team. A plain file at this level is skipped because listFolder() refuses it.
    for (const QString& team : *teams) {
        const QString teamFolder = joinedPath(root, team);
        const auto entries = listFolder(teamFolder);
        if (!entries)
            continue;
        for (const QString& name : *entries) {
            if (!hasExtension(name, QLatin1StringView("systemextension")))
                continue;
            const QString path = joinedPath(teamFolder, name);
            const auto bundle = AppBundle::open(path);
            const auto identifier = bundle ? bundle->bundleIdentifier() : std::nullopt;
            // An identifier exists only if the bundle opened, so this one test also covers the
            // uses of bundle below.
            if (!identifier)
                continue;
            // Takes the display name, then the bundle name, then the folder name without its
            // extension, so an item always has some name source.
            const QString appName = bundle->infoString(QStringLiteral("CFBundleDisplayName"))
                                        .value_or(bundle->infoString(QStringLiteral("CFBundleName"))
                                                      .value_or(withoutExtension(name)));
            items.emplace_back(*identifier, appName, team, QUrl::fromLocalFile(path), extensionCategory(*bundle));
        }
    }
    // compareNames() can return 0 for different names and std::sort does not keep the order of
    // equal elements, so the id settles ties and keeps the result repeatable.
    std::sort(items.begin(), items.end(), [](const SystemExtensionItem& a, const SystemExtensionItem& b) {
        const int order = compareNames(a.appName(), b.appName());
        return order != 0 ? order < 0 : a.id() < b.id();
    });
    return items;
}

// ---------------------------------------------------------------- composition

SystemServicesResult SystemServicesScanner::collect(const std::vector<AppUsageInfo>& apps, bool isDirectBuild) const
{
    SystemServicesResult result;
    result.launchAgents = launchItems();
    std::vector<LaunchItem> bundled = bundledLaunchAgents(apps);
    // Bundled agents go behind the installed jobs in the same list; their scope still tells them
    // apart.
    std::move(bundled.begin(), bundled.end(), std::back_inserter(result.launchAgents));
    result.loginItems = loginItems(apps);
    // In other builds the extension folder is not read at all, and the list stays as the result
    // was created.
    if (isDirectBuild)
        result.systemExtensions = systemExtensions();
    // Empty lists from places that do not exist are not "nothing starts in the background".
    const QString userLibrary = joinedPath(m_home, QStringLiteral("Library"));
    // Both libraries must be missing: with just one present, the lists rest on a real place and
    // the status keeps its initial value. The system library is the path reported.
    if (!QFileInfo(m_systemLibrary).isDir() && !QFileInfo(userLibrary).isDir())
        result.status = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.folderMissing"), m_systemLibrary);
    return result;
}

} // namespace drovenkel
