/*
 * Lays out small folder trees through an AppFixture, runs a SystemServicesScanner over them and
 * checks which launch jobs, login items and system extensions come back, and in what order. The
 * property lists and bundles go to disk first, then scannerFor builds a scanner on two roots: the
 * home folder for the user's own entries and the Library folder for system-wide ones. Agents and
 * login helpers that sit inside an application are found through the list of applications a test
 * passes in, which appAt builds. The input mixes valid entries with malformed ones, so the checks
 * cover what is dropped as well as what is kept.
 */
#include "analysis/apps/AppFixtures.h"
#include "analysis/apps/SystemServicesScanner.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

using K = AppFixture;

// The two roots differ in depth: the first is a home folder that has its own Library below it, the
// second is already a Library folder. A file under "home/Library/LaunchAgents" is therefore
// reported as a user agent, one under "Library/LaunchDaemons" as a system daemon.
SystemServicesScanner scannerFor(const AppFixture& t)
{
    return SystemServicesScanner({t.home(), t.path(QStringLiteral("Library"))});
}

// Sets just the location and the name, so whatever the scanner finds inside the bundle has to come
// from the path. The name comes back later as the parent application of a bundled login helper.
AppUsageInfo appAt(const QString& path, const char* name)
{
    AppUsageInfo::Init init;
    init.url = QUrl::fromLocalFile(path);
    init.name = QString::fromUtf8(name);
    return AppUsageInfo(init);
}

// The result points into the caller's vector and holds as long as that vector lives unchanged. The
// first match wins, and null means that no item has the label, so callers assert on it before use.
const LaunchItem* byLabel(const std::vector<LaunchItem>& items, const char* label)
{
    for (const LaunchItem& i : items)
        if (i.label() == QLatin1String(label))
            return &i;
    return nullptr;
}

} // namespace

