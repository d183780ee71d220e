/*
 * Drives the first-run flow, the appearance choices and the local help, first through their plain
 * models and then through the widgets that show them. The view tests build an AppState from a
 * StateFixture, act through buttons, setters or the search field, and read the outcome from the
 * view, the state or the stored defaults. A rebuild after a theme change and the loading of
 * knowledge objects finish later, so those tests wait with waitUntil before they look. The source
 * of knowledge objects does not belong to a fixture, so the test that replaces it also clears it.
 */
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/help/HelpSearch.h"
#include "ui/help/LocalHelpView.h"
#include "ui/shared/AppearanceSelectionModel.h"
#include "ui/shared/AppearanceSelectionView.h"
#include "ui/onboarding/OnboardingFlow.h"
#include "ui/onboarding/OnboardingView.h"
#include "ui/shared/KnowledgeObjectsLoader.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtConcurrent/QtConcurrentRun>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

TEST(OnboardingFlow, SkipOnlyFirstFinishOnlyLastOneStepAtATime)
{
    // A new flow stands on step 0, where back means skip: it reports completed but leaves the step
    // at 0, so the same flow can still go forward afterwards.
    OnboardingFlow flow;
    EXPECT_EQ(flow.backTitleKey(), QStringLiteral("Überspringen"));
    EXPECT_EQ(flow.back(), OnboardingFlow::Outcome::completed); // skip
    EXPECT_EQ(flow.currentStep(), 0);
    EXPECT_EQ(flow.forward(), OnboardingFlow::Outcome::moved);
    EXPECT_EQ(flow.backTitleKey(), QStringLiteral("Zurück"));
    EXPECT_EQ(flow.back(), OnboardingFlow::Outcome::moved);
    EXPECT_EQ(flow.currentStep(), 0);
    // The title is read before each move, so steps 0 to 4 are checked to say Weiter, and the fifth
    // move ends on step 5, the last one.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(flow.forwardTitleKey(), QStringLiteral("Weiter"));
        flow.forward();
    }
    EXPECT_EQ(flow.currentStep(), 5);
    EXPECT_EQ(flow.forwardTitleKey(), QStringLiteral("Los geht's"));
    // Finishing does not run past the end: the step stays 5.
    EXPECT_EQ(flow.forward(), OnboardingFlow::Outcome::completed);
    EXPECT_EQ(flow.currentStep(), 5);
}

TEST(OnboardingView, ButtonsCompleteOrMoveAndAThemeChangeRebuildsOnTheSameStep)
{
    StateFixture f;
    // The button text compared below is German, so the language is stored before make() builds the
    // state.
    f.defaults->setString(QStringLiteral("drovenkel.language"), QStringLiteral("de"));
    AppState& s = f.make();
    // Both views count into this one variable: the skip in the first makes it 1, the finish in the
    // second makes it 2.
    int completed = 0;
    OnboardingView view(s, [&] { ++completed; });
    view.backButton()->click(); // "Überspringen"
    EXPECT_EQ(completed, 1);

    OnboardingView flow(s, [&] { ++completed; });
    for (int i = 0; i < 4; ++i)
        flow.forwardButton()->click();
    EXPECT_EQ(flow.currentStep(), 4);
    EXPECT_TRUE(flow.page()->isCompact());
    // The rebuild need not happen inside the setter, so the count is taken before the theme
    // changes and waited on afterwards.
    const int builds = flow.builds();
    s.setVisualTheme(DKThemeID::ocean);
    ASSERT_TRUE(waitUntil([&] { return flow.builds() > builds; }));
    EXPECT_EQ(flow.currentStep(), 4);
    EXPECT_EQ(s.defaults().stringValue(QStringLiteral("drovenkel.visualTheme")), QStringLiteral("ocean"));
    flow.backButton()->click();
    EXPECT_EQ(flow.currentStep(), 3);
    EXPECT_FALSE(flow.page()->isCompact());
    // The step is 3 here, so two clicks reach step 5, where the button changes its text and the
    // next click completes.
    flow.forwardButton()->click();
    flow.forwardButton()->click();
    EXPECT_EQ(flow.forwardButton()->text(), QStringLiteral("Los geht's"));
    flow.forwardButton()->click();
    EXPECT_EQ(completed, 2);
    EXPECT_FALSE(s.hasCompletedOnboarding()); // the flow stores nothing; the presenter does
}

