/*
 * Runs the Homebrew scanner against a throwaway directory tree, so no result depends on what the
 * machine really has installed. The fixture's helpers lay out files below two subfolders, "root"
 * for absolute system paths and "home" for the user's folder, and a scanner pointed at both is
 * then asked for packages, prefixes or leftover files. Files have to be written before the scanner
 * call that is meant to see them. The final expectations cover symbolic links and sizes, while the
 * name rules are checked without the fixture, as they are static functions.
 */
#include "analysis/cleanup/HomebrewScanner.h"
#include "platform/PlistFixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

class HomebrewScannerTest : public ::testing::Test {
protected:
    // ASSERT rather than EXPECT: with no temporary directory, the path helpers would build paths
    // outside it, so the test body must not run.
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }

    QString path(const QString& rel) const { return m_dir.path() + '/' + rel; }
    // Replaces the whole file if it exists. The one-byte default suits marker files such as
    // bin/brew, where being there is all that counts. A failed ASSERT leaves this helper only, not
    // the calling test, though the test is still marked as failed.
    void write(const QString& rel, const QByteArray& content = "x")
    {
        // QFile creates the file but not its parent folders.
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path(rel)).path()));
        QFile f(path(rel));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    void mkdir(const QString& rel) { ASSERT_TRUE(QDir().mkpath(path(rel))); }
    // Makes a minimal bundle: a folder whose only content is an Info.plist with the identifier.
    // The identifier goes into the XML unescaped, so it must not contain characters such as & or
    // <.
    void app(const QString& rel, const char* bundleID)
    {
        write(rel + QStringLiteral("/Contents/Info.plist"),
              drovenkel::testing::xmlPlist(QByteArray("<dict><key>CFBundleIdentifier</key><string>") + bundleID + "</string></dict>"));
    }
    // Builds a new scanner per call, so a test can add files between two calls and nothing
    // remembered from an earlier scan can affect the next. An absolute location such as
    // /opt/homebrew is looked up as root/opt/homebrew inside the temporary directory.
    HomebrewScanner scanner() const { return HomebrewScanner({m_dir.path() + QStringLiteral("/root"), path(QStringLiteral("home")), nullptr}); }

    QTemporaryDir m_dir;
};

// Returns a pointer into the given list, or nullptr if the name is absent. The list must outlive
// the pointer, so callers keep the scan result in a local variable.
const HomebrewPackage* named(const std::vector<HomebrewPackage>& list, const char* name)
{
    for (const auto& p : list)
        if (p.name == QLatin1String(name))
            return &p;
    return nullptr;
}

} // namespace

TEST_F(HomebrewScannerTest, WithoutAPrefixNothingIsClaimed)
{
    const auto r = scanner().scan();
    EXPECT_TRUE(r.packages.empty());
    EXPECT_EQ(r.status.kind, SourceStatus::Kind::notOnThisSystem);
    EXPECT_EQ(r.status.detail, QStringLiteral("Homebrew"));
    EXPECT_FALSE(scanner().isMacPortsInstalled());
    EXPECT_EQ(scanner().nixStatus().kind, SourceStatus::Kind::notOnThisSystem);

    write(QStringLiteral("root/opt/local/bin/port"));
    mkdir(QStringLiteral("home/.nix-profile"));
    EXPECT_TRUE(scanner().macPortsStatus().isAvailable());
    EXPECT_TRUE(scanner().isNixInstalled());
}

