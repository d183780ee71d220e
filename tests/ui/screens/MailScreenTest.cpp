/*
 * Checks the mail screen in two layers: first the functions of MailScreenModel with entries made
 * by hand, then MailAttachmentsView over an AppState whose mail scan is replaced. The tables fix
 * which content, banner, button and card texts follow from given inputs. The view test holds the
 * replaced scan at a gate and can switch it to failure, then clicks the view's own buttons to take
 * the analysis through running, cancelled, complete and failed. After a change of state it calls
 * rebuild() before it reads the widgets again.
 */
#include "UiTestSupport.h"
#include "core/OnDemandAnalysisError.h"
#include "state/AppStateTestSupport.h"
#include "ui/mail/MailAttachmentsView.h"
#include "ui/design/UiText.h"
#include "ui/mail/MailScreenModel.h"

#include <QAbstractButton>
#include <gtest/gtest.h>

using namespace drovenkel;
using namespace drovenkel::testing;

namespace {

// Makes an entry whose id also serves as name and folder; nothing is read from disk. No attachment
// count leaves the granularity at its default, while 0 sets an individual list that is empty, and
// the card test tells the two apart. Attachment sizes fall from 100 by one each, so three
// attachments get 100, 99 and 98 bytes.
MailClientEntry client(const QString& id, qint64 size, std::optional<int> attachments)
{
    MailClientEntry e;
    e.id = id;
    e.name = id;
    e.dataPath = QUrl::fromLocalFile(QStringLiteral("/home/u/") + id);
    e.totalSize = size;
    if (attachments) {
        std::vector<MailAttachment> list;
        for (int i = 0; i < *attachments; ++i)
            list.emplace_back(QUrl::fromLocalFile(QStringLiteral("/home/u/%1/Attachments/%2.pdf").arg(id).arg(i)), 100 - i, std::nullopt);
        e.granularity = MailClientEntry::AttachmentGranularity::individual(std::move(list));
    }
    return e;
}

} // namespace

TEST(MailScreenModel, ContentAndHeaderByState)
{
    using K = OnDemandAnalysisState::Kind;
    // The table holds pointers to these two lists, so they must outlive it.
    const std::vector<MailClientEntry> none;
    const std::vector<MailClientEntry> some{client(QStringLiteral("a"), 10, std::nullopt)};
    const auto failed = OnDemandAnalysisState::failed(OnDemandAnalysisError::Kind::readFailed);
    const auto missing = SourceStatus::notOnThisSystem(QStringLiteral("source.reason.noMailData"));
    struct Case {
        bool direct;
        const std::vector<MailClientEntry>* entries;
        OnDemandAnalysisState state;
        std::optional<SourceStatus> status;
        bool completedBefore;
        MailScreenModel::Content content;
        bool banner;
        std::optional<QString> button;
    } cases[] = {
        {false, &some, K::complete, std::nullopt, true, MailScreenModel::Content::storeBuild, false, QStringLiteral("analysis.refresh")},
        {true, &none, K::idle, std::nullopt, false, MailScreenModel::Content::neverAnalyzed, false, QStringLiteral("mail.manual.action")},
        {true, &none, K::running, std::nullopt, false, MailScreenModel::Content::running, false, std::nullopt},
        {true, &none, K::complete, SourceStatus::available(), true, MailScreenModel::Content::noClients, false, QStringLiteral("mail.manual.action")},
        {true, &none, K::complete, missing, true, MailScreenModel::Content::notOnThisSystem, false, QStringLiteral("mail.manual.action")},
        {true, &none, failed, std::nullopt, false, MailScreenModel::Content::failed, false, QStringLiteral("mail.manual.action")},
        {true, &some, failed, std::nullopt, true, MailScreenModel::Content::results, true, QStringLiteral("analysis.refresh")},
        {true, &some, K::running, std::nullopt, true, MailScreenModel::Content::results, false, std::nullopt},
        // A repeat cancelled after an analysis that found nothing keeps saying what it found.
        {true, &none, K::idle, SourceStatus::available(), true, MailScreenModel::Content::noClients, false, QStringLiteral("mail.manual.action")},
        {true, &none, K::idle, missing, true, MailScreenModel::Content::notOnThisSystem, false, QStringLiteral("mail.manual.action")},
    };
    // Only the content depends on all five inputs; banner and button follow from entries and state
    // alone. The first row therefore expects a refresh button even though its content is
    // storeBuild. A failure with entries is a banner above the results, one without entries takes
    // the whole content, and a running analysis offers no start button.
    for (const auto& c : cases) {
        EXPECT_EQ(MailScreenModel::content(c.direct, *c.entries, c.state, c.status, c.completedBefore), c.content);
        EXPECT_EQ(MailScreenModel::showsErrorBanner(*c.entries, c.state), c.banner);
        EXPECT_EQ(MailScreenModel::startButtonKey(*c.entries, c.state), c.button);
    }
}

