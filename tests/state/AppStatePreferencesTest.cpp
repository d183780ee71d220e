/*
 * Checks how AppState loads its preferences from a SettingsStore, writes them back and announces
 * changes. A StateFixture holds the store, the service callbacks and the state. Stored values and
 * callbacks that matter at the start must be in place before make() builds the state. The tests
 * then assign through the setters and compare both the getters and the raw keys in the store. The
 * fixture's changes() runs an action and gives the number of announcements for one field, while
 * settle() must come before any check on work the state does in the background, such as reloading
 * knowledge or deleting the index.
 */
#include "AppStateTestSupport.h"
#include "l10n/L10n.h"
#include "l10n/L10nLanguage.h"
#include "core/JsonCoding.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;
using Field = AppState::Field;

namespace {

// Takes plain char literals so that keys can also sit in the table of cases below. Latin-1 maps
// each byte to one character, so keys have to stay ASCII.
QString k(const char* key) { return QString::fromLatin1(key); }

// The id is drawn anew on each call, so a test that compares later must keep the record it passed
// in.
ScanRunMetrics someMetrics()
{
    ScanRunMetrics m;
    m.id = newUuid();
    // The half second makes a date coding that cuts to whole seconds fail the comparison after a
    // restart.
    m.startedAt = Date(700000000.5);
    m.totalDurationMs = 1234;
    m.filesScanned = 42;
    // 2^40 is 1,099,511,627,776 and does not fit into 32 bits, so a narrowing on the way to the
    // store would show. The LL is needed because shifting a plain int by 40 is undefined.
    m.bytesScanned = 1LL << 40;
    m.skippedCount = 3;
    m.phases.push_back({QStringLiteral("walk"), 900, 42, ScanPhaseResultStatus::completed, std::nullopt, std::nullopt});
    return m;
}

// Only the path varies between callers; the display name is fixed and does not follow it. The id
// is new on each call.
ObservedFolder someFolder(const QString& path)
{
    ObservedFolder f;
    f.id = newUuid();
    f.lastKnownPath = path;
    f.displayName = QStringLiteral("Projekte");
    f.scanInterval = FolderScanInterval::weekly;
    f.lastScanDate = Date(650000000);
    f.accessState = FolderAccessState::valid;
    return f;
}

} // namespace

