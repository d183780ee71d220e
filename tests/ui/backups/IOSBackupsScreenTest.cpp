/*
 * Checks the device-backups screen at two levels: the model's functions with tables of inputs and
 * expected answers, and the view over an AppState filled with prepared data. A view test first
 * replaces the services it needs on the fixture, then calls make(), fills the state, and builds
 * the view last. Searches and removals go through those replaced services, so the tests decide
 * when a search ends and which items a cleanup refuses. The removal's question is answered by a
 * confirmer set on the button class, which has to be cleared again before the locals it refers to
 * are gone.
 */
#include "UiTestSupport.h"
#include "core/OnDemandAnalysisError.h"
#include "l10n/L10n.h"
#include "state/AppStateTestSupport.h"
#include "ui/backups/IOSBackupScreens.h"
#include "ui/backups/IOSBackupsScreenModel.h"
#include "ui/backups/IOSBackupsView.h"
#include "ui/design/CleanupActionButton.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/FocusRing.h"
#include "ui/design/PathActions.h"
#include "ui/design/UiText.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>
#include <limits>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Builds an entry from what a case wants to vary. Version and type stay empty unless given, and
// the size is passed on unchecked, so negative and very large values can be tried.
IOSBackupEntry device(const QString& path, qint64 size, std::optional<QString> version = std::nullopt,
                      std::optional<QString> type = std::nullopt, QString name = QStringLiteral("iPhone"))
{
    return IOSBackupEntry(QUrl::fromLocalFile(path), std::move(name), std::nullopt, size, std::move(version), std::move(type));
}

QStringList texts(const QWidget* w)
{
    QStringList out;
    // isVisibleTo asks whether the label would show if w were shown. Several views here are never
    // shown, and isVisible() would be false for each of their labels.
    for (auto* l : w->findChildren<QLabel*>())
        if (l->isVisibleTo(w))
            out << l->text();
    // Collected by their own type and without the visibility check, so a hidden one counts as
    // well.
    for (auto* l : w->findChildren<ElidedLabel*>())
        out << l->text();
    return out;
}

// Compares whole labels: a text that is just part of a longer label is not found.
bool shows(const QWidget* w, const QString& text) { return texts(w).contains(text); }

} // namespace

