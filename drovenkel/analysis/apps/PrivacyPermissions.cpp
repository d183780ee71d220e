/*
 * Reads the privacy permissions that macOS has recorded for given applications from its SQLite
 * databases and translates them into the program's own categories and states. One static table
 * links a category to its symbol, database services and usage keys, and serves lookups in both
 * directions. readTCCPermissions passes one working map through the databases in order, so that
 * their rows merge per application and category, and then turns it into sorted entries. Each
 * database also yields a state, which tells a missing record from a source that could not be used.
 */
#include "analysis/apps/PrivacyPermissions.h"

#include "platform/AppPaths.h"
#include "platform/FileAttributes.h"
#include "platform/UserFileOpen.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <fcntl.h>
#include <mutex>
#include <sqlite3.h>

namespace drovenkel {

namespace {

using C = AppPrivacyCategory;

// Far more than a permission database holds; a larger file is not one.
constexpr qint64 kMaxDatabaseBytes = 64 * 1024 * 1024;

// The strings are literals, so the pointers handed out by the accessors stay valid for the whole
// run. usageKeys is empty where the table names no key, as for screenRecording and accessibility.
struct CategoryRow {
    C category;
    const char* symbol;
    std::vector<const char*> services;
    std::vector<const char*> usageKeys;
};

// Built once on first use; C++ makes the initialization of a local static thread-safe, and the
// table is not changed afterwards.
const std::vector<CategoryRow>& categoryTable()
{
    static const std::vector<CategoryRow> table{
        {C::camera, "camera", {"kTCCServiceCamera"}, {"NSCameraUsageDescription"}},
        {C::microphone, "mic", {"kTCCServiceMicrophone"}, {"NSMicrophoneUsageDescription"}},
        {C::location, "location", {"kTCCServiceLocation"},
         {"NSLocationWhenInUseUsageDescription", "NSLocationAlwaysUsageDescription",
          "NSLocationAlwaysAndWhenInUseUsageDescription"}},
        {C::contacts, "person.crop.circle", {"kTCCServiceContacts", "kTCCServiceAddressBook"},
         {"NSContactsUsageDescription"}},
        {C::calendars, "calendar", {"kTCCServiceCalendar"}, {"NSCalendarsUsageDescription"}},
        {C::reminders, "checklist", {"kTCCServiceReminders"}, {"NSRemindersUsageDescription"}},
        {C::photos, "photo", {"kTCCServicePhotos", "kTCCServicePhotoLibrary"},
         {"NSPhotoLibraryUsageDescription", "NSPhotoLibraryAddUsageDescription"}},
        {C::bluetooth, "dot.radiowaves.left.and.right", {"kTCCServiceBluetooth"},
         {"NSBluetoothAlwaysUsageDescription", "NSBluetoothPeripheralUsageDescription"}},
        {C::screenRecording, "record.circle", {"kTCCServiceScreenCapture"}, {}},
        {C::accessibility, "accessibility", {"kTCCServiceAccessibility"}, {}},
        {C::localNetwork, "wifi", {"kTCCServiceLocalNetwork"}, {"NSLocalNetworkUsageDescription"}},
        {C::speechRecognition, "waveform", {"kTCCServiceSpeechRecognition"}, {"NSSpeechRecognitionUsageDescription"}},
        {C::fileAccess, "folder",
         {"kTCCServiceSystemPolicyDesktopFolder", "kTCCServiceSystemPolicyDownloadsFolder",
          "kTCCServiceSystemPolicyDocumentsFolder"},
         {"NSDesktopFolderUsageDescription", "NSDownloadsFolderUsageDescription", "NSDocumentsFolderUsageDescription"}},
        {C::mediaLibrary, "music.note", {"kTCCServiceMediaLibrary"}, {"NSAppleMusicUsageDescription"}},
    };
    return table;
}

const CategoryRow& rowOf(C category)
{
    for (const CategoryRow& r : categoryTable())
        if (r.category == category)
            return r;
    // A category without a row would get the first row, the camera's, so a new category needs its
    // own row in the table.
    return categoryTable().front();
}

// Several services can lead to one category: those for the desktop, downloads and documents
// folders all give fileAccess. A service found in no row gives nothing, and the reader then skips
// its record.
std::optional<C> categoryOfService(const QByteArray& service)
{
    for (const CategoryRow& r : categoryTable())
        for (const char* s : r.services)
            if (service == s)
                return r.category;
    return std::nullopt;
}

// Numbers outside 0 to 3 become unavailable rather than being taken for one of the known
// decisions.
AppPermissionStatus statusOfAuthValue(sqlite3_int64 auth)
{
    switch (auth) {
    case 0:
        return AppPermissionStatus::denied;
    case 1:
        return AppPermissionStatus::notDetermined;
    case 2:
        return AppPermissionStatus::granted;
    case 3:
        return AppPermissionStatus::restricted;
    default:
        return AppPermissionStatus::unavailable;
    }
}

// sqlite3_open_v2 can hand back a handle even when it fails, and that one has to be closed too.
// The destructor covers each early return, and closing null does nothing.
struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { sqlite3_close_v2(db); }
};

// Declare it after the connection it belongs to: locals are destroyed in reverse order, so the
// statement is finalized before the connection closes.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    ~Statement() { sqlite3_finalize(stmt); }
};