TEST(OnboardingView, ThePermissionsPageNamesReadAccessToTheChosenFolder)
{
    EXPECT_EQ(OnboardingStepView::accessCardTitleKey(true), QStringLiteral("onboarding.permissions.readAccess.title"));
    EXPECT_EQ(OnboardingStepView::accessCardTitleKey(false), QStringLiteral("onboarding.permissions.sandbox.title"));
    StateFixture f;
    AppState& s = f.make();
    OnboardingView flow(s, [] {});
    // Two moves from step 0 lead to step 2, the page that holds the access card.
    flow.goForward();
    flow.goForward();
    ASSERT_NE(flow.page()->accessCard(), nullptr);
}

TEST(AppearanceSelection, ChoicesAreStoredAtOnceInTheOrderOfTheTable)
{
    namespace M = AppearanceSelectionModel;
    const auto themes = M::options(M::Row::theme);
    // An assert, because front() and back() below need a list that is not empty.
    ASSERT_EQ(themes.size(), 14u);
    EXPECT_EQ(themes.front().labelKey, QStringLiteral("theme.standard"));
    EXPECT_EQ(themes.back().labelKey, QStringLiteral("theme.kupfer"));
    EXPECT_EQ(M::options(M::Row::appearance).front().labelKey, QStringLiteral("system"));
    EXPECT_EQ(M::options(M::Row::textSize).back().labelKey, QStringLiteral("font.size.extraLarge"));

    StateFixture f;
    AppState& s = f.make();
    // There is no separate apply step: the choice must be in the defaults as soon as choose()
    // returns, and currentRawValue must agree with it.
    M::choose(M::Row::appearance, QStringLiteral("dark"), s);
    EXPECT_EQ(s.defaults().stringValue(QStringLiteral("drovenkel.appearance")), QStringLiteral("dark"));
    EXPECT_EQ(M::currentRawValue(M::Row::appearance, s), QStringLiteral("dark"));

    // The two parts take 100 + 200 = 300. A width of 400 leaves room for both side by side, while
    // exactly 300 is not enough and stacks them.
    EXPECT_EQ(M::arrangement(400, 100, 200), M::Arrangement::sideBySide);
    EXPECT_EQ(M::arrangement(300, 100, 200), M::Arrangement::stacked);
    EXPECT_EQ(M::spacing(true).stack, 10);
    EXPECT_EQ(M::spacing(true).previewInset, 10);
    EXPECT_EQ(M::spacing(false).stack, 14);
    EXPECT_EQ(M::spacing(false).previewInset, 12);

    AppearanceSelectionView view(s, true);
    // The same row goes from 80 to 900, so this also shows that a stacked row finds its way back
    // to side by side.
    for (AppearanceRow* row : view.rows()) {
        row->arrangeFor(80);
        EXPECT_EQ(row->arrangement(), M::Arrangement::stacked);
        row->arrangeFor(900);
        EXPECT_EQ(row->arrangement(), M::Arrangement::sideBySide);
    }
    // The view was built with true, so it must use the 10 of spacing(true) and not the 14 of
    // spacing(false).
    EXPECT_EQ(view.stackSpacing(), 10);
    // Picked by position, so the assert below confirms that it is the theme row before its menu is
    // checked.
    const auto theme = view.rows()[1];
    ASSERT_EQ(theme->row(), M::Row::theme);
    EXPECT_TRUE(theme->showsMenu());
    EXPECT_EQ(theme->optionTexts().size(), 14);
}

