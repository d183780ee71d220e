#pragma once

#include "core/DKColorRole.h"
#include "core/DKIcon.h"

#include <QAbstractButton>
#include <QString>
#include <functional>
#include <optional>

class QLabel;

namespace drovenkel {

// What a stat card shows; texts are already looked up.
struct StatCardContent {
    DKIcon icon = DKIcon::info;
    QString value;
    QString label;
    std::optional<QString> detail; // a third line
    DKColorRole iconRole = DKColorRole::accent;
    DKColorRole detailRole = DKColorRole::signal;
    bool detailIsSentence = false; // a sentence reads in the body font, not the figures' mono
    // The icon (and the chevron) on a row above the lines, which then take the card's whole width:
    // for cards whose lines are long beside a narrow column.
    bool iconAbove = false;
};

// A key figure on a panel: icon, figure, caption and an optional third line. With an action
// it is a button (pointer, chevron, Tab stop, Enter or Space presses it); without one it is a
// plain tile. Lines wrap between words, never inside a figure ("56.0 MB" stays on one line).
class StatCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit StatCard(const StatCardContent& content, std::function<void()> action = {}, QWidget* parent = nullptr);

    // The texts as given (the labels show them with the figures bound to their units).
    QString valueText() const;
    QString labelText() const;
    QString detailText() const; // empty without a third line
    bool isActionable() const { return m_actionable; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    // The narrowest width at which no word of the card is cut; a grid of cards that must
    // grow with a large text size sets it as the cards' minimum width.
    int minimumWidthForWholeWords() const;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    StatCardContent m_content;
    QLabel* m_value;
    QLabel* m_label;
    QLabel* m_detail = nullptr;
    QWidget* m_icon = nullptr;
    QWidget* m_chevron = nullptr;
    bool m_actionable;
};

} // namespace drovenkel
