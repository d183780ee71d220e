/*
 * Runs the dashboard widget over fixture browsers and checks its rows, cards, open row, label
 * formats and widths. A test adjusts a StateFixture, calls make() for the AppState, fills that
 * through BrowserScreens::scannedBrowsers, and then builds the view or window that reads it. The
 * first two tests build the view directly and call rebuild() where they need fresh rows. The two
 * layout tests reach it through MainWindow and navigation, because the widths they measure come
 * from the window and the pane around the view.
 */
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/browser/BrowserDashboardView.h"
#include "ui/browser/BrowserInlineDetails.h"
#include "ui/gallery/BrowserScreens.h"
#include "ui/design/StatCard.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"
#include "FixtureHome.h"

#include <QAbstractButton>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

// The dashboard over four browsers: rows largest first, one open row at a time, the two byte
// figures lead to the clean-up screen and the others do nothing.
TEST(BrowserDashboardView, RowsCardsAndTheOneOpenRow)
{
    LanguageScope en("en");
    StateFixture f;
    f.defaults->setString(QStringLiteral("drovenkel.language"), QStringLiteral("en"));
    // One of the four fixture browsers counts as running, which gives the running figure its
    // expected value of 1.
    f.services.isBrowserRunning = [](const BrowserEntry& e) { return e.name == QLatin1String("Firefox"); };
    AppState& s = f.make();
    BrowserScreens::scannedBrowsers(s);
    BrowserDashboardView view(s);
    ASSERT_EQ(view.content(), BrowserScreenModel::Content::entries);
    EXPECT_EQ(view.rowOrder(), (QStringList{QStringLiteral("com.google.Chrome"), QStringLiteral("org.mozilla.firefox"),
                                            QStringLiteral("com.vivaldi.Vivaldi"), QStringLiteral("org.example.niche")}));
    // The running figure is an optional that has no value at first, so the test waits for it
    // before it rebuilds and compares.
    ASSERT_TRUE(waitUntil([&] { return view.figures().running.has_value(); }));
    view.rebuild();
    EXPECT_EQ(view.figures().running, 1);

    const auto cards = view.cards();
    ASSERT_EQ(cards.size(), 7);
    int actionable = 0;
    for (auto* c : cards)
        actionable += c->isActionable() ? 1 : 0;
    EXPECT_EQ(actionable, 2);
    // The click changes the selected section, so the loop stops after the first card that can be
    // clicked.
    for (auto* c : cards)
        if (c->isActionable()) {
            c->click();
            EXPECT_EQ(s.selectedSection(), AppSection::browser);
            break;
        }

    // The explicit rebuild() after a click makes the checks independent of when the view would
    // refresh itself. Buttons are looked up again by browser ID instead of being held across a
    // rebuild.
    view.detailsButton(QStringLiteral("org.mozilla.firefox"))->click();
    view.rebuild();
    EXPECT_EQ(view.expandedBrowserID(), QStringLiteral("org.mozilla.firefox"));
    ASSERT_NE(view.inlineDetails(), nullptr);
    EXPECT_EQ(view.inlineDetails()->selectedTab(), BrowserScreenModel::Tab::overview);
    // Firefox is still open here, so opening Chrome has to close it. The second click on Chrome's
    // own button then closes that row, and the details widget goes with it.
    view.detailsButton(QStringLiteral("com.google.Chrome"))->click();
    view.rebuild();
    EXPECT_EQ(view.expandedBrowserID(), QStringLiteral("com.google.Chrome"));
    view.detailsButton(QStringLiteral("com.google.Chrome"))->click();
    view.rebuild();
    EXPECT_FALSE(view.expandedBrowserID());
    EXPECT_EQ(view.inlineDetails(), nullptr);

    // The build kind is a service set before make(), so this case needs a fixture of its own. Its
    // state has the same scanned browsers, yet the sandbox content wins over them.
    StateFixture store;
    store.services.isDirectBuild = false;
    AppState& st = store.make();
    BrowserScreens::scannedBrowsers(st);
    EXPECT_EQ(BrowserDashboardView(st).content(), BrowserScreenModel::Content::sandbox);
}

// Names read from browser, project and mail files are shown as plain text on every screen of
// this group: no label that shows such a name may interpret it as markup.
TEST(BrowserDashboardView, NamesFromFilesArePlainText)
{
    StateFixture f;
    AppState& s = f.make();
    BrowserScreens::scannedBrowsers(s);
    std::vector<BrowserEntry> entries = s.browserEntries();
    entries[0].name = QStringLiteral("<b>Chr</b>ome");
    s.setBrowserEntries(entries);
    BrowserDashboardView dashboard(s);
    BrowserInlineDetails details(entries.front(), false);
    // Counts the labels that were really checked. Without it the test would pass if no label
    // showed the changed name at all.
    int checked = 0;
    const auto checkLabels = [&checked](QWidget& w, const char* where) {
        for (auto* label : w.findChildren<QLabel*>()) {
            // The bracket from the changed name picks out the labels to check; the others may have
            // another text format.
            if (label->text().contains(QLatin1Char('<'))) {
                ++checked;
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << where << ": " << label->text().toStdString();
            }
        }
    };
    checkLabels(dashboard, "dashboard");
    for (const auto tab : {BrowserScreenModel::Tab::overview, BrowserScreenModel::Tab::profiles, BrowserScreenModel::Tab::extensions, BrowserScreenModel::Tab::storage}) {
        details.selectTab(tab);
        checkLabels(details, "details");
    }
    EXPECT_GE(checked, 3); // the default and largest browser's cards and the name fact
}

