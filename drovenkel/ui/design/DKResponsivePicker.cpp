/*
 * Offers one choice through two controls, a row of checkable buttons and a combo box, stacked so
 * that one shows at a time. Both are filled from the same options, and a click in either goes
 * through choose, which updates the two together and announces a change. Each resize compares the
 * width of the row with the width available and picks the control to show. Because both are kept
 * in step, switching between them never loses the selection.
 */
#include "ui/design/DKResponsivePicker.h"

#include "ui/design/Design.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QResizeEvent>
#include <QStackedLayout>

namespace drovenkel {

namespace {

QString segmentStyle()
{
    // Writes a colour as a style sheet rgba value, with the alpha as a fraction of three decimals,
    // for example 0.500.
    const auto css = [](const QColor& c) {
        return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alphaF(), 0, 'f', 3);
    };
    return QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; padding: 4px 12px; border-radius: 0; }"
                          "QPushButton:first { border-top-left-radius: 6px; border-bottom-left-radius: 6px; }"
                          "QPushButton:last { border-top-right-radius: 6px; border-bottom-right-radius: 6px; }"
                          "QPushButton:checked { color: %4; background: %5; border-color: %5; }")
        .arg(css(Design::color(DKColorRole::text)), css(Design::color(DKColorRole::panel)),
             css(Design::color(DKColorRole::divider)), css(Design::onFill(Design::color(DKColorRole::signal))),
             css(Design::color(DKColorRole::signal)));
}

} // namespace

DKResponsivePicker::DKResponsivePicker(const QString& titleKey, std::vector<Option> options, QWidget* parent)
    : QWidget(parent), m_options(std::move(options))
{
    auto* stack = new QStackedLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    m_segments = new QWidget(this);
    auto* row = new QHBoxLayout(m_segments);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_group = new QButtonGroup(this);
    m_group->setExclusive(true);
    m_segments->setStyleSheet(segmentStyle());
    // The segments never force the width: when they do not fit, the menu takes their place.
    m_segments->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_menu = new QComboBox(this);
    for (size_t i = 0; i < m_options.size(); ++i) {
        auto* b = new QPushButton(m_options[i].text, m_segments);
        b->setCheckable(true);
        b->setFont(Typography::brandBody(12));
        b->setCursor(Qt::PointingHandCursor);
        row->addWidget(b);
        // The button's id is its option's index, the same as its position in the menu, so both
        // controls can hand their number straight to choose.
        m_group->addButton(b, static_cast<int>(i));
        m_menu->addItem(m_options[i].text, m_options[i].value);
    }
    row->addStretch(1);
    stack->addWidget(m_segments);
    stack->addWidget(m_menu);
    // idClicked and activated are sent for the user's actions only, not for setChecked or
    // setCurrentIndex, so the updates in setSelection do not call back into choose.
    connect(m_group, &QButtonGroup::idClicked, this, [this](int id) { choose(id); });
    connect(m_menu, &QComboBox::activated, this, [this](int index) { choose(index); });
    setAccessibleName(UiText::t(titleKey));
    // The first option starts out selected. The signal this sends reaches no one, since nobody can
    // connect before the constructor is done.
    if (!m_options.empty())
        choose(0);
}

int DKResponsivePicker::segmentedWidth() const
{
    int width = 0;
    // The row has no spacing or margins, so the sum of the buttons' widths is all it needs.
    for (auto* b : m_group->buttons())
        width += b->sizeHint().width();
    return width;
}

QSize DKResponsivePicker::sizeHint() const
{
    return {segmentedWidth(), std::max(m_segments->sizeHint().height(), m_menu->sizeHint().height())};
}

QSize DKResponsivePicker::minimumSizeHint() const
{
    // Reporting the menu's minimum lets a container shrink the picker below the width of the
    // segments, which is when the menu takes over.
    return m_menu->minimumSizeHint();
}

QVariant DKResponsivePicker::selection() const
{
    // With no options, nothing is selected and the result is an invalid QVariant.
    return m_index >= 0 ? m_options[static_cast<size_t>(m_index)].value : QVariant();
}

void DKResponsivePicker::setSelection(const QVariant& value)
{
    // A value that matches no option leaves the selection as it was. This method sends no signal;
    // only choose does.
    for (size_t i = 0; i < m_options.size(); ++i)
        if (m_options[i].value == value) {
            m_index = static_cast<int>(i);
            m_group->button(m_index)->setChecked(true);
            m_menu->setCurrentIndex(m_index);
            return;
        }
}

void DKResponsivePicker::choose(int index)
{
    // Compared before setSelection, which overwrites m_index. Choosing the current option again
    // therefore sends nothing.
    const bool changed = index != m_index;
    setSelection(m_options[static_cast<size_t>(index)].value);
    if (changed)
        Q_EMIT selectionChanged(selection());
}

bool DKResponsivePicker::showsSegments() const
{
    // The cast relies on the constructor having installed a QStackedLayout; updateMode does the
    // same.
    return static_cast<QStackedLayout*>(layout())->currentWidget() == m_segments;
}

void DKResponsivePicker::updateMode()
{
    auto* stack = static_cast<QStackedLayout*>(layout());
    // An exact fit counts as fitting: segments of 80, 90 and 100 need 270, so a width of 270 shows
    // them and 269 shows the menu.
    stack->setCurrentWidget(segmentedWidth() <= width() ? m_segments : static_cast<QWidget*>(m_menu));
}

void DKResponsivePicker::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updateMode();
}

} // namespace drovenkel