// The cap works on the rows shown, not on the count in the label: 51 attachments give 50 rows, the
// line "and 1 more attachment" and the label "51 attachments". With exactly 50 there is no such
// line.
TEST(MailScreenModel, CardsListAtMostFiftyAttachments)
{
    // Must come before the table, whose last row fetches its text while the table is being built.
    LanguageScope en("en");
    struct Case {
        std::optional<int> attachments;
        int visible;
        bool toggle;
        std::optional<QString> more;
        QString subLabel;
    } cases[] = {
        {50, 50, true, std::nullopt, QStringLiteral("50 attachments")},
        {51, 50, true, QStringLiteral("and 1 more attachment"), QStringLiteral("51 attachments")},
        {0, 0, false, std::nullopt, QStringLiteral("0 attachments")},
        {std::nullopt, 0, false, std::nullopt, UiText::t("mail.embedded.hint")},
    };
    for (const auto& c : cases) {
        const auto card = MailScreenModel::card(client(QStringLiteral("a"), 10, c.attachments));
        EXPECT_EQ(card.visibleCount, c.visible);
        EXPECT_EQ(card.hasToggle, c.toggle);
        EXPECT_EQ(card.moreLine, c.more);
        EXPECT_EQ(card.subLabel, c.subLabel);
    }
    // The total adds the clients' sizes, 10 + 32 = 42.
    EXPECT_EQ(MailScreenModel::totalBytes({client(QStringLiteral("a"), 10, 0), client(QStringLiteral("b"), 32, 0)}), 42);
}

// The screen over a real state: the first analysis can be cancelled, a failed repeat keeps
// the cards under a banner, leaving the screen cancels, and a card opens to its fifty rows.
TEST(MailAttachmentsView, FirstRunCancelFailedRepeatAndOpenCard)
{
    LanguageScope de("de");
    StateFixture f;
    // Gate and flag are shared with the scan function by value, so they live as long as it does,
    // even if a run outlasts this test. The flag is atomic because the scan may read it on another
    // thread.
    auto gate = std::make_shared<Gate>();
    auto fail = std::make_shared<std::atomic<bool>>(false);
    // Each run first passes the gate and reads the flag only then, so what counts is the flag's
    // value after the gate.
    f.services.mailScan = [gate, fail](const TaskHandle&) -> MailScanResult {
        gate->pass();
        if (*fail)
            throw OnDemandAnalysisError(OnDemandAnalysisError::Kind::accessDenied);
        return {{client(QStringLiteral("thunderbird"), 900, 53), client(QStringLiteral("evolution"), 300, std::nullopt)},
                SourceStatus::available()};
    };
    AppState& s = f.make();
    // Held by pointer so that the test can destroy the view at a chosen moment, which stands for
    // leaving the screen.
    auto view = std::make_unique<MailAttachmentsView>(s);
    ASSERT_EQ(view->content(), MailScreenModel::Content::neverAnalyzed);
    // The gate is still closed, so this run cannot finish and the running content is seen without
    // a race.
    view->startButton()->click();
    view->rebuild();
    EXPECT_EQ(view->content(), MailScreenModel::Content::running);
    ASSERT_NE(view->cancelButton(), nullptr);
    // Cancelling shows in the state at once, while the scan function may still be waiting at the
    // gate.
    view->cancelButton()->click();
    EXPECT_EQ(s.mailAnalysisState().kind(), OnDemandAnalysisState::Kind::idle);
    // Only now can the cancelled run return its two clients, which puts a late result to the test.
    gate->open();
    ASSERT_TRUE(settle());
    EXPECT_TRUE(s.mailEntries().empty()); // the cancelled run stored nothing

    view->rebuild();
    view->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return s.mailAnalysisState().kind() == OnDemandAnalysisState::Kind::complete; }));
    view->rebuild();
    ASSERT_EQ(view->content(), MailScreenModel::Content::results);
    // Thunderbird has a list of 53 attachments and gets a toggle; evolution has no list, so there
    // is nothing to open.
    ASSERT_NE(view->attachmentToggle(QStringLiteral("thunderbird")), nullptr);
    EXPECT_EQ(view->attachmentToggle(QStringLiteral("evolution")), nullptr);
    view->attachmentToggle(QStringLiteral("thunderbird"))->click();
    view->rebuild();
    EXPECT_EQ(view->visibleAttachmentRows(QStringLiteral("thunderbird")), 50);

    *fail = true;
    // The flag is set before the click because the run reads it. The gate is open by now, so the
    // run goes straight to the throw.
    view->startButton()->click();
    ASSERT_TRUE(waitUntil([&] { return s.mailAnalysisState().kind() == OnDemandAnalysisState::Kind::failed; }));
    view->rebuild();
    EXPECT_EQ(view->content(), MailScreenModel::Content::results);
    EXPECT_NE(view->errorBanner(), nullptr);
    // The failed run replaced nothing: both clients come from the run before it.
    EXPECT_EQ(s.mailEntries().size(), 2u);

    // Leaving clears the failure; the results stay.
    view.reset();
    EXPECT_EQ(s.mailAnalysisState().kind(), OnDemandAnalysisState::Kind::complete);
    // A second view over the same state shows that the failure is gone from the state itself, not
    // just with the old view's widgets.
    MailAttachmentsView again(s);
    EXPECT_EQ(again.errorBanner(), nullptr);
}
