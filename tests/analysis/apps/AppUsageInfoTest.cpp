/*
 * Checks how an AppUsageInfo fills in what its caller leaves out: the installation channel and
 * update source follow from the origin, and the two identities from the bundle ID and URL, while
 * values that are passed in stay as given. A helper builds records with a fixed URL and name, so a
 * test varies just the fields it is about. The last test pins the raw strings of the enums in both
 * directions, through rawValue and decode.
 */
#include "analysis/apps/AppUsageInfo.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// Both identities are passed as nullopt, so a record built here has to derive them; channel and
// update source default to nullopt so that the origin decides them.
AppUsageInfo app(AppOrigin origin, std::optional<QString> bundleID = QStringLiteral("com.example.App"),
                 std::optional<AppInstallationChannel> channel = std::nullopt,
                 std::optional<AppUpdateSource> updateSource = std::nullopt)
{
    return AppUsageInfo(std::nullopt, std::nullopt, QUrl::fromLocalFile("/Applications/App.app"), QStringLiteral("App"),
                        bundleID, 10, std::nullopt, AppUsageInfo::DateSource::unknown, std::nullopt, std::nullopt,
                        origin, channel, updateSource);
}

} // namespace

TEST(AppUsageInfo, ChannelAndUpdateSourceFollowTheOrigin)
{
    struct Row {
        AppOrigin origin;
        AppInstallationChannel channel;
        AppUpdateSource source;
    };
    // Homebrew settles the channel but not the update source, and Sparkle the reverse; only the
    // App Store settles both.
    const Row rows[] = {
        {AppOrigin::appStore, AppInstallationChannel::appStore, AppUpdateSource::appStore},
        {AppOrigin::sparkle, AppInstallationChannel::unknown, AppUpdateSource::sparkle},
        {AppOrigin::homebrew, AppInstallationChannel::homebrew, AppUpdateSource::unknown},
        {AppOrigin::direct, AppInstallationChannel::unknown, AppUpdateSource::unknown},
        {AppOrigin::unknown, AppInstallationChannel::unknown, AppUpdateSource::unknown},
    };
    for (const Row& r : rows) {
        const auto a = app(r.origin);
        EXPECT_EQ(a.installationChannel, r.channel) << rawValue(r.origin).toStdString();
        EXPECT_EQ(a.updateSource, r.source) << rawValue(r.origin).toStdString();
    }
    // Values that are known win over the origin.
    const auto given = app(AppOrigin::appStore, QStringLiteral("x"), AppInstallationChannel::homebrew, AppUpdateSource::sparkle);
    EXPECT_EQ(given.installationChannel, AppInstallationChannel::homebrew);
    EXPECT_EQ(given.updateSource, AppUpdateSource::sparkle);
}

TEST(AppUsageInfo, MissingIdentitiesAreDerivedAndGivenOnesKept)
{
    const QUrl url = QUrl::fromLocalFile("/Applications/App.app");
    const auto a = app(AppOrigin::direct);
    EXPECT_EQ(a.id, AppInstallationID::derive(QStringLiteral("com.example.App"), url));
    EXPECT_EQ(a.logicalAppID, AppLogicalID::derive(QStringLiteral("com.example.App"), url));

    // Neither "abc" nor "def" could be derived from this URL, so finding them unchanged shows that
    // derivation is skipped for given identities.
    const AppUsageInfo kept(AppInstallationID{QStringLiteral("abc")}, AppLogicalID{QStringLiteral("def")}, url,
                            QStringLiteral("App"), std::nullopt, 0, std::nullopt, AppUsageInfo::DateSource::spotlight,
                            std::nullopt, std::nullopt, AppOrigin::unknown);
    EXPECT_EQ(kept.id.rawValue, QStringLiteral("abc"));
    EXPECT_EQ(kept.logicalAppID.rawValue, QStringLiteral("def"));
}

TEST(AppUsageInfo, GermanRawValuesAreTheStoredForm)
{
    EXPECT_EQ(rawValue(AppOrigin::direct), QStringLiteral("Direkt"));
    EXPECT_EQ(rawValue(AppOrigin::appStore), QStringLiteral("App Store"));
    EXPECT_EQ(rawValue(AppUsageInfo::DateSource::fileAccess), QStringLiteral("Dateizugriff"));
    EXPECT_EQ(decode<AppOrigin>(Json("Unbekannt")), AppOrigin::unknown);
    // Decoding needs the exact raw value: the enumerator's name "direct" throws, and so does
    // "unbekannt" with a small first letter, instead of falling back to unknown.
    EXPECT_THROW(decode<AppOrigin>(Json("direct")), DecodingError);
    EXPECT_THROW(decode<AppUsageInfo::DateSource>(Json("unbekannt")), DecodingError);
}
