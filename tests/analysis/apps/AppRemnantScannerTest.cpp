/*
 * Checks how data left behind by removed applications is found, first with bare names and then
 * with real folder trees. The tree tests write library data into an AppFixture home, hand the
 * scanner a set of installed identifiers, and compare which remnants come back, in what order and
 * with what size. The last test goes through the phase table instead, where the status of the
 * installed set decides whether remnants may be offered at all.
 */
#include "analysis/apps/AppFixtures.h"
#include "analysis/apps/AppRemnantScanner.h"
#include "analysis/apps/InstalledBundleIdentifiers.h"
#include "core/CancellationError.h"
#include "persistence/DiagnosticLogger.h"
#include "pipeline/ScanAnalysisPhaseTables.h"

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Lower-cases the identifiers before isCandidateName sees them, so the rows show that the
// candidate's own spelling is compared without case, as with io.Example.Tool.
QSet<QString> lowerSet(std::initializer_list<const char*> ids)
{
    QSet<QString> set;
    for (const char* id : ids)
        set.insert(QString::fromLatin1(id).toLower());
    return set;
}

QStringList bundleIDs(const std::vector<AppRemnant>& remnants)
{
    QStringList out;
    for (const AppRemnant& r : remnants)
        out << r.bundleID();
    return out;
}

} // namespace

