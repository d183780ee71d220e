/*
 * Describes one privacy permission of an application as a category paired with a status. The
 * categories appear three times: as the enumeration, as a fixed-order array and as a table of raw
 * names. The three are kept in step by hand.
 */
#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <array>

namespace drovenkel {

// A new category needs a place in the order array and a row in the name table, with both counts
// raised. Too many entries for a count fail to compile, but too few do not: the spare slots are
// zero-filled, and zero is camera.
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

// The categories in their fixed order (the order of lists and tables).
inline constexpr std::array<AppPrivacyCategory, 14> allPrivacyCategories{
    AppPrivacyCategory::camera,          AppPrivacyCategory::microphone,    AppPrivacyCategory::location,
    AppPrivacyCategory::contacts,        AppPrivacyCategory::calendars,     AppPrivacyCategory::reminders,
    AppPrivacyCategory::photos,          AppPrivacyCategory::bluetooth,     AppPrivacyCategory::screenRecording,
    AppPrivacyCategory::accessibility,   AppPrivacyCategory::localNetwork,  AppPrivacyCategory::speechRecognition,
    AppPrivacyCategory::fileAccess,      AppPrivacyCategory::mediaLibrary};

template <> struct EnumTable<AppPrivacyCategory> {
    // Each row ties a category to its text, spelt like the enumerator.
    static constexpr std::array<EnumCase<AppPrivacyCategory>, 14> cases{{
        {AppPrivacyCategory::camera, "camera"},
        {AppPrivacyCategory::microphone, "microphone"},
        {AppPrivacyCategory::location, "location"},
        {AppPrivacyCategory::contacts, "contacts"},
        {AppPrivacyCategory::calendars, "calendars"},
        {AppPrivacyCategory::reminders, "reminders"},
        {AppPrivacyCategory::photos, "photos"},
        {AppPrivacyCategory::bluetooth, "bluetooth"},
        {AppPrivacyCategory::screenRecording, "screenRecording"},
        {AppPrivacyCategory::accessibility, "accessibility"},
        {AppPrivacyCategory::localNetwork, "localNetwork"},
        {AppPrivacyCategory::speechRecognition, "speechRecognition"},
        {AppPrivacyCategory::fileAccess, "fileAccess"},
        {AppPrivacyCategory::mediaLibrary, "mediaLibrary"}}};
};

enum class AppPermissionStatus { declared, granted, denied, restricted, notDetermined, unavailable };

// One privacy permission of an application.
struct AppPermissionEntry {
    AppPrivacyCategory category = AppPrivacyCategory::camera;
    // A default-made entry reads as camera with status unavailable, so the category has to be set
    // before the entry means anything.
    AppPermissionStatus status = AppPermissionStatus::unavailable;

    // Compares category and status together: camera granted and camera denied are different
    // entries.
    bool operator==(const AppPermissionEntry&) const = default;
};

} // namespace drovenkel
