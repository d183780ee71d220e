/*
 * The tests set a language in one of three ways, through a LanguageScope, a stored setting or
 * setLanguageCode() on a running state, and then read back the texts that result. Those texts come
 * from sidebar rows, visible labels, Qt's save panel, the log's list model and the state itself.
 * Settings go into the fixture's defaults before make() builds the state, and a window is built on
 * that state afterwards. Where a switch reaches the screen with some delay, the check is polled
 * with waitUntil instead of being made once.
 */
#include "UiTestSupport.h"
#include "state/AppStateTestSupport.h"
#include "ui/gallery/ScreenGalleries.h"
#include "ui/shell/DetailView.h"
#include "ui/shell/MainWindow.h"
#include "ui/registry/ScreenRegistry.h"
#include "ui/shell/SidebarView.h"
#include "ui/design/ExportSavePanel.h"
#include "ui/settings/DiagnosticLogView.h"
#include "ui/shell/QtTranslations.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {
// Reads the first sidebar row, whatever it is. Without rows it gives an empty string, so the
// comparison in the test fails instead of front() being called on an empty list.
QString overviewRow(MainWindow& w)
{
    const auto& rows = w.sidebar()->rows();
    return rows.empty() ? QString() : rows.front()->text();
}

// Matches a label's whole text, not a part of it, and counts it only while it is visible, so the
// window has to be shown first. Pending events are handled before the search, which lets waitUntil
// call this repeatedly and see the updates a language switch has queued.
bool showsLabel(MainWindow& w, const QString& text)
{
    QCoreApplication::processEvents();
    for (const QLabel* label : w.detail()->findChildren<QLabel*>())
        if (label->isVisible() && label->text() == text)
            return true;
    return false;
}
} // namespace

// The window speaks the language chosen before it was built: the stored choice of an earlier
// run, whatever the locale was before the state was made, and the language a test runs in.
TEST(WindowLanguage, AWindowBuiltAfterTheChoiceSpeaksTheChosenLanguage)
{
    struct Case {
        const char* stored;
        const char* before;
        const char* expected;
    };
    // The stored language and the one before it differ in both cases, so a window that kept the
    // earlier locale would show the wrong text: "de" stored over "en" has to give "Übersicht".
    const Case cases[] = {{"de", "en", "Übersicht"}, {"en", "de", "Overview"}};
    for (const auto& c : cases) {
        LanguageScope outer(c.before);
        StateFixture f;
        f.defaults->setString(QStringLiteral("drovenkel.language"), QString::fromLatin1(c.stored));
        f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
        AppState& s = f.make();
        MainWindow w(s);
        EXPECT_EQ(overviewRow(w), QString::fromUtf8(c.expected)) << c.stored;
    }
    // No language is stored here, which leaves the scope's language to decide.
    for (const char* scoped : {"de", "en"}) {
        LanguageScope scope(scoped);
        StateFixture f;
        f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
        AppState& s = f.make();
        MainWindow w(s);
        // The std::string makes this a comparison of characters; two const char* would be compared
        // by address.
        EXPECT_EQ(overviewRow(w), QString::fromUtf8(scoped == std::string("de") ? "Übersicht" : "Overview")) << scoped;
        EXPECT_EQ(s.languageCode(), QString::fromLatin1(scoped));
    }
}

// Recommendations and changes made in German follow a switch to English at once, without a new
// scan: on screen and in the state that exports read.
TEST(WindowLanguage, ComputedResultsFollowASwitchOfTheLanguage)
{
    LanguageScope de("de");
    ScreenRegistry::registerBuiltScreens();
    StateFixture f;
    f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
    AppState& s = f.make();
    // The results are filled in while the language is still German, so the switch below has to
    // change results that already exist.
    ScreenGalleries::scannedHome(s);
    MainWindow w(s);
    w.resize(MainWindow::kDefaultSize);
    w.show();
    s.navigate(NavigationTarget::fromSection(AppSection::recommendations), NavigationSource::sidebar);
    ASSERT_TRUE(waitUntil([&] { return showsLabel(w, QStringLiteral("npm-Cache")); }));

    s.setLanguageCode(QStringLiteral("en"));
    ASSERT_TRUE(waitUntil([&] { return showsLabel(w, QStringLiteral("npm cache")); }));
    // The German name must be gone, not merely joined by the English one.
    EXPECT_FALSE(showsLabel(w, QStringLiteral("npm-Cache")));
    // Asserted because the next line dereferences the summary.
    ASSERT_TRUE(s.currentChangeSummary());
    EXPECT_EQ(s.currentChangeSummary()->records[0].objectDisplayName, QStringLiteral("Docker images & volumes"));

    s.setLanguageCode(QStringLiteral("de"));
    ASSERT_TRUE(waitUntil([&] { return showsLabel(w, QStringLiteral("npm-Cache")); }));
}

namespace {
// The texts of Qt's own save panel as the window opens it: its "Look in" label and its cancel button.
std::pair<QString, QString> savePanelTexts(MainWindow& w)
{
    showExportSavePanel(QStringLiteral("drovenkel-bericht.csv"), &w, [](std::optional<QString>) {});
    auto* panel = w.findChild<QFileDialog*>();
    // The empty pair matches no expected text, so a panel that was not found fails the caller's
    // checks.
    if (!panel)
        return {};
    // This is the object name the label has inside Qt's widget-based file dialog.
    const auto* lookIn = panel->findChild<QLabel*>(QStringLiteral("lookInLabel"));
    const auto* buttons = panel->findChild<QDialogButtonBox*>();
    const QString cancel = buttons && buttons->button(QDialogButtonBox::Cancel) ? buttons->button(QDialogButtonBox::Cancel)->text() : QString();
    const std::pair<QString, QString> texts{lookIn ? lookIn->text() : QString(), cancel};
    panel->reject();
    // Deleted at once, after its texts were copied, so that the next call's findChild finds the
    // new panel and not this one with the previous language's texts.
    delete panel;
    return texts;
}
} // namespace