TEST_F(HomebrewScannerTest, FormulaeAndCasksOfThePrefix)
{
    write(QStringLiteral("root/usr/local/bin/brew"));
    // This prefix has its own brew file too, so the package can only be missing because
    // /opt/homebrew is preferred.
    write(QStringLiteral("root/usr/local/Cellar/ignored/1.0/file"), "0123456789");
    write(QStringLiteral("root/opt/homebrew/bin/brew"));
    const QString cellar = QStringLiteral("root/opt/homebrew/Cellar/");
    // Plain string order picks 1.9 over 1.10, as the table says.
    write(cellar + QStringLiteral("wget/1.10/bin/wget"), QByteArray(100, 'w'));
    // The third character decides: '9' sorts after '1', so 1.9 supplies the version, date and
    // dependencies. Of the three dependency entries only the one with a full_name counts; the
    // object without it and the bare string are skipped.
    write(cellar + QStringLiteral("wget/1.9/INSTALL_RECEIPT.json"),
          R"({"time": 1700000000, "runtime_dependencies": [{"version": "1"}, {"full_name": "openssl@3"}, "zlib"]})");
    write(cellar + QStringLiteral("wget/1.9/.hidden-data"), QByteArray(1000, 'h'));
    write(cellar + QStringLiteral("only-hidden/.keep"));
    write(cellar + QStringLiteral(".dotted/1.0/f"));
    write(cellar + QStringLiteral("bad name/1.0/f"));
    write(cellar + QStringLiteral("-dash/1.0/f"));
    write(cellar + QStringLiteral("python@3.12/3.12.1/INSTALL_RECEIPT.json"), R"({"time": "yesterday"})");
    // Two faults in one receipt: the number is valid JSON but far out of range, and the
    // dependencies are an object instead of an array.
    write(cellar + QStringLiteral("future/1.0/INSTALL_RECEIPT.json"), R"({"time": 1e300, "runtime_dependencies": {"a": 1}})");
    write(cellar + QStringLiteral("broken/1.0/INSTALL_RECEIPT.json"), "{not json");
    const QString caskroom = QStringLiteral("root/opt/homebrew/Caskroom/");
    app(caskroom + QStringLiteral("example-editor/2.0/Example Editor.app"), "com.example.Editor");
    // Found although it sits one level deeper and its suffix is in capitals.
    app(caskroom + QStringLiteral("example-editor/2.0/nested/Helper.APP"), "com.example.helper");
    write(caskroom + QStringLiteral("example-editor/.metadata/config.json"), QByteArray(5000, 'm'));

    const auto r = scanner().scan();
    EXPECT_TRUE(r.status.isAvailable());
    EXPECT_FALSE(named(r.packages, "ignored")) << "only the first prefix is read";
    for (const char* dropped : {"only-hidden", ".dotted", "bad name", "-dash"})
        EXPECT_FALSE(named(r.packages, dropped)) << dropped;

    const auto* wget = named(r.packages, "wget");
    ASSERT_TRUE(wget);
    EXPECT_EQ(wget->version, QStringLiteral("1.9"));
    EXPECT_EQ(wget->type, HomebrewPackageType::formula);
    EXPECT_EQ(wget->dependencies, std::vector<QString>{QStringLiteral("openssl@3")});
    ASSERT_TRUE(wget->installedAt);
    EXPECT_EQ(wget->installedAt->secondsSince1970(), 1700000000.0);
    // The 100 bytes come from version 1.10 and the receipt in 1.9 adds roughly 100 more. Counting
    // the hidden 1000-byte file would break the upper bound.
    EXPECT_GE(wget->sizeBytes, 100) << "all versions, hidden files left out";
    EXPECT_LT(wget->sizeBytes, 1000);

    // A time that is no number, or out of range, leaves the folder's own date (when known).
    for (const char* name : {"python@3.12", "future", "broken"}) {
        const auto* p = named(r.packages, name);
        ASSERT_TRUE(p) << name;
        EXPECT_TRUE(p->dependencies.empty()) << name;
        // The date may be absent, but if present it must be plausible: 1e300 taken from the
        // receipt would fail the bound.
        if (p->installedAt) {
            EXPECT_LT(p->installedAt->secondsSince1970(), 1e12) << name;
        }
    }

    const auto* cask = named(r.packages, "example-editor");
    ASSERT_TRUE(cask);
    EXPECT_EQ(cask->type, HomebrewPackageType::cask);
    EXPECT_EQ(cask->bundleIdentifiers, (std::vector<QString>{QStringLiteral("com.example.Editor"), QStringLiteral("com.example.helper")}));
    // Largest first, equal sizes allowed. Starting at 1 keeps i - 1 from wrapping around.
    for (size_t i = 1; i < r.packages.size(); ++i)
        EXPECT_GE(r.packages[i - 1].sizeBytes, r.packages[i].sizeBytes);
}

