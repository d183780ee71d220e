/*
 * Turns a list of hotspots into a card of clickable rows, built once in the constructor.
 * HotspotListModel prepares the texts and colour roles, a button is made for each prepared row,
 * and the finished list is placed in a titled panel. A click passes the button's own copy of its
 * hotspot to open(), which shows the cause drill-down using the observations and resolutions kept
 * as members for that purpose. The rows have no update path here, so changed hotspots call for a
 * new view.
 */
#include "ui/history/StorageHotspotView.h"

#include "ui/design/Dot.h"
#include "ui/design/Design.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/history/HistoryWidgets.h"
#include "ui/history/HotspotListModel.h"
#include "ui/shared/CauseDrillDownSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
namespace W = HistoryWidgets;

StorageHotspotView::StorageHotspotView(std::vector<StorageHotspot> hotspots, std::vector<ScanObservation> observations,
                                       std::vector<KnowledgeResolution> resolutions, QWidget* parent)
    : QWidget(parent), m_observations(std::move(observations)), m_resolutions(std::move(resolutions))
{
    m_list = new QWidget;
    auto* column = new QVBoxLayout(m_list);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    const auto rows = HotspotListModel::rows(hotspots);
    // Row i is paired with hotspots[i] further down, so the model must return the rows in the
    // order of the hotspots and no more of them than there are. A reordered list would open the
    // wrong object.
    for (size_t i = 0; i < rows.size(); ++i) {
        const auto& r = rows[i];
        auto* b = new HistoryRowButton(m_list);
        auto* line = new QHBoxLayout(b);
        line->setContentsMargins(4, 4, 4, 4);
        line->setSpacing(8);
        auto* dotBox = new QVBoxLayout;
        // The top margin of 5 lowers the dot towards the middle of the name's line, and the
        // stretch below keeps it there instead of centring it on both lines.
        dotBox->setContentsMargins(0, 5, 0, 0);
        dotBox->addWidget(W::passThrough(new Dot(6, Design::color(r.dotRole), b)));
        dotBox->addStretch(1);
        line->addLayout(dotBox);
        auto* names = new QVBoxLayout;
        names->setSpacing(1);
        names->addWidget(W::passThrough(W::elided(r.name, Typography::brandBody(12, QFont::Medium), R::text, Qt::ElideRight, b)));
        names->addWidget(W::passThrough(UiText::label(r.rate, Typography::brandMono(10), R::muted, 1.0, b)));
        line->addLayout(names, 1);
        auto* figures = new QVBoxLayout;
        figures->setSpacing(1);
        auto* added = W::passThrough(UiText::label(r.added, Typography::brandMono(12, QFont::Medium), R::warning, 1.0, b));
        added->setAlignment(Qt::AlignRight);
        figures->addWidget(added);
        auto* relative = W::passThrough(UiText::label(r.relativeGrowth, Typography::brandMono(10), R::muted, 1.0, b));
        relative->setAlignment(Qt::AlignRight);
        figures->addWidget(relative);
        line->addLayout(figures);
        line->addWidget(W::icon(QStringLiteral("info.circle"), 11, R::muted, 1.0, b), 0, Qt::AlignVCenter);
        // The figures sit in separate child labels, so the button itself carries them as one name,
        // with the growth read before the rate.
        b->setAccessibleName(r.name + QStringLiteral(", ") + r.added + QStringLiteral(", ") + r.relativeGrowth
                             + QStringLiteral(", ") + r.rate);
        // The handler needs its own copy: the hotspots parameter is gone once the constructor
        // returns, and clicks arrive later.
        const StorageHotspot hotspot = hotspots[i];
        connect(b, &QAbstractButton::clicked, this, [this, hotspot] { open(hotspot); });
        column->addWidget(b);
        if (r.dividerBelow)
            column->addWidget(W::divider(0.4, m_list));
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_panel = new PanelBox(QStringLiteral("hotspot.title"), std::nullopt, m_list, nullptr, this);
    m_panel->setSubtitleText(HotspotListModel::subtitle(static_cast<qsizetype>(hotspots.size())));
    outer->addWidget(m_panel);
}

QList<QAbstractButton*> StorageHotspotView::rows() const
{
    // The buttons are direct children of m_list, created in row order, so this needs no separate
    // list and ignores anything nested inside a row.
    return m_list->findChildren<QAbstractButton*>(QString(), Qt::FindDirectChildrenOnly);
}

void StorageHotspotView::open(const StorageHotspot& hotspot)
{
    // An earlier drill-down is rejected before its pointer is overwritten. The QPointer turns null
    // when a sheet is destroyed, so a closed and deleted one is not touched.
    if (m_sheet)
        m_sheet->reject();
    m_sheet = W::presentDrillDown(hotspot.objectID, hotspot.objectDisplayName, hotspot.bytesAdded, m_observations,
                                  m_resolutions, this);
}

} // namespace drovenkel
