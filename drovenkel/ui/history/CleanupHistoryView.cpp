/*
 * Shows the clean-up history as a header with totals above a list of painted cards, or an empty
 * state when there are no records. The view does not patch its widgets: each change of the history
 * in the app state, and each change of the failure text, throws the content away and builds it
 * again in rebuild. Deleting goes the other way: after a confirmation the request is sent to the
 * state, whose callback ends in finishEdit, while the records themselves are read afresh from the
 * state.
 */
#include "ui/history/CleanupHistoryView.h"

#include "state/AppState.h"
#include "ui/design/DKNoticeBox.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/history/CleanupHistoryModel.h"
#include "ui/history/FittedListView.h"
#include "ui/history/HistoryWidgets.h"

#include <QAbstractListModel>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
namespace W = HistoryWidgets;

namespace {

// A snapshot of the history with the texts of each row computed once, up front, so painting does
// no formatting of dates or sizes. m_rows and m_records share their indexes. No change signals are
// sent, because a new history gets a new model.
class RecordsModel : public QAbstractListModel {
public:
    RecordsModel(std::vector<CleanupRecord> records, QObject* parent) : QAbstractListModel(parent), m_records(std::move(records))
    {
        // Reads the member and not the parameter, which has been moved from by now.
        for (const auto& r : m_records)
            m_rows.push_back(CleanupHistoryModel::row(r));
    }
    // A flat list: items have no children, so a valid parent has no rows.
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : static_cast<int>(m_rows.size()); }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (!index.isValid() || index.row() >= rowCount({}))
            return {};
        const auto& r = m_rows[static_cast<size_t>(index.row())];
        if (role == Qt::DisplayRole)
            return r.name;
        if (role == Qt::AccessibleTextRole)
            return r.accessibleLabel;
        return {};
    }
    // Neither accessor checks its index. The delegate passes indexes that come from the view, and
    // deleteEntry tests the range first.
    const CleanupHistoryModel::Row& row(int i) const { return m_rows[static_cast<size_t>(i)]; }
    const CleanupRecord& record(int i) const { return m_records[static_cast<size_t>(i)]; }

private:
    std::vector<CleanupRecord> m_records;
    std::vector<CleanupHistoryModel::Row> m_rows;
};

// Paints a card straight from the model's row, since a row has more texts than data() offers by
// role. It must therefore be used only with indexes of the model it was given.
class RecordDelegate : public QStyledItemDelegate {
public:
    RecordDelegate(const RecordsModel* model, QObject* parent) : QStyledItemDelegate(parent), m_model(model) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return {100, 9 + QFontMetrics(Typography::brandBody(13, QFont::Medium)).height() + 3
                         + QFontMetrics(Typography::brandBody(11)).height() + 9 + 6};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const auto& row = m_model->row(index.row());
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRectF card = QRectF(option.rect).adjusted(0, 0, 0, -6);
        p->setPen(Qt::NoPen);
        p->setBrush(Design::color(R::panel));
        p->drawRoundedRect(card, 8, 8);
        if (option.state & QStyle::State_MouseOver) {
            p->setBrush(Design::color(R::text, 0.03));
            p->drawRoundedRect(card, 8, 8);
        }
        QRectF r = card.adjusted(14, 9, -14, -9);
        Icons::paint(*p, QRectF(r.left() + 2, r.center().y() - 9, 18, 18),
                     IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("checkmark.circle.fill")), Design::color(R::success));
        // The icon is 18 wide and inset by 2 on either side, so its column takes 22; another 12
        // separate it from the texts.
        r.setLeft(r.left() + 22 + 12);

        const QFont name = Typography::brandBody(13, QFont::Medium);
        const QFont mono = Typography::brandMono(12);
        const QFont small = Typography::brandBody(11);
        const QFontMetricsF nameMetrics(name);
        QRectF first(r.left(), r.top(), r.width(), nameMetrics.height());
        p->setFont(mono);
        p->setPen(Design::color(R::success));
        p->drawText(first, Qt::AlignRight | Qt::AlignVCenter, row.freed);
        first.setRight(first.right() - QFontMetricsF(mono).horizontalAdvance(row.freed) - 12);
        p->setFont(name);
        p->setPen(Design::color(R::text));
        p->drawText(first, Qt::AlignLeft | Qt::AlignVCenter, nameMetrics.elidedText(row.name, Qt::ElideRight, first.width()));

        const QFontMetricsF smallMetrics(small);
        double x = r.left();
        const double y = first.bottom() + 3;
        const double h = smallMetrics.height();
        p->setFont(small);
        p->setPen(Design::color(R::muted));
        // Draws one piece of the second line and moves x on by its width and a gap of 6, so the
        // order of the calls is the order on screen.
        const auto text = [&](const QString& t) {
            p->drawText(QRectF(x, y, smallMetrics.horizontalAdvance(t) + 1, h), Qt::AlignLeft | Qt::AlignVCenter, t);
            x += smallMetrics.horizontalAdvance(t) + 6;
        };
        text(row.date);
        text(QStringLiteral("\u00B7"));
        text(row.items);
        if (row.showsTrashMark) {
            text(QStringLiteral("\u00B7"));
            Icons::paint(*p, QRectF(x, y + (h - 10) / 2, 10, 10), IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("trash")),
                         Design::color(R::muted));
            // Skips the icon's width of 10 and a gap of 4, tighter than the 6 between the other
            // pieces, so that icon and word read as one.
            x += 10 + 4;
            text(UiText::t("Papierkorb"));
        }
        p->restore();
    }

