#include "analysis/apps/AppFixtures.h"
#include "pipeline/AppServicesStandard.h"
#include "state/AppStateTestSupport.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

// The state's request for security profiles reaches the program's own analysis: declarations
// are read from the bundles, and what this system cannot check says so instead of "all clear".
TEST(AppServicesApps, SecurityProfilesComeFromTheBundlesAndSayWhatIsUnknown)
{
    AppFixture t;
    using K = AppFixture;
    const QString bundle = t.bundle(QStringLiteral("Applications/Camera.app"),
                                    K::info(K::key("CFBundleIdentifier", "org.example.camera")
                                            + K::key("NSCameraUsageDescription", "to take pictures")));
    StateFixture f;
    f.services.buildSecurityProfiles = standardAppServices().buildSecurityProfiles;
    ASSERT_TRUE(f.services.buildSecurityProfiles);
    AppState& s = f.make();
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(bundle);
    init.name = QStringLiteral("Camera");
    init.bundleID = QStringLiteral("org.example.camera");
    s.setInstalledApps({AppUsageInfo(init)});

    std::optional<std::optional<AppSecurityProfiles::Report>> got;
    s.loadSecurityProfiles([&](std::optional<AppSecurityProfiles::Report> r) { got = std::move(r); });
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    ASSERT_TRUE(*got);
    const AppSecurityProfiles::Report& report = **got;
    ASSERT_EQ(report.profiles.size(), 1u);
    EXPECT_EQ(report.profiles[0].permissions,
              (std::vector<AppPermissionEntry>{{AppPrivacyCategory::camera, AppPermissionStatus::declared}}));
    EXPECT_EQ(report.profiles[0].signatureState, EvidenceState::unavailable);
    EXPECT_EQ(report.codeSigningStatus.kind, SourceStatus::Kind::notOnThisSystem);
    // This system keeps no permission databases: unknown, never "nothing granted".
    EXPECT_FALSE(report.permissions.anyAvailable());
    EXPECT_EQ(report.permissionsStatus.kind, SourceStatus::Kind::notOnThisSystem);
}
