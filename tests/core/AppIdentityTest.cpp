/*
 * Checks how an application gets two ids: an installation id for one copy at one place, and a
 * logical id shared by the copies of one application. Both are SHA-256 digests, so the tests
 * compare pairs of ids for equality and then rebuild the exact digest inputs by hand. Links are
 * resolved before digesting, which is tested with real folders in a temporary directory. The last
 * test fixes the JSON forms and names, on which stored data depends.
 */
#include "core/AppFact.h"
#include "core/AppIdentityEnums.h"
#include "core/AppInstallationID.h"
#include "core/AppLogicalID.h"
#include "core/JsonCoding.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

QUrl app(const char* path) { return QUrl::fromLocalFile(QString::fromUtf8(path)); }

// An independent digest to check the derivations against.
QString sha256Hex(const QString& text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

// Volume keys passed in explicitly, so that most cases need neither a real volume nor an existing
// path.
const std::optional<QString> vol1 = QStringLiteral("VOL-1");
const std::optional<QString> vol2 = QStringLiteral("VOL-2");

} // namespace

TEST(AppIdentity, InstallationAndLogicalIdsSeparateCopiesFromApplications)
{
    // Passing the volume keeps derive() from reading it from the path, which does not exist for
    // these examples.
    const auto id = [](std::optional<QString> bundle, const char* path, std::optional<QString> volume) {
        return AppInstallationID::derive(bundle, app(path), volume);
    };
    const auto logical = [](std::optional<QString> bundle, const char* path, std::optional<QString> volume) {
        return AppLogicalID::derive(bundle, app(path), volume);
    };
    const QString bundle = QStringLiteral("org.example.Editor");

    // Each row holds two already derived ids of either kind and says whether each pair must be
    // equal.
    struct Case {
        const char* name;
        AppInstallationID idA, idB;
        AppLogicalID logicalA, logicalB;
        bool sameInstallation, sameLogical;
    };
    // The installation id depends on bundle id, path and volume, and keeps their case. The logical
    // id uses just the lower-cased bundle id when one is given, so another path or volume does not
    // change it; without one it falls back to the lower-cased path and the volume. In the row on
    // dot segments the logical pair has no bundle id, since otherwise its path would not be
    // tested. In the last row an empty but given bundle id makes two unrelated paths share a
    // logical id.
    const Case cases[] = {
        {"two copies of one application", id(bundle, "/Applications/Editor.app", vol1),
         id(bundle, "/home/anna/Applications/Editor.app", vol1), logical(bundle, "/Applications/Editor.app", vol1),
         logical(bundle, "/home/anna/Applications/Editor.app", vol1), false, true},
        {"bundle ids differing in case", id(bundle, "/Applications/Editor.app", vol1),
         id(bundle.toUpper(), "/Applications/Editor.app", vol1), logical(bundle, "/Applications/Editor.app", vol1),
         logical(bundle.toUpper(), "/Applications/Editor.app", vol1), false, true},
        {"moved to another volume", id(bundle, "/Applications/Editor.app", vol1), id(bundle, "/Applications/Editor.app", vol2),
         logical(bundle, "/Applications/Editor.app", vol1), logical(bundle, "/Applications/Editor.app", vol2), false, true},
        {"no bundle id, paths differ in case", id(std::nullopt, "/Applications/Tool.app", vol1),
         id(std::nullopt, "/Applications/TOOL.app", vol1), logical(std::nullopt, "/Applications/Tool.app", vol1),
         logical(std::nullopt, "/Applications/TOOL.app", vol1), false, true},
        {"no bundle id, other volume", id(std::nullopt, "/Applications/Tool.app", vol1),
         id(std::nullopt, "/Applications/Tool.app", vol2), logical(std::nullopt, "/Applications/Tool.app", vol1),
         logical(std::nullopt, "/Applications/Tool.app", vol2), false, false},
        {"dot segments and trailing slash are standardised", id(bundle, "/Applications/x/../Editor.app/", vol1),
         id(bundle, "/Applications/Editor.app", vol1), logical(std::nullopt, "/Applications/./Editor.app", vol1),
         logical(std::nullopt, "/Applications/Editor.app", vol1), true, true},
        {"empty bundle id counts as given", id(QString(), "/a/X.app", vol1), id(std::nullopt, "/a/X.app", vol1),
         logical(QString(), "/a/X.app", vol1), logical(QString(), "/b/Y.app", vol2), true, true},
    };
    for (const auto& c : cases) {
        // Compares the outcome with the flag, so ids that are wrongly equal fail just like ids
        // that wrongly differ.
        EXPECT_EQ(c.idA == c.idB, c.sameInstallation) << c.name;
        EXPECT_EQ(c.logicalA == c.logicalB, c.sameLogical) << c.name;
        // 32 bytes of SHA-256 written as hexadecimal make 64 digits.
        EXPECT_EQ(c.idA.rawValue.size(), 64) << c.name;
    }
}

