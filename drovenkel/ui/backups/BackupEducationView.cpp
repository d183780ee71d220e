/*
 * Builds the page that explains backups when none was found, as one column of panels put together
 * entirely in the constructor. The order is fixed: the sources that were looked at, a warning, the
 * three numbered rules, the setup steps, the rsync example for technical profiles and a closing
 * hint. Nothing here listens to the state, so a change in sources or profile shows only once the
 * owner builds a new page. The last step walks the finished panels and turns on word wrap in their
 * labels, so it has to stay after the last panel is added.
 */
#include "ui/backups/BackupEducationView.h"

#include "l10n/SourceStatusText.h"
#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/PanelParts.h"
#include "ui/design/RoundedPanel.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

// The opacity comes last here, with a default, while UiText::label() takes it before the parent.
// Mind the order when moving a call from one to the other.
QLabel* educationLabel(const QString& text, const QFont& font, R role, QWidget* parent, qreal opacity = 1.0)
{
    auto* l = UiText::label(text, font, role, opacity, parent);
    l->setWordWrap(true);
    return l;
}

// An icon at the top, then wrapping text.
QHBoxLayout* hintRow(const QString& icon, const QString& text, QWidget* parent)
{
    // Created without a parent: the widgets belong to `parent`, but the layout gets an owner only
    // when the caller passes it to addLayout(). A row that is never added would leak and leave its
    // widgets unplaced.
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(symbolIcon(icon, 13, R::muted, parent), 0, Qt::AlignTop);
    row->addWidget(educationLabel(text, Typography::brandBody(12), R::muted, parent), 1);
    return row;
}

} // namespace

// One technical profile anywhere is enough: the primary one is tested first, then each interest. A
// non-technical primary profile with administrator among the interests gives true; the same
// profile with no interests gives false.
bool BackupEducationView::showsRsyncSection(const UserProfilePreferences& p)
{
    const auto technical = [](UserProfileID id) { return id == UserProfileID::developer || id == UserProfileID::administrator; };
    if (technical(p.primaryProfile))
        return true;
    for (const auto id : p.interests)
        if (technical(id))
            return true;
    return false;
}

