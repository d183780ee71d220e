/*
 * Checks what withAccess reports when a bookmarked folder is reached, refused or fails, and what
 * makeFolder stores for a new folder. FakeGrants hands out an Environment of lambdas that answer
 * from its flags and append most requests to a list, so a test can read both the outcome and what
 * was asked. The lambdas keep a pointer to the FakeGrants they came from, which therefore has to
 * outlive the use of its environment.
 */
#include "state/ObservedFolderAccess.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace drovenkel;
using namespace drovenkel::ObservedFolderAccess;

namespace {

// A store-build environment whose grants the test decides, recording what was asked.
struct FakeGrants {
    // The case table sets these flags and the call list by position, so another order or a new
    // member here changes what its rows mean.
    bool resolves = true, stale = false, renews = true, grants = true;
    QStringList calls;

    Environment environment()
    {
        Environment env;
        env.isDirectBuild = false;
        env.createBookmark = [this](const QUrl& url) -> std::optional<QByteArray> {
            calls << QStringLiteral("create");
            if (!renews)
                return std::nullopt;
            // The bookmark is simply the path as UTF-8, so resolving it gives back the same URL:
            // /srv/fotos goes in and comes out.
            return url.toLocalFile().toUtf8();
        };
        env.resolveBookmark = [this](const QByteArray& data) -> std::optional<std::pair<QUrl, bool>> {
            calls << QStringLiteral("resolve");
            if (!resolves)
                return std::nullopt;
            return std::pair{QUrl::fromLocalFile(QString::fromUtf8(data)), stale};
        };
        env.startAccess = [this](const QUrl&) {
            calls << QStringLiteral("start");
            return grants;
        };
        env.stopAccess = [this](const QUrl&) { calls << QStringLiteral("stop"); };
        // An identity with nothing filled in, for which the second test expects makeFolder to
        // store no volume identity.
        env.volumeIdentity = [](const QUrl&) { return VolumeIdentity{}; };
        return env;
    }
};

} // namespace

TEST(ObservedFolderAccess, OutcomesOfReachingAFolderAndAccessIsAlwaysGivenBack)
{
    struct Case {
        const char* name;
        bool resolves, stale, renews, grants, workFails;
        FolderAccessState state;
        bool workRan;
    };
    const Case cases[] = {
        {"reached", true, false, true, true, false, FolderAccessState::valid, true},
        {"unresolvable", false, false, true, true, false, FolderAccessState::stale, false},
        {"stale, renewed", true, true, true, true, false, FolderAccessState::valid, true},
        {"stale, not renewable", true, true, false, true, false, FolderAccessState::stale, false},
        {"refused", true, false, true, false, false, FolderAccessState::denied, false},
        {"work fails", true, false, true, true, true, FolderAccessState::denied, true},
    };
    for (const Case& c : cases) {
        FakeGrants grants{c.resolves, c.stale, c.renews, c.grants, {}};
        ObservedFolder folder;
        folder.bookmarkData = QByteArray("/srv/fotos");
        bool ran = false;
        // An exception from the work has to stay inside withAccess: "work fails" expects the state
        // denied although ran is already true.
        const auto state = withAccess(
            folder,
            [&](const QUrl&) {
                ran = true;
                if (c.workFails)
                    throw std::runtime_error("unreadable");
            },
            grants.environment());
        EXPECT_EQ(state, c.state) << c.name;
        EXPECT_EQ(folder.accessState, c.state) << c.name;
        EXPECT_EQ(ran, c.workRan) << c.name;
        // A stop may only answer a start that was granted: the refused case expects 0 stops, the
        // throwing one still exactly 1.
        const bool granted = grants.calls.contains(QStringLiteral("start")) && c.grants;
        EXPECT_EQ(grants.calls.count(QStringLiteral("stop")), granted ? 1 : 0) << c.name;
    }

    // Without a bookmark the last known path is used; with neither the state is unknown.
    ObservedFolder byPath;
    byPath.lastKnownPath = QStringLiteral("/srv/fotos");
    QUrl seen;
    // The temporary FakeGrants lives until the end of the whole expression, so the pointers in its
    // lambdas hold for the call.
    EXPECT_EQ(withAccess(byPath, [&](const QUrl& u) { seen = u; }, FakeGrants{}.environment()), FolderAccessState::valid);
    EXPECT_EQ(seen, QUrl::fromLocalFile(QStringLiteral("/srv/fotos")));
    ObservedFolder nothing;
    EXPECT_EQ(withAccess(nothing, [](const QUrl&) {}, FakeGrants{}.environment()), FolderAccessState::unknown);
}

TEST(ObservedFolderAccess, ANewFolderHasABookmarkOnlyInTheStoreBuildAndItsMessagesFollowTheLanguage)
{
    FakeGrants grants;
    Environment store = grants.environment();
    const QUrl url = QUrl::fromLocalFile(QStringLiteral("/srv/fotos"));
    const ObservedFolder stored = makeFolder(url, FolderScanInterval::weekly, store);
    EXPECT_TRUE(stored.bookmarkData);
    EXPECT_EQ(stored.accessState, FolderAccessState::valid);
    EXPECT_EQ(stored.displayName, QStringLiteral("fotos"));
    EXPECT_FALSE(stored.volumeIdentity); // not mounted
    store.isDirectBuild = true;
    // Only isDirectBuild differs from the call above, so the missing bookmark is due to the kind
    // of build alone.
    EXPECT_FALSE(makeFolder(url, FolderScanInterval::weekly, store).bookmarkData);

    EXPECT_EQ(errorDescription(ObservedFolderError::accessDenied, QLocale(QStringLiteral("de"))), QStringLiteral("Zugriff verweigert."));
    EXPECT_EQ(errorDescription(ObservedFolderError::accessDenied, QLocale(QStringLiteral("en"))), QStringLiteral("Access denied."));
}
