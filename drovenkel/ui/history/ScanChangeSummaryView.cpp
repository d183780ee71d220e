/*
 * Shows the comparison with an earlier scan, or a text saying why there is none, as
 * ChangeSummaryModel::state() decides. The sections of a summary are flattened into one list of
 * headings and records, which the delegate paints and activate() reads back by row number. That
 * row number ties the model, the delegate and the view together. The observations and resolutions
 * are stored because the drill-down sheet needs them later, when a row is activated.
 */
#include "ui/history/ScanChangeSummaryView.h"

#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/history/ChangeSummaryModel.h"
#include "ui/history/FittedListView.h"
#include "ui/history/HistoryWidgets.h"
#include "ui/shared/CauseDrillDownSheet.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
namespace W = HistoryWidgets;

namespace {

// Section headings and their records in one list.
class ChangeListModel : public QAbstractListModel {
public:
    // A heading fills in the text alone and has no record. The constructor below builds items with
    // positional braces, so the order of these fields must match it.
    struct Item {
        bool isHeading = false;
        QString text;
        QString amount;
        DKColorRole role = R::muted;
        std::optional<GrowthRecord> record;
    };

    // The items never change after construction, so the model needs no change signals.
    explicit ChangeListModel(std::vector<Item> items, QObject* parent) : QAbstractListModel(parent), m_items(std::move(items)) {}

    // The list is flat: a valid parent asks for the children of a row, and there are none.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(m_items.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount({}))
            return {};
        const Item& item = m_items[static_cast<size_t>(index.row())];
        if (role == Qt::DisplayRole)
            return item.text;
        // A screen reader gets name and amount together, as in "name, amount", because DisplayRole
        // carries the name alone.
        if (role == Qt::AccessibleTextRole)
            return item.isHeading ? item.text : item.text + QStringLiteral(", ") + item.amount;
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        // Without flags a heading is neither enabled nor selectable.
        return item(index.row()).isHeading ? Qt::NoItemFlags : Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    }
    // There is no range check here, so the caller has to pass a row from 0 to rowCount() - 1;
    // activate() tests this first.
    const Item& item(int row) const { return m_items[static_cast<size_t>(row)]; }

private:
    std::vector<Item> m_items;
};

// Paints and measures rows straight from the model's items instead of going through data(). Rows
// are looked up by index.row(), so the list must show this very model, without a proxy that
// reorders it, and the model must outlive the painting.
class ChangeRowDelegate : public QStyledItemDelegate {
public:
    explicit ChangeRowDelegate(const ChangeListModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        const auto& item = m_model->item(index.row());
        const QFontMetrics fm(item.isHeading ? Typography::brandBody(11, QFont::Medium) : Typography::brandBody(12));
        // A heading after the first keeps a gap to the section above.
        const int gap = item.isHeading && index.row() > 0 ? 8 : 0;
        // With a font height of 14, a heading in row 0 is 18 high, a later heading 26 and a record
        // 24. The width ignores the text, since paint() elides names that don't fit.
        return {100, fm.height() + (item.isHeading ? 4 : 10) + gap};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto& item = m_model->item(index.row());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QRect r = option.rect;
        if (item.isHeading) {
            p->setFont(Typography::brandBody(11, QFont::Medium));
            p->setPen(Design::color(R::muted));
            // Aligning to the bottom leaves the extra height of a later heading above it, as the
            // gap to the previous section.
            p->drawText(r.adjusted(4, 0, -4, -2), Qt::AlignLeft | Qt::AlignBottom, item.text);
            // This branch returns early, so it must undo save() itself.
            p->restore();
            return;
        }
        if (option.state & QStyle::State_MouseOver) {
            p->setPen(Qt::NoPen);
            p->setBrush(Design::color(R::text, 0.035));
            p->drawRoundedRect(QRectF(r).adjusted(1, 1, -1, -1), 6, 6);
        }
        // The row is filled from the right: icon, amount, then the name in what is left. For a row
        // from x = 0 with width 300, the right edge becomes 295 and the icon starts at 284. The
        // next right edge is 278, and an amount 50 wide moves it to 222, where the name ends.
        r.adjust(4, 0, -4, 0);
        const int iconSize = 11;
        Icons::paint(*p, QRectF(r.right() - iconSize, r.center().y() - iconSize / 2.0, iconSize, iconSize),
                     IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("info.circle")), Design::color(R::muted));
        r.setRight(r.right() - iconSize - 6);
        const QFont mono = Typography::brandMono(11);
        // Measured in the same font that draws the amount; with another one the name could run
        // into it.
        const int amountWidth = QFontMetrics(mono).horizontalAdvance(item.amount);
        p->setFont(mono);
        p->setPen(Design::color(item.role));
        p->drawText(r, Qt::AlignRight | Qt::AlignVCenter, item.amount);
        r.setRight(r.right() - amountWidth - 6);
        const QFont body = Typography::brandBody(12);
        p->setFont(body);
        p->setPen(Design::color(R::text));
        p->drawText(r, Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(body).elidedText(item.text, Qt::ElideRight, r.width()));
        p->restore();
    }

private:
    const ChangeListModel* m_model;
};