// At the smallest window the dashboard fits the pane's width, a row open at any tab included:
// the pane scrolls down, never sideways.
TEST(BrowserDashboardView, FitsTheSmallestWindowWithARowOpen)
{
    ScreenRegistry::registerBuiltScreens();
    // Two pairs rather than all four combinations: German at the standard size and English at the
    // largest.
    for (const auto& [language, textSize] : {std::pair{"de", DKTextSize::standard}, std::pair{"en", DKTextSize::extraLarge}}) {
        LanguageScope scope(language);
        StateFixture f;
        f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
        AppState& s = f.make();
        // Set before the window is built, because building MainWindow applies the chosen text size
        // to the design system.
        s.setTextSize(textSize);
        BrowserScreens::scannedBrowsers(s);
        MainWindow w(s);
        w.resize(960, 640);
        w.show();
        s.navigate(NavigationTarget::fromSection(AppSection::browserDashboard), NavigationSource::sidebar);
        auto* view = shownScreen<BrowserDashboardView>(w);
        ASSERT_NE(view, nullptr);
        QScrollArea* pane = nullptr;
        // Climbs from the view to the nearest enclosing scroll area, the one that would have to
        // scroll sideways.
        for (QWidget* up = view; up && !pane; up = up->parentWidget())
            pane = qobject_cast<QScrollArea*>(up);
        ASSERT_NE(pane, nullptr);
        const auto sideways = [&](const char* what) {
            // Handling one layout event can post another, so the queue is run twice before
            // measuring.
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            // A hidden scroll bar alone does not prove that the content fits, so the content's
            // width is compared with the viewport as well.
            EXPECT_FALSE(pane->horizontalScrollBar()->isVisible()) << language << " " << what;
            EXPECT_LE(pane->widget()->width(), pane->viewport()->width()) << language << " " << what;
        };
        sideways("closed");
        ASSERT_NE(view->detailsButton(QStringLiteral("com.google.Chrome")), nullptr);
        view->detailsButton(QStringLiteral("com.google.Chrome"))->click();
        QCoreApplication::processEvents();
        for (int tab = 0; tab < 4; ++tab) {
            ASSERT_NE(view->inlineDetails(), nullptr);
            // The cast relies on the four tabs having the values 0 to 3.
            view->inlineDetails()->selectTab(static_cast<BrowserScreenModel::Tab>(tab));
            sideways(tab == 0 ? "tab0" : tab == 1 ? "tab1" : tab == 2 ? "tab2" : "tab3");
        }
    }
}

// The figure cards give their lines the card's whole width and never part a size from its unit
// ("2.98 / GB"), in the smallest and the default window, at the standard and the largest text
// size, in German and English; a caption or a third line wraps between whole words.
TEST(BrowserDashboardView, CardsKeepEveryFigureOnOneLineAndUseTheirWidth)
{
    ScreenRegistry::registerBuiltScreens();
    for (const char* language : {"de", "en"})
        for (const DKTextSize textSize : {DKTextSize::standard, DKTextSize::extraLarge})
            for (const QSize size : {MainWindow::kMinimumSize, MainWindow::kDefaultSize}) {
                const std::string where = std::string(language) + " " + rawValue(textSize).toStdString() + " "
                                          + std::to_string(size.width());
                LanguageScope scope(language);
                StateFixture f;
                f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
                AppState& s = f.make();
                s.setTextSize(textSize);
                BrowserScreens::scannedBrowsers(s);
                MainWindow w(s);
                w.resize(size);
                w.show();
                s.navigate(NavigationTarget::fromSection(AppSection::browserDashboard), NavigationSource::sidebar);
                auto* view = shownScreen<BrowserDashboardView>(w);
                ASSERT_NE(view, nullptr) << where;
                ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
                for (int i = 0; i < 3; ++i)
                    QCoreApplication::processEvents();
                const auto cards = view->cards();
                ASSERT_EQ(cards.size(), 7) << where;
                for (StatCard* card : cards) {
                    // A card of width 0 would make the width check below empty: the bound would be
                    // 0 - 28 - 1 = -29, which no label can miss.
                    ASSERT_GT(card->width(), 0) << where;
                    for (QLabel* label : card->findChildren<QLabel*>()) {
                        const QString shown = label->text();
                        // The no-break space becomes a plain one so that the text can equal
                        // valueText(). The measurements use the unchanged text, where that space
                        // holds a number and its unit together.
                        const QString text = QString(shown).replace(QChar(0x00A0), QLatin1Char(' '));
                        const std::string what = where + " " + text.toStdString();
                        const QFontMetrics metrics(label->font());
                        const int room = label->contentsRect().width();
                        // The label may lose 14 pixels on each side and one more: in a card 200
                        // wide it needs at least 171.
                        EXPECT_GE(room, card->width() - 2 * 14 - 1) << what << ": the line spans the card";
                        // Splits at plain spaces only, so a figure joined to its unit by a
                        // no-break space is measured as one word.
                        for (const QString& word : shown.split(QLatin1Char(' '), Qt::SkipEmptyParts))
                            EXPECT_LE(metrics.horizontalAdvance(word), room) << what;
                        if (text == card->valueText()) {
                            // In a rectangle 100000 wide nothing wraps, which gives the height of
                            // one line. The same text laid out in the label's real width must be
                            // just as high.
                            const int oneLine = metrics.boundingRect(QRect(0, 0, 100000, 100000), Qt::TextWordWrap, shown).height();
                            EXPECT_EQ(metrics.boundingRect(QRect(0, 0, room, 100000), Qt::TextWordWrap, shown).height(), oneLine)
                                << what << ": the figure on one line";
                        }
                    }
                }
            }
}
