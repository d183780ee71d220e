/*
 * Builds the small widgets and layouts that the app screens have in common: symbol lines, table
 * rows, badges, tinted backgrounds and the frame of a sheet. Tables get their header and their
 * rows from the same `rowLayout()`, which keeps both in the same columns at any text size. The
 * painted widgets look up role colours while painting. Keyboard handling is separate: one event
 * filter is installed on buttons after they have been built.
 */
#include "ui/apps/AppScreenParts.h"

#include "ui/design/Design.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QAbstractButton>
#include <cmath>
#include <QDialog>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace drovenkel::AppScreenParts {

using R = DKColorRole;

namespace {

// Turns a plain Return into a click of the watched button. Keys with a modifier and keys on a
// disabled button go on as usual. Returning true ends the event, so a button that reacts to Return
// itself, such as an auto-default `QPushButton`, is not clicked twice.
class EnterPresses : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
                if (auto* button = qobject_cast<QAbstractButton*>(watched); button && button->isEnabled()) {
                    button->click();
                    return true;
                }
            }
        }
        return false;
    }
};

} // namespace

void pressOnEnter(QAbstractButton* button)
{
    // One filter serves all buttons, since it keeps no state, and it lives until the process ends.
    // Installing it again on the same button is harmless: Qt moves an installed filter instead of
    // adding it twice.
    static EnterPresses* filter = new EnterPresses;
    button->installEventFilter(filter);
}

// Searches all levels below `root` but not `root` itself. Buttons added later need a call of their
// own.
void pressOnEnterBelow(QWidget* root)
{
    for (auto* button : root->findChildren<QAbstractButton*>())
        pressOnEnter(button);
}

IconView* symbol(const QString& name, int size, const QColor& color, QWidget* parent)
{
    auto* icon = new IconView(parent);
    icon->setSymbol(name);
    icon->setIconSize(size);
    // The box leaves one point on each side: a symbol of 14 gets a box of 16 by 16.
    icon->setBoxSize(QSize(size + 2, size + 2));
    icon->setColor(color);
    return icon;
}

namespace {

class Line : public QWidget {
public:
    explicit Line(QWidget* parent) : QWidget(parent) { setFixedHeight(1); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Design::color(R::divider));
    }
};

} // namespace

QWidget* divider(QWidget* parent)
{
    return new Line(parent);
}

QWidget* loadingRow(const QString& key, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(8);
    auto* busy = new QProgressBar(w);
    // An empty range makes the bar run without a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(48, 6);
    row->addWidget(busy, 0, Qt::AlignVCenter);
    row->addWidget(UiText::label(UiText::t(key), Typography::brandBody(12), R::muted, 1.0, w), 0, Qt::AlignVCenter);
    row->addStretch(1);
    return w;
}

QWidget* symbolLine(const QString& symbolName, const QColor& color, const QString& text, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // Aligned to the top, so the symbol stays beside the first line when the text wraps.
    row->addWidget(symbol(symbolName, 14, color, w), 0, Qt::AlignTop);
    auto* label = UiText::label(text, Typography::brandBody(12), R::muted, 1.0, w);
    label->setWordWrap(true);
    row->addWidget(label, 1);
    return w;
}

QLabel* note(const QString& text, double size, QWidget* parent)
{
    auto* label = UiText::label(text, Typography::brandBody(size), R::muted, 1.0, parent);
    label->setWordWrap(true);
    return label;
}

// Rounds to the nearest whole width: 50 at a factor of 1.25 is 62.5 and becomes 63.
int scaledColumnWidth(int width)
{
    // The widths are set for the standard text; a larger text gets wider columns, not cut cells.
    return static_cast<int>(std::lround(width * Typography::currentTextSizeFactor()));
}

// A column with a width puts its cell into a box of that fixed width; columns of width 0 share
// what is left equally. The row ends with the shorter list, and surplus cells are not added.
QHBoxLayout* rowLayout(const std::vector<Column>& columns, const std::vector<QWidget*>& cells)
{
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    for (size_t i = 0; i < columns.size() && i < cells.size(); ++i) {
        QWidget* cell = cells[i];
        if (!cell)
            cell = new QWidget;
        if (columns[i].width > 0) {
            auto* box = new QWidget;
            box->setFixedWidth(scaledColumnWidth(columns[i].width));
            auto* inner = new QHBoxLayout(box);
            inner->setContentsMargins(0, 0, 6, 0); // keeps a long cell off the next column
            // A leading cell that can grow takes the column's width (an elided text then fits);
            // the others keep their own width at their alignment.
            const bool fills = !(columns[i].alignment & (Qt::AlignHCenter | Qt::AlignRight))
                               && (cell->sizePolicy().horizontalPolicy() & QSizePolicy::GrowFlag);
            inner->addWidget(cell, fills ? 1 : 0, fills ? Qt::AlignVCenter : (columns[i].alignment | Qt::AlignVCenter));
            row->addWidget(box);
        } else {
            // Keeps the flexible column from shrinking to nothing beside the fixed ones.
            cell->setMinimumWidth(40);
            row->addWidget(cell, 1);
        }
    }
    return row;
}