// Holds the screen's decisions as one table. The store build wins over everything, then existing
// entries give results whatever the state. Without entries a running or failed search shows as
// such; otherwise the source's status decides, and with neither a status nor an earlier search the
// screen is at neverAnalyzed. The error strip needs both a failure and entries to stand above.
TEST(IOSBackupsScreenModel, ContentAndHeaderButtonByState)
{
    using K = OnDemandAnalysisState::Kind;
    const std::vector<IOSBackupEntry> none;
    const std::vector<IOSBackupEntry> some{device(QStringLiteral("/b/1"), 10)};
    const auto failed = OnDemandAnalysisState::failed(OnDemandAnalysisError::Kind::accessDenied);
    // Two different kinds of status, a folder that is not there and backups that were skipped.
    // With no entries to show, both must lead to sourceUnavailable and not to noBackups.
    const auto missing = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.folderMissing"), QStringLiteral("/x"));
    const auto skipped = SourceStatus::failed(QStringLiteral("backup.reason.iosBackupsSkipped"), QStringLiteral("2"));
    // entries points at one of the two vectors above, and button is empty where no start button
    // may be offered, which is the case while a search runs. startButtonKey is not told about
    // direct, so the store-build row still expects a refresh key; leaving the button out there is
    // up to the view.
    struct Case {
        bool direct;
        const std::vector<IOSBackupEntry>* entries;
        OnDemandAnalysisState state;
        std::optional<SourceStatus> status;
        bool completedBefore;
        IOSBackupsScreenModel::Content content;
        bool strip;
        std::optional<QString> button;
    } cases[] = {
        {false, &some, K::complete, std::nullopt, true, IOSBackupsScreenModel::Content::storeBuild, false, QStringLiteral("analysis.refresh")},
        {true, &none, K::idle, std::nullopt, false, IOSBackupsScreenModel::Content::neverAnalyzed, false, QStringLiteral("iosbackups.manual.action")},
        {true, &none, K::running, std::nullopt, false, IOSBackupsScreenModel::Content::running, false, std::nullopt},
        {true, &some, K::running, std::nullopt, true, IOSBackupsScreenModel::Content::results, false, std::nullopt},
        {true, &none, K::complete, SourceStatus::available(), true, IOSBackupsScreenModel::Content::noBackups, false, QStringLiteral("iosbackups.manual.action")},
        {true, &none, K::complete, missing, true, IOSBackupsScreenModel::Content::sourceUnavailable, false, QStringLiteral("iosbackups.manual.action")},
        {true, &none, K::complete, skipped, true, IOSBackupsScreenModel::Content::sourceUnavailable, false, QStringLiteral("iosbackups.manual.action")},
        {true, &none, failed, std::nullopt, false, IOSBackupsScreenModel::Content::failed, false, QStringLiteral("iosbackups.manual.action")},
        {true, &some, failed, SourceStatus::available(), true, IOSBackupsScreenModel::Content::results, true, QStringLiteral("analysis.refresh")},
        {true, &some, K::complete, SourceStatus::available(), true, IOSBackupsScreenModel::Content::results, false, QStringLiteral("analysis.refresh")},
        // A cancel after a completed empty search leaves the state idle: what that search found
        // still stands, it is not "not looked for yet".
        {true, &none, K::idle, SourceStatus::available(), true, IOSBackupsScreenModel::Content::noBackups, false, QStringLiteral("iosbackups.manual.action")},
        {true, &none, K::idle, missing, true, IOSBackupsScreenModel::Content::sourceUnavailable, false, QStringLiteral("iosbackups.manual.action")},
    };
    for (const auto& c : cases) {
        // The rows have no names, so a failure is traced by the expected content, the build and
        // the state's kind.
        SCOPED_TRACE(::testing::Message() << int(c.content) << " direct " << c.direct << " state " << int(c.state.kind()));
        EXPECT_EQ(IOSBackupsScreenModel::content(c.direct, *c.entries, c.state, c.status, c.completedBefore), c.content);
        EXPECT_EQ(IOSBackupsScreenModel::showsErrorStrip(*c.entries, c.state), c.strip);
        EXPECT_EQ(IOSBackupsScreenModel::startButtonKey(*c.entries, c.state), c.button);
    }
    // Results that miss unreadable backups say so; complete ones do not.
    EXPECT_EQ(IOSBackupsScreenModel::partialResultStatus(some, skipped), skipped);
    // A source that was read in full leaves nothing to add to the results.
    EXPECT_FALSE(IOSBackupsScreenModel::partialResultStatus(some, SourceStatus::available()));
    // Without entries there is no partial result to qualify: the same status already fills the
    // screen as sourceUnavailable, as in the table above.
    EXPECT_FALSE(IOSBackupsScreenModel::partialResultStatus(none, skipped));
}

