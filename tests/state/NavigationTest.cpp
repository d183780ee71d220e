/*
 * Checks navigation from its values up to its history. A section maps to a target made of hub and
 * route, the resolver decides whether that target can be shown, and the coordinator keeps the
 * current entry between a back and a forward stack. Targets are compared in canonical form, so
 * different spellings of one screen count as the same place. The last tests cover the JSON form of
 * entries and favourites, where some malformed input must be refused.
 */
#include "state/FavoriteItem.h"
#include "state/NavigationCoordinator.h"
#include "state/NavigationResolver.h"
#include "core/JsonCoding.h"

#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>

using namespace drovenkel;

namespace {

// The route is taken as given and not checked against the hub, which lets the tests build targets
// with foreign or unknown routes. Without a route the target means the root of the hub.
NavigationTarget target(HubID hub, const char* route = nullptr)
{
    NavigationTarget t{hub, std::nullopt, std::nullopt};
    if (route)
        t.route = RouteID{QString::fromUtf8(route)};
    return t;
}

NavigationTarget of(AppSection s) { return NavigationTarget::fromSection(s); }

NavigationContext ctx(NavigationSource s = NavigationSource::sidebar) { return NavigationContext::defaultFor(s); }

} // namespace

// The counts cover the whole enumeration, so adding a section or changing one of its attributes
// means updating them here.
TEST(AppSection, RawValuesAndAttributes)
{
    EXPECT_EQ(allCases<AppSection>().size(), 34u);
    EXPECT_EQ(allCases<AppSection>().front(), AppSection::overview);
    EXPECT_EQ(allCases<AppSection>().back(), AppSection::settings);
    // These two raw values differ by a single final letter and name different sections, so a
    // prefix match would mix them up.
    EXPECT_EQ(enumFromRaw<AppSection>(QStringLiteral("Datenschutzbericht")), AppSection::privacy);
    EXPECT_EQ(enumFromRaw<AppSection>(QStringLiteral("Datenschutzberichte")), AppSection::appsPrivacy);
    // The lookup respects case: the lower-case spelling finds no section.
    EXPECT_FALSE(enumFromRaw<AppSection>(QStringLiteral("übersicht")));

    int visibleDirect = 0, visibleStore = 0, needScan = 0, direct = 0;
    for (AppSection s : allCases<AppSection>()) {
        // Each answer is a Boolean added as 0 or 1, so every sum is the number of sections with
        // that attribute.
        visibleDirect += sectionIsVisible(s, true);
        visibleStore += sectionIsVisible(s, false);
        needScan += sectionRequiresScan(s);
        direct += sectionRequiresDirectVariant(s);
        EXPECT_EQ(sectionResolvedForVariant(s, true), s);
    }
    // The gap between the two variants, 28 - 17 = 11, equals the number of sections that need the
    // direct variant.
    EXPECT_EQ(visibleDirect, 28);
    EXPECT_EQ(visibleStore, 17);
    EXPECT_EQ(needScan, 24);
    EXPECT_EQ(direct, 11);
    // A section that the store variant lacks resolves to the overview; one that it has stays as it
    // is.
    EXPECT_EQ(sectionResolvedForVariant(AppSection::junk, false), AppSection::overview);
    EXPECT_EQ(sectionResolvedForVariant(AppSection::largeFiles, false), AppSection::largeFiles);
    // Hidden even in the direct variant, so visibility is more than a question of the variant.
    EXPECT_FALSE(sectionIsVisible(AppSection::cleanupHistory, true));
    EXPECT_TRUE(sectionIsVisible(AppSection::backups, true));
    EXPECT_FALSE(sectionIsVisible(AppSection::backups, false));
}

TEST(NavigationTarget, SectionsRoutesAndCanonicalForm)
{
    // A section that is the root of its hub, like analyze, has no route; any other names itself in
    // the route.
    EXPECT_EQ(of(AppSection::storageHistory), target(HubID::storage, "Speicherhistorie"));
    EXPECT_EQ(of(AppSection::analyze), target(HubID::storage));
    EXPECT_EQ(hubShortcutNumber(HubID::systemDevices), 6);
    EXPECT_EQ(hubTitleKey(HubID::systemDevices), QStringLiteral("hub.systemDevices"));
    EXPECT_EQ(hubSections(HubID::storage),
              (std::vector<AppSection>{AppSection::analyze, AppSection::categories, AppSection::storageHistory}));

    // Each target is spelled in an unusual way or already right. It must show the expected
    // section, and its canonical form must equal the target built directly from that section.
    struct Case { NavigationTarget t; AppSection shows; };
    const Case cases[] = {
        {target(HubID::files, "Speicherhistorie"), AppSection::search},  // foreign route
        {target(HubID::apps, "Gibt es nicht"), AppSection::appsDashboard}, // unknown route
        {target(HubID::files, "Dateisuche"), AppSection::search},        // the root named as route
        {target(HubID::files, "Duplikate"), AppSection::duplicates},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.t.appSection(), c.shows);
        EXPECT_EQ(c.t.canonical(), of(c.shows));
    }
}