private:
    const RecordsModel* m_model;
};

} // namespace

CleanupHistoryView::CleanupHistoryView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    // Other fields of the state change too; only the history one rebuilds the list.
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        if (f == AppState::Field::cleanupHistory)
            rebuild();
    });
    rebuild();
}

void CleanupHistoryView::rebuild()
{
    // The old content is hidden at once but deleted later, because a rebuild may be reached from a
    // handler of one of its own children, such as the clear button, which must outlive its signal.
    if (m_content) {
        m_content->hide();
        m_content->deleteLater();
    }
    // Both point into the old content. They stay null when the history is empty, which deleteEntry
    // checks for.
    m_list = nullptr;
    m_clearAll = nullptr;
    const auto& records = m_state.cleanupHistory();
    auto* content = new QWidget(this);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!m_failure.isEmpty())
        column->addWidget(makeFailureNotice(m_failure, content));
    if (records.empty()) {
        column->addWidget(new EmptyStateView(QStringLiteral("clock.arrow.trianglehead.counterclockwise.rotate.90"), std::nullopt,
                                             QStringLiteral("cleanup.history.empty.title"),
                                             QStringLiteral("cleanup.history.empty.hint"), content),
                          1);
    } else {
        const auto header = CleanupHistoryModel::header(records);
        auto* top = new QHBoxLayout;
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(UiText::label(header.count, Typography::brandBody(12), R::muted, 1.0, content));
        if (header.moved)
            texts->addWidget(UiText::label(*header.moved, Typography::brandBody(12, QFont::Medium), R::text, 1.0, content));
        if (header.movedHint)
            texts->addWidget(UiText::label(*header.movedHint, Typography::brandBody(12), R::muted, 1.0, content));
        if (header.total)
            texts->addWidget(UiText::label(*header.total, Typography::brandBody(12), R::success, 1.0, content));
        top->addLayout(texts);
        top->addStretch(1);
        auto* clear = makePlainButton(UiText::t("protocol.clear.all"), Typography::brandBody(12), Design::color(R::danger, 0.8), content);
        const QColor danger = Design::color(R::danger, 0.8);
        clear->setIcon(QIcon(Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("trash")), QSize(12, 12), danger,
                                           devicePixelRatioF())));
        connect(clear, &QAbstractButton::clicked, this, &CleanupHistoryView::clearAll);
        m_clearAll = clear;
        top->addWidget(clear, 0, Qt::AlignTop);
        column->addLayout(top);

        // The model takes a copy of the records, so later changes in the state do not reach it.
        // Model and list are children of the content and go with it at the next rebuild.
        auto* model = new RecordsModel(records, content);
        m_list = new FittedListView(content);
        m_list->setItemDelegate(new RecordDelegate(model, m_list));
        m_list->setModel(model);
        m_list->setCursor(Qt::ArrowCursor);
        m_list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(m_list, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            // For an item view the position is in viewport coordinates, which both indexAt and the
            // mapping below expect. A click beside the cards opens no menu.
            const QModelIndex index = m_list->indexAt(at);
            if (!index.isValid())
                return;
            QMenu menu(this);
            QAction* remove = menu.addAction(UiText::t("protocol.clear.entry"));
            const QColor muted = Design::color(R::danger);
            remove->setIcon(QIcon(Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("trash")), QSize(12, 12),
                                                muted, devicePixelRatioF())));
            if (menu.exec(m_list->viewport()->mapToGlobal(at)) == remove)
                deleteEntry(index.row());
        });
        column->addWidget(m_list);
        column->addStretch(1);
    }
    m_content = content;
    m_column->addWidget(content, 1);
}

void CleanupHistoryView::deleteEntry(int row)
{
    if (!m_list || row < 0 || row >= m_list->model()->rowCount())
        return;
    // The id is read before asking: should the list be rebuilt meanwhile, the row number could
    // mean another record, while the id cannot. The cast holds because rebuild gives the list no
    // other kind of model.
    const QUuid id = static_cast<const RecordsModel*>(m_list->model())->record(row).id;
    if (!W::confirmDeletion(QStringLiteral("protocol.clear.entry.confirm.title"), QStringLiteral("protocol.clear.entry.confirm.body"), this))
        return;
    // The callback may run after the view is gone; the guarded pointer is null then and the result
    // is ignored.
    QPointer<CleanupHistoryView> self(this);
    m_state.deleteCleanupRecord(id, [self](const std::optional<ErrorInfo>& failure) {
        if (self)
            self->finishEdit(QStringLiteral("cleanup.history.delete.failed"), failure.has_value());
    });
}

void CleanupHistoryView::clearAll()
{
    if (!W::confirmDeletion(QStringLiteral("protocol.clear.all.confirm.title"), QStringLiteral("protocol.clear.all.confirm.body"), this))
        return;
    QPointer<CleanupHistoryView> self(this);
    m_state.clearCleanupHistory([self](const std::optional<ErrorInfo>& failure) {
        if (self)
            self->finishEdit(QStringLiteral("cleanup.history.clear.failed"), failure.has_value());
    });
}

// Handles only the failure notice; removed rows disappear through the state's change signal. A
// success after a failure empties the text and rebuilds without the notice, while the same outcome
// twice in a row changes nothing and returns early.
void CleanupHistoryView::finishEdit(const QString& failureKey, bool failed)
{
    const QString failure = failed ? UiText::t(failureKey) : QString();
    if (failure == m_failure)
        return;
    m_failure = failure;
    rebuild();
}

} // namespace drovenkel