// Qt's own dialogs speak the window's language and follow a switch of it.
TEST(WindowLanguage, QtsOwnDialogsSpeakTheWindowsLanguage)
{
    StateFixture f;
    f.defaults->setString(QStringLiteral("drovenkel.language"), QStringLiteral("de"));
    f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
    AppState& s = f.make();
    MainWindow w(s);
    w.show();
    struct Case {
        const char* language;
        const char* lookIn;
        const char* cancel;
    };
    // The third case goes back to German, so the switch is tested in both directions.
    const Case cases[] = {{"de", "Suchen in:", "&Abbrechen"}, {"en", "Look in:", "&Cancel"}, {"de", "Suchen in:", "&Abbrechen"}};
    for (const Case& c : cases) {
        s.setLanguageCode(QString::fromLatin1(c.language));
        auto [lookIn, cancel] = savePanelTexts(w);
        EXPECT_EQ(lookIn, QString::fromUtf8(c.lookIn)) << c.language;
        // The mnemonic marker is dropped on both sides, so "&Abbrechen" and "Abbrechen" count as
        // equal.
        EXPECT_EQ(cancel.remove(QLatin1Char('&')), QString::fromUtf8(c.cancel).remove(QLatin1Char('&'))) << c.language;
    }
}

// Without Qt's translation files the German window works on, with Qt's dialogs in English.
TEST(WindowLanguage, WithoutQtsTranslationsItsDialogsStayEnglish)
{
    StateFixture f;
    f.defaults->setString(QStringLiteral("drovenkel.language"), QStringLiteral("de"));
    AppState& s = f.make();
    QTemporaryDir empty;
    QtTranslations missing(s, nullptr, empty.path());
    EXPECT_EQ(missing.installedLanguage(), QString());
    // Going through English makes the following "de" a real change of language, not a repeat of
    // the current one.
    s.setLanguageCode(QStringLiteral("en"));
    s.setLanguageCode(QStringLiteral("de"));
    EXPECT_EQ(missing.installedLanguage(), QString());
    // The same state with the default folder does get German, which ties the empty result above to
    // the folder and not to the chosen language.
    QtTranslations installed(s);
    EXPECT_EQ(installed.installedLanguage(), QStringLiteral("de")) << "Qt's translations are installed with the program's packages";
}

// The diagnostic log shows an event's message and its details as stored, the same in every
// language, also after the language changed while the log is on screen.
TEST(WindowLanguage, TheDiagnosticLogShowsEventsAsStoredInEveryLanguage)
{
    ScreenRegistry::registerBuiltScreens();
    StateFixture f;
    f.defaults->setString(QStringLiteral("drovenkel.language"), QStringLiteral("en"));
    f.defaults->setBool(QStringLiteral("drovenkel.onboardingComplete"), true);
    AppState& s = f.make();
    DiagnosticEvent e;
    e.id = QUuid::createUuid();
    // A German message in a window that starts in English: a text that followed the language would
    // show up as a difference.
    e.message = QStringLiteral("Phase 4 Gruppe 2 – Alle Tiefenanalysen");
    e.component = QStringLiteral("ScanCoordinator");
    e.timestamp = Date::now();
    e.context = {{QStringLiteral("app_reste"), QStringLiteral("0")}, {QStringLiteral("junk_kategorien"), QStringLiteral("3")},
                 {QStringLiteral("phasen"), QStringLiteral("7")}};
    s.setDiagnosticEvents({e});
    MainWindow w(s);
    w.resize(MainWindow::kDefaultSize);
    w.show();
    s.navigate(NavigationTarget::fromSection(AppSection::diagnostics), NavigationSource::sidebar);
    // One event was stored, so only a list with exactly one row counts. Until such a list exists
    // the result is an empty pair, which differs from the expected one and keeps waitUntil
    // polling.
    const auto shownRow = [&w]() -> std::pair<QString, QString> {
        QCoreApplication::processEvents();
        for (auto* view : w.detail()->findChildren<DiagnosticLogView*>())
            if (auto* list = view->findChild<QListView*>(); list && list->model() && list->model()->rowCount() == 1) {
                const QModelIndex row = list->model()->index(0, 0);
                return {row.data().toString(), row.data(DiagnosticEventListModel::ContextRole).toString()};
            }
        return {};
    };
    struct Case {
        const char* language;
        const char* message;
        const char* details;
    };
    const Case cases[] = {
        {"en", "Phase 4 Gruppe 2 – Alle Tiefenanalysen", "app_reste=0 junk_kategorien=3 phasen=7"},
        {"de", "Phase 4 Gruppe 2 – Alle Tiefenanalysen", "app_reste=0 junk_kategorien=3 phasen=7"},
    };
    for (const Case& c : cases) {
        s.setLanguageCode(QString::fromLatin1(c.language));
        // The message holds an en dash, several bytes in UTF-8, which fromLatin1 would turn into
        // separate characters.
        const std::pair<QString, QString> expected{QString::fromUtf8(c.message), QString::fromUtf8(c.details)};
        EXPECT_TRUE(waitUntil([&] { return shownRow() == expected; })) << c.language << ": " << shownRow().second.toStdString();
    }
    EXPECT_EQ(s.diagnosticEvents().front().context.firstKey(), QStringLiteral("app_reste")) << "the stored keys stay";
}