TEST(AppRemnantScanner, CandidateNameRules)
{
    struct Case {
        const char* name;
        std::initializer_list<const char*> installed;
        bool candidate;
    };
    // The vendor is compared by whole components: io.example.other shields io.example.tool, while
    // io.examples.x does not, although its text begins the same way. Sharing no more than com, as
    // com.example and com.other.app do, is not enough to count as one vendor.
    const Case cases[] = {
        {"com.example.tool", {}, true},
        {"COM.example.tool", {}, true},            // the first component is compared lower-cased
        {"com.apple.Safari", {}, false},
        {"com.Apple.tool", {}, false},             // Apple's own data, however it is spelt
        {".DS_Store", {}, false},
        {"Cache.db", {}, false},
        {"tmp.1234", {}, false},
        {"com", {}, false},
        {"ABCDE12345.com.example.group", {}, false}, // team-prefixed group containers are left alone
        {"io.example.tool", {"io.example.tool"}, false},
        {"io.example.tool", {"IO.Example.Tool"}, false}, // identifiers compare without case
        {"io.Example.Tool", {"io.example.tool"}, false},
        {"io.example.tool", {"io.example.other"}, false}, // same vendor
        {"io.example.tool", {"io.example"}, false},
        {"io.example.tool", {"io.examples.x"}, true},
        // A folder an installed application extends belongs to its vendor.
        {"com.example", {"com.example.app"}, false},
        {"com.example", {"com.other.app"}, true},
        {"com.example.tool.plist", {"com.example.tool"}, false},
        {"com.example.tool.plist", {"org.other.app"}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppRemnantScanner::isCandidateName(QString::fromLatin1(c.name), lowerSet(c.installed)), c.candidate)
            << c.name;
}

TEST(AppRemnantScanner, DisplayNames)
{
    // The name is the last component, with a space put between a small letter and the capital
    // after it: MyTool gives My Tool, savedState gives saved State. A name ending in a dot has an
    // empty last component and so an empty display name.
    EXPECT_EQ(AppRemnantScanner::displayName(QStringLiteral("com.example.MyTool")), QStringLiteral("My Tool"));
    EXPECT_EQ(AppRemnantScanner::displayName(QStringLiteral("org.example.tool")), QStringLiteral("tool"));
    EXPECT_EQ(AppRemnantScanner::displayName(QStringLiteral("com.example.tool.savedState")), QStringLiteral("saved State"));
    EXPECT_EQ(AppRemnantScanner::displayName(QStringLiteral("com.example.")), QString());
    // Only a property list's extension goes; a saved state keeps its own record.
    for (const auto& [name, id] : std::vector<std::pair<const char*, const char*>>{
             {"com.example.tool.plist", "com.example.tool"}, {"com.example.tool.PLIST", "com.example.tool"},
             {"com.example.tool.savedState", "com.example.tool.savedState"}, {"com.plist", "com.plist"}})
        EXPECT_EQ(AppRemnantScanner::bundleIDOf(QString::fromLatin1(name)), QString::fromLatin1(id)) << name;
}

// A home where installed applications' data sits next to what removed ones left behind.
TEST(AppRemnantScanner, OffersOnlyDataOfApplicationsThatAreGone)
{
    AppFixture t;
    using K = AppFixture;
    t.bundle(QStringLiteral("Applications/Editor.app"), K::info(K::key("CFBundleIdentifier", "com.Example.Editor")));
    // Installed in a subfolder: its data must not look left behind either.
    t.bundle(QStringLiteral("Applications/Utilities/Probe.app"), K::info(K::key("CFBundleIdentifier", "net.probe.app")));
    // Both folders belong to the fixture and no bundle counts as running, so the set rests on the
    // two applications written above. This test puts nothing into homeApps(), and the status must
    // still be available.
    InstalledBundleIdentifiers::Environment env;
    env.folders = std::vector<QString>{t.systemApps(), t.homeApps()};
    env.runningBundles = [] { return QStringList{}; };
    const auto installed = InstalledBundleIdentifiers::collect(env);
    ASSERT_TRUE(installed.status.isAvailable());

    // Editor is installed as com.Example.Editor, so this folder has to match without regard to
    // case. Of the next three, the first and last are kept by the vendor rule and net.probe.app by
    // an exact match.
    t.write(QStringLiteral("home/Library/Application Support/com.example.editor/state"), QByteArray(20000, 'e'));
    t.write(QStringLiteral("home/Library/Caches/com.example/shared"), QByteArray(20000, 'v'));
    t.write(QStringLiteral("home/Library/Caches/net.probe.app/cache"), QByteArray(20000, 'p'));
    t.write(QStringLiteral("home/Library/Caches/net.probe.helper/cache"), QByteArray(20000, 'p'));
    // Left behind by a removed application, in two folders and as a plain preferences file.
    t.write(QStringLiteral("home/Library/Application Support/org.gone.OldTool/data"), QByteArray(30000, 'g'));
    // Preferences included, the three OldTool files hold 83000 bytes against 3000 for the viewer,
    // which puts OldTool first in the result.
    t.write(QStringLiteral("home/Library/Caches/org.gone.OldTool/cache"), QByteArray(50000, 'g'));
    t.write(QStringLiteral("home/Library/Preferences/io.gone.viewer.plist"), QByteArray(3000, 'x'));
    // A preferences file belongs to its application's record, named without the extension.
    t.write(QStringLiteral("home/Library/Preferences/org.gone.OldTool.plist"), QByteArray(3000, 'x'));
    // An installed application's preferences file is no remnant.
    t.write(QStringLiteral("home/Library/Preferences/com.example.editor.plist"), QByteArray(3000, 'x'));
    // Nothing visible inside, or nothing at all: nothing to offer.
    t.write(QStringLiteral("home/Library/Logs/io.gone.hidden/.log"), QByteArray(9000, 'h'));
    t.mkdir(QStringLiteral("home/Library/Containers/io.gone.empty"));
    t.write(QStringLiteral("home/Library/Caches/com.apple.Safari/x"), QByteArray(9000, 'a'));

    const auto remnants = AppRemnantScanner().scan(installed.ids, t.home());
    ASSERT_EQ(bundleIDs(remnants), (QStringList{QStringLiteral("org.gone.OldTool"), QStringLiteral("io.gone.viewer")}));

    const AppRemnant& tool = remnants[0];
    EXPECT_EQ(tool.appName(), QStringLiteral("Old Tool"));
    EXPECT_EQ(tool.trustLevel(), TrustLevel::review);
    // The parts follow the folders in the order Application Support, Caches, Preferences; the
    // plist joins them because its extension is cut from the identifier.
    ASSERT_EQ(tool.remnants().size(), 3u);
    EXPECT_EQ(tool.remnants()[0]->url().toLocalFile(), t.path(QStringLiteral("home/Library/Application Support/org.gone.OldTool")));
    EXPECT_EQ(tool.remnants()[2]->url().toLocalFile(), t.path(QStringLiteral("home/Library/Preferences/org.gone.OldTool.plist")));
    // The size is the space allocated on disk, which can differ from the bytes written, so the
    // expected sum is taken from the same files.
    EXPECT_EQ(tool.totalRemnantSize(), t.allocated(QStringLiteral("home/Library/Application Support/org.gone.OldTool/data"))
                                           + t.allocated(QStringLiteral("home/Library/Caches/org.gone.OldTool/cache"))
                                           + t.allocated(QStringLiteral("home/Library/Preferences/org.gone.OldTool.plist")));

    const AppRemnant& prefs = remnants[1];
    ASSERT_EQ(prefs.remnants().size(), 1u);
    EXPECT_FALSE(prefs.remnants()[0]->isDirectory());
    EXPECT_EQ(prefs.totalRemnantSize(), t.allocated(QStringLiteral("home/Library/Preferences/io.gone.viewer.plist")));
}

TEST(AppRemnantScanner, EqualTotalsKeepTheirOrderAndAMissingLibraryGivesNothing)
{
    AppFixture t;
    // Two equal folders and a larger one: the third must come first, while the equal two are
    // compared as a set because the listing order is up to the file system.
    t.write(QStringLiteral("home/Library/Caches/com.first.app/a"), QByteArray(4000, 'a'));
    t.write(QStringLiteral("home/Library/Caches/com.second.app/a"), QByteArray(4000, 'a'));
    t.write(QStringLiteral("home/Library/Caches/com.third.app/a"), QByteArray(40000, 'a'));
    const QSet<QString> installed{QStringLiteral("org.installed.app")};
    const auto remnants = AppRemnantScanner().scan(installed, t.home());
    ASSERT_EQ(remnants.size(), 3u);
    EXPECT_EQ(remnants[0].bundleID(), QStringLiteral("com.third.app"));
    // Equal totals come in the order they were found, which follows the listing.
    EXPECT_EQ((QSet<QString>{remnants[1].bundleID(), remnants[2].bundleID()}),
              (QSet<QString>{QStringLiteral("com.first.app"), QStringLiteral("com.second.app")}));

    // The logger is shared, so it is cleared first; the last event read below then comes from the
    // scan of the missing home.
    DiagnosticLogger::shared().clear();
    // A home that does not exist is no error: the scan gives an empty list and still logs its
    // completion, with a count of 0.
    EXPECT_TRUE(AppRemnantScanner().scan(installed, t.path(QStringLiteral("nobody"))).empty());
    const auto events = DiagnosticLogger::shared().events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().message, QStringLiteral("AppRemnant-Scan abgeschlossen"));
    EXPECT_EQ(events.back().context.value(QStringLiteral("remnants")), QStringLiteral("0"));
}

