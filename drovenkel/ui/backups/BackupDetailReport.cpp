/*
 * Builds the detail page of one backup: a header, a scrolling list of facts and a hint below it.
 * The entry is looked up by id in AppState and copied, and the page is filled once from that copy,
 * so it does not follow later changes and has to be made anew to show them.
 */
#include "state/AppState.h"
#include "ui/backups/BackupsView.h"
#include "ui/design/Design.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

// The line is the widget's own background: auto-fill paints it in the palette's Window colour,
// which is fixed when the divider is made.
QWidget* divider(QWidget* parent, qreal opacity = 1.0)
{
    auto* l = new QWidget(parent);
    l->setFixedHeight(1);
    l->setAutoFillBackground(true);
    QPalette pal = l->palette();
    pal.setColor(QPalette::Window, Design::color(R::divider, opacity));
    l->setPalette(pal);
    return l;
}

} // namespace

QWidget* makeBackupDetailReport(AppState& state, const QUuid& id, QWidget* parent)
{
    const BackupEntry* found = nullptr;
    for (const auto& e : state.backupEntries())
        if (e.id == id) {
            found = &e;
            break;
        }
    // An id that is not in the list gives null before any widget is made, so callers must test the
    // result.
    if (!found)
        return nullptr;
    const BackupEntry entry = *found;
    auto* report = new QWidget(parent);
    report->setObjectName(QStringLiteral("backup-report"));
    auto* column = new QVBoxLayout(report);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(new DetailReportHeader(entry.name, UiText::t("backups.readonly.hint"), DKIcon::archive, entry.destinationURL, report));
    column->addWidget(divider(report));
    auto* scroll = new QScrollArea(report);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* facts = new QWidget(scroll);
    auto* rows = new QVBoxLayout(facts);
    rows->setContentsMargins(20, 20, 20, 20);
    rows->setSpacing(2);
    for (const auto& fact : BackupsScreenModel::detailFacts(entry)) {
        rows->addWidget(new DetailFactRow(fact.labelKey, fact.value, facts));
        rows->addWidget(divider(facts, 0.5));
    }
    rows->addStretch(1);
    scroll->setWidget(facts);
    scroll->viewport()->setAutoFillBackground(false);
    // QScrollArea::setWidget turns auto-fill on for the widget it is given, so switching it off
    // has to come after that call.
    facts->setAutoFillBackground(false);
    // Only the scroll area stretches, so the header and the hint keep their place while the facts
    // scroll.
    column->addWidget(scroll, 1);
    column->addWidget(divider(report));
    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(16, 16, 16, 16);
    footer->setSpacing(8);
    auto* icon = new IconView(report);
    icon->setSymbol(QStringLiteral("info.circle"));
    icon->setColor(Design::color(R::accent));
    icon->setIconSize(11);
    footer->addWidget(icon);
    auto* hint = UiText::label(UiText::t("backups.readonly.hint"), Typography::brandBody(11), R::muted, 1.0, report);
    hint->setWordWrap(true);
    footer->addWidget(hint, 1);
    column->addLayout(footer);
    return report;
}

} // namespace drovenkel
