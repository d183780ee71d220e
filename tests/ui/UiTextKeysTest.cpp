/*
 * Checks that the translation keys the screens put together at run time have a text in both the
 * German and the English table. Two tests collect keys from enumerations and from the models' key
 * functions and look each one up. The third draws the screens themselves and records, through an
 * observer, the keys that were looked up without success. That observer and the default locale
 * outlive a single test, so the third test resets both at its end.
 */
#include "UiTestSupport.h"
#include "analysis/backups/BackupEnums.h"
#include "analysis/vm/VMDetailPresentation.h"
#include "analysis/vm/VMEnums.h"
#include "analysis/vm/VMOverviewPresentation.h"
#include "core/AppPermissionEntry.h"
#include "export/ExportFormat.h"
#include "l10n/L10n.h"
#include "platform/SourceStatus.h"
#include "state/AppStateTestSupport.h"
#include "state/HubID.h"
#include "ui/apps/AppPrivacyModel.h"
#include "ui/design/LabelHelpers.h"
#include "ui/design/UiText.h"
#include "ui/help/HelpSearch.h"
#include "ui/shared/AppearanceSelectionModel.h"
#include "ui/shared/ProfileSelectionModel.h"
#include "ui/settings/SettingsModel.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/shell/SidebarModel.h"

#include <QFile>
#include <QSet>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// A key counts as present when it has a plain text or when both plural forms exist. The counts 1
// and 2 stand for the singular and plural that German and English distinguish; one form alone is
// not enough.
bool hasText(const L10nBundle& b, const QString& key)
{
    return b.text(key) || (b.text(L10n::pluralKey(key, 1)) && b.text(L10n::pluralKey(key, 2)));
}

// Every text of a language's table, so a text already translated and looked up once more
// (as the placeholder does) is not taken for a missing key.
QSet<QString> tableTexts(const QString& language)
{
    QSet<QString> texts;
    const L10nBundle b = L10n::bundle(QLocale(language));
    for (const QString& path : L10n::tableFiles(language)) {
        QFile f(path);
        // A file that does not open adds nothing, so a text of it that is looked up once more
        // would be reported as missing.
        if (!f.open(QIODevice::ReadOnly))
            continue;
        const StringsTable t = StringsTable::parse(f.readAll());
        // The values are collected and not the keys, because the observer receives the translated
        // text when a caller looks it up a second time.
        for (auto it = t.entries().begin(); it != t.entries().end(); ++it)
            texts.insert(it.value());
    }
    return texts;
}

} // namespace

// The keys the screens build from enumerations have texts in both tables.
TEST(UiTextKeys, KeysBuiltFromEnumerationsHaveTexts)
{
    QStringList keys;
    for (const AppSection s : allCases<AppSection>())
        keys << rawValue(s);
    for (const HubID h : allCases<HubID>())
        keys << hubTitleKey(h);
    for (const RiskLevel r : allCases<RiskLevel>())
        keys << localizationKey(r);
    // The cases are written out here, so a new recoverability has to be added to this list to be
    // covered.
    for (const auto r : {KnowledgeRecoverability::regenerates, KnowledgeRecoverability::redownloadable,
                         KnowledgeRecoverability::restorable, KnowledgeRecoverability::userOwned, KnowledgeRecoverability::unknown})
        keys << localizationKey(r);
    for (const auto c : {KnowledgeConfidence::verified, KnowledgeConfidence::strong, KnowledgeConfidence::heuristic,
                         KnowledgeConfidence::unknown})
        keys << localizationKey(c);
    using K = ScanPhase::Kind;
    // The two flags follow from the kind: idle gives false and false, complete gives false and
    // true, and the four kinds between them give true and false. This covers the title key for
    // each stage of a scan.
    for (const K k : {K::idle, K::scanning, K::mapping, K::analyzing, K::cancelling, K::complete}) {
        keys << ScanPhase(k).description();
        keys << SidebarModel::scanButton(k, k != K::idle && k != K::complete, k == K::complete).titleKey;
    }
    keys << QStringLiteral("cleanup.outcome.moved") << QStringLiteral("cleanup.outcome.failed") << QStringLiteral("scan.progress.files");
    for (const char* language : {"de", "en"}) {
        const L10nBundle b = L10n::bundle(QLocale(QString::fromLatin1(language)));
        // An expectation that does not stop the test lets one run name all missing keys of both
        // languages.
        for (const QString& k : keys)
            EXPECT_TRUE(hasText(b, k)) << language << " lacks " << k.toStdString();
    }
}

