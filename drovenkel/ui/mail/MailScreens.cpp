/*
 * Fills an AppState with fixed mail results, so that the mail screen can be shown in known
 * situations. The other functions build on scannedHome, directly or through analysedMail, and then
 * overwrite the mail fields that differ, so the base call comes first. Fields a function does not
 * set keep their value: runningFirst and mailNotHere rely on a state without mail entries from
 * earlier. Only openCardGallery builds a widget.
 */
#include "ui/mail/MailScreens.h"

#include "core/OnDemandAnalysisError.h"
#include "state/AppState.h"
#include "ui/mail/MailAttachmentsView.h"
#include "ui/registry/ScreenshotCommon.h"

#include <QAbstractButton>
#include <QVBoxLayout>

namespace drovenkel::MailScreens {

namespace {

using ScreenshotCommon::kHome;
using ScreenshotCommon::MB;
// One constant moment instead of the clock, so the fixture's dates are the same on every run.
const Date kDate = Date::fromSecondsSince1970(1765450800);

std::vector<MailClientEntry> entries()
{
    MailClientEntry thunder;
    thunder.id = QStringLiteral("thunderbird");
    thunder.name = QStringLiteral("Thunderbird");
    thunder.dataPath = QUrl::fromLocalFile(kHome + QStringLiteral("/.thunderbird"));
    thunder.totalSize = 4200 * MB;
    std::vector<MailAttachment> attachments;
    const QStringList names{QStringLiteral("Angebot Küche 2025.pdf"), QStringLiteral("Urlaubsfotos.zip"),
                            QStringLiteral("<img src=x> Rechnung.pdf"), QStringLiteral("Präsentation Q3.key")};
    // 53 is three past maxVisibleAttachments, which brings out the "n more" line. The first four
    // take the names above, the rest are numbered (i = 4 gives Scan_004.pdf). Sizes fall from 60
    // MB to 8 MB, and i = 4, 9, 14 and so on have no date.
    for (int i = 0; i < 53; ++i) {
        const QString name = i < names.size() ? names[i] : QStringLiteral("Scan_%1.pdf").arg(i, 3, 10, QLatin1Char('0'));
        attachments.emplace_back(QUrl::fromLocalFile(kHome + QStringLiteral("/.thunderbird/Attachments/") + name),
                                 (60 - i) * MB, i % 5 == 4 ? std::nullopt : std::optional<Date>(kDate.addingSeconds(-86400.0 * i)));
    }
    thunder.granularity = MailClientEntry::AttachmentGranularity::individual(std::move(attachments));
    MailClientEntry evolution;
    evolution.id = QStringLiteral("evolution");
    evolution.name = QStringLiteral("Evolution");
    evolution.dataPath = QUrl::fromLocalFile(kHome + QStringLiteral("/.local/share/evolution/mail"));
    evolution.totalSize = 860 * MB;
    return {thunder, evolution};
}

} // namespace

void scannedHome(AppState& state)
{
    // The section opens once a scan result exists; the mail analysis is separate from it.
    state.setLastScanDate(kDate);
    state.setLastScanRoot(QUrl::fromLocalFile(kHome));
    state.setScanPhase(ScanPhase::Kind::complete);
}

void analysedMail(AppState& state)
{
    scannedHome(state);
    state.setMailEntries(entries());
    state.setMailLastAnalyzedAt(kDate);
    state.setMailAnalysisState(OnDemandAnalysisState::Kind::complete);
}

void failedRepeat(AppState& state)
{
    analysedMail(state);
    // Replaces the complete state that analysedMail has just set; the entries stay, and they are
    // what makes this a failed repeat.
    state.setMailAnalysisState(OnDemandAnalysisState::failed(OnDemandAnalysisError::Kind::accessDenied));
}

void mailNotHere(AppState& state)
{
    scannedHome(state);
    state.setMailStatus(SourceStatus::notOnThisSystem(QStringLiteral("source.reason.noMailData")));
    state.setMailLastAnalyzedAt(kDate);
    state.setMailAnalysisState(OnDemandAnalysisState::Kind::complete);
}

void runningFirst(AppState& state)
{
    scannedHome(state);
    state.setMailAnalysisState(OnDemandAnalysisState::Kind::running);
}

QWidget* openCardGallery(AppState& state, QWidget* parent)
{
    analysedMail(state);
    auto* host = new QWidget(parent);
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(24, 24, 24, 24);
    auto* view = new MailAttachmentsView(state, host);
    column->addWidget(view);
    // The toggle is looked up by the entry's id, so this must match the id in entries().
    if (auto* toggle = view->attachmentToggle(QStringLiteral("thunderbird")))
        toggle->click();
    view->rebuild();
    return host;
}

} // namespace drovenkel::MailScreens