// Every value a user can set survives a restart: assigned on one state, read back by the next
// over the same store. Catches a key or a date coding that differs between write and read.
TEST(AppStatePreferences, EveryPreferenceSurvivesARestart)
{
    StateFixture first;
    AppState& s = first.make();

    // The setter normalises, so this profile must already be in normal form to compare equal
    // later: the primary profile is not among the interests, and the section list has no empty or
    // repeated entry. The umlaut also tests the text coding.
    UserProfilePreferences profile;
    profile.primaryProfile = UserProfileID::developer;
    profile.interests = {UserProfileID::gaming};
    profile.customSectionOrder = {QStringLiteral("Duplikate"), QStringLiteral("Übersicht")};
    // Interval and onlyOnPower are set away from their defaults, weekly and true, so that a field
    // lost in storage cannot pass unnoticed.
    ScanSchedule schedule;
    schedule.isEnabled = true;
    schedule.interval = ScanScheduleInterval::daily;
    schedule.onlyOnPower = false;
    schedule.lastBackgroundScanDate = Date(700000000.25);
    schedule.lastSkipReason = ScanSkipReason::thermalPressure;
    schedule.scheduledSince = Date(690000000);
    const FavoriteItem favourite{newUuid(), FavoriteTarget::storageSource(QStringLiteral("xcode")),
                                 QStringLiteral("Xcode"), QStringLiteral("hammer"), true};
    const ObservedFolder folder = someFolder(QStringLiteral("/home/u/Projekte"));
    const ScanRunMetrics metrics = someMetrics();

    // The assigned values differ from the defaults. The quit alert and the search index start as
    // true, for instance, so they are set to false here; a value that was not stored would come
    // back as true.
    s.setSeenInsightsCount(7);
    s.setProfilePreferences(profile);
    s.setHasCompletedOnboarding(true);
    s.setIsBetaChannelEnabled(true);
    s.setMenuBarEnabled(true);
    s.setAgentQuitAlertEnabled(false);
    s.setScanSchedule(schedule);
    s.setLastScanMetrics(metrics);
    s.setFavorites({favourite});
    s.setObservedFolders({folder});
    s.setPersistentSearchIndexEnabled(false);
    s.setAppearancePreference(AppState::AppearancePreference::dark);
    s.setVisualTheme(DKThemeID::ocean);
    s.setFontFamily(DKFontFamily::rounded);
    s.setTextSize(DKTextSize::extraLarge);
    s.setLanguageCode(QStringLiteral("en"));

    StateFixture second;
    // The second fixture takes over the store before its make(), so the new state loads exactly
    // what the first one wrote.
    second.defaults = std::move(first.defaults);
    // The first state ends before the second starts, as in a real restart. The reference s is
    // dangling from here on.
    first.state.reset();
    AppState& r = second.make();
    EXPECT_EQ(r.seenInsightsCount(), 7);
    EXPECT_EQ(r.profilePreferences(), profile);
    EXPECT_TRUE(r.hasCompletedOnboarding());
    EXPECT_TRUE(r.isBetaChannelEnabled());
    EXPECT_TRUE(r.menuBarEnabled());
    EXPECT_FALSE(r.agentQuitAlertEnabled());
    EXPECT_EQ(r.scanSchedule(), schedule);
    EXPECT_EQ(r.lastScanMetrics(), metrics);
    EXPECT_EQ(r.favorites(), std::vector<FavoriteItem>{favourite});
    EXPECT_EQ(r.observedFolders(), std::vector<ObservedFolder>{folder});
    EXPECT_FALSE(r.isPersistentSearchIndexEnabled());
    EXPECT_EQ(r.appearancePreference(), AppState::AppearancePreference::dark);
    EXPECT_EQ(r.visualTheme(), DKThemeID::ocean);
    EXPECT_EQ(r.fontFamily(), DKFontFamily::rounded);
    EXPECT_EQ(r.textSize(), DKTextSize::extraLarge);
    EXPECT_EQ(r.languageCode(), QStringLiteral("en"));

    // The shell reads these two directly at launch: they must stay Booleans.
    EXPECT_EQ(second.defaults->value(k("drovenkel.menuBar")).typeId(), QMetaType::Bool);
    EXPECT_EQ(second.defaults->value(k("drovenkel.betaChannel")).typeId(), QMetaType::Bool);
    // The appearance is stored as its name in text, not as the number of the enum value.
    EXPECT_EQ(second.defaults->stringValue(k("drovenkel.appearance")), QStringLiteral("dark"));
}