TEST_F(HomebrewScannerTest, FootprintGradesAndPreselectsOnlyWhatTheBundleIdProves)
{
    // Matches com.example.Editor only if case is ignored and the .plist ending is set aside.
    write(QStringLiteral("home/Library/Preferences/COM.EXAMPLE.EDITOR.plist"));
    write(QStringLiteral("home/Library/Caches/com.example.Editor/cache.db"), QByteArray(300, 'c'));
    // Linked to the cask by name alone: "example-editor" has to match despite the space and the
    // capitals.
    write(QStringLiteral("home/Library/Application Support/Example Editor/state"), QByteArray(40, 's'));
    write(QStringLiteral("home/Library/Application Support/Unrelated/state"));
    HomebrewPackage cask;
    cask.name = QStringLiteral("example-editor");
    cask.type = HomebrewPackageType::cask;
    cask.bundleIdentifiers = {QStringLiteral("com.example.Editor")};

    const auto items = scanner().footprint(cask, path(QStringLiteral("home")));
    std::map<QString, HomebrewFootprintItem> byName;
    for (const auto& i : items)
        byName[i.url.fileName()] = i;
    // Three entries means the Unrelated folder was left out. It is an ASSERT because at() throws
    // on a missing key.
    ASSERT_EQ(byName.size(), 3u);
    EXPECT_EQ(byName.at(QStringLiteral("COM.EXAMPLE.EDITOR.plist")).trustLevel, TrustLevel::verified);
    EXPECT_EQ(byName.at(QStringLiteral("com.example.Editor")).sizeBytes, 300);
    EXPECT_TRUE(HomebrewScanner::isPreselected(byName.at(QStringLiteral("com.example.Editor"))));
    const auto& byNameOnly = byName.at(QStringLiteral("Example Editor"));
    EXPECT_EQ(byNameOnly.trustLevel, TrustLevel::caution);
    EXPECT_FALSE(HomebrewScanner::isPreselected(byNameOnly));

    // The bundle identifier is still set, so the type alone empties the result.
    cask.type = HomebrewPackageType::formula;
    EXPECT_TRUE(scanner().footprint(cask, path(QStringLiteral("home"))).empty());
    EXPECT_FALSE(HomebrewScanner::footprintTrust(QStringLiteral("anything"), QStringLiteral("---"), {}));
}

TEST_F(HomebrewScannerTest, PrefixesHereAreTheSharedOneElseTheUsersOwn)
{
    // Two formulae in the user's own prefix.
    write(QStringLiteral("home/.linuxbrew/bin/brew"));
    write(QStringLiteral("home/.linuxbrew/Cellar/jq/1.7.1/bin/jq"), QByteArray(300, 'j'));
    write(QStringLiteral("home/.linuxbrew/Cellar/gcc/14.1.0/lib/libgcc.so"), QByteArray(5000, 'g'));
    auto r = scanner().scan();
    EXPECT_TRUE(r.status.isAvailable());
    ASSERT_EQ(r.packages.size(), 2u);
    EXPECT_EQ(r.packages[0].name, QStringLiteral("gcc"));
    EXPECT_EQ(r.packages[0].version, QStringLiteral("14.1.0"));
    EXPECT_EQ(r.packages[0].sizeBytes, 5000);
    EXPECT_EQ(r.packages[1].name, QStringLiteral("jq"));
    EXPECT_EQ(r.packages[1].sizeBytes, 300);

    // The shared prefix wins over the user's; a Mac prefix over both.
    write(QStringLiteral("root/home/linuxbrew/.linuxbrew/bin/brew"));
    write(QStringLiteral("root/home/linuxbrew/.linuxbrew/Cellar/git/2.45.0/bin/git"), QByteArray(70, 'g'));
    EXPECT_EQ(scanner().homebrewPrefix(), path(QStringLiteral("root/home/linuxbrew/.linuxbrew")));
    r = scanner().scan();
    ASSERT_EQ(r.packages.size(), 1u);
    // The user's gcc and jq are gone from the result: prefixes replace one another and are not
    // merged.
    EXPECT_EQ(r.packages[0].name, QStringLiteral("git"));
    // A brew file is enough to select this prefix, even with no Cellar beside it.
    write(QStringLiteral("root/usr/local/bin/brew"));
    EXPECT_EQ(scanner().homebrewPrefix(), path(QStringLiteral("root/usr/local")));
}