// Both references are used only during construction and neither is stored, so the source list may
// go away once the page exists.
BackupEducationView::BackupEducationView(AppState& state, const std::vector<BackupSourceState>& sources, QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);

    // What was looked at: "none" only holds for places that could be read.
    if (!sources.empty()) {
        // With no sources the whole panel is left out, instead of showing a title over an empty
        // list.
        auto* list = new QWidget(this);
        auto* rows = new QVBoxLayout(list);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(6);
        for (const auto& s : sources) {
            auto* row = new QHBoxLayout;
            row->setSpacing(10);
            auto* name = UiText::label(UiText::t(QStringLiteral("backup.source.") + s.source), Typography::brandBody(12, QFont::DemiBold),
                                       R::text, 1.0, list);
            // Each row is a layout of its own, so nothing else lines the columns up: the fixed
            // width makes all status texts start at the same x.
            name->setFixedWidth(150);
            row->addWidget(name, 0, Qt::AlignTop);
            // An available source gets one fixed text. Otherwise the title and the reason are
            // joined as "title: reason", both in the interface locale.
            const QString text = s.status.isAvailable()
                                     ? UiText::t("backups.sources.checked")
                                     : SourceStatusText::title(s.status, UiText::locale()) + QStringLiteral(": ")
                                           + SourceStatusText::reason(s.status, UiText::locale());
            auto* status = educationLabel(text, Typography::brandBody(12), R::muted, list);
            // The name is the same in each row, so a lookup by it finds one label per source.
            status->setObjectName(QStringLiteral("backup-source-status"));
            row->addWidget(status, 1);
            rows->addLayout(row);
        }
        column->addWidget(new PanelBox(QStringLiteral("backups.sources.title"), QStringLiteral("backups.sources.subtitle"), list, nullptr, this));
    }

    // Warning.
    auto* warning = new RoundedPanel(Design::color(R::warning, 0.08), Design::color(R::warning, 0.25), 14, this);
    auto* w = new QHBoxLayout(warning);
    w->setContentsMargins(16, 14, 16, 14);
    w->setSpacing(12);
    w->addWidget(symbolIcon(QStringLiteral("exclamationmark.triangle.fill"), 22, R::warning, warning), 0, Qt::AlignTop);
    auto* wt = new QVBoxLayout;
    wt->setSpacing(3);
    wt->addWidget(educationLabel(UiText::t("backup.edu.warning.title"), Typography::brandBody(13, QFont::DemiBold), R::text, warning));
    wt->addWidget(educationLabel(UiText::t("backup.edu.warning.body"), Typography::brandBody(12), R::muted, warning));
    w->addLayout(wt, 1);
    column->addWidget(warning);

    // The three rules.
    auto* rules = new QWidget(this);
    auto* tiles = new QHBoxLayout(rules);
    tiles->setContentsMargins(0, 0, 0, 0);
    tiles->setSpacing(12);
    // The last value fades only the digit: 3 is drawn at full strength, 2 at 0.75 and 1 at 0.55,
    // while the badge behind it keeps the same fill.
    const std::tuple<const char*, const char*, const char*, qreal> rows[] = {
        {"3", "backup.edu.rule.3.title", "backup.edu.rule.3.body", 1.0},
        {"2", "backup.edu.rule.2.title", "backup.edu.rule.2.body", 0.75},
        {"1", "backup.edu.rule.1.title", "backup.edu.rule.1.body", 0.55},
    };
    for (const auto& [number, title, body, opacity] : rows) {
        auto* tile = new RoundedPanel(Design::color(R::base, 0.5), QColor(), 10, rules);
        auto* t = new QVBoxLayout(tile);
        t->setContentsMargins(12, 12, 12, 12);
        t->setSpacing(6);
        auto* badge = new RoundedPanel(Design::color(R::accent, 0.12), QColor(), 12, tile);
        badge->setFixedSize(46, 46);
        auto* b = new QVBoxLayout(badge);
        b->setContentsMargins(0, 0, 0, 0);
        QFont big = Typography::brandDisplay(26, QFont::Black);
        auto* n = UiText::label(QString::fromLatin1(number), big, R::accent, opacity, badge);
        n->setAlignment(Qt::AlignCenter);
        b->addWidget(n);
        t->addWidget(badge);
        t->addWidget(educationLabel(UiText::t(title), Typography::brandBody(13, QFont::DemiBold), R::text, tile));
        t->addWidget(educationLabel(UiText::t(body), Typography::brandBody(11), R::muted, tile));
        // The tiles share one height, so the spare room in those with shorter texts is gathered
        // below the text and the badges stay level.
        t->addStretch(1);
        // Equal stretch factors share the spare width evenly among the three tiles.
        tiles->addWidget(tile, 1);
    }
    column->addWidget(new PanelBox(QStringLiteral("backup.edu.rule.heading"), QStringLiteral("backup.edu.rule.subheading"), rules, nullptr, this));

    // Setting up the system's backup tool: the steps only; its settings have no target here.
    auto* steps = new QWidget(this);
    auto* s = new QVBoxLayout(steps);
    s->setContentsMargins(0, 0, 0, 0);
    s->setSpacing(8);
    // The index is both the number in the circle and the end of the text key: 3 shows "3" beside
    // backup.edu.tm.step3. A further step needs its text as well as a higher bound.
    for (int i = 1; i <= 4; ++i) {
        auto* row = new QHBoxLayout;
        row->setSpacing(10);
        auto* circle = new RoundedPanel(Design::color(R::accent, 0.12), QColor(), 10, steps);
        circle->setFixedSize(20, 20);
        auto* c = new QVBoxLayout(circle);
        c->setContentsMargins(0, 0, 0, 0);
        auto* n = UiText::label(QString::number(i), Typography::brandBody(10, QFont::Bold), R::accent, 1.0, circle);
        n->setAlignment(Qt::AlignCenter);
        c->addWidget(n);
        row->addWidget(circle, 0, Qt::AlignTop);
        row->addWidget(educationLabel(UiText::t(QStringLiteral("backup.edu.tm.step%1").arg(i)), Typography::brandBody(12), R::text, steps), 1);
        s->addLayout(row);
    }
    column->addWidget(new PanelBox(QStringLiteral("backup.edu.tm.title"), QStringLiteral("backup.edu.tm.subtitle"), steps,
                                   symbolIcon(QStringLiteral("clock.arrow.circlepath"), 16, R::accent, nullptr), this));

    // The answer is kept, so rsyncShown() tells what this page was built with even if the stored
    // preferences change later.
    m_rsync = showsRsyncSection(state.storedProfilePreferences());
    if (m_rsync) {
        auto* panel = new QWidget(this);
        panel->setObjectName(QStringLiteral("backup-rsync"));
        auto* r = new QVBoxLayout(panel);
        r->setContentsMargins(0, 0, 0, 0);
        r->setSpacing(8);
        r->addWidget(educationLabel(UiText::t("backup.edu.rsync.body"), Typography::brandBody(12), R::muted, panel));
        r->addWidget(UiText::label(UiText::t("backup.edu.rsync.example"), Typography::brandBody(12, QFont::DemiBold), R::text, 1.0, panel));
        auto* code = new RoundedPanel(Design::color(R::base), QColor(), 8, panel);
        auto* cl = new QVBoxLayout(code);
        cl->setContentsMargins(10, 8, 10, 8);
        // The trailing slash on the source makes rsync copy the folder's contents and not the
        // folder itself, and --delete removes files from the target that the source no longer has.
        // Keep both paths ending in a slash when editing the example.
        auto* command = UiText::label(QStringLiteral("rsync -aHAXE --delete ~/Documents/ /Volumes/Backup/Documents/"),
                                      Typography::brandMono(12), R::accent, 1.0, code);
        // Labels do not let text be selected by default; this lets the reader mark the command and
        // copy it.
        command->setTextInteractionFlags(Qt::TextSelectableByMouse);
        cl->addWidget(command);
        r->addWidget(code);
        r->addLayout(hintRow(QStringLiteral("lightbulb"), UiText::t("backup.edu.rsync.note"), panel));
        column->addWidget(new PanelBox(QStringLiteral("backup.edu.rsync.title"), QStringLiteral("backup.edu.rsync.subtitle"), panel,
                                       symbolIcon(QStringLiteral("terminal"), 16, R::muted, nullptr), this));
    }
    column->addLayout(hintRow(QStringLiteral("info.circle"), UiText::t("backup.edu.not.detected"), this));
    // Takes the spare height at the bottom, so that the panels keep their natural height on a tall
    // window.
    column->addStretch(1);
    // The panels' subtitles are long prose here: let them wrap instead of widening the page.
    for (auto* panel : findChildren<PanelBox*>())
        for (auto* label : panel->findChildren<QLabel*>())
            label->setWordWrap(true);
}

} // namespace drovenkel