bool schemaAccepted(sqlite3* db)
{
    Statement pragma;
    if (sqlite3_prepare_v2(db, "PRAGMA table_info(access)", -1, &pragma.stmt, nullptr) != SQLITE_OK)
        return false;
    QSet<QByteArray> columns;
    // Column 1 of table_info holds the column's name. It is copied, because SQLite's pointer does
    // not outlast the next step.
    while (sqlite3_step(pragma.stmt) == SQLITE_ROW)
        if (const unsigned char* name = sqlite3_column_text(pragma.stmt, 1))
            columns.insert(QByteArray(reinterpret_cast<const char*>(name)));
    return columns.contains("service") && columns.contains("client") && columns.contains("auth_value")
           && columns.contains("client_type");
}

using WorkingMap = QHash<QString, std::map<C, AppPermissionStatus>>;

// SQLite opens its files itself: its opens for reading go through the helper that leaves the
// access time alone (SQLite then reads through that descriptor, under its own locks).
int openForSqlite(const char* path, int flags, int mode)
{
    // The access mode is masked out and compared, since O_RDONLY is commonly 0 and cannot be
    // tested as a bit. Opens that write or create go straight to the system with their mode.
    if ((flags & O_ACCMODE) == O_RDONLY && !(flags & O_CREAT))
        return UserFileOpen::open(path, flags);
    return ::open(path, flags, mode);
}

void routeSqliteOpens()
{
    static std::once_flag routed;
    // The replacement applies to SQLite's default file layer in the whole process, so it is made
    // once, and before the first open here. xSetSystemCall exists from version 3 of that structure
    // on; without it SQLite keeps its own open.
    std::call_once(routed, [] {
        if (sqlite3_vfs* vfs = sqlite3_vfs_find(nullptr); vfs && vfs->iVersion >= 3 && vfs->xSetSystemCall)
            vfs->xSetSystemCall(vfs, "open", reinterpret_cast<sqlite3_syscall_ptr>(&openForSqlite));
    });
}

