/*
 * Builds the appearance settings as a column of rows above a preview card. A row creates a combo
 * box for the theme and a DKResponsivePicker for the other settings, and sends the user's choice
 * to AppearanceSelectionModel::choose together with the AppState. Changes travel back through
 * AppState::changed, on which the view refreshes its rows with the controls' signals blocked, so
 * that showing a value does not count as choosing it. Each resize lets a row decide anew whether
 * label and control stand side by side or stacked.
 */
#include "ui/shared/AppearanceSelectionView.h"

#include "state/AppState.h"
#include "ui/design/DKResponsivePicker.h"
#include "ui/design/Design.h"
#include "ui/design/Dot.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QSignalBlocker>

namespace drovenkel {

using R = DKColorRole;
using Model = AppearanceSelectionModel::Row;
using AppearanceSelectionModel::Arrangement;

namespace {

class PreviewCard : public QWidget {
public:
    PreviewCard(int inset, QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(inset, inset, inset, inset);
        row->setSpacing(10);
        row->addWidget(new Dot(10, Design::color(R::accent), this), 0, Qt::AlignVCenter);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        texts->addWidget(UiText::label(UiText::t("settings.visual.preview.title"), Typography::brandDisplay(15, QFont::DemiBold),
                                       R::text, 1.0, this));
        auto* body = UiText::label(UiText::t("settings.visual.preview.body"), Typography::brandBody(13), R::muted, 1.0, this);
        body->setWordWrap(true);
        texts->addWidget(body);
        row->addLayout(texts, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(R::panel));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

// ---------------------------------------------------------------- AppearanceRow

AppearanceRow::AppearanceRow(Model row, AppState& state, QWidget* parent) : QWidget(parent), m_row(row), m_state(state)
{
    m_layout = new QBoxLayout(QBoxLayout::LeftToRight, this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(12);
    m_label = UiText::label(UiText::t(AppearanceSelectionModel::rowLabelKey(row)), Typography::brandBody(13, QFont::Medium),
                            R::text, 1.0, this);
    // arrangeFor reads this minimum back as the width the label needs, so it has to be set to the
    // full text width here.
    m_label->setMinimumWidth(m_label->sizeHint().width());
    m_layout->addWidget(m_label, 0);

    const auto options = AppearanceSelectionModel::options(row);
    // Exactly one of m_menu and m_picker is set, the other stays null, and m_control points to the
    // same widget. showsMenu and refresh tell the two kinds apart by that.
    if (row == Model::theme) {
        m_menu = new QComboBox(this);
        m_menu->setAccessibleName(m_label->text());
        // The raw value travels as item data; choose receives it and refresh finds the entry by
        // it, whatever the translated label says.
        for (const auto& o : options)
            m_menu->addItem(UiText::t(o.labelKey), o.rawValue);
        m_menu->setMaxVisibleItems(static_cast<int>(options.size()));
        // activated comes only from the user's own choice, not from setCurrentIndex.
        connect(m_menu, &QComboBox::activated, this, [this](int index) {
            AppearanceSelectionModel::choose(m_row, m_menu->itemData(index).toString(), m_state);
        });
        m_control = m_menu;
    } else {
        std::vector<DKResponsivePicker::Option> pickerOptions;
        for (const auto& o : options)
            pickerOptions.push_back({UiText::t(o.labelKey), o.rawValue});
        m_picker = new DKResponsivePicker(AppearanceSelectionModel::rowLabelKey(row), std::move(pickerOptions), this);
        connect(m_picker, &DKResponsivePicker::selectionChanged, this, [this](const QVariant& value) {
            AppearanceSelectionModel::choose(m_row, value.toString(), m_state);
        });
        m_control = m_picker;
    }
    m_control->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_layout->addWidget(m_control, 1);
    refresh();
}

QStringList AppearanceRow::optionTexts() const
{
    QStringList out;
    for (const auto& o : AppearanceSelectionModel::options(m_row))
        out << UiText::t(o.labelKey);
    return out;
}

bool AppearanceRow::showsMenu() const
{
    // A theme row has no picker, so m_menu must be tested first to keep the null m_picker from
    // being dereferenced.
    return m_menu || !m_picker->showsSegments();
}

void AppearanceRow::refresh()
{
    const QString current = AppearanceSelectionModel::currentRawValue(m_row, m_state);
    if (m_menu) {
        const QSignalBlocker block(m_menu);
        // A value that is not in the list gives index -1, which leaves the box without a
        // selection.
        m_menu->setCurrentIndex(m_menu->findData(current));
    } else {
        // A selectionChanged raised by setSelection would otherwise run into choose and write the
        // state again.
        const QSignalBlocker block(m_picker);
        m_picker->setSelection(current);
    }
}

void AppearanceRow::arrangeFor(int width)
{
    const int control = m_control->minimumSizeHint().width();
    const Arrangement next = AppearanceSelectionModel::arrangement(width, m_label->minimumWidth(), control);
    // Runs on each resize, so the layout is touched only when the arrangement flips. The initial
    // sideBySide matches the direction and the spacing of 12 set in the constructor.
    if (next == m_arrangement)
        return;
    m_arrangement = next;
    if (next == Arrangement::sideBySide) {
        m_layout->setDirection(QBoxLayout::LeftToRight);
        m_layout->setSpacing(12);
        m_layout->setAlignment(m_label, Qt::AlignVCenter);
    } else {
        m_layout->setDirection(QBoxLayout::TopToBottom);
        m_layout->setSpacing(6);
        m_layout->setAlignment(m_label, Qt::AlignLeft);
    }
}

void AppearanceRow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrangeFor(width());
}

// ---------------------------------------------------------------- AppearanceSelectionView

AppearanceSelectionView::AppearanceSelectionView(AppState& state, bool compact, QWidget* parent) : QWidget(parent)
{
    const auto sp = AppearanceSelectionModel::spacing(compact);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(sp.stack);
    for (const Model r : AppearanceSelectionModel::rows()) {
        auto* row = new AppearanceRow(r, state, this);
        m_rows << row;
        column->addWidget(row);
    }
    m_preview = new PreviewCard(sp.previewInset, this);
    column->addWidget(m_preview);
    // With this as context the connection ends when the view is destroyed, even if the state lives
    // on.
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        if (f == F::appearancePreference || f == F::visualTheme || f == F::fontFamily || f == F::textSize)
            for (auto* row : m_rows)
                row->refresh();
    });
}

int AppearanceSelectionView::stackSpacing() const
{
    return static_cast<QBoxLayout*>(layout())->spacing();
}

int AppearanceSelectionView::previewInset() const
{
    // The card sets its four margins alike, so the left one stands for the inset.
    return m_preview->layout()->contentsMargins().left();
}

} // namespace drovenkel