// Keys a screen puts together from an id or a case: every case that can reach a screen, also
// those no picture of the screenshot program happens to show (the first-run flow once showed
// "profile.administrator.description" for every profile but the standard one).
TEST(UiTextKeys, KeysBuiltFromIdsHaveTexts)
{
    QStringList keys;
    for (const UserProfileID p : allCases<UserProfileID>())
        keys << ProfileSelectionModel::nameKey(p) << ProfileSelectionModel::descriptionKey(p);
    for (const SettingsCategory c : allCases<SettingsCategory>())
        keys << SettingsModel::categoryKey(c);
    for (const AppPrivacyCategory c : allCases<AppPrivacyCategory>())
        keys << AppPrivacyModel::categoryKey(c);
    for (const HelpFAQ faq : allCases<HelpFAQ>())
        keys << HelpSearch::questionKey(faq) << HelpSearch::answerKey(faq);
    using Row = AppearanceSelectionModel::Row;
    // Each row contributes its own label and the labels of its options, since both appear on the
    // screen.
    for (const Row row : {Row::appearance, Row::theme, Row::font, Row::textSize}) {
        keys << AppearanceSelectionModel::rowLabelKey(row);
        for (const auto& option : AppearanceSelectionModel::options(row))
            keys << option.labelKey;
    }
    for (const BackupType t : allCases<BackupType>())
        keys << localizationKey(t);
    for (const BackupMedium m : allCases<BackupMedium>())
        keys << localizationKey(m);
    for (const ExportFormat f : allCases<ExportFormat>())
        keys << descriptionKey(f);
    using K = SourceStatus::Kind;
    // The key is asked for each kind with the other two fields left empty.
    for (const K k : {K::available, K::notOnThisSystem, K::accessDenied, K::toolMissing, K::timedOut, K::failed})
        keys << SourceStatus{k, {}, {}}.kindKey();
    // The machine screens name their values by the case's raw value.
    const auto family = [&keys](const char* prefix, const auto& cases) {
        // Prefix and raw value are joined without a separator, which is why each prefix below ends
        // in a dot.
        for (const auto c : cases)
            keys << QString::fromLatin1(prefix) + rawValue(c);
    };
    family("vm.classification.", allCases<VMClassification>());
    family("vm.evidence.", allCases<VMFactQuality>());
    family("vm.state.", allCases<VMState>());
    family("vm.location.", allCases<VMStorageLocation>());
    family("vm.reference.", allCases<VMReferenceStatus>());
    family("vm.resource.", allCases<VMResourceKind>());
    family("vm.network.", allCases<VMNetworkMode>());
    family("vm.notice.", allCases<VMDetailNotice>());
    family("vm.filter.", allCases<VMOverviewFilter>());
    for (const char* language : {"de", "en"}) {
        const L10nBundle b = L10n::bundle(QLocale(QString::fromLatin1(language)));
        for (const QString& k : keys)
            EXPECT_TRUE(hasText(b, k)) << language << " lacks " << k.toStdString();
    }
}

// Every picture of the screenshot program, in both languages, and every section of the window:
// no key the program looks up on the way is missing from the table. One test per language, so
// the two halves run side by side.
class UiTextKeysOnScreen : public ::testing::TestWithParam<const char*> {};

TEST_P(UiTextKeysOnScreen, NoScreenLooksUpAKeyWithoutText)
{
    ScreenRegistry::registerBuiltScreens();
    const char* language = GetParam();
    // The set is built before the observer is installed, because the observer consults it on each
    // call.
    const QSet<QString> texts = tableTexts(QString::fromLatin1(language));
    QSet<QString> missing;
    // The callback holds references to two local sets, so it must not stay installed after this
    // test returns. A set also keeps a key that many screens miss down to one entry.
    UiText::setMissingKeyObserver([&](const QString& key) {
        if (!texts.contains(key))
            missing.insert(key);
    });
    for (const auto& shot : ScreenRegistry::screenshots()) {
        StateFixture f;
        // Both settings are stored before the state is made, because the state applies the stored
        // language at that moment.
        f.defaults->setString(QStringLiteral("drovenkel.language"), QString::fromLatin1(language));
        f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
        AppState& s = f.make();
        shot.fixture(s);
        if (shot.target)
            s.navigate(*shot.target, NavigationSource::programmatic);
        MainWindow window(s);
        if (shot.gallery) {
            // A gallery is drawn in a host widget of the window's default size, so that its layout
            // gets the room it would have in the window.
            QWidget host;
            auto* layout = new QVBoxLayout(&host);
            layout->addWidget(shot.gallery(s, &host));
            host.resize(MainWindow::kDefaultSize);
            // Grabbing renders the widget into a pixmap without showing it, so texts looked up
            // during layout and painting are reached too.
            host.grab();
        } else {
            window.grab();
            // The walk through the sections is repeated for each shot that has no gallery, because
            // its fixture fills the state differently and a section can look up other keys with
            // other data.
            for (const AppSection section : allCases<AppSection>())
                s.navigate(NavigationTarget::fromSection(section), NavigationSource::sidebar);
        }
    }
    // Removes the callback before the sets it refers to go out of scope.
    UiText::setMissingKeyObserver({});
    QStringList list(missing.begin(), missing.end());
    // A QSet has no fixed order; sorting keeps the failure message the same from run to run.
    list.sort();
    EXPECT_TRUE(list.isEmpty()) << language << ": " << list.join(QStringLiteral(", ")).toStdString();
    // The default locale belongs to the whole process, so the language of this run must not reach
    // the tests after it.
    QLocale::setDefault(QLocale::c());
}

// The language becomes the suffix of the test name, so each half can be selected on its own by a
// filter ending in /de or /en.
INSTANTIATE_TEST_SUITE_P(Languages, UiTextKeysOnScreen, ::testing::Values("de", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });
