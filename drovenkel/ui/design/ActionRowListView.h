#pragma once

#include <QListView>
#include <QObject>
#include <QRect>
#include <QString>
#include <vector>

class QPainter;

namespace drovenkel {

// A list whose rows carry buttons drawn by the delegate (no widget per row), made usable from
// the keyboard like real buttons: Tab and Shift+Tab step from the current row to its buttons
// in reading order and only then leave the list; Enter or Space presses the focused button;
// Up and Down go to the neighbouring row and back to its head. The delegate draws the focus
// ring: around the row while the row itself has the focus, else around the focused button.
// A row's buttons are numbered by the subclass; kRowPart is the row itself.
class ActionRowListView : public QListView {
    Q_OBJECT
public:
    static constexpr int kRowPart = -1;

    explicit ActionRowListView(QWidget* parent = nullptr);

    // The focused button of the current row, or kRowPart.
    int focusedPart() const { return m_part; }
    void setFocusedPart(int part);
    // Whether the ring belongs on `part` of `row` now (the list has the focus, the row is
    // current and `part` is the focused one).
    bool showsFocusOn(int row, int part) const;

    // The ring of the tokens, as the window draws it around focused controls.
    static void paintFocusRing(QPainter& painter, const QRectF& rect, qreal radius = 7);

    // The height of all rows together.
    int rowsHeight() const;

protected:
    // A list that is part of a scrolling screen: as tall as its rows (sizeHint gives
    // rowsHeight), no frame, no scroll bars, no selection, the screen's background.
    void setUpAsPartOfScreen();

    // The buttons of a row in reading order (what Tab steps through).
    virtual std::vector<int> partsOf(int row) const = 0;
    // Where a button of a row is, in viewport coordinates (to keep it in view).
    virtual QRect partRect(int row, int part) const = 0;
    virtual void activatePart(int row, int part) = 0;

    bool focusNextPrevChild(bool next) override;
    void focusInEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

    // Keeps the focused row or button visible in the scroll area the list sits in (the list
    // is as tall as its rows; the screen scrolls).
    void revealFocus();

private:
    int m_part = kRowPart;
};

// The path whose copy a row confirms now ("Copied" for 1.5 seconds). Each copy ends its own
// confirmation: a later copy is not cut short by the end of an earlier one.
class CopyConfirmation : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    QString path() const { return m_path; }
    void confirm(const QString& path);

Q_SIGNALS:
    void changed();

private:
    QString m_path;
    int m_generation = 0;
};

} // namespace drovenkel