// Six files go into the agents folder and three survive as items: the one with the capital suffix,
// the unreadable one and the one with an array at its root are left out. The daemon makes the
// fourth.
TEST(SystemServicesScanner, LaunchJobTable)
{
    AppFixture t;
    t.write(QStringLiteral("bin/tool"), "x");
    // The path is spliced into a property list made of bytes, so it is encoded here and decoded
    // again for the comparisons below.
    const QByteArray tool = QFile::encodeName(t.path(QStringLiteral("bin/tool")));
    const QString agents = QStringLiteral("home/Library/LaunchAgents/");
    // The job with all its keys in valid form. It has no Program key, so the program path must
    // come from the first argument. KeepAlive is a filled dictionary and counts as set, unlike the
    // empty one in a.plist.
    t.write(agents + QStringLiteral("A.plist"),
            K::info(K::key("Label", "com.acme.full") + "<key>ProgramArguments</key><array><string>" + tool
                    + "</string><string>--flag</string></array><key>RunAtLoad</key><true/>"
                      "<key>KeepAlive</key><dict><key>SuccessfulExit</key><false/></dict>"
                      "<key>MachServices</key><dict><key>com.acme.port</key><true/></dict>"
                      "<key>StartInterval</key><integer>3600</integer>"));
    // Without a Label the file name supplies it: "a.plist" gives "a". MachServices as an array and
    // an interval written through K::key instead of as an integer element have the wrong type, and
    // both are read as if the key were not there.
    t.write(agents + QStringLiteral("a.plist"),
            K::info(K::key("Program", "relative/tool") + "<key>KeepAlive</key><dict/>"
                    + "<key>MachServices</key><array><string>x</string></array>" + K::key("StartInterval", "60")));
    // The same kind of content in the binary format, which has to be read like the XML one. The
    // program path is absolute and leads nowhere, which is what makes this job an orphan.
    t.write(agents + QStringLiteral("b.plist"),
            toBinaryPlist(K::info(K::key("Label", "com.acme.gone") + K::key("Program", "/nonexistent/drovenkel/tool")
                                  + "<key>KeepAlive</key><false/><key>Disabled</key><true/>"
                                    "<key>StartInterval</key><integer>-5</integer>"
                                    "<key>ProgramArguments</key><array><string>a</string><integer>1</integer></array>")));
    // The suffix is compared with regard to case, so this valid list yields no item.
    t.write(agents + QStringLiteral("ignored.PLIST"), K::info(K::key("Label", "capitals")));
    // Neither this file nor the next may end the scan or add an item. This one cannot be parsed;
    // the next can, but its root is an array where a job needs a dictionary.
    t.write(agents + QStringLiteral("c.plist"), "not a property list");
    t.write(agents + QStringLiteral("d.plist"), xmlPlist("<array/>"));
    // Has no Label either. Just the last suffix is cut from the file name, so the dots in
    // "com.acme.daemon" stay.
    t.write(QStringLiteral("Library/LaunchDaemons/com.acme.daemon.plist"), K::info(K::key("Program", "/bin/sh")));

    const auto items = scannerFor(t).launchItems();
    // The fatal form ends the test on a wrong count, because the lines below index items 0 to 3
    // directly.
    ASSERT_EQ(items.size(), 4u);
    // By file name, code points: A.plist, a.plist, b.plist; then the daemons.
    EXPECT_EQ(items[0].label(), QStringLiteral("com.acme.full"));
    EXPECT_EQ(items[1].label(), QStringLiteral("a"));
    EXPECT_EQ(items[2].label(), QStringLiteral("com.acme.gone"));

    const LaunchItem& full = items[0];
    EXPECT_EQ(full.programPath(), QFile::decodeName(tool));
    // The argument list keeps the program as its first entry, even though programPath reports it
    // too.
    EXPECT_EQ(full.fullArguments(), (std::vector<QString>{QFile::decodeName(tool), QStringLiteral("--flag")}));
    EXPECT_TRUE(full.runAtLoad());
    EXPECT_TRUE(full.keepAlive());
    EXPECT_TRUE(full.hasMachServices());
    EXPECT_EQ(full.startInterval(), 3600);
    EXPECT_FALSE(full.isOrphaned());
    EXPECT_EQ(full.executableEvidence(), ServiceExecutableEvidence::available);
    EXPECT_EQ(full.scope(), LaunchItem::Scope::userLaunchAgent);

    const LaunchItem& relative = items[1];
    // A relative path gives no definite place to look, so the evidence stays open and the job is
    // not called an orphan. That verdict needs an absolute path with nothing behind it, as in
    // b.plist.
    EXPECT_EQ(relative.executableEvidence(), ServiceExecutableEvidence::unresolvedRelativePath);
    EXPECT_FALSE(relative.isOrphaned());
    EXPECT_FALSE(relative.keepAlive());
    EXPECT_FALSE(relative.hasMachServices());
    EXPECT_EQ(relative.startInterval(), std::nullopt);

    const LaunchItem& gone = items[2];
    EXPECT_TRUE(gone.isOrphaned());
    EXPECT_EQ(gone.executableEvidence(), ServiceExecutableEvidence::missing);
    EXPECT_TRUE(gone.isDisabled());
    EXPECT_FALSE(gone.keepAlive());
    EXPECT_TRUE(gone.fullArguments().empty()); // a list holding a number counts as absent
    EXPECT_EQ(gone.startInterval(), std::nullopt); // out of range

    const LaunchItem& daemon = items[3];
    EXPECT_EQ(daemon.label(), QStringLiteral("com.acme.daemon"));
    EXPECT_EQ(daemon.scope(), LaunchItem::Scope::systemLaunchDaemon);
    EXPECT_EQ(daemon.lifecycleState(), ServiceLifecycleState::installed);
    // The id joins the scope's key, the label and the path of the property list with bars. Two
    // files that use one label therefore still get different ids.
    EXPECT_EQ(daemon.id(), QStringLiteral("appsprivacy.scope.daemon|com.acme.daemon|")
                               + t.path(QStringLiteral("Library/LaunchDaemons/com.acme.daemon.plist")));
}

