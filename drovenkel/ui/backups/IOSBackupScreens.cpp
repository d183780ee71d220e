/*
 * Registers the device backups screen and supplies the prepared application states its screenshots
 * are taken in. A fixture home is written to disk as property lists plus filler data, read back
 * through the scanner, and the resulting entries are put into the state, so names, dates and
 * versions take the same route as a real backup. The state functions build on one another: each
 * starts from a completed general scan, and the failed repeat starts from the finished device
 * analysis. Times derive from one fixed moment, which keeps the pictures independent of the clock.
 */
#include "ui/backups/IOSBackupScreens.h"

#include "analysis/backups/IOSBackupScanner.h"
#include "core/OnDemandAnalysisError.h"
#include "state/AppState.h"
#include "ui/backups/IOSBackupsView.h"
#include "ui/registry/ScreenRegistry.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>

namespace drovenkel::IOSBackupScreens {

namespace {

// Appears only as the recorded scan root and in the path of the missing folder; no fixture file is
// written below it.
const QString kHome = QStringLiteral("/home/anna");
// Decimal gigabyte; the LL suffix keeps the products in 64 bits, since 38 * GB does not fit in 32.
constexpr qint64 GB = 1000LL * 1000 * 1000;
const Date kNow = Date::fromSecondsSince1970(1765450800);

// QFile buffers its writes, so a full disk may only show at the flush; success therefore needs the
// open, the complete byte count and the flush.
bool writeBytes(const QString& path, const QByteArray& data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.flush();
}

// `body` must already be escaped key and value elements, because it is placed inside the dict as
// it is.
QByteArray plist(const QString& body)
{
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                             "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTD/PropertyList-1.0.dtd\">\n"
                             "<plist version=\"1.0\">\n<dict>\n")
        + body.toUtf8() + QByteArrayLiteral("</dict>\n</plist>\n");
}

// Escaping keeps a device name with markup as text: "<b>Omas</b> iPad" is stored as
// "&lt;b&gt;Omas&lt;/b&gt; iPad" and does not break the XML. The two-argument arg() fills both
// places in one pass, so a "%2" inside the key is not replaced.
QString stringEntry(const QString& key, const QString& value)
{
    return QStringLiteral("\t<key>%1</key>\n\t<string>%2</string>\n").arg(key.toHtmlEscaped(), value.toHtmlEscaped());
}

// The key goes in unescaped, so callers must pass plain text without XML characters.
QString dateEntry(const QString& key, Date date)
{
    return QStringLiteral("\t<key>%1</key>\n\t<date>%2</date>\n").arg(key, date.toIso8601());
}

void scanned(AppState& state)
{
    state.setLastScanDate(kNow);
    state.setLastScanRoot(QUrl::fromLocalFile(kHome));
    state.setScanPhase(ScanPhase::Kind::complete);
}

// Three devices written to a fixture home and read back through the scanner's own reader; the
// sizes are a phone's, not the few bytes the fixture holds.
std::vector<IOSBackupEntry> fixtureEntries()
{
    // Static, so the folders that the returned entries point to remain until the program ends;
    // later calls write the same files again in the same place.
    static QTemporaryDir dir;
    const QString home = dir.path();
    // The cases differ on purpose: a recent backup, one 190 days old whose name contains markup,
    // and one with neither version nor date.
    const FixtureDevice devices[] = {
        {QStringLiteral("00008110-001A2B3C4D5E801E"), QStringLiteral("Annas iPhone"), QStringLiteral("iPhone15,2"),
         QStringLiteral("18.1"), kNow.addingSeconds(-2 * 86400), 1},
        {QStringLiteral("00008027-000C1D2E3F40002E"), QStringLiteral("<b>Omas</b> iPad"), QStringLiteral("iPad14,8"),
         QStringLiteral("17.6.1"), kNow.addingSeconds(-190 * 86400), 1},
        {QStringLiteral("00008150-0004A1B2C3D4E01E"), QStringLiteral("Testgerät"), QStringLiteral("iPhone18,1"), std::nullopt,
         std::nullopt, 1},
    };
    // Matched to `devices` by index, so both lists must keep the same order and length; the first
    // is 38.412 GB.
    const qint64 sizes[] = {38 * GB + 412'000'000, 12 * GB + 95'000'000, 640'000'000};
    std::vector<IOSBackupEntry> entries;
    for (size_t i = 0; i < std::size(devices); ++i) {
        const QString path = writeFixtureBackup(home, devices[i]);
        // A device that could not be written is left out, and the others still get their own size
        // because `i` advances regardless.
        if (path.isEmpty())
            continue;
        const auto info = IOSBackupScanner::readBackup(path);
        entries.emplace_back(QUrl::fromLocalFile(path), info.deviceName, info.lastBackupDate, sizes[i], info.productVersion,
                             info.productType);
    }
    std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.size > b.size; });
    return entries;
}

} // namespace

