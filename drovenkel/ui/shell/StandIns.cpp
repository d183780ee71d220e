#include "ui/shell/StandIns.h"

#include "l10n/L10n.h"
#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/DrovenkelAnimatedGlyph.h"
#include "ui/design/FolderChooser.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QLabel>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

QWidget* makePendingScreen(AppSection section, QWidget* parent)
{
    return new EmptyStateView(std::nullopt, sectionIcon(section), QStringLiteral("screen.pending.title"),
                              QStringLiteral("screen.pending.subtitle"), parent);
}

QWidget* makeScanStartStandIn(AppState& state, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(new DrovenkelAnimatedGlyph(Design::color(R::accent), 120, false, w), 0, Qt::AlignHCenter);
    auto* title = UiText::label(UiText::t("scan.start.title"), Typography::brandDisplay(20, QFont::DemiBold), R::text, 1, w);
    title->setAlignment(Qt::AlignHCenter);
    column->addWidget(title);
    auto* subtitle = UiText::label(UiText::t("scan.start.subtitle"), Typography::brandBody(13), R::muted, 1, w);
    subtitle->setAlignment(Qt::AlignHCenter);
    subtitle->setWordWrap(true);
    column->addWidget(subtitle);
    auto* button = makePrimarySmallButton(UiText::t(QStringLiteral("Analysieren")), w);
    QObject::connect(button, &QPushButton::clicked, w, [&state, w] { FolderChooser::chooseFolderAndScan(state, w->window()); });
    column->addSpacing(6);
    column->addWidget(button, 0, Qt::AlignHCenter);
    column->addStretch(1);
    return w;
}

QWidget* makeScanProgressStandIn(AppState& state, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setSpacing(14);
    column->addStretch(1);
    column->addWidget(new DrovenkelAnimatedGlyph(Design::color(R::accent), 140, true, w), 0, Qt::AlignHCenter);
    auto* phase = UiText::label(QString(), Typography::brandDisplay(17, QFont::DemiBold), R::text, 1, w);
    phase->setAlignment(Qt::AlignHCenter);
    column->addWidget(phase);
    auto* counts = UiText::label(QString(), Typography::brandMono(12), R::muted, 1, w);
    counts->setAlignment(Qt::AlignHCenter);
    column->addWidget(counts);
    column->addStretch(1);
    const auto refresh = [&state, phase, counts] {
        phase->setText(UiText::t(state.scanPhase().description()));
        const auto& p = state.scanProgress();
        counts->setText(L10n::plural(QStringLiteral("scan.progress.files"), p.filesScanned, UiText::locale(),
                                     {p.filesScanned, UiText::bytes(p.bytesScanned)}));
    };
    QObject::connect(&state, &AppState::changed, w, [refresh](AppState::Field f) {
        if (f == AppState::Field::scanPhase || f == AppState::Field::scanProgress)
            refresh();
    });
    refresh();
    return w;
}

QWidget* makeHelpStandIn(QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(10);
    column->addWidget(UiText::label(UiText::t("help.title"), Typography::brandDisplay(20, QFont::DemiBold), R::text, 1, w));
    auto* pending = UiText::label(UiText::t("help.pending"), Typography::brandBody(13), R::muted, 1, w);
    pending->setWordWrap(true);
    column->addWidget(pending);
    column->addSpacing(8);
    column->addWidget(UiText::label(UiText::t("help.shortcuts.title"), Typography::brandDisplay(15, QFont::DemiBold), R::text, 1, w));
    for (const char* key : {"help.shortcuts.hubs", "help.shortcuts.navigation", "help.shortcuts.help"}) {
        auto* line = UiText::label(UiText::t(key), Typography::brandBody(13), R::text, 1, w);
        line->setWordWrap(true);
        column->addWidget(line);
    }
    column->addStretch(1);
    return w;
}

} // namespace drovenkel
