#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QString>

namespace drovenkel {

// How a fact about an application was obtained.
enum class AppFactQuality { authoritative, observed, structural, derived, unavailable };
// Whether the data behind a fact could be read.
enum class AppAvailability { notChecked, available, inaccessible, incomplete };
// How a copy was installed.
enum class AppInstallationChannel { appStore, homebrew, unknown };
// Where updates of a copy come from (`sparkle`: the copy's own appcast feed).
enum class AppUpdateSource { appStore, sparkle, unknown };
// How a data folder in the user's library was tied to an application.
enum class AppDataAssociationQuality { exactBundleIdentifier, bundleIdentifierPrefix, derivedName };

template <> struct EnumTable<AppFactQuality> {
    static constexpr std::array<EnumCase<AppFactQuality>, 5> cases{{
        {AppFactQuality::authoritative, "authoritative"}, {AppFactQuality::observed, "observed"},
        {AppFactQuality::structural, "structural"}, {AppFactQuality::derived, "derived"},
        {AppFactQuality::unavailable, "unavailable"}}};
};
template <> struct EnumTable<AppAvailability> {
    static constexpr std::array<EnumCase<AppAvailability>, 4> cases{{
        {AppAvailability::notChecked, "notChecked"}, {AppAvailability::available, "available"},
        {AppAvailability::inaccessible, "inaccessible"}, {AppAvailability::incomplete, "incomplete"}}};
};
template <> struct EnumTable<AppInstallationChannel> {
    static constexpr std::array<EnumCase<AppInstallationChannel>, 3> cases{{
        {AppInstallationChannel::appStore, "appStore"}, {AppInstallationChannel::homebrew, "homebrew"},
        {AppInstallationChannel::unknown, "unknown"}}};
};
template <> struct EnumTable<AppUpdateSource> {
    static constexpr std::array<EnumCase<AppUpdateSource>, 3> cases{{
        {AppUpdateSource::appStore, "appStore"}, {AppUpdateSource::sparkle, "sparkle"},
        {AppUpdateSource::unknown, "unknown"}}};
};
template <> struct EnumTable<AppDataAssociationQuality> {
    static constexpr std::array<EnumCase<AppDataAssociationQuality>, 3> cases{{
        {AppDataAssociationQuality::exactBundleIdentifier, "exactBundleIdentifier"},
        {AppDataAssociationQuality::bundleIdentifierPrefix, "bundleIdentifierPrefix"},
        {AppDataAssociationQuality::derivedName, "derivedName"}}};
};

QString localizationKey(AppDataAssociationQuality quality);

} // namespace drovenkel
