#pragma once

#include "history/UserProfilePreferences.h"

#include <QAbstractButton>
#include <QWidget>

class QComboBox;
class QGridLayout;
class QLabel;

namespace drovenkel {

class AppState;

// A profile offered as an interest: a round mark (checked when chosen) and its name.
class InterestChip : public QAbstractButton {
    Q_OBJECT
public:
    InterestChip(UserProfileID profile, bool selected, bool compact, QWidget* parent = nullptr);
    UserProfileID profile() const { return m_profile; }
    bool isSelected() const { return m_selected; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    UserProfileID m_profile;
    bool m_selected;
    bool m_compact;
    QString m_name;
};

// The primary profile and the interests; every change is stored at once.
class ProfileSelectionView : public QWidget {
    Q_OBJECT
public:
    ProfileSelectionView(AppState& state, bool compact, QWidget* parent = nullptr);
    QComboBox* primaryPicker() const { return m_primary; }
    QString descriptionText() const;
    QList<InterestChip*> chips() const;

private:
    void refresh();

    AppState& m_state;
    bool m_compact;
    QComboBox* m_primary;
    QLabel* m_description;
    QGridLayout* m_grid;
};

} // namespace drovenkel