// Values of the wrong type or that do not decode load as the defaults, and the start writes
// none of them back (only the language list of the platform is touched).
TEST(AppStatePreferences, UnreadableValuesLoadAsDefaultsAndStayUntouched)
{
    StateFixture f;
    SettingsStore& d = *f.defaults;
    // The entries fail in different ways: text that is no JSON, JSON with fields missing, a wrong
    // storage type, or a name that no enum value has. All of them must be stored before make(),
    // which does the loading.
    d.setData(k("drovenkel.profilePreferences"), "{not json");
    // This parses, but the other fields are missing. The whole schedule falls back to the default
    // instead of being filled up, so the stored true for isEnabled is lost as well.
    d.setData(k("drovenkel.scanSchedule"), R"({"isEnabled":true})");
    d.setData(k("drovenkel.lastScanMetrics"), "null");
    d.setString(k("drovenkel.favorites"), QStringLiteral("[]")); // a text, not data
    d.setData(k("drovenkel.observedFolders"), R"([{"id":"nope"}])");
    d.setString(k("drovenkel.visualTheme"), QStringLiteral("neon"));
    d.setString(k("drovenkel.fontFamily"), QStringLiteral("Brand"));
    d.setString(k("drovenkel.textSize"), QStringLiteral("huge"));
    d.setString(k("drovenkel.seenInsightsCount"), QStringLiteral("many"));
    // The default is true, so reading true later shows that the integer 0 was not converted to
    // false.
    d.setInteger(k("drovenkel.agentQuitAlert"), 0); // not a Boolean
    // No language code is stored, so this list has to disappear at the start.
    d.setStringList(k("AppleLanguages"), {QStringLiteral("fr")});

    AppState& s = f.make();
    EXPECT_EQ(s.profilePreferences(), UserProfilePreferences::defaultProfile());
    EXPECT_EQ(s.profilePreferences().schemaVersion, 1);
    EXPECT_EQ(s.scanSchedule(), ScanSchedule());
    EXPECT_EQ(s.scanSchedule().interval, ScanScheduleInterval::weekly);
    EXPECT_TRUE(s.scanSchedule().onlyOnPower);
    EXPECT_FALSE(s.lastScanMetrics());
    EXPECT_TRUE(s.favorites().empty());
    EXPECT_TRUE(s.observedFolders().empty());
    EXPECT_EQ(s.visualTheme(), DKThemeID::standard);
    EXPECT_EQ(s.fontFamily(), DKFontFamily::brand);
    EXPECT_EQ(s.textSize(), DKTextSize::standard);
    EXPECT_EQ(s.seenInsightsCount(), 0);
    EXPECT_TRUE(s.agentQuitAlertEnabled());
    EXPECT_EQ(s.languageCode(), QString());

    // Compares the raw bytes, because a decoded value could not tell an untouched entry from one
    // rewritten with defaults.
    EXPECT_EQ(d.dataValue(k("drovenkel.profilePreferences")), QByteArray("{not json"));
    EXPECT_EQ(d.dataValue(k("drovenkel.observedFolders")), QByteArray(R"([{"id":"nope"}])"));
    EXPECT_EQ(d.stringValue(k("drovenkel.visualTheme")), QStringLiteral("neon"));
    // The system language is followed: the per-application language list is removed.
    EXPECT_FALSE(d.contains(k("AppleLanguages")));
}