// Nothing is written below the home folder here. Its absent LaunchAgents folder must not spoil the
// status as long as the system's Library can be read.
TEST(SystemServicesScanner, BundledAgentsAndAMissingUserFolder)
{
    AppFixture t;
    const QString app = t.bundle(QStringLiteral("Applications/Tool.app"), {});
    t.write(QStringLiteral("Applications/Tool.app/Contents/Library/LaunchAgents/com.tool.helper.plist"),
            K::info(K::key("Label", "com.tool.helper")));
    t.write(QStringLiteral("Library/LaunchAgents/com.sys.agent.plist"), K::info(K::key("Label", "com.sys.agent")));

    const auto result = scannerFor(t).collect({appAt(app, "Tool")}, true);
    ASSERT_EQ(result.launchAgents.size(), 2u);
    // The agent from the system folder comes ahead of the one found inside an application.
    EXPECT_EQ(result.launchAgents[0].scope(), LaunchItem::Scope::systemLaunchAgent);
    const LaunchItem* helper = byLabel(result.launchAgents, "com.tool.helper");
    ASSERT_NE(helper, nullptr);
    EXPECT_EQ(helper->scope(), LaunchItem::Scope::bundledAgent);
    EXPECT_EQ(helper->lifecycleState(), ServiceLifecycleState::bundled);
    EXPECT_TRUE(result.status.isAvailable());
}

// The preferences list has four entries and yields two items. The one without a name is dropped,
// and the second "Sync" is a duplicate whose missing Hide must not overwrite the first one's true.
// For "Notes", Hide is the text "yes" and no boolean, so the item counts as visible.
TEST(SystemServicesScanner, LoginItems)
{
    AppFixture t;
    t.write(QStringLiteral("home/Library/Preferences/com.apple.loginitems.plist"),
            xmlPlist("<dict><key>SessionItems</key><dict><key>CustomListItems</key><array>"
                     "<dict><key>Name</key><string>Sync</string><key>Hide</key><true/></dict>"
                     "<dict><key>Hide</key><true/></dict>"
                     "<dict><key>Name</key><string>Sync</string></dict>"
                     "<dict><key>Name</key><string>Notes</string><key>Hide</key><string>yes</string></dict>"
                     "</array></dict></dict>"));
    const QString app = t.bundle(QStringLiteral("Applications/Tool.app"), {});
    t.bundle(QStringLiteral("Applications/Tool.app/Contents/Library/LoginItems/Tool Helper.app"), {});
    // A plain file beside the helper bundles must not turn into a login item.
    t.write(QStringLiteral("Applications/Tool.app/Contents/Library/LoginItems/readme.txt"), "x");

    const auto items = scannerFor(t).loginItems({appAt(app, "Tool")});
    ASSERT_EQ(items.size(), 3u);
    // The last part of the id is empty, since the list entry holds no more than a name and a hide
    // flag.
    EXPECT_EQ(items[0].id(), QStringLiteral("loginitem.source.plist|Sync|"));
    EXPECT_TRUE(items[0].isHidden());
    EXPECT_EQ(items[1].name(), QStringLiteral("Notes"));
    EXPECT_FALSE(items[1].isHidden());
    const LoginItem& helper = items[2];
    EXPECT_EQ(helper.name(), QStringLiteral("Tool Helper"));
    EXPECT_EQ(helper.parentAppName(), QStringLiteral("Tool"));
    EXPECT_EQ(helper.source(), LoginItem::Source::bundledHelper);
    EXPECT_EQ(helper.lifecycleState(), ServiceLifecycleState::bundled);
    EXPECT_FALSE(helper.isOrphaned());

    // Without the preferences file only the helpers remain.
    QFile::remove(t.path(QStringLiteral("home/Library/Preferences/com.apple.loginitems.plist")));
    EXPECT_EQ(scannerFor(t).loginItems({appAt(app, "Tool")}).size(), 1u);
}

