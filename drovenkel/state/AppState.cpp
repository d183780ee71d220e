/*
 * Loads the application's preferences from the settings store, writes changed ones back, and
 * computes the values derived from scan results and navigation. The constructor fills the
 * preference members directly, so loading them announces nothing. Later assignments through the
 * header's assign templates run afterChange before changed is emitted; that step counts result
 * generations and keeps dependent fields in step. The seen-insights count is shared by afterChange
 * and navigationDidChange, which both act only while the storage history is selected. A language
 * change goes through applyLanguageRule to reloadKnowledge, which works in the background and
 * returns to the main thread to retell the results.
 */
#include "state/AppState.h"

#include "analysis/files/SimilarImagesScanner.h"

#include "core/Capabilities.h"
#include "core/PreferenceRecord.h"
#include "core/SaturatingMath.h"
#include "platform/BuildInfo.h"
#include "platform/DiagnosticLog.h"
#include "platform/ResourceBundle.h"
#include "platform/SettingsStore.h"
#include "core/JsonCoding.h"
#include "knowledge/KnowledgeBase.h"
#include "l10n/L10nLanguage.h"
#include "state/ResultLanguage.h"

#include <QDir>
#include <QtGlobal>

namespace drovenkel {

namespace {

// These strings are the names under which values already lie in the settings store. Changing one
// leaves the old value unread, and the preference starts again from its default.
constexpr const char* kSeenInsightsKey = "drovenkel.seenInsightsCount";
constexpr const char* kProfileKey = "drovenkel.profilePreferences";
constexpr const char* kOnboardingKey = "drovenkel.onboardingComplete";
constexpr const char* kBetaKey = "drovenkel.betaChannel";
constexpr const char* kMenuBarKey = "drovenkel.menuBar";
constexpr const char* kQuitAlertKey = "drovenkel.agentQuitAlert";
constexpr const char* kLastMetricsKey = "drovenkel.lastScanMetrics";
constexpr const char* kFavoritesKey = "drovenkel.favorites";
constexpr const char* kObservedFoldersPreference = "drovenkel.observedFolders";
constexpr const char* kSearchIndexKey = "drovenkel.persistentSearchIndex";
constexpr const char* kAppearanceKey = "drovenkel.appearance";
constexpr const char* kThemeKey = "drovenkel.visualTheme";
constexpr const char* kFontKey = "drovenkel.fontFamily";
constexpr const char* kTextSizeKey = "drovenkel.textSize";
constexpr const char* kLanguageKey = "drovenkel.language";
// Not one of the application's own names: macOS reads this list to choose the language of an
// application, so it must be spelled exactly like this.
constexpr const char* kAppleLanguagesKey = "AppleLanguages";

QString key(const char* k) { return QString::fromLatin1(k); }

// Preference records are JSON data in the default coding: compact, dates as seconds since 2001.
template <typename T>
std::optional<T> readData(const SettingsStore& defaults, const char* k)
{
    // A missing record and one that cannot be decoded both come back as nothing, so the caller
    // applies the same default to either.
    const auto data = defaults.dataValue(key(k));
    if (!data)
        return std::nullopt;
    try {
        // Must stay in scope until decoding is done. In this coding a date stored as 0 is the
        // start of 2001, and 86400 is one day later.
        ScopedDateCoding coding(DateCoding::secondsSince2001);
        return decodeDocument<T>(*data);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// A list of records read one record at a time: a record that cannot be read is left out
// (and logged) instead of taking the whole list with it.
template <typename T>
std::vector<T> readRecordList(const SettingsStore& defaults, const char* k)
{
    const auto data = defaults.dataValue(key(k));
    if (!data)
        return {};
    // Parsing runs with exceptions turned off: broken text gives a discarded value, which is not
    // an array and so takes the fallback below.
    const Json list = Json::parse(data->constData(), data->constData() + data->size(), nullptr, false);
    // Data that is not a list gets one attempt as a whole; when that fails too, the result is an
    // empty list.
    if (!list.is_array())
        return readData<std::vector<T>>(defaults, k).value_or(std::vector<T>{});
    ScopedDateCoding coding(DateCoding::secondsSince2001);
    std::vector<T> out;
    qsizetype skipped = 0;
    // With three stored records of which the second cannot be decoded, the result holds the first
    // and third in their order, skipped is 1, and a single warning is logged for the whole list.
    for (const Json& element : list) {
        try {
            out.push_back(decode<T>(element));
        } catch (const std::exception&) {
            ++skipped;
        }
    }
    if (skipped > 0)
        DiagnosticLog::shared().warning(QStringLiteral("Unlesbare Einträge einer Einstellung übergangen"),
                                        QStringLiteral("AppState"),
                                        {{QStringLiteral("key"), key(k)}, {QStringLiteral("count"), QString::number(skipped)}});
    return out;
}

// For switches that are on until the user turns them off. Only a value stored with the type Bool
// counts: a missing value, the number 0 or the text "false" all give true.
bool boolOrTrue(const SettingsStore& defaults, const char* k)
{
    const QVariant v = defaults.value(key(k));
    return v.typeId() == QMetaType::Bool ? v.toBool() : true;
}

AppState::AppearancePreference readAppearance(const SettingsStore& defaults)
{
    QString stored = defaults.stringValue(key(kAppearanceKey)).value_or(QString());
    // Earlier versions stored the German names.
    if (stored == QLatin1String("Hell")) stored = QStringLiteral("light");
    else if (stored == QLatin1String("Dunkel")) stored = QStringLiteral("dark");
    else if (stored == QLatin1String("System")) stored = QStringLiteral("system");
    // Nothing stored, or a text that matches no case, means following the system. A German name is
    // only translated in memory here; the stored text changes with the next
    // setAppearancePreference.
    return enumFromRaw<AppState::AppearancePreference>(stored).value_or(AppState::AppearancePreference::system);
}

} // namespace

// ---------------------------------------------------------------- construction

AppState::AppState(SettingsStore& defaults, AppServices services, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_services(std::move(services))
{
    // The coordinator is a child object of the state, so Qt deletes it together with the state.
    m_navigation = new NavigationCoordinator(NavigationTarget::fromSection(AppSection::overview),
                                             NavigationContext::defaultFor(NavigationSource::initial), 100, this);

    m_storedProfilePreferences = loadProfilePreferences(defaults);
    m_favorites = loadFavorites(defaults);
    m_observedFolders = loadObservedFolders(defaults);
    m_lastScanMetrics = readData<ScanRunMetrics>(defaults, kLastMetricsKey);
    m_hasCompletedOnboarding = defaults.boolValue(key(kOnboardingKey)).value_or(false);
    m_isBetaChannelEnabled = defaults.boolValue(key(kBetaKey)).value_or(false);
    m_menuBarEnabled = defaults.boolValue(key(kMenuBarKey)).value_or(false);
    m_agentQuitAlertEnabled = boolOrTrue(defaults, kQuitAlertKey);
    m_scanSchedule = loadScanSchedule(defaults);
    m_isPersistentSearchIndexEnabled = boolOrTrue(defaults, kSearchIndexKey);
    m_appearancePreference = readAppearance(defaults);
    m_visualTheme = enumFromRaw<DKThemeID>(defaults.stringValue(key(kThemeKey)).value_or(QString()))
                        .value_or(DKThemeID::standard);
    m_fontFamily = enumFromRaw<DKFontFamily>(defaults.stringValue(key(kFontKey)).value_or(QString()))
                       .value_or(DKFontFamily::brand);
    m_textSize = enumFromRaw<DKTextSize>(defaults.stringValue(key(kTextSizeKey)).value_or(QString()))
                     .value_or(DKTextSize::standard);
    // The default locale is set before any screen can ask the new state for a value, so numbers
    // are formatted in the chosen language from the start.
    m_languageCode = storedLanguageCode(defaults);
    QLocale::setDefault(localeForLanguage(m_languageCode));
    // Brings the system's language list into line with the stored choice at every start, by the
    // same rule as applyLanguageRule. For the system's language the entry is removed rather than
    // emptied, so that the user's system-wide order applies.
    if (m_languageCode.isEmpty())
        m_defaults.remove(key(kAppleLanguagesKey));
    else
        m_defaults.setStringList(key(kAppleLanguagesKey), {m_languageCode});
    m_seenInsightsCount = defaults.integerValue(key(kSeenInsightsKey)).value_or(0);
    // Comes last because it starts background work whose answer is delivered to this object.
    reloadKnowledge(m_languageCode);
}

AppState::~AppState()
{
    // Running work must not write into a state that is gone.
    for (const auto* task : {&m_scanTask, &m_searchTask, &m_mailAnalysisTask, &m_iosBackupAnalysisTask,
                             &m_backupScanTask, &m_appUpdateTask, &m_vmAnalysisTask, &m_knowledgeReloadTask})
        if (*task)
            (*task)->cancel();
}

// A missing or unreadable profile gives the default one. A stored one is normalised just as
// setProfilePreferences does before writing, so both ways lead to the same form.
UserProfilePreferences AppState::loadProfilePreferences(const SettingsStore& defaults)
{
    auto stored = readData<UserProfilePreferences>(defaults, kProfileKey);
    if (!stored)
        return UserProfilePreferences::defaultProfile();
    stored->normalize();
    return *stored;
}

std::vector<FavoriteItem> AppState::loadFavorites(const SettingsStore& defaults)
{
    auto list = readRecordList<FavoriteItem>(defaults, kFavoritesKey);
    // Section favourites of known screens become navigation favourites.
    for (auto& f : list) {
        // Only section targets are converted. One whose text matches no known section is kept as
        // it is, so the favourite is not lost. The conversion happens in memory and reaches the
        // store with the next persistFavorites.
        if (f.target.kind != FavoriteTarget::Kind::section)
            continue;
        if (const auto section = enumFromRaw<AppSection>(f.target.text))
            f.target = FavoriteTarget::navigation(NavigationTarget::fromSection(*section));
    }
    return list;
}

std::vector<ObservedFolder> AppState::loadObservedFolders(const SettingsStore& defaults)
{
    return readRecordList<ObservedFolder>(defaults, kObservedFoldersPreference);
}

// ---------------------------------------------------------------- field setters

#define DROVENKEL_SILENT_SETTER(T, name, Name, init) \
    void AppState::set##Name(T value) { assignSilent(Field::name, m_##name, std::move(value)); }
#define DROVENKEL_NOTIFY_SETTER(T, name, Name, init) \
    void AppState::set##Name(T value) { assignNotify(Field::name, m_##name, std::move(value)); }
// Expands to one setter for each field of the list. The header expands the same list into the
// enum, the accessors and the members, so a field added there gets all of them at once. Both kinds
// of setter run afterChange even for an equal value; they differ only in whether that value is
// announced.
DROVENKEL_APP_STATE_FIELDS(DROVENKEL_SILENT_SETTER, DROVENKEL_NOTIFY_SETTER)
#undef DROVENKEL_SILENT_SETTER
#undef DROVENKEL_NOTIFY_SETTER

void AppState::afterChange(Field field)
{
    // An assignment of an equal value counts too, since it is still a write. Only the removal of
    // moved items, made under this flag, leaves the generation as it was.
    if (!m_takingOutMoved)
        ++m_resultsGenerations[field];
    if (field == Field::historicalSnapshots2)
        ++m_historicalSnapshotsWrites;
    // A new tree is a new walk: what moved before it is not in it, and its index follows it.
    if (field == Field::scanRootNode && m_scanRootNode && m_scanRootNode->id() != m_movedSinceTree) {
        // Compared by id: assigning the same tree again keeps the record of what was moved, and so
        // does setting no tree at all. The id is noted before the record is emptied, so an
        // observer that assigns this tree again does not empty it a second time.
        m_movedSinceTree = m_scanRootNode->id();
        setMovedSinceScan({});
    }
    if (field != Field::currentInsights)
        return;
    // While the history screen is shown, the seen count follows the insights shown.
    if (selectedSection() != AppSection::storageHistory)
        return;
    // Here the count follows in both directions: with 5 seen and 3 insights now shown it drops to
    // 3, so two further insights later count as new. navigationDidChange only ever raises it.
    const auto n = static_cast<qint64>(m_currentInsights.size());
    if (m_seenInsightsCount != n) {
        m_seenInsightsCount = n;
        Q_EMIT changed(Field::seenInsightsCount);
    }
    m_defaults.setInteger(key(kSeenInsightsKey), n);
}

// ---------------------------------------------------------------- preferences

void AppState::writePreferenceData(const char* k, const Json& json)
{
    // Writes the compact text that readData expects. Dates are already numbers at this point, so
    // the caller must have set the date coding while it encoded the value.
    m_defaults.setData(key(k), QByteArray::fromStdString(json.dump()));
}

void AppState::setSeenInsightsCount(qint64 v)
{
    // assignStoring receives a copy of v, so the store step may still read v. Setters that move
    // their argument must read the member instead, which is already assigned when the store step
    // runs.
    assignStoring(Field::seenInsightsCount, m_seenInsightsCount, v,
                  [&] { m_defaults.setInteger(key(kSeenInsightsKey), v); });
}

// Changes only the profile in memory, so the next start reads the stored record again.
void AppState::setStoredProfilePreferences(UserProfilePreferences v)
{
    assignSilent(Field::storedProfilePreferences, m_storedProfilePreferences, std::move(v));
}

void AppState::setProfilePreferences(UserProfilePreferences v)
{
    // Normalised before the comparison, so a profile that differs only in form is not announced as
    // a change, and the stored record has the normal form.
    v.normalize();
    // A stored profile that cannot be read is set aside, not overwritten.
    assignStoring(Field::storedProfilePreferences, m_storedProfilePreferences, v,
                  [&] { PreferenceRecord::store(m_defaults, key(kProfileKey), v, QStringLiteral("AppState")); });
}

void AppState::setHasCompletedOnboarding(bool v)
{
    assignStoring(Field::hasCompletedOnboarding, m_hasCompletedOnboarding, v,
                  [&] { m_defaults.setBool(key(kOnboardingKey), v); });
}

void AppState::setIsBetaChannelEnabled(bool v)
{
    assignStoring(Field::isBetaChannelEnabled, m_isBetaChannelEnabled, v, [&] { m_defaults.setBool(key(kBetaKey), v); });
}

void AppState::setMenuBarEnabled(bool v)
{
    assignStoring(Field::menuBarEnabled, m_menuBarEnabled, v, [&] { m_defaults.setBool(key(kMenuBarKey), v); });
}

void AppState::setLoginItemEnabled(bool v)
{
    // An equal value must stop here, because going on would throw away the collected system
    // services for nothing. The switch itself is not written to the settings store and starts as
    // false in each session.
    if (m_loginItemEnabled == v)
        return;
    m_loginItemEnabled = v;
    Q_EMIT changed(Field::loginItemEnabled);
    // The next collection of the services adds or drops the application's own login item.
    setSystemServices(std::nullopt);
}

void AppState::setLoginItemStatusHint(std::optional<QString> v)
{
    assignSilent(Field::loginItemStatusHint, m_loginItemStatusHint, std::move(v));
}

void AppState::setAgentQuitAlertEnabled(bool v)
{
    assignStoring(Field::agentQuitAlertEnabled, m_agentQuitAlertEnabled, v,
                  [&] { m_defaults.setBool(key(kQuitAlertKey), v); });
}

void AppState::setScanSchedule(ScanSchedule v)
{
    assignStoring(Field::scanSchedule, m_scanSchedule, v, [&] { storeScanSchedule(m_defaults, v); });
}

void AppState::setLastScanMetrics(std::optional<ScanRunMetrics> v)
{
    assignStoring(Field::lastScanMetrics, m_lastScanMetrics, v, [&] {
        // Must be the coding readData uses, or the dates would come back shifted. It has to
        // outlive the encode call. Without metrics, JSON null is written and the key stays.
        ScopedDateCoding coding(DateCoding::secondsSince2001);
        writePreferenceData(kLastMetricsKey, v ? encode(*v) : Json(nullptr));
    });
}

void AppState::persistFavorites()
{
    // The user's own list: a stored list that cannot be read is set aside, not overwritten.
    PreferenceRecord::store(m_defaults, key(kFavoritesKey), m_favorites, QStringLiteral("AppState"));
}

void AppState::setFavorites(std::vector<FavoriteItem> v)
{
    // The list is moved into the member, so the store step reads m_favorites and not the emptied
    // argument.
    assignStoring(Field::favorites, m_favorites, std::move(v), [this] { persistFavorites(); });
}

void AppState::persistObservedFolders()
{
    storeObservedFolders(m_defaults, m_observedFolders);
}

void AppState::setObservedFolders(std::vector<ObservedFolder> v)
{
    // The last argument announces the list even when it equals the one before, unlike the other
    // stored preferences.
    assignStoring(Field::observedFolders, m_observedFolders, std::move(v), [this] { persistObservedFolders(); }, true);
}

void AppState::setPersistentSearchIndexEnabled(bool v)
{
    assignStoring(Field::isPersistentSearchIndexEnabled, m_isPersistentSearchIndexEnabled, v,
                  [&] { m_defaults.setBool(key(kSearchIndexKey), v); });
    if (v)
        return;
    // Runs on each call with false, also when the index was off already. Hits on screen go at
    // once, while the stored index is deleted in the background. The service is copied into the
    // task, so that work does not touch the state.
    setSearchResults({});
    if (auto remove = m_services.deleteSearchIndex)
        runInBackground(this, [remove] { remove(); return true; }, [](Outcome<bool>) {});
}

void AppState::setAppearancePreference(AppearancePreference v)
{
    // Stored as the case's raw text, which the constructor turns back into the value, as with
    // theme, font and text size. Changing a raw text makes stored choices fall back to the
    // default.
    assignStoring(Field::appearancePreference, m_appearancePreference, v,
                  [&] { m_defaults.setString(key(kAppearanceKey), rawValue(v)); });
}

void AppState::setVisualTheme(DKThemeID v)
{
    assignStoring(Field::visualTheme, m_visualTheme, v, [&] { m_defaults.setString(key(kThemeKey), rawValue(v)); });
}

void AppState::setFontFamily(DKFontFamily v)
{
    assignStoring(Field::fontFamily, m_fontFamily, v, [&] { m_defaults.setString(key(kFontKey), rawValue(v)); });
}

void AppState::setTextSize(DKTextSize v)
{
    assignStoring(Field::textSize, m_textSize, v, [&] { m_defaults.setString(key(kTextSizeKey), rawValue(v)); });
}

QLocale AppState::localeForLanguage(const QString& languageCode)
{
    return languageCode.isEmpty() ? L10n::shownLocale(QLocale::system()) : QLocale(languageCode);
}

QString AppState::storedLanguageCode(const SettingsStore& defaults)
{
    return defaults.stringValue(key(kLanguageKey)).value_or(QString());
}

void AppState::setLanguageCode(QString v)
{
    // Set before the change is announced, so that what observers redraw already uses it.
    QLocale::setDefault(localeForLanguage(v));
    // applyLanguageRule reads m_languageCode, since v has been moved away by then. It also runs
    // when the same language is chosen again, so the knowledge is reloaded in that case too.
    assignStoring(Field::languageCode, m_languageCode, std::move(v), [this] { applyLanguageRule(); });
}

void AppState::applyLanguageRule()
{
    // An empty code is stored as such and stands for the system's language. For "de" the code is
    // stored and the system's list becomes just "de".
    m_defaults.setString(key(kLanguageKey), m_languageCode);
    if (m_languageCode.isEmpty())
        m_defaults.remove(key(kAppleLanguagesKey));
    else
        m_defaults.setStringList(key(kAppleLanguagesKey), {m_languageCode});
    reloadKnowledge(m_languageCode);
}

void AppState::reloadKnowledge(const QString& languageCode)
{
    // Only the newest reload may retell the results. When "de" is followed at once by "fr", the
    // handle of the first is cancelled: it either never begins or its answer is dropped on the
    // main thread.
    if (m_knowledgeReloadTask)
        m_knowledgeReloadTask->cancel();
    const TaskHandle task = TaskHandle::create();
    // The handle goes into its slot before the work starts, so that the next reload and the
    // destructor can cancel it.
    setKnowledgeReloadTask(task);
    // Locale and service are taken here and captured by value, so the worker reads nothing from
    // the state.
    const QLocale locale = localeForLanguage(languageCode);
    auto reload = m_services.reloadKnowledge;
    runInBackground(
        this,
        [task, reload, locale] {
            // A reload that was replaced before it began does nothing.
            if (task.isCancelled())
                return false;
            if (reload)
                reload(locale);
            // The language's objects are built here, so that telling the results again on the
            // main thread only looks them up.
            KnowledgeBase::shared().allObjects(locale);
            return true;
        },
        [this, task, locale](Outcome<bool> out) {
            // A failed reload keeps the previous objects; the results follow the language anyway.
            if (task.isCancelled() || (out.ok() && !*out.value))
                return;
            // Runs on the main thread, where the results may be changed. The lookup uses the
            // captured locale, the one whose objects the worker has just built.
            ResultLanguage::retell(*this, [locale](const QString& id) { return KnowledgeBase::shared().object(id, locale); });
        });
}

QString AppState::appearanceRefreshKey() const
{
    // A change to any one of the four gives a different text, so comparing this one string is
    // enough to notice it.
    return QStringList{rawValue(m_appearancePreference), rawValue(m_visualTheme), rawValue(m_fontFamily),
                       rawValue(m_textSize)}
        .join(QLatin1Char(':'));
}

QStringList AppState::availableLanguageCodes()
{
    // Each folder in the built-in resources is one language. "Base" is a folder there but not a
    // language to choose, so it is taken out. If the resource folder is absent the list is empty.
    QStringList codes = QDir(QStringLiteral(":/l10n")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    codes.removeAll(QStringLiteral("Base"));
    codes.sort();
    return codes;
}

QString AppVersion::build()
{
    // Converted once and kept for the life of the process. An empty version is shown as a question
    // mark, so a screen never has a blank in its place.
    static const QString value = QString::fromLatin1(buildinfo::kVersion);
    return value.isEmpty() ? QStringLiteral("?") : value;
}

// ---------------------------------------------------------------- derived values

bool AppState::isScanning() const
{
    // A run id counts as scanning whatever the phase says, because a run can have reached the
    // complete phase while its last work still goes on.
    if (m_activeScanRunID)
        return true;
    return m_scanPhase.isInProgress();
}

bool AppState::isShowingCachedResults() const
{
    if (m_cacheDate)
        return true;
    // An earlier run's results stay on screen while a scan walks, and after one that failed
    // before it had its own; once a run has published (complete while its tail still runs)
    // they are no saved results.
    if (m_failedScan && m_scanPhase.kind() == ScanPhase::Kind::failed)
        return m_failedScan->keptEarlierResults;
    // During a walk with a date from an earlier scan this is true. During the very first scan
    // there is no date, and in the complete phase the results are the run's own, so both give
    // false.
    return isScanning() && m_lastScanDate.has_value() && m_scanPhase.kind() != ScanPhase::Kind::complete;
}

std::optional<Date> AppState::displayedScanDate() const
{
    // A cache date goes first, in line with isShowingCachedResults, which it also decides on its
    // own.
    return m_cacheDate ? m_cacheDate : m_lastScanDate;
}

DeveloperAccounting AppState::developerAccounting() const
{
    return DeveloperAccounting::build(projectFinds(), storageSources());
}

std::vector<SkippedDirectory> AppState::visibleSkippedDirectories() const
{
    std::vector<SkippedDirectory> out;
    // Only these three reasons are shown to the user; directories skipped for another reason are
    // left out. The order of the scan is kept.
    for (const auto& d : m_skippedDirectories)
        if (d.reason == SkipReason::permissionDenied || d.reason == SkipReason::fileUnavailable
            || d.reason == SkipReason::unknown)
            out.push_back(d);
    return out;
}

std::vector<SkippedDirectory> AppState::permissionDeniedDirectories() const
{
    std::vector<SkippedDirectory> out;
    for (const auto& d : visibleSkippedDirectories())
        if (d.reason == SkipReason::permissionDenied)
            out.push_back(d);
    return out;
}

qint64 AppState::usedDiskSpace() const
{
    // With a capacity of 500 and 200 available the result is 300. If the capacity is still 0 while
    // 200 are available, the difference of -200 becomes 0, so no screen shows a negative size.
    const qint64 used = saturatingSubtract(m_totalDiskCapacity, m_availableDiskSpace);
    return used > 0 ? used : 0;
}

NavigationTarget AppState::currentNavigationTarget() const { return m_navigation->current().target; }

// Worked out from the navigation on each call and not stored, so it cannot disagree with the
// current target after going back or forward.
AppSection AppState::selectedSection() const { return currentNavigationTarget().appSection(); }

bool AppState::hasScanResult() const { return m_lastScanDate.has_value() && m_lastScanRoot.has_value(); }

qint64 AppState::reclaimableBytes() const
{
    // Low-priority recommendations do not count: 3 GB at high and 2 GB at low priority give 3 GB.
    // The addition stops at the largest number instead of wrapping round to a negative one.
    qint64 sum = 0;
    for (const auto& r : m_recommendations)
        if (r.priority() != RecommendationPriority::low)
            sum = saturatingAdd(sum, r.size());
    return sum;
}

// ---------------------------------------------------------------- navigation and help

void AppState::navigate(const NavigationTarget& target, NavigationSource source,
                        std::optional<NavigationContext> context)
{
    NavigationContext c = context ? *context : NavigationContext::defaultFor(source);
    // The source argument wins over the one inside a given context, so the two cannot contradict
    // each other.
    c.source = source;
    // The follow-up step runs only when the coordinator reports a move. Going back and forward
    // keep to the same rule.
    if (m_navigation->navigate(target, c))
        navigationDidChange();
}

void AppState::goBack()
{
    if (m_navigation->back())
        navigationDidChange();
}

void AppState::goForward()
{
    if (m_navigation->forward())
        navigationDidChange();
}

void AppState::navigationDidChange()
{
    if (selectedSection() != AppSection::storageHistory)
        return;
    const auto n = static_cast<qint64>(m_currentInsights.size());
    // Opening the history marks the insights as seen, but never lowers the count: 2 seen of 5
    // becomes 5, while 5 seen with 3 present stays 5 until afterChange adjusts it.
    if (m_seenInsightsCount < n) {
        m_seenInsightsCount = n;
        Q_EMIT changed(Field::seenInsightsCount);
        m_defaults.setInteger(key(kSeenInsightsKey), n);
    }
}

void AppState::presentHelp(std::optional<QString> query)
{
    // The query is set first, so that whoever reacts to the help being presented already finds it.
    // Passing none clears the query of an earlier call.
    setHelpQuery(std::move(query));
    setIsHelpPresented(true);
}

void AppState::logInfo(const QString& message, const LogContext& context)
{
    if (m_services.logInfo)
        m_services.logInfo(message, QStringLiteral("AppState"), context);
}

// ---------------------------------------------------------------- notices about the program's own files

void AppState::collectStorageNotices()
{
    auto taken = StorageNotices::take();
    if (taken.empty())
        return;
    // Appended, so notices not yet dismissed stay in front of the new ones. The member is changed
    // directly here and in dismissStorageNotices, without afterChange, so its results generation
    // does not grow.
    m_storageNotices.insert(m_storageNotices.end(), taken.begin(), taken.end());
    Q_EMIT changed(Field::storageNotices);
}

void AppState::dismissStorageNotices()
{
    // With nothing to dismiss, no change is announced and observers do not redraw.
    if (m_storageNotices.empty())
        return;
    m_storageNotices.clear();
    Q_EMIT changed(Field::storageNotices);
}

} // namespace drovenkel