TCCSourceState readDatabase(const QString& path, const QSet<QString>& clients, WorkingMap& found)
{
    const auto attributes = FileAttributes::read(path);
    if (!attributes)
        return TCCSourceState::missing;
    // A size that could not be determined counts as 0 and does not rule the file out.
    if (!attributes->isRegularFile || attributes->size.value_or(0) > kMaxDatabaseBytes)
        return TCCSourceState::inaccessible;
    routeSqliteOpens();
    Connection connection;
    // Read-only and without our own mutex: the connection never leaves this call's thread.
    if (sqlite3_open_v2(path.toUtf8().constData(), &connection.db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr)
        != SQLITE_OK)
        return TCCSourceState::inaccessible;
    // Another process may hold a lock on the database; SQLite then retries for up to about 500 ms
    // before it reports it as busy.
    sqlite3_busy_timeout(connection.db, 500);
    // The file is the user's to write: no schema-defined function or view may run code for it.
    sqlite3_exec(connection.db, "PRAGMA trusted_schema=OFF", nullptr, nullptr, nullptr);
    // SQLite reads the content only when it is first needed, so a file that is not a database can
    // get past the open and is turned away here.
    if (!schemaAccepted(connection.db))
        return TCCSourceState::unsupportedSchema;
    Statement query;
    if (sqlite3_prepare_v2(connection.db, "SELECT service, client, auth_value FROM access WHERE client_type = 0", -1,
                           &query.stmt, nullptr)
        != SQLITE_OK)
        return TCCSourceState::unsupportedSchema;
    while (sqlite3_step(query.stmt) == SQLITE_ROW) {
        const auto* service = reinterpret_cast<const char*>(sqlite3_column_text(query.stmt, 0));
        const auto* client = reinterpret_cast<const char*>(sqlite3_column_text(query.stmt, 1));
        // SQLite returns null for a NULL column, and a QString or QByteArray made from it would
        // match nothing useful.
        if (!service || !client)
            continue;
        const sqlite3_int64 auth = sqlite3_column_int64(query.stmt, 2);
        const QString clientID = QString::fromUtf8(client);
        if (!clients.contains(clientID))
            continue;
        const auto category = categoryOfService(QByteArray(service));
        if (!category)
            continue;
        // The map entry is created only after both filters, so an application without a recognised
        // record does not appear in the result.
        auto& perApp = found[clientID];
        const auto existing = perApp.find(*category);
        // A grant is kept; otherwise the later row replaces the earlier one. For fileAccess,
        // desktop 2 and then downloads 0 stays granted, 0 and then 2 becomes granted, and 0 and
        // then 3 becomes restricted.
        if (existing != perApp.end() && existing->second == AppPermissionStatus::granted)
            continue;
        perApp[*category] = statusOfAuthValue(auth);
    }
    return TCCSourceState::available;
}

} // namespace

bool TCCScanReport::anyAvailable() const
{
    // Also false when no database was tried, as after a call without bundle identifiers.
    return std::find(sourceStates.begin(), sourceStates.end(), TCCSourceState::available) != sourceStates.end();
}

QString PrivacyCategories::systemImage(AppPrivacyCategory category)
{
    return QString::fromLatin1(rowOf(category).symbol);
}

std::vector<const char*> PrivacyCategories::serviceIdentifiers(AppPrivacyCategory category)
{
    return rowOf(category).services;
}

std::vector<const char*> PrivacyCategories::usageDescriptionKeys(AppPrivacyCategory category)
{
    return rowOf(category).usageKeys;
}

void PrivacyCategories::sortByRawValue(std::vector<AppPermissionEntry>& entries)
{
    // The order follows the raw values and not the enumerators' positions. std::sort is not
    // stable, so entries of the same category could end up in either order.
    std::sort(entries.begin(), entries.end(), [](const AppPermissionEntry& a, const AppPermissionEntry& b) {
        return rawValue(a.category) < rawValue(b.category);
    });
}

// The user's own database comes first, then the one for the whole system; the states in the report
// follow this order.
std::vector<QString> defaultTCCDatabasePaths()
{
    return {AppPaths::homeDirectory() + QStringLiteral("/Library/Application Support/com.apple.TCC/TCC.db"),
            QStringLiteral("/Library/Application Support/com.apple.TCC/TCC.db")};
}

TCCScanReport readTCCPermissions(const QStringList& bundleIdentifiers,
                                 const std::optional<std::vector<QString>>& databasePaths)
{
    TCCScanReport report;
    if (bundleIdentifiers.isEmpty())
        return report;
    const QSet<QString> clients(bundleIdentifiers.begin(), bundleIdentifiers.end());
    WorkingMap found;
    // Both the states and the merging depend on this order. The map is shared, so a grant from the
    // first database survives a denial in the second.
    for (const QString& path : databasePaths.value_or(defaultTCCDatabasePaths()))
        report.sourceStates.push_back(readDatabase(path, clients, found));
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        std::vector<AppPermissionEntry> entries;
        // The inner map holds a category at most once, so the sort below has no ties and its
        // result is fixed.
        for (const auto& [category, status] : it.value())
            entries.push_back({category, status});
        PrivacyCategories::sortByRawValue(entries);
        report.permissionsByBundleID.emplace(it.key(), std::move(entries));
    }
    return report;
}

} // namespace drovenkel
