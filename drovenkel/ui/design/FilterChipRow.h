#pragma once

#include "ui/design/FileFilters.h"

#include <QAbstractButton>
#include <QWidget>
#include <functional>
#include <vector>

class QLabel;

namespace drovenkel {

// One chip of a FilterChipRow: a capsule that is filled with the accent when it is the
// current choice.
class FilterChip : public QAbstractButton {
    Q_OBJECT
public:
    FilterChip(const QString& text, QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A labelled row of chips that shows one filter: the label in a column of its own, then the
// options in order, continuing on further lines when the row is too narrow. Pressing a chip makes
// it the choice and announces it; pressing the chosen chip changes nothing. Label and titles
// are lookup keys.
class FilterChipRow : public QWidget {
    Q_OBJECT
public:
    FilterChipRow(const QString& labelKey, const QStringList& titleKeys, int selectedIndex, QWidget* parent = nullptr);

    int selectedIndex() const { return m_selected; }
    // Shows another choice without announcing it (the screen owns the value).
    void setSelectedIndex(int index);
    QString labelText() const;
    const std::vector<FilterChip*>& chips() const { return m_chips; }

Q_SIGNALS:
    void selectedIndexChanged(int index);

private:
    void choose(int index);

    QLabel* m_label;
    std::vector<FilterChip*> m_chips;
    int m_selected;
};

// A chip row over typed options: `write` gets the new choice (the screen's binding), never
// the one already chosen.
template <typename Option>
FilterChipRow* makeFilterChipRow(const QString& labelKey, const std::vector<Option>& options, const Option& selected,
                                 const std::function<QString(const Option&)>& title,
                                 std::function<void(const Option&)> write, QWidget* parent = nullptr)
{
    QStringList titles;
    int index = 0;
    for (size_t i = 0; i < options.size(); ++i) {
        titles << title(options[i]);
        if (options[i] == selected)
            index = int(i);
    }
    auto* row = new FilterChipRow(labelKey, titles, index, parent);
    QObject::connect(row, &FilterChipRow::selectedIndexChanged, row,
                     [options, write = std::move(write)](int i) { write(options[size_t(i)]); });
    return row;
}

// The row of one of the file filters, with its label and every case in order.
template <typename E>
FilterChipRow* makeFilterChipRow(E selected, std::function<void(const E&)> write, QWidget* parent = nullptr)
{
    using LargeFileFilter::title;
    using DuplicateFilter::title;
    return makeFilterChipRow<E>(FilterOptions<E>::label(), FilterOptions<E>::all(), selected,
                                [](const E& e) { return title(e); }, std::move(write), parent);
}

} // namespace drovenkel
