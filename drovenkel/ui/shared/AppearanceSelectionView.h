#pragma once

#include "ui/shared/AppearanceSelectionModel.h"

#include <QWidget>

class QBoxLayout;
class QComboBox;
class QLabel;

namespace drovenkel {

class AppState;
class DKResponsivePicker;

// One setting: its label and its control, side by side while that fits, else stacked.
class AppearanceRow : public QWidget {
    Q_OBJECT
public:
    AppearanceRow(AppearanceSelectionModel::Row row, AppState& state, QWidget* parent = nullptr);
    AppearanceSelectionModel::Row row() const { return m_row; }
    AppearanceSelectionModel::Arrangement arrangement() const { return m_arrangement; }
    QWidget* control() const { return m_control; }
    // The row's choices as the control lists them.
    QStringList optionTexts() const;
    // Whether the control shows a pop-up menu (the theme always does).
    bool showsMenu() const;
    void refresh();
    void arrangeFor(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    AppearanceSelectionModel::Row m_row;
    AppState& m_state;
    QBoxLayout* m_layout;
    QLabel* m_label;
    QWidget* m_control;
    DKResponsivePicker* m_picker = nullptr;
    QComboBox* m_menu = nullptr;
    AppearanceSelectionModel::Arrangement m_arrangement = AppearanceSelectionModel::Arrangement::sideBySide;
};

// How the application looks: appearance, colour theme, font and text size, each written at
// once, with a preview in the current choice. Compact in the first-run flow.
class AppearanceSelectionView : public QWidget {
    Q_OBJECT
public:
    AppearanceSelectionView(AppState& state, bool compact, QWidget* parent = nullptr);
    QList<AppearanceRow*> rows() const { return m_rows; }
    int stackSpacing() const;
    int previewInset() const;
    QWidget* preview() const { return m_preview; }

private:
    QList<AppearanceRow*> m_rows;
    QWidget* m_preview;
};

} // namespace drovenkel
