#pragma once

#include <QListView>

namespace drovenkel {

// A list as tall as its rows, for long lists inside a page that scrolls as a whole: no scroll
// bars of its own, rows painted only where the page shows them. Enter activates the current
// row like a click.
class FittedListView : public QListView {
    Q_OBJECT
public:
    explicit FittedListView(QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    void rowActivated(const QModelIndex& index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    int contentHeight() const;
};

} // namespace drovenkel