// Each assignment writes its key, also when the value did not change; observers hear of real
// changes only. Observed folders have no equality and always announce.
TEST(AppStatePreferences, AssignmentsWriteAlwaysAndAnnounceOnlyChanges)
{
    // One row per preference: its key, the field that is announced, an assignment equal to the
    // start value and one that differs from it. If a default in AppState changes, sameAsDefault
    // has to follow, or the first count becomes 1.
    struct Case {
        const char* key;
        Field field;
        std::function<void(AppState&)> sameAsDefault;
        std::function<void(AppState&)> changed;
        // 0 where the setter compares old and new value, 1 for observed folders, which are
        // announced even when an empty list replaces an empty list.
        int announcedForSame;
    };
    // The profile row goes through setProfilePreferences but expects the announcement under
    // storedProfilePreferences, the field that holds the value.
    const std::vector<Case> cases{
        {"drovenkel.seenInsightsCount", Field::seenInsightsCount, [](AppState& s) { s.setSeenInsightsCount(0); },
         [](AppState& s) { s.setSeenInsightsCount(3); }, 0},
        {"drovenkel.onboardingComplete", Field::hasCompletedOnboarding, [](AppState& s) { s.setHasCompletedOnboarding(false); },
         [](AppState& s) { s.setHasCompletedOnboarding(true); }, 0},
        {"drovenkel.betaChannel", Field::isBetaChannelEnabled, [](AppState& s) { s.setIsBetaChannelEnabled(false); },
         [](AppState& s) { s.setIsBetaChannelEnabled(true); }, 0},
        {"drovenkel.menuBar", Field::menuBarEnabled, [](AppState& s) { s.setMenuBarEnabled(false); },
         [](AppState& s) { s.setMenuBarEnabled(true); }, 0},
        {"drovenkel.agentQuitAlert", Field::agentQuitAlertEnabled, [](AppState& s) { s.setAgentQuitAlertEnabled(true); },
         [](AppState& s) { s.setAgentQuitAlertEnabled(false); }, 0},
        {"drovenkel.scanSchedule", Field::scanSchedule, [](AppState& s) { s.setScanSchedule(ScanSchedule()); },
         [](AppState& s) { ScanSchedule x; x.isEnabled = true; s.setScanSchedule(x); }, 0},
        {"drovenkel.lastScanMetrics", Field::lastScanMetrics, [](AppState& s) { s.setLastScanMetrics(std::nullopt); },
         [](AppState& s) { s.setLastScanMetrics(someMetrics()); }, 0},
        {"drovenkel.favorites", Field::favorites, [](AppState& s) { s.setFavorites({}); },
         [](AppState& s) { s.setFavorites({{newUuid(), FavoriteTarget::storageSource(QStringLiteral("x")), {}, {}, false}}); }, 0},
        {"drovenkel.observedFolders", Field::observedFolders, [](AppState& s) { s.setObservedFolders({}); },
         [](AppState& s) { s.setObservedFolders({someFolder(QStringLiteral("/x"))}); }, 1},
        {"drovenkel.persistentSearchIndex", Field::isPersistentSearchIndexEnabled,
         [](AppState& s) { s.setPersistentSearchIndexEnabled(true); }, [](AppState& s) { s.setPersistentSearchIndexEnabled(false); }, 0},
        {"drovenkel.appearance", Field::appearancePreference,
         [](AppState& s) { s.setAppearancePreference(AppState::AppearancePreference::system); },
         [](AppState& s) { s.setAppearancePreference(AppState::AppearancePreference::light); }, 0},
        {"drovenkel.visualTheme", Field::visualTheme, [](AppState& s) { s.setVisualTheme(DKThemeID::standard); },
         [](AppState& s) { s.setVisualTheme(DKThemeID::forest); }, 0},
        {"drovenkel.fontFamily", Field::fontFamily, [](AppState& s) { s.setFontFamily(DKFontFamily::brand); },
         [](AppState& s) { s.setFontFamily(DKFontFamily::system); }, 0},
        {"drovenkel.textSize", Field::textSize, [](AppState& s) { s.setTextSize(DKTextSize::standard); },
         [](AppState& s) { s.setTextSize(DKTextSize::large); }, 0},
        {"drovenkel.language", Field::languageCode, [](AppState& s) { s.setLanguageCode(QString()); },
         [](AppState& s) { s.setLanguageCode(QStringLiteral("de")); }, 0},
        {"drovenkel.profilePreferences", Field::storedProfilePreferences,
         [](AppState& s) { s.setProfilePreferences(UserProfilePreferences::defaultProfile()); },
         [](AppState& s) { auto p = UserProfilePreferences::defaultProfile(); p.primaryProfile = UserProfileID::gaming; s.setProfilePreferences(p); }, 0},
    };
    for (const auto& c : cases) {
        // A new fixture for each row gives every case an empty store and start values that no
        // earlier row has changed.
        StateFixture f;
        AppState& s = f.make();
        // Loading must not have written the key already, or the check after the unchanged
        // assignment would prove nothing.
        ASSERT_FALSE(f.defaults->contains(k(c.key))) << c.key;
        EXPECT_EQ(f.changes(c.field, [&] { c.sameAsDefault(s); }), c.announcedForSame) << c.key;
        EXPECT_TRUE(f.defaults->contains(k(c.key))) << c.key << " is written although unchanged";
        // Removes what the first assignment wrote; otherwise the key would still be there and the
        // checks below would pass without a second write.
        f.defaults->remove(k(c.key));
        // An observer that reads the store when the change is announced finds the new value.
        bool storedWhenAnnounced = false;
        // A functor connected without a receiver object runs directly inside the emission, so it
        // sees the store exactly as it is at that moment. It filters by field because one
        // assignment may announce others too.
        const auto connection = QObject::connect(&s, &AppState::changed, [&](Field field) {
            if (field == c.field)
                storedWhenAnnounced = f.defaults->contains(k(c.key));
        });
        EXPECT_EQ(f.changes(c.field, [&] { c.changed(s); }), 1) << c.key;
        // The functor refers to locals of this loop pass, which are destroyed before the fixture
        // and its state, so it must not stay connected.
        QObject::disconnect(connection);
        EXPECT_TRUE(storedWhenAnnounced) << c.key << " is announced before it is stored";
        EXPECT_TRUE(f.defaults->contains(k(c.key))) << c.key;
    }
}