// The detail line joins the parts that are known with a dot between them. With a missing part the
// separator goes too, so version 16.0 without a type gives "iOS 16.0", and with both missing the
// line is empty. A type that the table lacks is passed through unchanged, as with iphone15,2,
// which differs from a known one in a single letter's case.
TEST(IOSBackupsScreenModel, DetailLineAndModelNames)
{
    struct Case {
        std::optional<QString> version, type;
        QString line;
    } cases[] = {
        {QStringLiteral("18.1"), QStringLiteral("iPhone15,2"), QStringLiteral("iOS 18.1 · iPhone 14 Pro")},
        {QStringLiteral("17.6.1"), QStringLiteral("iPad13,8"), QStringLiteral("iOS 17.6.1 · iPad Pro 12.9\" (5th gen)")},
        {std::nullopt, QStringLiteral("iPhone14,6"), QStringLiteral("iPhone SE (3rd gen)")},
        {QStringLiteral("16.0"), std::nullopt, QStringLiteral("iOS 16.0")},
        {std::nullopt, std::nullopt, QString()},
        // A newer device than the table knows shows its identifier; the lookup is exact.
        {QStringLiteral("26.0"), QStringLiteral("iPhone18,1"), QStringLiteral("iOS 26.0 · iPhone18,1")},
        {std::nullopt, QStringLiteral("iphone15,2"), QStringLiteral("iphone15,2")},
        {std::nullopt, QStringLiteral("iPad14,1"), QStringLiteral("iPad14,1")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IOSBackupsScreenModel::detailLine(device(QStringLiteral("/b"), 1, c.version, c.type)), c.line);
    // Asked directly, without a version or an entry around it, for two further identifiers.
    EXPECT_EQ(IOSBackupsScreenModel::deviceModelName(QStringLiteral("iPad16,6")), QStringLiteral("iPad Pro 13\" (M4)"));
    EXPECT_EQ(IOSBackupsScreenModel::deviceModelName(QStringLiteral("iPhone17,4")), QStringLiteral("iPhone 16 Plus"));
}

// Sizes are added with limits at both ends. 5 and 7 give 12; the largest qint64 plus 7 stays at
// the largest value, where a plain signed addition would overflow, which is undefined in C++; and
// -50 counts as 0, so the total with 7 is 7 and not -43.
TEST(IOSBackupsScreenModel, TotalSaturatesAndIgnoresNegativeSizes)
{
    const qint64 max = std::numeric_limits<qint64>::max();
    EXPECT_EQ(IOSBackupsScreenModel::totalSize({device(QStringLiteral("/a"), 5), device(QStringLiteral("/b"), 7)}), 12);
    EXPECT_EQ(IOSBackupsScreenModel::totalSize({device(QStringLiteral("/a"), max), device(QStringLiteral("/b"), 7)}), max);
    EXPECT_EQ(IOSBackupsScreenModel::totalSize({device(QStringLiteral("/a"), -50), device(QStringLiteral("/b"), 7)}), 7);
}

// Each state of the screen in words: what it says, which header button it offers, and that
// a device's name is shown as the text it is.
TEST(IOSBackupsView, ShowsEachStateInWords)
{
    LanguageScope en("en");
    {
        // Each block makes its own fixture and state, so nothing from one screen state reaches the
        // next.
        StateFixture f;
        AppState& s = f.make();
        IOSBackupScreens::notAnalysed(s);
        IOSBackupsView view(s);
        EXPECT_EQ(view.content(), IOSBackupsScreenModel::Content::neverAnalyzed);
        EXPECT_TRUE(shows(&view, UiText::t("iosbackups.manual.empty.title")));
        ASSERT_NE(view.startButton(), nullptr);
        EXPECT_EQ(view.startButton()->text(), UiText::t("iosbackups.manual.action"));
        // There is no time to show before the first search. The next block expects this label,
        // because a search that found no folder has still taken place.
        EXPECT_EQ(view.findChild<QLabel*>(QStringLiteral("iosbackups-last-analyzed")), nullptr);
    }
    {
        // Looked, and the folder is not on this system: the reason names it; never "none found".
        StateFixture f;
        AppState& s = f.make();
        IOSBackupScreens::folderNotHere(s);
        IOSBackupsView view(s);
        EXPECT_EQ(view.content(), IOSBackupsScreenModel::Content::sourceUnavailable);
        // Written out and not looked up by key, so that the wording itself is checked, below
        // together with the path put into it.
        EXPECT_TRUE(shows(&view, QStringLiteral("Not available on this system"))) << texts(&view).join(QStringLiteral(" | ")).toStdString();
        EXPECT_TRUE(shows(&view, QStringLiteral("The folder “/home/anna/Library/Application Support/MobileSync/Backup” does not exist on this system.")));
        EXPECT_FALSE(shows(&view, UiText::t("iosbackups.empty.title")));
        EXPECT_NE(view.findChild<QLabel*>(QStringLiteral("iosbackups-last-analyzed")), nullptr);
    }
    {
        StateFixture f;
        AppState& s = f.make();
        IOSBackupScreens::analysedDevices(s);
        IOSBackupsView view(s);
        EXPECT_EQ(view.content(), IOSBackupsScreenModel::Content::results);
        const auto& entries = s.iosBackupEntries();
        ASSERT_EQ(entries.size(), 3u);
        // The cards keep the list's order, largest first.
        QList<QUrl> order;
        for (const auto& e : entries)
            order << e.url;
        EXPECT_EQ(view.cardURLs(), order);
        const QStringList onScreen = texts(&view);
        // The total is computed by the model from the same entries, so header and list cannot
        // differ unnoticed.
        EXPECT_TRUE(onScreen.contains(UiText::bytes(IOSBackupsScreenModel::totalSize(entries))));
        // The number of devices, as a label of its own.
        EXPECT_TRUE(onScreen.contains(QStringLiteral("3")));
        EXPECT_TRUE(onScreen.contains(QStringLiteral("<b>Omas</b> iPad"))) << "the name as written in its property list";
        EXPECT_TRUE(onScreen.contains(QStringLiteral("iOS 17.6.1 · iPad Air (5th gen)")));
        // The label must hold just the identifier, which is what the detail line gives for a model
        // missing from the table when no version is known.
        EXPECT_TRUE(onScreen.contains(QStringLiteral("iPhone18,1")));
        EXPECT_TRUE(onScreen.contains(L10n::mediumDate(*entries[0].lastBackupDate, UiText::locale())));
        EXPECT_EQ(view.startButton()->text(), UiText::t("analysis.refresh"));
        EXPECT_EQ(view.errorStrip(), nullptr);
        // QLabel's default format guesses from the text and would render the name above as bold
        // type instead of showing its tags. The loop covers every label under the view, so one
        // added later without plain text fails here too.
        for (auto* l : view.findChildren<QLabel*>())
            EXPECT_EQ(l->textFormat(), Qt::PlainText) << l->text().toStdString();
    }
    {
        // A failed repeat keeps the cards under the error strip.
        StateFixture f;
        AppState& s = f.make();
        // Entries together with a failed state: the content stays results, and the strip alone
        // tells of the failure.
        IOSBackupScreens::failedRepeat(s);
        IOSBackupsView view(s);
        EXPECT_EQ(view.content(), IOSBackupsScreenModel::Content::results);
        EXPECT_NE(view.errorStrip(), nullptr);
        EXPECT_EQ(view.cardURLs().size(), 3);
    }
    {
        // The store build: one notice, no button, nothing to cancel.
        StateFixture f;
        // Set before make(), as with the other replaced services. The state still gets its three
        // devices below, to show that the notice wins even when there are results.
        f.services.isDirectBuild = false;
        AppState& s = f.make();
        IOSBackupScreens::analysedDevices(s);
        IOSBackupsView view(s);
        EXPECT_EQ(view.content(), IOSBackupsScreenModel::Content::storeBuild);
        // Buttons are looked up at any depth, hidden ones included, so the screen must not even
        // create one.
        EXPECT_TRUE(view.findChildren<QAbstractButton*>().isEmpty());
        EXPECT_TRUE(shows(&view, UiText::t("iosbackups.directonly.title")));
    }
}

// The header runs the search; leaving the screen while it runs stops it and keeps what the
// screen showed before.
TEST(IOSBackupsView, SearchStartsFromTheHeaderAndStopsWhenTheScreenGoes)
{
    StateFixture f;
    // Holds the search at pass() until open() is called, so the test can look at the running state
    // for as long as it needs.
    auto gate = f.gate();
    f.services.iosBackupScan = [gate](const TaskHandle& task, bool) -> IOSBackupScanResult {
        gate->pass();
        if (task.isCancelled())
            return {};
        // Differs on purpose from the three prepared entries: had the cancelled search been taken
        // over, the list would end up with one entry, or with none from the empty result above.
        return IOSBackupScanResult({device(QStringLiteral("/b/new"), 99)});
    };
    AppState& s = f.make();
    IOSBackupScreens::analysedDevices(s);
    const auto before = s.iosBackupLastAnalyzedAt();
    {
        // The block ends the view's life while the gate is still closed; destroying the view is
        // what has to cancel the search.
        IOSBackupsView view(s);
        view.startButton()->click();
        EXPECT_EQ(s.iosBackupAnalysisState().kind(), OnDemandAnalysisState::Kind::running);
        // Rebuilt by hand, so the checks need not wait for the view to follow the state.
        view.rebuild();
        // The start button is gone, not just disabled: for a running search the model gives no
        // key, and the cancel button takes over.
        EXPECT_EQ(view.startButton(), nullptr);
        ASSERT_NE(view.cancelButton(), nullptr);
        EXPECT_EQ(view.cardURLs().size(), 3) << "the earlier results stay while the search runs";
        EXPECT_FALSE(view.removeButton(view.cardURLs()[0])->button()->isEnabled()) << "nothing moves under a running search";
    }
    // Checked before the gate opens. The search cannot have returned yet, so the state is back at
    // complete through the cancel alone.
    EXPECT_EQ(s.iosBackupAnalysisState().kind(), OnDemandAnalysisState::Kind::complete);
    // Lets the held search go on, see the cancel and return its empty result. Only after settling
    // do the checks below show that this late result is dropped and that list and time are the
    // earlier ones.
    gate->open();
    ASSERT_TRUE(settle());
    EXPECT_EQ(s.iosBackupEntries().size(), 3u);
    EXPECT_EQ(s.iosBackupLastAnalyzedAt(), before);
}

// A removal asks first, warns that this may be the device's only backup, and the moved
// backup's card leaves the screen without a new search; a failed move keeps its card.
TEST(IOSBackupsView, RemovedBackupLeavesTheListAndAFailedOneStays)
{
    LanguageScope en("en");
    StateFixture f;
    // Empty at first and so equal to no item: the first removal succeeds. The fake service holds
    // it by reference, and setting it later makes that backup fail without a new state.
    QUrl refused;
    // Stands in for the real cleanup and touches no file. Each item lands in exactly one of the
    // two lists, and only moved items add to bytesFreed.
    f.services.cleanup = [&refused](const std::vector<CleanupItem>& items, const QString&, const QString&, const QString&) {
        CleanupOutcome out;
        for (const auto& item : items) {
            if (item.url == refused) {
                out.failed.push_back({item.url, QStringLiteral("refused")});
            } else {
                out.trashed.push_back(item.url);
                out.bytesFreed += item.size;
            }
        }
        return out;
    };
    AppState& s = f.make();
    IOSBackupScreens::analysedDevices(s);
    IOSBackupsView view(s);
    // A copy from before the removals, so the indices below keep meaning the original three cards.
    const QList<QUrl> urls = view.cardURLs();
    ASSERT_EQ(urls.size(), 3);

    QString message;
    CleanupActionButton::setConfirmer([&](const QString&, const QString& m, QWidget*) {
        message = m;
        return true;
    });
    // The middle card is taken, so the check of the remaining two also shows that their order is
    // kept.
    CleanupActionButton* remove = view.removeButton(urls[1]);
    ASSERT_NE(remove, nullptr);
    // The button carries its own backup and nothing else, with the size from the list.
    ASSERT_EQ(remove->items().size(), 1u);
    EXPECT_EQ(remove->items()[0].size, s.iosBackupEntries()[1].size);
    remove->press();
    ASSERT_TRUE(waitUntil([&] { return s.cleanupPathsInProgress().isEmpty() && view.cardURLs().size() == 2; }));
    // Entry 1 is the device with tags in its name, and the question must carry that name
    // unchanged.
    EXPECT_TRUE(message.contains(QStringLiteral("This may be the only backup of “<b>Omas</b> iPad”"))) << message.toStdString();
    EXPECT_EQ(view.cardURLs(), (QList<QUrl>{urls[0], urls[2]}));
    EXPECT_EQ(s.iosBackupEntries().size(), 2u);
    EXPECT_FALSE(view.lastOutcomeText().isEmpty());
    // Still complete: taking an entry out of the list does not count as a new search.
    EXPECT_EQ(s.iosBackupAnalysisState().kind(), OnDemandAnalysisState::Kind::complete);

    refused = urls[0];
    view.removeButton(urls[0])->press();
    ASSERT_TRUE(waitUntil([&] { return s.cleanupPathsInProgress().isEmpty(); }));
    // A refused move changes no card, so there is no change to wait for. Settling gives pending
    // work the time to remove the card wrongly before the list is compared.
    ASSERT_TRUE(settle());
    // Cleared after the second removal, which needed the same answer; the confirmer refers to the
    // local message.
    CleanupActionButton::setConfirmer({});
    EXPECT_EQ(view.cardURLs(), (QList<QUrl>{urls[0], urls[2]})) << "what did not move stays listed";
}

// Every control of a card is reached with Tab, and Enter on the removal asks before anything moves.
TEST(IOSBackupsView, KeyboardReachesEveryControlAndEnterRemoves)
{
    StateFixture f;
    f.services.cleanup = [](const std::vector<CleanupItem>& items, const QString&, const QString&, const QString&) {
        CleanupOutcome out;
        for (const auto& item : items)
            out.trashed.push_back(item.url);
        return out;
    };
    AppState& s = f.make();
    IOSBackupScreens::analysedDevices(s);
    // Installed on the application, not on the view, so it is in place before the view exists.
    FocusRing::install(*qobject_cast<QApplication*>(QCoreApplication::instance()));
    IOSBackupsView view(s);
    view.resize(960, 900);
    view.show();
    QApplication::setActiveWindow(&view);
    // Keyboard focus needs an active window: without one QApplication::focusWidget() can be null,
    // and the key clicks below would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));

    const QUrl first = view.cardURLs().value(0);
    QWidget* card = view.card(first);
    ASSERT_NE(card, nullptr);
    // The four controls to be reached: the header's button and, on the first card, the two path
    // chips and the removal.
    QSet<QWidget*> wanted{view.startButton(), card->findChild<PathActions*>()->revealChip(),
                          card->findChild<PathActions*>()->copyChip(), view.removeButton(first)->button()};
    view.startButton()->setFocus(Qt::TabFocusReason);
    QSet<QWidget*> reached;
    // Each round records the focused control first and then presses Tab, so the start button
    // counts before any key is sent. Twelve rounds leave room for other controls in between; the
    // limit ends the loop if the focus goes round without reaching one of the four, and the
    // comparison below then fails.
    for (int i = 0; i < 12 && reached.size() < wanted.size(); ++i) {
        if (wanted.contains(QApplication::focusWidget()))
            reached.insert(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(reached, wanted);

    int asked = 0;
    CleanupActionButton::setConfirmer([&](const QString&, const QString&, QWidget*) {
        ++asked;
        // Declines, so the first Enter shows just that the question comes, and exactly once,
        // before anything moves.
        return false;
    });
    QAbstractButton* remove = view.removeButton(first)->button();
    remove->setFocus(Qt::TabFocusReason);
    QTest::keyClick(remove, Qt::Key_Return);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(view.cardURLs().size(), 3) << "declined: nothing moved";

    // Confirmed: the card goes, and the keyboard stays on the screen.
    CleanupActionButton::setConfirmer([](const QString&, const QString&, QWidget*) { return true; });
    remove->setFocus(Qt::TabFocusReason);
    QTest::keyClick(remove, Qt::Key_Return);
    CleanupActionButton::setConfirmer({});
    ASSERT_TRUE(waitUntil([&] { return view.cardURLs().size() == 2; }));
    // The removal button that had the focus goes with its card. The focus must then move to the
    // start button, or a keyboard user would be left without a place on the screen.
    EXPECT_EQ(QApplication::focusWidget(), view.startButton());
}