// Ten bundles are written and eight items come back: the one without an identifier and the one
// whose folder does not end in ".systemextension" are left out.
TEST(SystemServicesScanner, SystemExtensions)
{
    AppFixture t;
    // The folder above the bundle stands for the team, and the scanner reports its name as the
    // team identifier.
    const auto ext = [&](const char* team, const char* file, const QByteArray& members) {
        t.write(QStringLiteral("Library/SystemExtensions/%1/%2/Contents/Info.plist")
                    .arg(QLatin1String(team), QLatin1String(file)),
                K::info(members));
    };
    // The category follows from this nested identifier. The one for "net" ends in "security" and
    // must still be a network extension, while "com.example.endpoint" counts as endpoint security.
    const auto point = [](const char* id) {
        return QByteArray("<key>NSExtension</key><dict>") + K::key("NSExtensionPointIdentifier", id) + "</dict>";
    };
    ext("TEAM1", "net.systemextension", K::key("CFBundleIdentifier", "com.a.net") + K::key("CFBundleName", "Beta 10")
                                            + point("com.apple.networkextension.security"));
    ext("TEAM1", "sec.systemextension", K::key("CFBundleIdentifier", "com.a.sec") + K::key("CFBundleDisplayName", "Beta 9")
                                            + point("com.example.endpoint"));
    // No name key at all, so the file name without its suffix is shown: "drv".
    ext("TEAM2", "drv.systemextension", K::key("CFBundleIdentifier", "com.b.drv") + point("com.apple.driverkit.usb"));
    ext("TEAM2", "plain.systemextension", K::key("CFBundleIdentifier", "com.b.plain"));
    ext("TEAM2", "noid.systemextension", K::key("CFBundleName", "No Identifier"));
    ext("TEAM2", "other.bundle", K::key("CFBundleIdentifier", "com.b.other"));
    // Equal names: ordered by id, whatever order the folders are listed in.
    ext("TEAM3", "z1.systemextension", K::key("CFBundleIdentifier", "com.c.z1") + K::key("CFBundleName", "zwilling"));
    ext("TEAM1", "z2.systemextension", K::key("CFBundleIdentifier", "com.c.z2") + K::key("CFBundleName", "zwilling"));
    ext("TEAM2", "z3.systemextension", K::key("CFBundleIdentifier", "com.c.z3") + K::key("CFBundleName", "zwilling"));
    ext("TEAM3", "z0.systemextension", K::key("CFBundleIdentifier", "com.c.z0") + K::key("CFBundleName", "zwilling"));

    const auto items = scannerFor(t).systemExtensions();
    QStringList names;
    for (const auto& i : items)
        names << i.appName();
    const QString twin = QStringLiteral("zwilling");
    // Digits compare as numbers, so "Beta 9" comes before "Beta 10"; character by character the 1
    // would sort ahead of the 9.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Beta 9"), QStringLiteral("Beta 10"), QStringLiteral("drv"),
                                  QStringLiteral("plain"), twin, twin, twin, twin}));
    ASSERT_EQ(items.size(), 8u);
    // Items 4 to 7 share one name, so starting at 5 compares each of them with the one before it.
    // The strict comparison also shows that their ids differ.
    for (size_t i = 5; i < items.size(); ++i)
        EXPECT_LT(items[i - 1].id(), items[i].id());
    using C = SystemExtensionItem::Category;
    EXPECT_EQ(items[0].category(), C::endpointSecurity);
    EXPECT_EQ(items[1].category(), C::networkExtension);
    EXPECT_EQ(items[2].category(), C::driverKit);
    EXPECT_EQ(items[3].category(), C::other);
    EXPECT_EQ(items[1].teamIdentifier(), QStringLiteral("TEAM1"));

    // The store build lists none; a system without either library says so.
    EXPECT_TRUE(scannerFor(t).collect({}, false).systemExtensions.empty());
    const auto nowhere = SystemServicesScanner({t.path(QStringLiteral("nobody")), t.path(QStringLiteral("none"))}).collect({}, true);
    EXPECT_EQ(nowhere.status.kind, SourceStatus::Kind::notOnThisSystem);
}

// Names sort as a person reads them: an accent does not send "Äpfel" behind "Zebra".
TEST(SystemServicesScanner, SystemExtensionNamesIgnoreAccentsFirst)
{
    AppFixture t;
    int n = 0;
    // The escaped bytes are the UTF-8 form of "Ä". The second escape ends at the "p" because that
    // is no hex digit; a letter from a to f there would be taken into the number.
    for (const char* name : {"Zebra", "\xC3\x84pfel", "apfel 2", "Apfel"}) {
        const QByteArray id = "com.x.e" + QByteArray::number(++n);
        t.write(QStringLiteral("Library/SystemExtensions/T/e%1.systemextension/Contents/Info.plist").arg(n),
                K::info(K::key("CFBundleIdentifier", id.constData()) + K::key("CFBundleName", name)));
    }
    QStringList names;
    for (const auto& i : scannerFor(t).systemExtensions())
        names << i.appName();
    // By code points the order would be Apfel (65), Zebra (90), apfel 2 (97), Äpfel (196). Here
    // the base letters decide first, without regard to case, and the accent separates just the two
    // names that are otherwise equal.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Apfel"), QStringLiteral("Äpfel"), QStringLiteral("apfel 2"),
                                  QStringLiteral("Zebra")}));
}