// Normal form means that the interests contain neither the primary profile nor custom, and that
// the section order keeps the first of repeated entries and drops empty ones. Loading and
// setProfilePreferences both apply it; setStoredProfilePreferences does not.
TEST(AppStatePreferences, ProfileIsHeldNormalised)
{
    StateFixture f;
    // On loading, version 0 becomes 1. Of the three interests, developer goes because it is the
    // primary profile and custom goes as well, which leaves gaming. The four sections shrink to
    // two.
    Json stored = {{"schemaVersion", 0}, {"primaryProfile", "developer"},
                   {"interests", {"developer", "custom", "gaming"}},
                   {"customSectionOrder", {"Duplikate", "", "Duplikate", "Übersicht"}}};
    f.defaults->setData(k("drovenkel.profilePreferences"), QByteArray::fromStdString(stored.dump()));
    AppState& s = f.make();
    EXPECT_EQ(s.profilePreferences().schemaVersion, 1);
    EXPECT_EQ(s.profilePreferences().interests, QSet<UserProfileID>{UserProfileID::gaming});
    EXPECT_EQ(s.profilePreferences().customSectionOrder, (QStringList{QStringLiteral("Duplikate"), QStringLiteral("Übersicht")}));

    // Through the profile: normalised and written.
    UserProfilePreferences raw;
    raw.schemaVersion = 9;
    raw.primaryProfile = UserProfileID::gaming;
    // Gaming is the primary profile here and custom is never kept, so only administrator remains.
    raw.interests = {UserProfileID::gaming, UserProfileID::custom, UserProfileID::administrator};
    s.setProfilePreferences(raw);
    EXPECT_EQ(s.profilePreferences().interests, QSet<UserProfileID>{UserProfileID::administrator});
    // Decodes the stored bytes to show that the normalised profile was written and not the raw
    // one.
    const auto written = decodeDocument<UserProfilePreferences>(*f.defaults->dataValue(k("drovenkel.profilePreferences")));
    EXPECT_EQ(written, s.profilePreferences());

    // Directly: stored as given, nothing written.
    f.defaults->remove(k("drovenkel.profilePreferences"));
    // The key was removed just before, so its absence afterwards proves that this setter does not
    // write. The value keeps version 9 and all three interests.
    s.setStoredProfilePreferences(raw);
    EXPECT_EQ(s.storedProfilePreferences(), raw);
    EXPECT_FALSE(f.defaults->contains(k("drovenkel.profilePreferences")));
}