// The label is a key and gets translated here, while the value is shown as passed in.
QWidget* pair(const QString& labelKey, const QString& value, DKColorRole valueRole, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(1);
    column->addWidget(UiText::label(UiText::t(labelKey), Typography::brandBody(10), R::muted, 1.0, w));
    column->addWidget(UiText::label(value, Typography::brandBody(11, QFont::Medium), valueRole, 1.0, w));
    return w;
}

} // namespace

ScanChangeSummaryView::ScanChangeSummaryView(std::optional<ScanChangeSummary> summary,
                                             std::optional<ScanChangeSummary::Unavailability> unavailableReason,
                                             std::vector<ScanObservation> observations,
                                             std::vector<KnowledgeResolution> resolutions, QWidget* parent)
    : QWidget(parent), m_observations(std::move(observations)), m_resolutions(std::move(resolutions))
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    using State = ChangeSummaryModel::State;
    // The cases below dereference the optionals unchecked. They rely on state() to answer
    // unavailable only when there is a reason, and summary only when there is a summary.
    switch (ChangeSummaryModel::state(summary, unavailableReason)) {
    case State::noSnapshot: {
        auto* text = UiText::label(UiText::t("changes.since.unavailable.noSnapshot"), Typography::brandBody(12), R::muted, 1.0, content);
        text->setWordWrap(true);
        column->addWidget(text);
        break;
    }
    case State::unavailable: {
        column->setSpacing(4);
        column->addWidget(UiText::label(UiText::t("changes.since.unavailable.title"), Typography::brandBody(12, QFont::Medium),
                                        R::text, 1.0, content));
        auto* text = UiText::label(UiText::t(localizationKey(*unavailableReason)), Typography::brandBody(11), R::muted, 1.0, content);
        text->setWordWrap(true);
        column->addWidget(text);
        break;
    }
    case State::summary: {
        column->setSpacing(12);
        const ScanChangeSummary& s = *summary;
        auto* header = new QHBoxLayout;
        header->setSpacing(16);
        header->addWidget(pair(QStringLiteral("changes.since.period.label"), ChangeSummaryModel::periodText(s.period, Date::now()),
                               R::text, content));
        const auto coverage = ChangeSummaryModel::coverage(s.minCoverage);
        header->addWidget(pair(QStringLiteral("changes.since.coverage.label"), coverage.text, coverage.role, content));
        header->addStretch(1);
        column->addLayout(header);
        // Without changes m_list stays null, which activate() and rowNames() both allow for.
        if (s.hasChanges()) {
            // Two sections with two rows and one row become five items: headings at 0 and 3,
            // records at 1, 2 and 4. Each record is copied into its item, so the list doesn't
            // depend on the summary after the constructor ends. The amount takes the colour of its
            // section.
            std::vector<ChangeListModel::Item> items;
            for (const auto& section : ChangeSummaryModel::sections(s)) {
                items.push_back({true, UiText::t(section.headingKey), {}, R::muted, std::nullopt});
                for (const auto& row : section.rows)
                    items.push_back({false, row.record.objectDisplayName, row.amount, section.role, row.record});
            }
            auto* model = new ChangeListModel(std::move(items), this);
            m_list = new FittedListView(content);
            m_list->setItemDelegate(new ChangeRowDelegate(model, m_list));
            m_list->setModel(model);
            connect(m_list, &FittedListView::rowActivated, this, [this](const QModelIndex& i) { activate(i.row()); });
            column->addWidget(m_list);
        } else {
            column->addWidget(UiText::label(UiText::t("changes.since.no.changes"), Typography::brandBody(12), R::muted, 1.0, content));
        }
        if (const auto stable = ChangeSummaryModel::stableLine(s))
            column->addWidget(UiText::label(*stable, Typography::brandBody(10), R::muted, 1.0, content));
        break;
    }
    }
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PanelBox(QStringLiteral("changes.since.title"), std::nullopt, content, nullptr, this));
}

void ScanChangeSummaryView::activate(int row)
{
    if (!m_list)
        return;
    // The cast holds because the constructor gives the list a ChangeListModel.
    const auto* model = static_cast<const ChangeListModel*>(m_list->model());
    // The range is tested before item() reads the row. A row without a record is a heading and has
    // nothing to open.
    if (row < 0 || row >= model->rowCount({}) || !model->item(row).record)
        return;
    const GrowthRecord& r = *model->item(row).record;
    // A sheet that is still open is dismissed before the next one appears. m_sheet is a QPointer
    // and turns null when its sheet is destroyed, so this can't reach a deleted one.
    if (m_sheet)
        m_sheet->reject();
    // The claimed size comes from the record's size at the end of the period, not from how much it
    // grew.
    m_sheet = W::presentDrillDown(r.objectID, r.objectDisplayName, CauseDrillDownSheet::claimedBytesOfGrowth(r.bytesEnd),
                                  m_observations, m_resolutions, this);
}

QStringList ScanChangeSummaryView::rowNames() const
{
    QStringList names;
    if (!m_list)
        return names;
    const auto* model = static_cast<const ChangeListModel*>(m_list->model());
    for (int i = 0; i < model->rowCount({}); ++i)
        if (!model->item(i).isHeading)
            names << model->item(i).text;
    return names;
}

} // namespace drovenkel
