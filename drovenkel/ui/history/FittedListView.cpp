/*
 * Makes a list view as tall as the sum of its rows, so the page around it does the scrolling.
 * Attaching a model ties its resets, row insertions, removals and layout changes to a refit that
 * fixes the height anew, and both size hints report the same sum. Clicks and the activation keys
 * end in one signal, rowActivated, so a listener needs no second path for the keyboard.
 */
#include "ui/history/FittedListView.h"

#include "ui/design/Design.h"

#include <QKeyEvent>
#include <QPainter>

namespace drovenkel {

FittedListView::FittedListView(QWidget* parent) : QListView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    setSelectionMode(QAbstractItemView::NoSelection);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    viewport()->setAutoFillBackground(false);
    setAutoFillBackground(false);
    setCursor(Qt::PointingHandCursor);
    connect(this, &QAbstractItemView::clicked, this, &FittedListView::rowActivated);
}

void FittedListView::setModel(QAbstractItemModel* m)
{
    QListView::setModel(m);
    const auto refit = [this] {
        setFixedHeight(contentHeight());
        updateGeometry();
    };
    connect(m, &QAbstractItemModel::modelReset, this, refit);
    connect(m, &QAbstractItemModel::rowsInserted, this, refit);
    connect(m, &QAbstractItemModel::rowsRemoved, this, refit);
    connect(m, &QAbstractItemModel::layoutChanged, this, refit);
    // A model that already holds rows sends no signal when it is attached, so the first height has
    // to be set by hand.
    refit();
}

int FittedListView::contentHeight() const
{
    if (!model())
        return 0;
    // Each row counts its hint plus the spacing above and below it. Three rows of 40 px with a
    // spacing of 4 give 3 * 48 = 144, and the 2 px added at the end make 146. An empty model
    // yields 2, no model 0.
    int h = 0;
    const int rows = model()->rowCount(rootIndex());
    for (int r = 0; r < rows; ++r)
        h += sizeHintForIndex(model()->index(r, 0, rootIndex())).height() + 2 * spacing();
    return h + 2;
}

QSize FittedListView::sizeHint() const
{
    return {QListView::sizeHint().width(), contentHeight()};
}

QSize FittedListView::minimumSizeHint() const
{
    return {0, contentHeight()};
}

void FittedListView::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space)
        && currentIndex().isValid()) {
        Q_EMIT rowActivated(currentIndex());
        // Returning here keeps the base class from handling the same key again.
        return;
    }
    QListView::keyPressEvent(event);
}

void FittedListView::focusInEvent(QFocusEvent* event)
{
    // Without a current row, Enter and the focus ring would have nothing to act on, so gaining
    // focus moves to the first row.
    if (!currentIndex().isValid() && model() && model()->rowCount(rootIndex()) > 0)
        setCurrentIndex(moveCursor(QAbstractItemView::MoveHome, Qt::NoModifier));
    QListView::focusInEvent(event);
}

void FittedListView::paintEvent(QPaintEvent* event)
{
    QListView::paintEvent(event);
    if (!hasFocus() || !currentIndex().isValid())
        return;
    // The ring around the current row.
    QPainter p(viewport());
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(Design::color(DKColorRole::accent), 2));
    p.setBrush(Qt::NoBrush);
    // A 2 px pen reaches 1 px to either side of its path, so the inset of 1 keeps the ring inside
    // the row's rectangle.
    p.drawRoundedRect(QRectF(visualRect(currentIndex())).adjusted(1, 1, -1, -1), 6, 6);
}

} // namespace drovenkel
