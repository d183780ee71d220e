/*
 * Turns the state of a scan into what a progress display needs: step positions, texts, figures and
 * the cancel button. currentPhaseIndex maps a phase to a position in defaultSteps, and stepState
 * compares each step with it. The functions keep no state of their own, so a caller asks again
 * whenever the phase or progress changes.
 */
#include "ui/shared/ScanProgressModel.h"

#include "l10n/DrovenkelErrorText.h"
#include "l10n/L10n.h"
#include "ui/design/UiText.h"

namespace drovenkel::ScanProgressModel {

using K = ScanPhase::Kind;

const std::vector<Step>& defaultSteps()
{
    static const std::vector<Step> steps{{QStringLiteral("magnifyingglass"), QStringLiteral("Dateisystem")},
                                         {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("Quellen")},
                                         {QStringLiteral("wand.and.stars"), QStringLiteral("Analyse")}};
    return steps;
}

// While cancelling, the phase itself no longer tells how far the scan came, so progressPhase
// decides. Cancelling with mapping as the progress phase gives 1, and stepState then yields done,
// running and pending for the three steps.
int currentPhaseIndex(const ScanPhase& phase, const ScanPhase& progressPhase)
{
    switch (phase.kind()) {
    case K::scanning: return 0;
    case K::mapping: return 1;
    case K::analyzing:
    case K::complete: return 2;
    case K::cancelling:
        switch (progressPhase.kind()) {
        case K::mapping: return 1;
        case K::analyzing:
        case K::complete: return 2;
        default: return 0;
        }
    case K::idle:
    case K::failed: return 0;
    }
    return 0;
}

StepState stepState(int position, int currentIndex)
{
    if (position < currentIndex)
        return StepState::done;
    return position == currentIndex ? StepState::running : StepState::pending;
}

QString statusText(const ScanPhase& phase)
{
    return scanPhaseText(phase, UiText::locale());
}

QString pathText(const ScanProgress& progress)
{
    // Until a first path is known, a translated placeholder fills the line.
    return progress.currentPath.isEmpty() ? UiText::t(QStringLiteral("Wird vorbereitet …")) : progress.currentPath;
}

std::vector<Figure> figures(const ScanProgress& progress)
{
    const QLocale locale = UiText::locale();
    std::vector<Figure> out{
        {QStringLiteral("doc"), L10n::plural(QStringLiteral("%lld Dateien"), progress.filesScanned, locale)},
        {QStringLiteral("externaldrive"), UiText::bytes(progress.bytesScanned)}};
    // The skipped figure appears only from one upwards, so the result has two or three entries.
    if (progress.skipped >= 1)
        out.push_back({QStringLiteral("eye.slash"), L10n::plural(QStringLiteral("%lld übersprungen"), progress.skipped, locale)});
    return out;
}

CancelButton cancelButton(const ScanPhase& phase)
{
    // Only cancelling gets its own text and symbol; every other phase, idle and complete included,
    // gets the ordinary button.
    if (phase.kind() == K::cancelling)
        return {QStringLiteral("scan.cancelling"), QStringLiteral("hourglass"), false};
    return {QStringLiteral("Scan abbrechen"), QStringLiteral("stop.circle"), true};
}

} // namespace drovenkel::ScanProgressModel