// The language rule runs on every assignment: the platform list follows the code and the
// knowledge objects are reloaded for it, each time; a newer reload replaces the older one.
TEST(AppStatePreferences, LanguageChoiceSetsThePlatformListAndReloadsKnowledge)
{
    // The callback shares ownership of the list and the mutex, so a reload that runs late on
    // another thread still has valid objects to write to.
    auto locales = std::make_shared<std::vector<QString>>();
    auto mutex = std::make_shared<std::mutex>();
    StateFixture f;
    f.defaults->setString(k("drovenkel.language"), QStringLiteral("en"));
    // Must be installed before make(), because the start already triggers the first reload, here
    // for the stored code en.
    f.services.reloadKnowledge = [locales, mutex](const QLocale& l) {
        std::lock_guard lock(*mutex);
        locales->push_back(l.name());
    };
    AppState& s = f.make();
    EXPECT_EQ(f.defaults->stringListValue(k("AppleLanguages")), QStringList{QStringLiteral("en")});
    ASSERT_TRUE(settle());
    ASSERT_EQ(locales->size(), 1u);
    EXPECT_EQ(locales->back(), QLocale(QStringLiteral("en")).name());

    // Keeping the handle lets the test ask the old task about its cancellation after the state has
    // replaced it.
    const auto firstTask = s.knowledgeReloadTask();
    ASSERT_TRUE(firstTask);
    s.setLanguageCode(QStringLiteral("en")); // unchanged, yet the rule runs again
    // The first reload has already delivered its locale, yet the state still marks its task as
    // cancelled when a new one takes its place.
    EXPECT_TRUE(firstTask->isCancelled());
    EXPECT_NE(s.knowledgeReloadTask(), firstTask);
    ASSERT_TRUE(settle());
    EXPECT_EQ(locales->size(), 2u);

    // Puts the list in place by hand, so that its removal by the empty code is certain to be
    // visible.
    f.defaults->setStringList(k("AppleLanguages"), {QStringLiteral("en")});
    s.setLanguageCode(QString());
    EXPECT_FALSE(f.defaults->contains(k("AppleLanguages")));
    EXPECT_EQ(f.defaults->stringValue(k("drovenkel.language")), QString());
    ASSERT_TRUE(settle());
    ASSERT_EQ(locales->size(), 3u);
    // Without a chosen code the reload receives the locale that is now the default of the process.
    EXPECT_EQ(locales->back(), QLocale().name());
}

TEST(AppStatePreferences, TheOfferedLanguagesAreThoseTheResourcesCarry)
{
    // The comparison includes the order: de comes before en.
    EXPECT_EQ(AppState::availableLanguageCodes(), (QStringList{QStringLiteral("de"), QStringLiteral("en")}));
}

TEST(AppStatePreferences, ChangingTheLoginItemSettingDropsTheCollectedServices)
{
    StateFixture f;
    AppState& s = f.make();
    // Gives the state a result to lose. Assigning the login item its present value must keep it;
    // only a real change drops it, and that is announced once.
    s.setSystemServices(SystemServicesResult{});
    s.setLoginItemEnabled(false); // unchanged
    EXPECT_TRUE(s.systemServices());
    EXPECT_EQ(f.changes(Field::systemServices, [&] { s.setLoginItemEnabled(true); }), 1);
    EXPECT_FALSE(s.systemServices());

    EXPECT_EQ(f.changes(Field::loginItemStatusHint, [&] { s.setLoginItemStatusHint(QStringLiteral("loginItem.requiresApproval")); }), 1);
    // The same hint a second time is no change, so nothing is announced.
    EXPECT_EQ(f.changes(Field::loginItemStatusHint, [&] { s.setLoginItemStatusHint(QStringLiteral("loginItem.requiresApproval")); }), 0);
}