TEST(NavigationResolver, DestinationAndPresentation)
{
    using K = NavigationDestinationState::Kind;
    // The first flag stands for the direct variant, the second for a scan that has been made. A
    // missing variant is reported together with a place to go instead, here the root of the apps
    // hub.
    const auto browserStore = NavigationResolver::destinationState(of(AppSection::browser), false, true);
    EXPECT_EQ(browserStore.kind, K::unavailableVariant);
    EXPECT_EQ(browserStore.fallback, target(HubID::apps));
    const auto devStore = NavigationResolver::destinationState(target(HubID::development), false, true);
    EXPECT_EQ(devStore.kind, K::unavailableVariant);
    // The same section in the direct variant lacks only the scan, while junk in the next line
    // opens without one.
    EXPECT_EQ(NavigationResolver::destinationState(of(AppSection::browser), true, false).kind, K::needsScan);
    EXPECT_EQ(NavigationResolver::destinationState(of(AppSection::junk), true, false).kind, K::available);
    // These sections need neither the direct variant nor a scan, so both flags can be false.
    for (AppSection s : {AppSection::settings, AppSection::diagnostics, AppSection::privacy, AppSection::cleanupHistory,
                         AppSection::exclusionList, AppSection::exportReport, AppSection::similarImages,
                         AppSection::appsPrivacy, AppSection::securityReport})
        EXPECT_EQ(NavigationResolver::destinationState(of(s), false, false).kind, K::available) << rawValue(s).toStdString();

    using P = NavigationPresentationState::Kind;
    // A missing scan decides the result even though both other flags are true.
    EXPECT_EQ(NavigationPresentationState::resolve({K::needsScan, {}}, true, std::nullopt, true).kind, P::notChecked);
    // A message is shown as an error even with the last flag set; without a message and with that
    // flag false the view is empty.
    const auto err = NavigationPresentationState::resolve({K::available, {}}, false, QStringLiteral("x"), true);
    EXPECT_EQ(err, (NavigationPresentationState{P::error, QStringLiteral("x")}));
    EXPECT_EQ(NavigationPresentationState::resolve({K::available, {}}, false, std::nullopt, false).kind, P::empty);
}

// Traces the stacks by hand. Replacing the first entry puts A in its place, so after B, C and D
// the back stack is A, B, C, which just fits the limit of 3.
TEST(NavigationCoordinator, HistoryWithLimitBackAndForward)
{
    NavigationCoordinator nav(of(AppSection::overview), ctx(NavigationSource::initial), 3);
    const auto A = of(AppSection::analyze), B = of(AppSection::duplicates), C = of(AppSection::junk),
               D = of(AppSection::settings);
    nav.replace(A);
    ASSERT_TRUE(nav.navigate(B, ctx()));
    ASSERT_TRUE(nav.navigate(C, ctx()));
    ASSERT_TRUE(nav.navigate(D, ctx()));
    ASSERT_TRUE(nav.back());
    ASSERT_TRUE(nav.back());
    // Two steps back from D lead through C to B. Only A is left behind it, and D and C wait in the
    // forward stack.
    EXPECT_EQ(nav.current().target, B);
    ASSERT_EQ(nav.backStack().size(), 1u);
    EXPECT_EQ(nav.backStack()[0].target, A);
    ASSERT_EQ(nav.forwardStack().size(), 2u);
    // The entry left first lies at the front and the nearest one at the end, so forward() takes
    // the last element, C.
    EXPECT_EQ(nav.forwardStack()[0].target, D);
    EXPECT_EQ(nav.forwardStack()[1].target, C);
    ASSERT_TRUE(nav.forward());
    EXPECT_EQ(nav.current().target, C);
    EXPECT_EQ(nav.lastTransition(), NavigationTransition::forward);

    // A new navigation drops the forward history.
    ASSERT_TRUE(nav.navigate(A, ctx()));
    // After the new navigation the old way forward no longer follows from the current entry, so
    // forward() has to refuse.
    EXPECT_FALSE(nav.canGoForward());
    EXPECT_FALSE(nav.forward());

    // With a limit of 2 the third push drops the oldest entry: A, B, C becomes B, C. Going back
    // can then reach B but not A.
    NavigationCoordinator small(of(AppSection::overview), ctx(NavigationSource::initial), 2);
    small.replace(A);
    small.navigate(B, ctx());
    small.navigate(C, ctx());
    small.navigate(D, ctx());
    ASSERT_EQ(small.backStack().size(), 2u);
    EXPECT_EQ(small.backStack()[0].target, B);
    EXPECT_TRUE(small.back());
    EXPECT_TRUE(small.back());
    EXPECT_EQ(small.current().target, B);
    EXPECT_FALSE(small.back());

    // A limit of zero or below is raised to 1, so at least one step back remains possible.
    EXPECT_EQ(NavigationCoordinator(A, ctx(), 0).historyLimit(), 1);
    EXPECT_EQ(NavigationCoordinator(A, ctx(), -4).historyLimit(), 1);
}

// A move counts only if the canonical target or the context differs. The source of the navigation
// is not enough, otherwise opening the same screen from the menu would fill the history with
// copies.
TEST(NavigationCoordinator, SameTargetAndContextDoesNotMove)
{
    NavigationCoordinator nav(of(AppSection::search), ctx(NavigationSource::initial), 100);
    QSignalSpy transitions(&nav, &NavigationCoordinator::lastTransitionChanged);
    // Another source and a foreign route that canonicalises to the current screen.
    EXPECT_FALSE(nav.navigate(target(HubID::files, "Speicherhistorie"), ctx(NavigationSource::menu)));
    EXPECT_EQ(nav.lastTransition(), NavigationTransition::initial);
    EXPECT_EQ(transitions.count(), 0);
    // The screen is the same, but the anchor makes the context different, so this does create a
    // history entry.
    NavigationContext anchored = ctx();
    anchored.scrollAnchor = QStringLiteral("row-7");
    EXPECT_TRUE(nav.navigate(of(AppSection::search), anchored));
    EXPECT_EQ(nav.backStack().size(), 1u);
}

// Replacing the target or editing the context changes the current entry in place: its id stays and
// neither stack grows. Code that remembers an entry by its id can therefore still find it.
TEST(NavigationCoordinator, ReplaceAndContextUpdatesKeepTheEntry)
{
    NavigationCoordinator nav(of(AppSection::overview), ctx(NavigationSource::initial), 100);
    nav.navigate(of(AppSection::duplicates), ctx());
    const QUuid id = nav.current().id;
    nav.replace(of(AppSection::largeFiles));
    EXPECT_EQ(nav.current().id, id);
    EXPECT_EQ(nav.backStack().size(), 1u);
    EXPECT_EQ(nav.lastTransition(), NavigationTransition::replace);

    QSignalSpy current(&nav, &NavigationCoordinator::currentChanged);
    nav.updateContext([](NavigationContext&) {});
    EXPECT_EQ(current.count(), 0); // unchanged value: nobody is told
    // The transition is recorded even when the context stays equal and currentChanged is not sent.
    EXPECT_EQ(nav.lastTransition(), NavigationTransition::contextUpdate);
    nav.updateContext([](NavigationContext& c) { c.searchText = QStringLiteral("foo"); });
    EXPECT_EQ(current.count(), 1);
    // Going back and forward again moves the entry through both stacks; id and search text must
    // survive that.
    nav.back();
    nav.forward();
    EXPECT_EQ(nav.current().id, id);
    EXPECT_EQ(nav.current().context.searchText, QStringLiteral("foo"));
}

// An observer of the current entry reads the transition that made it, whatever it reads
// first: a screen that writes its context must not look like a navigation to one that focuses.
TEST(NavigationCoordinator, ObserversOfTheCurrentEntryReadTheTransitionThatMadeIt)
{
    NavigationCoordinator nav(of(AppSection::overview), ctx(NavigationSource::initial), 100);
    std::vector<NavigationTransition> seen;
    std::vector<size_t> backDepths;
    // The slot reads the coordinator while the signal is being sent, which shows whether
    // transition and stacks were updated before the announcement.
    QObject::connect(&nav, &NavigationCoordinator::currentChanged, [&] {
        seen.push_back(nav.lastTransition());
        backDepths.push_back(nav.backStack().size());
    });
    // Each move changes the entry and must announce it exactly once; a missing or doubled signal
    // would make the recorded list differ in length.
    const std::vector<std::pair<std::function<void()>, NavigationTransition>> moves = {
        {[&] { nav.navigate(of(AppSection::search), ctx()); }, NavigationTransition::navigate},
        {[&] { nav.updateContext([](NavigationContext& c) { c.searchText = QStringLiteral("i"); }); }, NavigationTransition::contextUpdate},
        {[&] { nav.updateContext([](NavigationContext& c) { c.searchText = QStringLiteral("is"); }); }, NavigationTransition::contextUpdate},
        {[&] { nav.back(); }, NavigationTransition::back},
        {[&] { nav.forward(); }, NavigationTransition::forward},
        {[&] { nav.replace(of(AppSection::duplicates)); }, NavigationTransition::replace},
        {[&] { nav.navigate(of(AppSection::junk), ctx()); }, NavigationTransition::navigate},
    };
    std::vector<NavigationTransition> expected;
    for (const auto& [move, transition] : moves) {
        move();
        expected.push_back(transition);
    }
    EXPECT_EQ(seen, expected);
    // The stacks are in place too when the entry is announced.
    EXPECT_EQ(backDepths, (std::vector<size_t>{1, 1, 1, 0, 1, 1, 2}));
}