TEST(AppRemnantScanner, CancelGivesNoPartialList)
{
    AppFixture t;
    t.write(QStringLiteral("home/Library/Caches/com.gone.app/a"), QByteArray(4000, 'a'));
    std::stop_source stop;
    // Stop is requested before the scan begins. An empty list would read as nothing left behind,
    // although com.gone.app is there; the exception keeps the two cases apart.
    stop.request_stop();
    EXPECT_THROW(AppRemnantScanner().scan({QStringLiteral("org.installed.app")}, t.home(), stop.get_token()),
                 CancellationError);
}

// The phase never offers anything when the installed applications are not fully known.
TEST(AppRemnantScanner, PhaseWithoutACompleteInstalledSetOffersNothing)
{
    const auto phases = deepAnalysisPhases([] { return true; });
    const auto row = std::find_if(phases.begin(), phases.end(), [](const AnyScanAnalysisPhase& p) {
        return p.id == QLatin1String("app-remnants");
    });
    ASSERT_NE(row, phases.end());
    ASSERT_TRUE(row->operation);

    ScanAnalysisContext context;
    // One identifier is known but the folder could not be read, so other installed applications
    // may be unseen and their data would look left behind. The phase therefore gives no remnants
    // and passes the status on unchanged.
    context.installedBundleIDs = {QStringLiteral("com.example.tool")};
    context.installedBundleIDsStatus = SourceStatus::accessDenied(QStringLiteral("source.reason.folderUnreadable"),
                                                                  QStringLiteral("/Applications"));
    auto payload = row->operation(context, {});
    auto* remnants = std::get_if<ScanAnalysisPayload::AppRemnants>(&payload.value());
    ASSERT_NE(remnants, nullptr);
    EXPECT_TRUE(remnants->value.empty());
    EXPECT_EQ(remnants->status, context.installedBundleIDsStatus);

    // With no identifiers at all, nothing would be protected as installed, even though the source
    // calls itself available. The phase answers with no remnants and its own status,
    // notOnThisSystem.
    context.installedBundleIDs.clear();
    context.installedBundleIDsStatus = SourceStatus::available();
    payload = row->operation(context, {});
    // The assignment replaced the payload that the old pointer led into, so the pointer has to be
    // fetched again.
    remnants = std::get_if<ScanAnalysisPayload::AppRemnants>(&payload.value());
    ASSERT_NE(remnants, nullptr);
    EXPECT_TRUE(remnants->value.empty());
    ASSERT_TRUE(remnants->status);
    EXPECT_EQ(remnants->status->kind, SourceStatus::Kind::notOnThisSystem);
}