TEST(HelpSearch, TheExamplesOfTheQuestionsAndTheJumpTargets)
{
    // Outer spaces and case do not count, and German and English words both lead to a question
    // (Direkt, direct). One fitting word is not enough for a longer query: Time finds the backups
    // question, time machine backup finds nothing. A query of white space alone gives all five
    // questions in their order.
    const std::pair<const char*, std::vector<HelpFAQ>> cases[] = {
        {"  scan  ", {HelpFAQ::firstAnalysis}},
        {"NETWORK", {HelpFAQ::privacy, HelpFAQ::backups}},
        {"daten", {HelpFAQ::privacy}},
        {"Backups", {}},
        {"time machine backup", {}},
        {"Time", {HelpFAQ::backups}},
        {"snap", {HelpFAQ::backups}},
        {"Direkt", {HelpFAQ::variants}},
        {"direct", {HelpFAQ::variants}},
        {" \n ", {HelpFAQ::firstAnalysis, HelpFAQ::privacy, HelpFAQ::removal, HelpFAQ::backups, HelpFAQ::variants}},
    };
    for (const auto& [query, expected] : cases)
        EXPECT_EQ(HelpSearch::matchingFAQs(QString::fromUtf8(query)), expected) << query;

    KnowledgeObject o;
    o.displayName = QStringLiteral("Café");
    o.whyExists = QStringLiteral("Only here: Zwischenspeicher");
    EXPECT_TRUE(HelpSearch::matches(o, QStringLiteral("zwischenspeicher")));
    EXPECT_TRUE(HelpSearch::matches(o, QStringLiteral("CAFÉ")));
    EXPECT_FALSE(HelpSearch::matches(o, QStringLiteral("cafe"))); // accents count
    EXPECT_TRUE(HelpSearch::matches(o, QStringLiteral("cafe\u0301"))); // canonically equivalent

    // The browser ID comes first, yet the target is development, so the first entry does not
    // decide by itself.
    o.relatedSourceIDs = {QStringLiteral("org.example.browser"), QStringLiteral("npm")};
    EXPECT_EQ(HelpSearch::target(o), (NavigationTarget{HubID::development, std::nullopt, std::nullopt}));
    o.relatedSourceIDs = {QStringLiteral("org.example.browser")};
    EXPECT_EQ(HelpSearch::target(o), NavigationTarget::fromSection(AppSection::browserDashboard));
    // IDs are compared with case: the capital B makes this an unknown source, which falls back to
    // storage just as an empty list does.
    o.relatedSourceIDs = {QStringLiteral("org.example.Browser")};
    EXPECT_EQ(HelpSearch::target(o), (NavigationTarget{HubID::storage, std::nullopt, std::nullopt}));
    o.relatedSourceIDs = {};
    EXPECT_EQ(HelpSearch::target(o), (NavigationTarget{HubID::storage, std::nullopt, std::nullopt}));
}

TEST(LocalHelpView, TakesThePreparedQueryOnceFiltersAndJumpsClosingTheHelp)
{
    LanguageScope en("en");
    KnowledgeObject cache;
    cache.id = QStringLiteral("npm.cache");
    cache.displayName = QStringLiteral("npm cache");
    cache.whyExists = QStringLiteral("snapshots of packages");
    // The object is captured by value in both lambdas, since the task runs on a pool thread and
    // may start after the outer one has returned.
    KnowledgeObjectsLoader::setSource([cache] { return QtConcurrent::run([cache] { return std::vector<KnowledgeObject>{cache}; }); });
    StateFixture f;
    AppState& s = f.make();
    // Set before the view is built, because the view takes the query over, spaces included, and
    // clears it in the state.
    s.setHelpQuery(QStringLiteral(" APFS "));
    s.setIsHelpPresented(true);
    LocalHelpView help(s);
    help.show();
    EXPECT_FALSE(s.helpQuery());
    EXPECT_EQ(help.searchField()->text(), QStringLiteral(" APFS "));
    EXPECT_EQ(help.visibleFAQs(), std::vector<HelpFAQ>{HelpFAQ::backups});
    EXPECT_FALSE(help.showsNoResults()); // a matching question is a result, though no object matches
    ASSERT_TRUE(waitUntil([&] { return help.hasObjects(); }));
    EXPECT_FALSE(help.showsNoResults());
    // Only a question matches: no heading of explained areas over no rows.
    EXPECT_TRUE(help.visibleObjectIDs().empty());
    EXPECT_FALSE(help.showsKnowledgeHeading());
    help.searchField()->setText(QStringLiteral(" quux "));
    EXPECT_TRUE(help.visibleFAQs().empty());
    EXPECT_TRUE(help.showsNoResults());
    EXPECT_TRUE(help.noResultsText().contains(QStringLiteral(" quux "))); // as typed

    help.searchField()->setText(QStringLiteral("snap"));
    EXPECT_EQ(help.visibleObjectIDs(), std::vector<QString>{QStringLiteral("npm.cache")}); // only whyExists matched
    EXPECT_FALSE(help.showsNoResults());
    EXPECT_TRUE(help.showsKnowledgeHeading());

    // Opening a second question closes the first, as expandedFAQ holds a single value.
    help.toggle(HelpFAQ::removal);
    help.toggle(HelpFAQ::privacy);
    EXPECT_EQ(help.expandedFAQ(), HelpFAQ::privacy);

    // A jump does two things, both checked below: it selects the section and takes back the
    // presented flag that was set to true above.
    help.jump(HelpSearch::target(HelpFAQ::removal));
    EXPECT_EQ(s.selectedSection(), AppSection::cleanupHistory);
    EXPECT_FALSE(s.isHelpPresented());
    // Clears the source set above, so that later tests in the same process do not get this test's
    // object.
    KnowledgeObjectsLoader::setSource({});
}
