/*
 * Checks how folders and apps that the user has excluded are kept in settings, read back and
 * matched. Each test puts an ExclusionList on top of a SettingsStore and looks at both sides: what
 * the list answers, and what stands under its keys in the store. The list writes its changes
 * through to that store, so the store is declared first and outlives it. Reloading is tested by
 * building a second list over the same settings and comparing the two.
 */
#include "scan/ExclusionList.h"

#include "TreeFixture.h"
#include "platform/SettingsStore.h"
#include "core/JsonCoding.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Builds an app record from a few literals. The URL follows from the name, so "Beta" gives
// /Applications/Beta.app; tests that match by ID or bundle can therefore pass any name.
AppUsageInfo app(const char* id, std::optional<const char*> bundle, const char* name)
{
    AppUsageInfo::Init init;
    init.id = AppInstallationID{QString::fromLatin1(id)};
    init.url = QUrl::fromLocalFile(QStringLiteral("/Applications/") + QString::fromUtf8(name) + QStringLiteral(".app"));
    init.name = QString::fromUtf8(name);
    // An app without a bundle leaves the field at its default instead of setting an empty string,
    // which the "bundleID" check on the stored JSON depends on.
    if (bundle)
        init.bundleID = QString::fromLatin1(*bundle);
    return AppUsageInfo(init);
}

} // namespace

TEST(ExclusionList, FoldersAreStoredNormalisedAndTestedExactly)
{
    TreeFixture tree;
    tree.mkdir(QStringLiteral("target/sub"));
    tree.symlink(tree.path(QStringLiteral("target")), QStringLiteral("alias"));
    QTemporaryDir dir;
    const QString file = dir.path() + QStringLiteral("/settings.json");
    {
        // The inner scope destroys this list and store before a second store opens the same file,
        // so what is read afterwards can only have come from disk.
        SettingsStore store(file);
        ExclusionList list(store);
        // Three spellings of one folder (trailing slash, "/." and a link) must collapse into a
        // single stored entry.
        list.add(QUrl::fromLocalFile(tree.path(QStringLiteral("target/"))));
        list.add(QUrl::fromLocalFile(tree.path(QStringLiteral("target/."))));
        list.add(QUrl::fromLocalFile(tree.path(QStringLiteral("alias"))));
        EXPECT_EQ(list.excludedPaths(), QStringList{tree.path(QStringLiteral("target"))});
        EXPECT_TRUE(list.isExcluded(QUrl::fromLocalFile(tree.path(QStringLiteral("alias")))));
        EXPECT_TRUE(list.isExcluded(QUrl::fromLocalFile(tree.path(QStringLiteral("target")))));
        // The list matches the folder itself only. Covering its contents is left to PathGuard,
        // whose own test expects that.
        EXPECT_FALSE(list.isExcluded(QUrl::fromLocalFile(tree.path(QStringLiteral("target/sub")))));
        // Neither folder exists, so there is nothing to resolve; paths that differ only in case
        // stay two entries.
        list.add(QUrl::fromLocalFile(QStringLiteral("/b/missing")));
        list.add(QUrl::fromLocalFile(QStringLiteral("/B/missing")));
    }
    // Survives a restart, sorted by code point.
    SettingsStore store(file);
    ExclusionList list(store);
    // 'B' (0x42) sorts before 'b' (0x62). The tree's path comes last as long as the fixture's root
    // sorts after "/b/missing", as a path under /tmp does.
    EXPECT_EQ(list.excludedPaths(),
              (QStringList{QStringLiteral("/B/missing"), QStringLiteral("/b/missing"), tree.path(QStringLiteral("target"))}));
    list.removePath(tree.path(QStringLiteral("alias"))); // not the stored text: nothing removed
    EXPECT_EQ(list.excludedPaths().size(), 3);
    list.remove(QUrl::fromLocalFile(tree.path(QStringLiteral("alias")))); // normalised: removes the target
    list.removePath(QStringLiteral("/B/missing"));
    EXPECT_EQ(store.stringListValue(list.pathKey), QStringList{QStringLiteral("/b/missing")});
}

TEST(ExclusionList, WrongTypesLoadAsEmptyLists)
{
    SettingsStore store{QString()};
    store.setString(QStringLiteral("drovenkel.exclusionList"), QStringLiteral("/not/a/list"));
    // One value of the wrong type spoils the whole map: "com.a" has a proper string, yet no entry
    // at all is expected.
    store.setValue(QStringLiteral("drovenkel.updateExclusionList"),
                   QVariantMap{{QStringLiteral("com.a"), QStringLiteral("A")}, {QStringLiteral("com.b"), 3}});
    store.setData(QStringLiteral("drovenkel.updateExclusionList.v2"), QByteArray("[{\"appName\": 1}]"));
    ExclusionList list(store);
    EXPECT_TRUE(list.excludedPaths().isEmpty());
    EXPECT_TRUE(list.updateExclusions().empty());
    // Nothing is written while loading.
    EXPECT_EQ(store.dataValue(QStringLiteral("drovenkel.updateExclusionList.v2")), QByteArray("[{\"appName\": 1}]"));
}

