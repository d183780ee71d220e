/*
 * Checks how AppUsageInfo fills in fields its Init leaves out, and how a list of installations is
 * folded into one group per logical app. Most fixtures come from installedCopy, which leaves the
 * identifiers, channel and update source to be derived. The grouping test relies on that
 * derivation, because copies share a group when their derived logicalAppID is equal.
 */
#include "core/AppUsageInfo.h"
#include "core/AppInventoryGrouper.h"
#include "core/JsonCoding.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// Pass std::nullopt as bundle for an app without a bundle identifier; the logical ID then has only
// the URL to go on.
AppUsageInfo installedCopy(const char* name, const char* path, std::optional<QString> bundle, AppOrigin origin = AppOrigin::direct)
{
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(QString::fromUtf8(path));
    init.name = QString::fromUtf8(name);
    init.bundleID = std::move(bundle);
    init.origin = origin;
    return AppUsageInfo(std::move(init));
}

} // namespace

TEST(AppUsageInfo, DerivesMissingIdentifiersChannelAndUpdateSource)
{
    const AppUsageInfo a = installedCopy("Editor", "/no/such/Editor.app", QStringLiteral("org.example.Editor"));
    EXPECT_EQ(a.id, AppInstallationID::derive(QStringLiteral("org.example.Editor"), a.url));
    EXPECT_EQ(a.logicalAppID, AppLogicalID::derive(QStringLiteral("org.example.Editor"), a.url));

    // Each field is settled on its own: the channel is given as homebrew while the origin is
    // appStore, so the update source must not follow the channel.
    AppUsageInfo::Init given;
    given.id = AppInstallationID{QStringLiteral("given")};
    given.logicalAppID = AppLogicalID{QStringLiteral("logical")};
    given.origin = AppOrigin::appStore;
    given.installationChannel = AppInstallationChannel::homebrew;
    const AppUsageInfo b(given);
    EXPECT_EQ(b.id.rawValue, QStringLiteral("given"));
    EXPECT_EQ(b.logicalAppID.rawValue, QStringLiteral("logical"));
    EXPECT_EQ(b.installationChannel, AppInstallationChannel::homebrew); // given wins
    EXPECT_EQ(b.updateSource, AppUpdateSource::appStore);               // derived from the origin

    struct Case { AppOrigin origin; AppInstallationChannel channel; AppUpdateSource source; };
    // The origin feeds two fields separately: sparkle settles only the update source, homebrew
    // only the channel, and appStore both.
    const Case cases[] = {
        {AppOrigin::appStore, AppInstallationChannel::appStore, AppUpdateSource::appStore},
        {AppOrigin::sparkle, AppInstallationChannel::unknown, AppUpdateSource::sparkle},
        {AppOrigin::homebrew, AppInstallationChannel::homebrew, AppUpdateSource::unknown},
        {AppOrigin::direct, AppInstallationChannel::unknown, AppUpdateSource::unknown},
        {AppOrigin::unknown, AppInstallationChannel::unknown, AppUpdateSource::unknown},
    };
    for (const auto& c : cases) {
        const AppUsageInfo info = installedCopy("X", "/no/X.app", std::nullopt, c.origin);
        EXPECT_EQ(info.installationChannel, c.channel) << rawValue(c.origin).toStdString();
        EXPECT_EQ(info.updateSource, c.source) << rawValue(c.origin).toStdString();
    }
    EXPECT_EQ(encode(AppUsageInfo::DateSource::fileAccess), Json("Dateizugriff"));
    EXPECT_THROW(decode<AppUsageInfo::DateSource>(Json("fileAccess")), DecodingError);
}

TEST(AppInventoryGrouper, GroupsByLogicalIdAndSortsByName)
{
    EXPECT_TRUE(AppInventoryGrouper::group({}).empty());

    // The two Beta copies differ in path, name and the letter case of the bundle identifier, yet
    // must share one logical ID, so five installations make four groups.
    const std::vector<AppUsageInfo> apps = {
        installedCopy("Beta", "/Applications/Beta.app", QStringLiteral("org.example.beta")),
        installedCopy("alpha", "/Applications/alpha.app", QStringLiteral("org.example.alpha")),
        installedCopy("Beta (old)", "/home/anna/Applications/Beta.app", QStringLiteral("ORG.example.Beta")),
        installedCopy("Ärger", "/Applications/Aerger.app", std::nullopt),
        installedCopy("zeta", "/Applications/zeta.app", QStringLiteral("org.example.zeta")),
    };
    // The fixed locale keeps the order independent of the machine. Comparing code points would put
    // Beta before alpha and Ärger last.
    const auto groups = AppInventoryGrouper::group(apps, QLocale(QStringLiteral("de_DE")));
    ASSERT_EQ(groups.size(), 4u);
    std::vector<QString> names;
    size_t total = 0;
    for (const auto& g : groups) {
        names.push_back(g.installations.front().name);
        total += g.installations.size();
        for (const auto& i : g.installations)
            EXPECT_EQ(i.logicalAppID, g.id);
    }
    EXPECT_EQ(names, (std::vector<QString>{QStringLiteral("alpha"), QStringLiteral("Ärger"), QStringLiteral("Beta"),
                                           QStringLiteral("zeta")}));
    // The group count alone would not notice a copy dropped from the Beta group.
    EXPECT_EQ(total, apps.size());
    const auto& beta = groups[2].installations;
    ASSERT_EQ(beta.size(), 2u);
    EXPECT_EQ(beta[0].name, QStringLiteral("Beta")); // input order kept inside a group
    EXPECT_EQ(beta[1].name, QStringLiteral("Beta (old)"));
}
