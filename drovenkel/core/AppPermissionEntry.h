#pragma once

namespace drovenkel {

enum class AppPrivacyCategory {
    camera,
    microphone,
    location,
    contacts,
    calendars,
    reminders,
    photos,
    bluetooth,
    screenRecording,
    accessibility,
    localNetwork,
    speechRecognition,
    fileAccess,
    mediaLibrary,
};

enum class AppPermissionStatus { declared, granted, denied, restricted, notDetermined, unavailable };

// One privacy permission of an application.
struct AppPermissionEntry {
    AppPrivacyCategory category = AppPrivacyCategory::camera;
    AppPermissionStatus status = AppPermissionStatus::unavailable;

    bool operator==(const AppPermissionEntry&) const = default;
};

} // namespace drovenkel
