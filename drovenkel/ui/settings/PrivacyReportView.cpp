/*
 * Turns the panels of PrivacyReportModel into widgets in a scrolling column and adds a last panel
 * for the protection list. The constructor sets up the lasting frame, then rebuild() throws away
 * the panels and creates them again, at the start and whenever the state reports a change to the
 * scan data. Along the way it records titles and texts, which the accessors hand out. The count of
 * protected paths is also read again each time the view is shown.
 */
#include "ui/settings/PrivacyReportView.h"

#include "scan/ExclusionList.h"
#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/settings/PrivacyReportModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

// The state and the list are kept as references and must outlive the view; the report is taken
// over by value.
PrivacyReportView::PrivacyReportView(AppState& state, ExclusionList& list, PrivacyReport report, QWidget* parent)
    : QWidget(parent), m_state(state), m_list(list), m_report(std::move(report))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    // The content follows the width of the scroll area, which lets the wrapping labels adapt
    // instead of forcing a fixed width.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 8, 0);
    // The panels get a layout of their own, so that rebuild() can append to it while the stretch
    // added to the outer column stays below them.
    m_panels = new QVBoxLayout;
    m_panels->setSpacing(16);
    column->addLayout(m_panels);
    column->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);
    connect(&m_state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        // These are the four values rebuild() reads from the state. If a panel comes to depend on
        // another one, its field belongs here too, or the panel goes stale.
        if (f == F::lastScanDate || f == F::lastScanRoot || f == F::storageSources || f == F::categoryResults)
            rebuild();
    });
    rebuild();
}

void PrivacyReportView::rebuild()
{
    // The widget leaves the layout at once, but is destroyed only when control returns to the
    // event loop. A rebuild may thus run during a click on a button inside one of these panels.
    for (QWidget* w : m_built) {
        m_panels->removeWidget(w);
        w->deleteLater();
    }
    // The pointers must go now, or the next rebuild would touch destroyed widgets. The two text
    // lists are emptied as well, so that they describe just the current panels.
    m_built.clear();
    m_titles.clear();
    m_texts.clear();
    const PrivacyReportModel::LastScan scan{m_state.lastScanDate(), m_state.lastScanRoot(), qint64(m_state.storageSources().size()),
                           qint64(m_state.categoryResults().size())};
    for (const PrivacyReportModel::Panel& panel : PrivacyReportModel::panels(m_report, scan, UiText::locale())) {
        auto* box = new QWidget;
        auto* rows = new QVBoxLayout(box);
        rows->setContentsMargins(0, 0, 0, 0);
        // The first row sets the spacing for the whole panel, so a panel must have at least one
        // row; front() on an empty vector is undefined.
        rows->setSpacing(panel.rows.front().kind == PrivacyReportModel::Row::Kind::detail ? 8 : 10);
        for (const PrivacyReportModel::Row& row : panel.rows) {
            auto* line = new QHBoxLayout;
            line->setSpacing(12);
            if (row.kind == PrivacyReportModel::Row::Kind::detail) {
                auto* label = UiText::label(UiText::t(row.title), Typography::brandBody(12), R::muted, 1.0, box);
                // The same width in each detail row makes the values start at one common edge.
                label->setFixedWidth(160);
                label->setWordWrap(true);
                line->addWidget(label, 0, Qt::AlignTop);
                auto* value = UiText::label(row.detail, Typography::brandMono(12), R::text, 1.0, box);
                value->setWordWrap(true);
                // Room for two lines and 2 pixels more: with a line spacing of 15 the limit is 32.
                // A longer path is cut off on screen, while text() still returns it in full.
                value->setMaximumHeight(QFontMetrics(value->font()).lineSpacing() * 2 + 2);
                value->setTextInteractionFlags(Qt::TextSelectableByMouse);
                line->addWidget(value, 1);
                m_texts << label->text() << value->text();
            } else {
                auto* icon = new IconView(box);
                icon->setSymbol(row.icon);
                icon->setBoxSize(QSize(22, 16));
                icon->setColor(Design::color(row.kind == PrivacyReportModel::Row::Kind::statement ? R::success : R::accent));
                line->addWidget(icon, 0, Qt::AlignTop);
                auto* texts = new QVBoxLayout;
                texts->setSpacing(2);
                auto* title = UiText::label(UiText::t(row.title), Typography::brandBody(13, row.kind == PrivacyReportModel::Row::Kind::storage ? QFont::Medium : QFont::Normal),
                                            R::text, 1.0, box);
                title->setWordWrap(true);
                texts->addWidget(title);
                m_texts << title->text();
                // Only storage rows have an explanation under the title; statement rows get a
                // check mark at the right end instead.
                if (row.kind == PrivacyReportModel::Row::Kind::storage) {
                    auto* detail = UiText::label(row.detail, Typography::brandBody(11), R::muted, 1.0, box);
                    detail->setWordWrap(true);
                    texts->addWidget(detail);
                    m_texts << detail->text();
                }
                line->addLayout(texts, 1);
                if (row.kind == PrivacyReportModel::Row::Kind::statement) {
                    auto* check = new IconView(box);
                    check->setSymbol(QStringLiteral("checkmark"));
                    check->setColor(Design::color(R::success));
                    line->addWidget(check);
                }
            }
            rows->addLayout(line);
        }
        auto* p = new PanelBox(panel.titleKey, panel.subtitleKey, box, nullptr);
        // The key is recorded here, not its translation, whereas m_texts holds the words as shown.
        m_titles << panel.titleKey;
        m_panels->addWidget(p);
        m_built << p;
    }

    // The protection list: its count and the way to the editor.
    auto* box = new QWidget;
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    texts->addWidget(UiText::label(UiText::t("Pfade, die Drovenkel niemals löscht"), Typography::brandBody(13), R::text, 1.0, box));
    // Each rebuild creates a new label and points m_count at it, so the pointer never outlasts the
    // panel it belongs to. The count is not added to m_texts.
    m_count = UiText::label(PrivacyReportModel::protectedPathsText(m_list.excludedPaths().size()), Typography::brandBody(11), R::muted, 1.0, box);
    texts->addWidget(m_count);
    row->addLayout(texts, 1);
    m_manage = makeSecondaryButton(UiText::t("Verwalten"), box);
    connect(m_manage, &QPushButton::clicked, this, [this] {
        m_state.navigate(NavigationTarget::fromSection(AppSection::exclusionList), NavigationSource::report);
    });
    row->addWidget(m_manage);
    auto* p = new PanelBox(QStringLiteral("Schutzliste"), std::nullopt, box, nullptr);
    m_titles << QStringLiteral("Schutzliste");
    m_panels->addWidget(p);
    // Being in m_built, this panel is replaced together with the others, and its count label and
    // button with it.
    m_built << p;
}

QStringList PrivacyReportView::panelTitles() const { return m_titles; }
QStringList PrivacyReportView::texts() const { return m_texts; }
QString PrivacyReportView::protectedCountText() const { return m_count ? m_count->text() : QString(); }

void PrivacyReportView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A change to the list while the view stays visible appears at the next rebuild or the next
    // time it is shown.
    if (m_count)
        m_count->setText(PrivacyReportModel::protectedPathsText(m_list.excludedPaths().size())); // not observed state
}

} // namespace drovenkel