TEST(NavigationCoding, RoundTripsAndStrictCases)
{
    NavigationContext c = ctx(NavigationSource::favorite);
    // Listed in reverse on purpose: further down the same ids in the other order must give an
    // equal context, so their order carries no meaning.
    c.selectionIDs = {QStringLiteral("b"), QStringLiteral("a")};
    c.filters.insert(QStringLiteral("kind"), QStringLiteral("pdf"));
    NavigationTarget t = of(AppSection::installedApps);
    t.detail = NavigationDetailTarget::app(QStringLiteral("inst-1"));
    const NavigationEntry e = NavigationEntry::make(newUuid(), t, c);
    const Json j = encode(e);
    // A detail is written as one key with the name of the case, holding its value under "_0".
    EXPECT_EQ(j["target"]["detail"], Json::parse(R"({"app":{"_0":{"rawValue":"inst-1"}}})"));
    // An absent route must be left out of the JSON, not written as null.
    EXPECT_FALSE(j["target"].contains("route") && j["target"]["route"].is_null());
    EXPECT_EQ(decode<NavigationEntry>(j), e);

    NavigationContext reordered = ctx(NavigationSource::favorite);
    reordered.selectionIDs = {QStringLiteral("a"), QStringLiteral("b")};
    reordered.filters = c.filters;
    EXPECT_EQ(reordered, c);

    // Exactly one key outside, and exactly "_0" inside.
    for (const char* bad : {R"({"app":{"_0":{"rawValue":"x"}},"browser":{"_0":"Safari"}})", R"({})",
                            R"({"browser":{"_0":"Safari"},"extra":1})", R"({"browser":{"_0":"Safari","_1":"x"}})"}) {
        // Caught by hand instead of with EXPECT_THROW, because the message is compared too. The
        // ADD_FAILURE line is reached only when decoding wrongly succeeds.
        try {
            decode<NavigationDetailTarget>(Json::parse(bad));
            ADD_FAILURE() << bad;
        } catch (const DecodingError& err) {
            EXPECT_STREQ(err.what(), "Invalid number of keys found, expected one.");
        }
    }
    // An unknown hub is an error, unlike an unknown route, which falls back to the root of its
    // hub.
    EXPECT_THROW(decode<NavigationTarget>(Json::parse(R"({"hub":"nowhere"})")), DecodingError);
}

TEST(Favorites, CodingAndEquality)
{
    const FavoriteItem fav{newUuid(), FavoriteTarget::section(QStringLiteral("Duplikate")), QStringLiteral("Duplikate"),
                           QStringLiteral("doc.on.doc"), true};
    const Json j = encode(fav);
    EXPECT_EQ(j["target"], Json::parse(R"({"section":{"_0":"Duplikate"}})"));
    EXPECT_EQ(decode<FavoriteItem>(j), fav);

    // A favourite's target tolerates an unknown key beside the known one, where the navigation
    // detail above refuses it. Two known keys, or none, are still an error.
    Json extra = j;
    extra["target"]["unknown"] = 1;
    EXPECT_EQ(decode<FavoriteItem>(extra).target, fav.target);
    for (const char* bad : {R"({"section":{"_0":"a"},"storageSource":{"_0":"b"}})", R"({"other":1})"})
        EXPECT_THROW(decode<FavoriteTarget>(Json::parse(bad)), DecodingError) << bad;
    Json unpinned = j;
    // The pinned flag is required; a missing one is not read as false.
    unpinned.erase("isPinned");
    EXPECT_THROW(decode<FavoriteItem>(unpinned), DecodingError);

    // Section favourites are compared by their stored text, so one extra letter makes them
    // different.
    EXPECT_NE(FavoriteTarget::section(QStringLiteral("Datenschutzbericht")),
              FavoriteTarget::section(QStringLiteral("Datenschutzberichte")));
    // Both lead to the same screen but are of different kinds, and the comparison does not convert
    // one into the other.
    EXPECT_NE(FavoriteTarget::section(QStringLiteral("Duplikate")),
              FavoriteTarget::navigation(of(AppSection::duplicates)));
    const FavoriteItem nav{newUuid(), FavoriteTarget::navigation(of(AppSection::storageHistory)), QStringLiteral("H"),
                           QStringLiteral("x"), false};
    EXPECT_EQ(decode<FavoriteItem>(encode(nav)), nav);
}
