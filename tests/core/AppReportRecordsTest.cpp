/*
 * Checks three report records: the size and trust level of an app's remnants, the flags drawn from
 * security evidence, and the identity and status of update entries. Their inputs are built in
 * memory by node and installedApp.
 */
#include "core/AppRemnant.h"
#include "core/AppSecurityProfile.h"
#include "core/AppUpdateEntry.h"
#include "platform/UuidText.h"

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

FSNodePtr node(const char* path, bool isDirectory, qint64 size)
{
    const QUrl url = QUrl::fromLocalFile(QString::fromUtf8(path));
    return FSNode::create(url, url.fileName(), isDirectory, size, std::nullopt, std::nullopt);
}

} // namespace

TEST(AppRemnant, NeverVerifiedAndCountsFoldersWithTheirOwnSize)
{
    // make signals a refusal through an empty result, so callers must test it before
    // dereferencing.
    EXPECT_FALSE(AppRemnant::make(newUuid(), "A", "com.a", {}, TrustLevel::verified));

    const auto r = AppRemnant::make(newUuid(), "A", "com.a",
                                    {node("/h/Library/Application Support/A", true, 10), node("/h/Library/Prefs/a.plist", false, 5)},
                                    TrustLevel::review);
    ASSERT_TRUE(r);
    // The folder adds its own 10 bytes and the file 5.
    EXPECT_EQ(r->totalRemnantSize(), 15);
    EXPECT_EQ(r->trustLevel(), TrustLevel::review);

    auto empty = *r;
    empty.setRemnants({});
    EXPECT_EQ(empty.totalRemnantSize(), 0);
}

namespace {

AppUsageInfo installedApp(const char* path)
{
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(QString::fromUtf8(path));
    init.name = QStringLiteral("App");
    init.bundleID = QStringLiteral("com.example.app");
    init.origin = AppOrigin::direct;
    return AppUsageInfo(std::move(init));
}

} // namespace

TEST(AppSecurityProfile, FlagsConfirmOnlyConfirmedEvidence)
{
    const auto app = installedApp("/Applications/A.app");
    const AppSecurityProfile unavailable(app, EvidenceState::unavailable, EvidenceState::notConfirmed, {}, false);
    // Unavailable evidence reads as false, just like notConfirmed. Code that must tell an unsigned
    // app from an unchecked one has to look at signatureState.
    EXPECT_FALSE(unavailable.isSigned());
    EXPECT_FALSE(unavailable.isSandboxed());
    EXPECT_EQ(unavailable.id(), app.url);

    // The bool form maps false to notConfirmed, so it cannot express unavailable.
    const AppSecurityProfile fromBools(app, true, false, {{AppPrivacyCategory::camera, AppPermissionStatus::granted}}, true);
    EXPECT_EQ(fromBools.signatureState, EvidenceState::confirmed);
    EXPECT_EQ(fromBools.sandboxState, EvidenceState::notConfirmed);
    EXPECT_TRUE(fromBools.isSigned());
}

TEST(AppUpdateEntry, OneIdentityPerInstallationAndStatusEquality)
{
    using S = AppUpdateEntry::UpdateStatus;
    const auto app = installedApp("/Applications/A.app");
    const AppUpdateEntry a(app, S::Kind::upToDate);
    const AppUpdateEntry b(app, S::failed(QStringLiteral("timeout")), QStringLiteral("2.0"));
    // The status is not part of the identity, so an entry keeps its id when a check goes from
    // upToDate to failed.
    EXPECT_EQ(a.id(), b.id());
    EXPECT_EQ(a.id(), app.id.rawValue);
    // The same bundle identifier at another path is another installation.
    EXPECT_NE(a.id(), AppUpdateEntry(installedApp("/Users/a/Applications/A.app"), S::Kind::upToDate).id());

    EXPECT_EQ(S::failed(QStringLiteral("A")), S::failed(QStringLiteral("A")));
    EXPECT_NE(S::failed(QStringLiteral("A")), S::failed(QStringLiteral("B")));
    // A failure with an empty message is still a failure, because the kind is compared too.
    EXPECT_NE(S::failed(QString()), S(S::Kind::checking));
    EXPECT_EQ(S(S::Kind::excluded), S(S::Kind::excluded));
    EXPECT_NE(S(S::Kind::excluded), S(S::Kind::unknownSource));
}