TEST(AppStatePreferences, SwitchingTheSearchIndexOffEmptiesResultsAndDeletesTheIndex)
{
    // Atomic and shared, because the deletion may run on another thread and the callback needs a
    // counter that outlives its own call.
    auto deletions = std::make_shared<std::atomic<int>>(0);
    StateFixture f;
    f.services.deleteSearchIndex = [deletions] { ++*deletions; };
    AppState& s = f.make();
    s.setSearchResults({FSNode::create(QUrl::fromLocalFile(QStringLiteral("/a")), QStringLiteral("a"), false, 1, {}, {})});

    s.setPersistentSearchIndexEnabled(true);
    // Waits before checking for zero, so that a deletion started by mistake would have been
    // counted by now.
    ASSERT_TRUE(settle());
    EXPECT_EQ(s.searchResults().size(), 1u);
    EXPECT_EQ(*deletions, 0);

    // The results are empty as soon as the setter returns, whereas the deletion is checked only
    // after settle().
    EXPECT_EQ(f.changes(Field::searchResults, [&] { s.setPersistentSearchIndexEnabled(false); }), 1);
    EXPECT_TRUE(s.searchResults().empty());
    ASSERT_TRUE(settle());
    EXPECT_EQ(*deletions, 1);
}

// The user's favourites are their own data: a stored list that cannot be read is kept aside
// when the next change writes the list, instead of being overwritten.
TEST(AppStatePreferences, UnreadableFavouritesAreSetAsideBeforeTheNextWrite)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("settings.json"));
    {
        // The inner block ends this store before the fixture opens another one on the same path.
        SettingsStore store(path);
        store.setData(k("drovenkel.favorites"), R"([{"id":"broken"}])");
    }
    StateFixture f;
    // Replaces the fixture's own store before make(), so the state loads from the file with the
    // broken entry.
    f.defaults = std::make_unique<SettingsStore>(path);
    AppState& s = f.make();
    EXPECT_TRUE(s.favorites().empty());
    s.addFavorite({newUuid(), FavoriteTarget::storageSource(QStringLiteral("xcode")), QStringLiteral("Xcode"), {}, false});

    // Reads the file while the state is still alive, so both the new list and the copy set aside
    // must have reached the disk within addFavorite.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QJsonObject all = QJsonDocument::fromJson(file.readAll()).object();
    bool keptAside = false;
    // Only the beginning of the key is fixed, so the keys are searched by prefix.
    for (auto it = all.begin(); it != all.end(); ++it)
        keptAside |= it.key().startsWith(QStringLiteral("drovenkel.favorites.unreadable-"));
    EXPECT_TRUE(keptAside);
    ASSERT_EQ(s.favorites().size(), 1u);
    // The regular key now holds a readable list with just the new favourite.
    EXPECT_EQ(AppState::loadFavorites(*f.defaults), s.favorites());
}

TEST(AppStatePreferences, DefaultLocaleFollowsTheChosenLanguage)
{
    // The default locale belongs to the whole process. It is kept here and restored after the
    // inner block has destroyed the state, so that the chosen language does not carry over into
    // later tests.
    const QLocale previous;
    {
        StateFixture f;
        f.defaults->setString(QStringLiteral("drovenkel.language"), QStringLiteral("de"));
        AppState& s = f.make();
        EXPECT_EQ(QLocale().language(), QLocale::German);
        // 1,200,000 bytes divided by 1,000,000 gives 1.2, shown with two decimals and the German
        // comma.
        EXPECT_EQ(L10n::byteCount(1200000), QStringLiteral("1,20 MB"));

        // Observers of the change already see the new locale.
        QString seen;
        // Formats during the announcement itself, so the setter has to switch the default locale
        // before it emits the signal.
        QObject::connect(&s, &AppState::changed, [&](AppState::Field field) {
            if (field == AppState::Field::languageCode)
                seen = L10n::byteCount(1200000);
        });
        s.setLanguageCode(QStringLiteral("en"));
        // Has to be checked before the next assignment, which calls the observer again and
        // overwrites the text.
        EXPECT_EQ(seen, QStringLiteral("1.20 MB"));
        EXPECT_EQ(QLocale().language(), QLocale::English);
        s.setLanguageCode(QString());
        // An empty code leads to what shownLocale makes of the system's locale, which need not be
        // that locale itself.
        EXPECT_EQ(QLocale().name(), L10n::shownLocale(QLocale::system()).name()) << "the system's language as shown";
    }
    QLocale::setDefault(previous);
}