QWidget* headerRow(const std::vector<Column>& columns, int verticalPadding, QWidget* parent)
{
    auto* w = new QWidget(parent);
    std::vector<QWidget*> cells;
    // A column without a header text still adds a widget, so the cells keep the same indices as
    // the columns.
    for (const auto& c : columns)
        cells.push_back(c.headerKey.isEmpty()
                            ? new QWidget
                            : UiText::label(UiText::t(c.headerKey), Typography::systemFont(10, QFont::DemiBold), R::muted));
    auto* row = rowLayout(columns, cells);
    row->setContentsMargins(4, verticalPadding, 4, verticalPadding);
    // The widgets placed directly in the row have no parent until the layout is set on `w`, which
    // then owns them.
    w->setLayout(row);
    return w;
}

// `text` has been moved from when the body runs, so the body reads `m_text`. The tooltip gives the
// whole text, as the painted one may be elided.
TintBadge::TintBadge(QString text, QColor color, qreal fillOpacity, QFont font, QWidget* parent)
    : QWidget(parent), m_text(std::move(text)), m_color(color), m_fillOpacity(fillOpacity)
{
    setFont(font);
    setAccessibleName(m_text);
    setToolTip(UiText::plainToolTip(m_text));
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

QSize TintBadge::minimumSizeHint() const
{
    const QSize full = sizeHint();
    // A badge that wants 64 may shrink to 40, but one that wants only 34 keeps its 34.
    return {std::min(full.width(), 40), full.height()};
}

QSize TintBadge::sizeHint() const
{
    const QFontMetrics fm(font());
    // A text 50 wide and 15 high gives 64 by 19. Painting takes 4 off each side, which leaves 56,
    // so at this size nothing is elided.
    return {fm.horizontalAdvance(m_text) + 14, fm.height() + 4};
}

void TintBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_color;
    // The opacity multiplies the colour's own alpha, so a translucent colour gets a fainter fill;
    // the text keeps the colour as it is.
    fill.setAlphaF(m_color.alphaF() * m_fillOpacity);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    p.setPen(m_color);
    p.drawText(rect().adjusted(4, 0, -4, 0), Qt::AlignCenter, fontMetrics().elidedText(m_text, Qt::ElideRight, width() - 8));
}

HoverRow::HoverRow(std::optional<QColor> fixedTint, QWidget* parent) : QWidget(parent), m_fixed(std::move(fixedTint))
{
    setAttribute(Qt::WA_Hover);
}

TintedBox::TintedBox(DKColorRole role, QWidget* parent) : QWidget(parent), m_role(role) {}

void TintedBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(Design::color(m_role, 0.1));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

// A fixed tint wins over the hover tint. With neither, nothing is painted and the parent's
// background shows.
void HoverRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    if (m_fixed)
        p.fillRect(rect(), *m_fixed);
    else if (m_hovered)
        p.fillRect(rect(), Design::color(R::panel, 0.5));
}

void HoverRow::enterEvent(QEnterEvent*)
{
    m_hovered = true;
    update();
}

void HoverRow::leaveEvent(QEvent*)
{
    m_hovered = false;
    update();
}

// Stacks header, divider and scroll area in that order. All parts are children of `sheet`, so the
// returned pointers are valid only as long as it lives.
SheetFrame sheetFrame(QDialog* sheet, const QString& title)
{
    sheet->setWindowModality(Qt::WindowModal);
    sheet->setMinimumSize(560, 400);
    sheet->setWindowTitle(title);
    sheet->setAutoFillBackground(true);
    QPalette pal = sheet->palette();
    pal.setColor(QPalette::Window, Design::color(R::panel));
    sheet->setPalette(pal);

    SheetFrame frame;
    frame.column = new QVBoxLayout(sheet);
    frame.column->setContentsMargins(0, 0, 0, 0);
    frame.column->setSpacing(0);
    auto* header = new QWidget(sheet);
    auto* headerLine = new QHBoxLayout(header);
    headerLine->setContentsMargins(24, 24, 24, 24);
    headerLine->addWidget(UiText::label(title, Typography::brandDisplay(15, QFont::DemiBold), R::text, 1.0, header), 1);
    frame.cancel = makePlainButton(UiText::t("Abbrechen"), Typography::brandBody(13), Design::color(R::muted), header);
    QObject::connect(frame.cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    headerLine->addWidget(frame.cancel);
    frame.column->addWidget(header);
    frame.column->addWidget(divider(sheet));

    auto* scroll = new QScrollArea(sheet);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* host = new QWidget(scroll);
    frame.body = new QVBoxLayout(host);
    frame.body->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(host);
    // Only the scroll area stretches, so whatever the caller adds to `column` afterwards stays
    // below it and does not scroll.
    frame.column->addWidget(scroll, 1);
    return frame;
}

} // namespace drovenkel::AppScreenParts
