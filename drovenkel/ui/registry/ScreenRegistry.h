#pragma once

#include "knowledge/Insight.h"
#include "knowledge/KnowledgeObject.h"
#include "state/AppSection.h"
#include "state/NavigationTarget.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace drovenkel {

class AppState;

// Where the screens of the later subsystems plug into the window: the router asks here for
// a section's screen, the scan-start and scan-progress screens, the object reports, the help,
// the first-run flow and the scheduled-scan banner. What nobody registered shows a stand-in.
// Register in registerBuiltScreens() (ScreenCatalog.cpp), one line per screen.
namespace ScreenRegistry {

using ScreenFactory = std::function<QWidget*(AppState& state, QWidget* parent)>;
// A report for a detail target; returns nullptr when the object is not in the state.
using DetailFactory = std::function<QWidget*(AppState& state, const NavigationDetailTarget& detail, QWidget* parent)>;
using OnboardingFactory = std::function<QWidget*(AppState& state, std::function<void()> onComplete, QWidget* parent)>;
// Presents the explanation sheet of a knowledge object over `parent`, with the bytes and the
// insight the asking screen knows of it (either may be absent).
using KnowledgeSheetPresenter = std::function<void(AppState& state, const KnowledgeObject& object,
                                                   std::optional<qint64> bytes, std::optional<Insight> insight,
                                                   QWidget* parent)>;

void registerSection(AppSection section, ScreenFactory factory);
void registerScanStart(ScreenFactory factory);
void registerScanProgress(ScreenFactory factory);
void registerDetail(NavigationDetailTarget::Kind kind, DetailFactory factory);
void registerHelp(ScreenFactory factory);
void registerOnboarding(OnboardingFactory factory);
void registerScheduledScanBanner(ScreenFactory factory);
void registerKnowledgeSheet(KnowledgeSheetPresenter presenter);

const ScreenFactory* section(AppSection section);
const ScreenFactory* scanStart();
const ScreenFactory* scanProgress();
const DetailFactory* detail(NavigationDetailTarget::Kind kind);
const ScreenFactory* help();
const OnboardingFactory* onboarding();
const ScreenFactory* scheduledScanBanner();
const KnowledgeSheetPresenter* knowledgeSheet();

// A picture for the screenshot program: a name and the state it needs (the fixture may also
// navigate), then either a gallery widget of its own or the window, at `target` when given.
struct Screenshot {
    QString name;
    std::function<void(AppState&)> fixture;
    std::optional<NavigationTarget> target;
    ScreenFactory gallery;
};
void registerScreenshot(Screenshot shot);
const std::vector<Screenshot>& screenshots();

// Registers every screen built so far, and their screenshots; idempotent.
void registerBuiltScreens();

} // namespace ScreenRegistry
} // namespace drovenkel