QString backupFolder(const QString& home)
{
    return home + QStringLiteral("/Library/Application Support/MobileSync/Backup");
}

// Optional fields that are not set leave their keys out entirely, which lets the reader meet a
// backup with missing details.
QString writeFixtureBackup(const QString& home, const FixtureDevice& device)
{
    const QString folder = backupFolder(home) + QLatin1Char('/') + device.folderName;
    // mkpath creates the missing parents too, so `home` needs no prepared backup folder, and it
    // also succeeds when the folder exists.
    if (!QDir().mkpath(folder + QStringLiteral("/3f")))
        return {};
    QString info = stringEntry(QStringLiteral("Device Name"), device.deviceName)
                   + stringEntry(QStringLiteral("Display Name"), device.deviceName)
                   + stringEntry(QStringLiteral("Target Identifier"), device.folderName);
    if (device.lastBackupDate)
        info += dateEntry(QStringLiteral("Last Backup Date"), *device.lastBackupDate);
    if (device.productType)
        info += stringEntry(QStringLiteral("Product Type"), *device.productType);
    if (device.productVersion)
        info += stringEntry(QStringLiteral("Product Version"), *device.productVersion);
    QString manifest = QStringLiteral("\t<key>IsEncrypted</key>\n\t<false/>\n") + stringEntry(QStringLiteral("Version"), QStringLiteral("10.0"));
    if (device.lastBackupDate)
        manifest += dateEntry(QStringLiteral("Date"), *device.lastBackupDate);
    // The chain stops at the first failed write, leaving earlier files in place; a negative
    // `dataBytes` is treated as zero and gives an empty content file.
    const bool ok = writeBytes(folder + QStringLiteral("/Info.plist"), plist(info))
                    && writeBytes(folder + QStringLiteral("/Manifest.plist"), plist(manifest))
                    && writeBytes(folder + QStringLiteral("/3f/3f1c0a9e2b7d4c15a8e0f6b2d9c4e7a1b3f5d8c2"),
                                  QByteArray(qsizetype(std::max<qint64>(device.dataBytes, 0)), '\x5a'));
    return ok ? folder : QString();
}

void notAnalysed(AppState& state) { scanned(state); }

void analysedDevices(AppState& state)
{
    scanned(state);
    state.setIosBackupSourceStatus(SourceStatus::available());
    state.setIosBackupEntries(fixtureEntries());
    state.setIosBackupLastAnalyzedAt(kNow.addingSeconds(-600));
    state.setIosBackupAnalysisState(OnDemandAnalysisState::Kind::complete);
}

// Only the analysis state is replaced; entries, source status and last analysis time stay, which
// makes this a failure over earlier results.
void failedRepeat(AppState& state)
{
    analysedDevices(state);
    state.setIosBackupAnalysisState(OnDemandAnalysisState::failed(OnDemandAnalysisError::Kind::accessDenied));
}

// The search counts as complete with no entries, so the status alone carries the reason for the
// empty list.
void folderNotHere(AppState& state)
{
    scanned(state);
    state.setIosBackupSourceStatus(SourceStatus::notOnThisSystem(QStringLiteral("source.reason.folderMissing"), backupFolder(kHome)));
    state.setIosBackupLastAnalyzedAt(kNow.addingSeconds(-600));
    state.setIosBackupAnalysisState(OnDemandAnalysisState::Kind::complete);
}

// No entries, status or last analysis time are set, as this stands for a search with nothing
// before it.
void runningFirst(AppState& state)
{
    scanned(state);
    state.setIosBackupAnalysisState(OnDemandAnalysisState::Kind::running);
}

void registerScreens()
{
    using namespace ScreenRegistry;
    // The view is created with the parent it is given, and Qt's parent ownership then deletes it.
    registerSection(AppSection::iosBackups, [](AppState& s, QWidget* p) -> QWidget* { return new IOSBackupsView(s, p); });
    const auto target = NavigationTarget::fromSection(AppSection::iosBackups);
    registerScreenshot({QStringLiteral("ios-backups"), analysedDevices, target, {}});
    registerScreenshot({QStringLiteral("ios-backups-not-analysed"), notAnalysed, target, {}});
    registerScreenshot({QStringLiteral("ios-backups-unavailable"), folderNotHere, target, {}});
    registerScreenshot({QStringLiteral("ios-backups-running"), runningFirst, target, {}});
    registerScreenshot({QStringLiteral("ios-backups-failed-repeat"), failedRepeat, target, {}});
    registerScreenshot({QStringLiteral("ios-backups-largest-text"),
                        [](AppState& s) {
                            // Same data as the "ios-backups" picture, so the two differ in text
                            // size alone.
                            analysedDevices(s);
                            s.setTextSize(DKTextSize::extraLarge);
                        },
                        target, {}});
}

} // namespace drovenkel::IOSBackupScreens