TEST(AppIdentity, DigestInputs)
{
    // Separates the parts of the digest input. A path cannot contain this character, so different
    // parts cannot run together into the same text, as "ab" + "c" and "a" + "bc" would.
    const QChar nul(u'\0');
    // A missing bundle id leaves its place empty, so the input begins with the separator. Changing
    // this layout would change the ids of all installations.
    EXPECT_EQ(AppInstallationID::derive(std::nullopt, app("/Applications/Tool.app"), vol1).rawValue,
              sha256Hex(nul + QStringLiteral("/Applications/Tool.app") + nul + *vol1));
    EXPECT_EQ(AppInstallationID::derive(QStringLiteral("a.B"), app("/Apps/Ä b.app"), vol1).rawValue,
              sha256Hex(QStringLiteral("a.B") + nul + QStringLiteral("/Apps/Ä b.app") + nul + *vol1));
    // The path and the volume are absent from the input, and lower-casing also covers letters
    // outside ASCII: "Ä" becomes "ä".
    EXPECT_EQ(AppLogicalID::derive(QStringLiteral("Org.Example.ÄPP"), app("/x"), vol1).rawValue,
              sha256Hex(QStringLiteral("org.example.äpp")));
    // Only the path is lower-cased here; the volume key goes in as given.
    EXPECT_EQ(AppLogicalID::derive(std::nullopt, app("/Apps/Tool.APP"), QStringLiteral("Vol-Key")).rawValue,
              sha256Hex(QStringLiteral("/apps/tool.app") + nul + QStringLiteral("Vol-Key")));
    // Without a given key the volume of the path is read; a path that does not exist is "unknown".
    EXPECT_EQ(AppInstallationID::derive(std::nullopt, app("/no/such/Tool.app")).rawValue,
              sha256Hex(nul + QStringLiteral("/no/such/Tool.app") + nul + QStringLiteral("unknown")));
}

TEST(AppIdentity, SymbolicLinkAndItsTargetAreOneCopy)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("Editor.app"));
    const QString link = dir.filePath(QStringLiteral("Link.app"));
    ASSERT_TRUE(QDir().mkpath(real));
    ASSERT_TRUE(QFile::link(real, link));
    const QString bundle = QStringLiteral("org.example.Editor");
    // The last components differ, "Link.app" and "Editor.app", so the ids can only match if the
    // link is followed before the path is digested.
    EXPECT_EQ(AppInstallationID::derive(bundle, QUrl::fromLocalFile(link)),
              AppInstallationID::derive(bundle, QUrl::fromLocalFile(real)));
    // Without a bundle id the path is part of the logical id; with one, this check would pass even
    // if links were not resolved.
    EXPECT_EQ(AppLogicalID::derive(std::nullopt, QUrl::fromLocalFile(link)),
              AppLogicalID::derive(std::nullopt, QUrl::fromLocalFile(real)));

    // A bundle that is gone, reached through a linked folder: the link is still resolved.
    const QString realFolder = dir.filePath(QStringLiteral("Programs"));
    const QString linkedFolder = dir.filePath(QStringLiteral("Linked"));
    ASSERT_TRUE(QDir().mkpath(realFolder));
    ASSERT_TRUE(QFile::link(realFolder, linkedFolder));
    // Gone.app does not exist, so resolving the whole path at once has no target to find; the
    // folder that does exist has to be resolved and the rest appended. The trailing slash on one
    // side must not matter either.
    EXPECT_EQ(AppInstallationID::derive(bundle, QUrl::fromLocalFile(linkedFolder + QStringLiteral("/Gone.app/"))),
              AppInstallationID::derive(bundle, QUrl::fromLocalFile(realFolder + QStringLiteral("/Gone.app"))));
}

TEST(AppIdentity, JsonFormsAndVocabulary)
{
    const AppInstallationID id{QStringLiteral("ab12")};
    // The id is stored as an object with one key, not as a bare string. A missing or differently
    // named key is an error and does not give an empty id.
    EXPECT_EQ(encode(id), Json::parse(R"({"rawValue": "ab12"})"));
    EXPECT_EQ(decode<AppInstallationID>(encode(id)), id);
    EXPECT_THROW(decode<AppInstallationID>(Json::object()), DecodingError);
    EXPECT_THROW(decode<AppLogicalID>(Json::parse(R"({"raw": "x"})")), DecodingError);
    EXPECT_EQ(decode<AppLogicalID>(Json::parse(R"({"rawValue": "cd"})")).rawValue, QStringLiteral("cd"));
    // Equal ids need equal hashes, or a lookup in an unordered container would miss them.
    EXPECT_EQ(std::hash<AppInstallationID>()(id), std::hash<AppInstallationID>()(AppInstallationID{QStringLiteral("ab12")}));

    EXPECT_EQ(localizationKey(AppDataAssociationQuality::exactBundleIdentifier), QStringLiteral("apps.footprint.quality.exact"));
    EXPECT_EQ(localizationKey(AppDataAssociationQuality::bundleIdentifierPrefix), QStringLiteral("apps.footprint.quality.prefix"));
    EXPECT_EQ(localizationKey(AppDataAssociationQuality::derivedName), QStringLiteral("apps.footprint.quality.name"));
    // The number of values and the first one are fixed here, so adding or reordering values has to
    // be done knowingly.
    EXPECT_EQ(allCases<AppFactQuality>().size(), 5u);
    EXPECT_EQ(allCases<AppAvailability>().front(), AppAvailability::notChecked);
    // A string outside the vocabulary throws instead of becoming some default value.
    EXPECT_THROW(decode<AppUpdateSource>(Json("Sparkle")), DecodingError);
    EXPECT_EQ(decode<AppInstallationChannel>(Json("homebrew")), AppInstallationChannel::homebrew);

    // The fields are filled by position, so value, quality, availability and date must keep this
    // order.
    const AppFact<qint64> fact{42, AppFactQuality::observed, AppAvailability::available, Date(5)};
    EXPECT_EQ(fact.value, 42);
}
