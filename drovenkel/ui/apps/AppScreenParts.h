#pragma once

#include "core/DKColorRole.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>
#include <optional>
#include <vector>

class QAbstractButton;
class QDialog;
class QLabel;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace drovenkel {

class IconView;

// Pieces the app screens' tables and panels share.
namespace AppScreenParts {

// Enter and Return press the button too (as Space does), like every control of the screens.
void pressOnEnter(QAbstractButton* button);
// The same for every button below `root`.
void pressOnEnterBelow(QWidget* root);

// A symbol of the icon table, tinted, in a box of its size.
IconView* symbol(const QString& name, int size, const QColor& color, QWidget* parent = nullptr);
// A one-point line in the divider colour.
QWidget* divider(QWidget* parent = nullptr);
// A small busy bar and the text of `key`, muted.
QWidget* loadingRow(const QString& key, QWidget* parent = nullptr);
// A symbol and a text (already in words), 6 points apart; the text wraps.
QWidget* symbolLine(const QString& symbolName, const QColor& color, const QString& text, QWidget* parent = nullptr);
// Muted body text that wraps.
QLabel* note(const QString& text, double size = 12, QWidget* parent = nullptr);

// The frame of a removal sheet: a window-modal panel titled `title`, the title and Cancel (which
// rejects) at the top, a divider, and a scrolling body that takes the room left. `column` is the
// sheet's own column, for what follows the body; `body` lies in the scroll area, without margins.
struct SheetFrame {
    QVBoxLayout* column = nullptr;
    QPushButton* cancel = nullptr;
    QVBoxLayout* body = nullptr;
};
SheetFrame sheetFrame(QDialog* sheet, const QString& title);

// A column of a table: its width (0: the remaining width) and alignment.
struct Column {
    QString headerKey; // empty: no header text
    int width = 0;
    Qt::Alignment alignment = Qt::AlignLeft;
};
// The header row of a table, padded as the rows are.
QWidget* headerRow(const std::vector<Column>& columns, int verticalPadding, QWidget* parent = nullptr);
// A column's width at the chosen text size.
int scaledColumnWidth(int width);
// A row of cells in the columns' widths; `cells` are handed over in column order.
QHBoxLayout* rowLayout(const std::vector<Column>& columns, const std::vector<QWidget*>& cells);

// A short text on a capsule of its colour at a low opacity.
class TintBadge : public QWidget {
    Q_OBJECT
public:
    TintBadge(QString text, QColor color, qreal fillOpacity, QFont font, QWidget* parent = nullptr);
    QString text() const { return m_text; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override; // narrower than the text: it is then elided

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString m_text;
    QColor m_color;
    qreal m_fillOpacity;
};

// A row that paints a background: a fixed tint, else a hover tint while the pointer is over it.
class HoverRow : public QWidget {
    Q_OBJECT
public:
    explicit HoverRow(std::optional<QColor> fixedTint = std::nullopt, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::optional<QColor> m_fixed;
    bool m_hovered = false;
};

// A box on a rounded tint (radius 8) of a colour role at 10 %: notes, banners, status rows.
class TintedBox : public QWidget {
    Q_OBJECT
public:
    TintedBox(DKColorRole role, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DKColorRole m_role;
};

} // namespace AppScreenParts
} // namespace drovenkel