TEST(HomebrewPackageNames, ValidityAndDisallowedCharacters)
{
    struct Case {
        const char* name;
        bool valid;
        bool disallowed;
    };
    // The two answers are not opposites. "-rf", ".hidden" and the empty string hold no forbidden
    // character yet are invalid, whereas "two words" fails on both counts.
    for (const Case& c : {Case{"", false, false}, Case{"python@3.12", true, false}, Case{"gtk+3", true, false},
                          Case{"-rf", false, false}, Case{"two words", false, true}, Case{"a;rm", false, true},
                          Case{"café", false, true}, Case{".hidden", false, false}}) {
        EXPECT_EQ(HomebrewScanner::isValidPackageName(QString::fromUtf8(c.name)), c.valid) << c.name;
        EXPECT_EQ(HomebrewScanner::containsDisallowedCharacters(QString::fromUtf8(c.name)), c.disallowed) << c.name;
    }
    // 256 letters fail on length alone, since 255 of the same letter pass.
    EXPECT_FALSE(HomebrewScanner::isValidPackageName(QString(256, QLatin1Char('a'))));
    EXPECT_TRUE(HomebrewScanner::isValidPackageName(QString(255, QLatin1Char('a'))));
}

// A version folder that is a link to a folder elsewhere is read through the link: its files
// count and its receipt is read; a link into the package folder is not counted twice.
TEST_F(HomebrewScannerTest, AVersionFolderThatIsALinkIsReadThroughIt)
{
    write(QStringLiteral("root/opt/homebrew/bin/brew"));
    const QString cellar = QStringLiteral("root/opt/homebrew/Cellar/");
    write(QStringLiteral("store/jq-1.7/bin/jq"), QByteArray(3000, 'j'));
    write(QStringLiteral("store/jq-1.7/INSTALL_RECEIPT.json"), R"({"runtime_dependencies": [{"full_name": "oniguruma"}]})");
    // QFile::link does not create the folder that will hold the link.
    mkdir(cellar + QStringLiteral("jq"));
    ASSERT_TRUE(QFile::link(path(QStringLiteral("store/jq-1.7")), path(cellar + QStringLiteral("jq/1.7"))));
    write(cellar + QStringLiteral("ripgrep/14.0/bin/rg"), QByteArray(2000, 'r'));
    // Points at a sibling version, so following it blindly would add the same 2000 bytes again and
    // reach the 4000 that the last check excludes.
    ASSERT_TRUE(QFile::link(path(cellar + QStringLiteral("ripgrep/14.0")), path(cellar + QStringLiteral("ripgrep/current"))));

    const auto r = scanner().scan();
    const auto* jq = named(r.packages, "jq");
    ASSERT_TRUE(jq);
    EXPECT_EQ(jq->version, QStringLiteral("1.7"));
    EXPECT_GE(jq->sizeBytes, 3000);
    EXPECT_EQ(jq->dependencies, std::vector<QString>{QStringLiteral("oniguruma")});
    const auto* rg = named(r.packages, "ripgrep");
    ASSERT_TRUE(rg);
    EXPECT_GE(rg->sizeBytes, 2000);
    EXPECT_LT(rg->sizeBytes, 4000);
}