TEST(ExclusionList, UpdateExclusionsKeyedAndLegacy)
{
    SettingsStore store{QString()};
    ExclusionList list(store);
    list.excludeFromUpdates(app("ID-1", "com.x.keyed", "Beta"));
    list.addLegacyUpdateExclusion(QStringLiteral("com.legacy"), QStringLiteral("alpha"));
    list.addLegacyUpdateExclusion(QStringLiteral("com.noname"), QString());
    // An entry without a bundle ID is dropped, which is why five additions give four exclusions
    // below.
    list.addLegacyUpdateExclusion(QString(), QStringLiteral("ignored"));
    list.addLegacyUpdateExclusion(QStringLiteral("com.same"), QStringLiteral("Beta"));

    // An app matches by installation ID whatever its bundle, or by legacy bundle ID whatever its
    // installation.
    EXPECT_TRUE(list.isUpdateExcluded(app("ID-1", "com.other", "Anything")));
    EXPECT_TRUE(list.isUpdateExcluded(app("ID-9", "com.legacy", "Copy")));
    EXPECT_FALSE(list.isUpdateExcluded(app("ID-9", std::nullopt, "No bundle")));

    // Sorted by name regardless of case, so "alpha" precedes "Beta". An entry added without a name
    // takes its bundle ID as its name and sorts as "com.noname".
    const auto all = list.updateExclusions();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].appName, QStringLiteral("alpha"));
    EXPECT_EQ(all[1].id(), QStringLiteral("ID-1")); // keyed before legacy of the same name
    EXPECT_EQ(all[2].id(), QStringLiteral("com.same"));
    EXPECT_EQ(all[3].appName, QStringLiteral("com.noname"));

    // The stored keyed form: compact JSON, "bundleID" left out when absent.
    list.excludeFromUpdates(app("ID-2", std::nullopt, "NoBundle"));
    // Only the keyed entries, ID-1 and ID-2, live under this key; the legacy ones are stored
    // apart.
    const auto json = Json::parse(store.dataValue(list.updateV2Key)->toStdString());
    ASSERT_EQ(json.size(), 2u);
    for (const auto& e : json) {
        if (e["installationID"] == "ID-2") {
            EXPECT_FALSE(e.contains("bundleID"));
        }
    }
    ExclusionList reloaded(store);
    EXPECT_EQ(reloaded.updateExclusions(), list.updateExclusions());

    list.removeUpdateExclusion(QStringLiteral("ID-1"));
    list.removeLegacyUpdateExclusion(QStringLiteral("com.legacy"));
    // This app would match by either route, so both removals must have worked.
    EXPECT_FALSE(list.isUpdateExcluded(app("ID-1", "com.legacy", "x")));
}

TEST(ExclusionList, MigrationMovesLegacyEntriesToEveryInstalledCopy)
{
    SettingsStore store{QString()};
    ExclusionList list(store);
    list.addLegacyUpdateExclusion(QStringLiteral("com.tool"), QStringLiteral("Tool"));
    list.addLegacyUpdateExclusion(QStringLiteral("com.kept"), QStringLiteral("Kept"));
    // A marker that any write of the keyed entries would replace. It is set after the list was
    // built, so it is not loaded.
    store.setData(list.updateV2Key, QByteArray("untouched"));

    list.migrateLegacyUpdateExclusions(std::vector<AppUsageInfo>{app("ID-X", "com.unrelated", "U")});
    EXPECT_EQ(store.dataValue(list.updateV2Key), QByteArray("untouched")); // nothing matched, nothing written

    // Two installed copies share one bundle ID, so one legacy entry turns into two keyed ones:
    // with "Kept" that makes three.
    list.migrateLegacyUpdateExclusions(
        std::vector<AppUsageInfo>{app("ID-A", "com.tool", "Tool A"), app("ID-B", "com.tool", "Tool B")});
    EXPECT_FALSE(list.isLegacyUpdateExcluded(QStringLiteral("com.tool")));
    EXPECT_TRUE(list.isLegacyUpdateExcluded(QStringLiteral("com.kept")));
    const auto all = list.updateExclusions();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].appName, QStringLiteral("Kept"));
    EXPECT_EQ(all[1].installationID, AppInstallationID{QStringLiteral("ID-A")});
    EXPECT_EQ(all[1].appName, QStringLiteral("Tool")); // the legacy name wins
    EXPECT_EQ(all[2].installationID, AppInstallationID{QStringLiteral("ID-B")});
    EXPECT_EQ(store.stringMapValue(list.updateKey)->keys(), QStringList{QStringLiteral("com.kept")});
}
