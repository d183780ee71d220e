#pragma once

#include "platform/Date.h"

#include <QString>
#include <optional>

namespace drovenkel {

class AppState;

// The device backups screen: its registration with the window, its pictures, and the fixture
// home they and the tests use.
namespace IOSBackupScreens {

void registerScreens();

// Where a home keeps its device backups.
QString backupFolder(const QString& home);
// Writes one backup folder below `home` as a phone or tablet leaves it: "Info.plist" and
// "Manifest.plist" property lists and `dataBytes` of content. Returns the folder's path, or
// an empty text when it could not be written.
struct FixtureDevice {
    QString folderName;
    QString deviceName;
    std::optional<QString> productType;
    std::optional<QString> productVersion;
    std::optional<Date> lastBackupDate;
    qint64 dataBytes = 0;
};
QString writeFixtureBackup(const QString& home, const FixtureDevice& device);

// Fixture states for the pictures and tests.
void notAnalysed(AppState& state);
void analysedDevices(AppState& state);
void failedRepeat(AppState& state);
void folderNotHere(AppState& state);
void runningFirst(AppState& state);

} // namespace IOSBackupScreens
} // namespace drovenkel
