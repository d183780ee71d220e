/*
 * Declares the settings screen, which builds its panels when their category is first chosen and
 * keeps them afterwards. Accessors for single controls therefore return null until the panel
 * concerned has been built. AppState holds the preferences; the view keeps only the chosen
 * category, its widgets and one flag about cache deletion.
 */
#pragma once

#include "ui/settings/SettingsModel.h"

#include <QPointer>
#include <QWidget>
#include <map>

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class DKResponsivePicker;
class LegalTextView;
class SettingsNavRow;

// Every preference in four categories; only the panels of the chosen one are shown.
class SettingsView : public QWidget {
    Q_OBJECT
public:
    explicit SettingsView(AppState& state, QWidget* parent = nullptr);

    SettingsCategory category() const { return m_category; }
    void selectCategory(SettingsCategory category);
    std::vector<SettingsModel::Panel> shownPanels() const;
    QWidget* panel(SettingsModel::Panel panel) const;

    DKResponsivePicker* languagePicker() const { return m_language; }
    QCheckBox* menuBarSwitch() const { return m_menuBar; }
    QCheckBox* searchIndexSwitch() const { return m_searchIndex; }
    QPushButton* deleteCacheButton() const { return m_deleteCache; }
    QString cacheNote() const; // empty while none is shown
    QList<SettingsNavRow*> navRows() const;
    LegalTextView* legalSheet() const { return m_legal; }
    void showLegal(LegalContent content);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* build(SettingsModel::Panel panel);
    void deleteAnalysisCache();
    void refreshCache();
    void refreshNavRows();

    // Held by reference, so the state has to outlive the view.
    AppState& m_state;
    SettingsCategory m_category = SettingsCategory::general;
    QVBoxLayout* m_panels;
    // Each panel built so far, shown or hidden; entries are added but not removed.
    std::map<SettingsModel::Panel, QWidget*> m_built;
    DKResponsivePicker* m_categoryPicker;
    DKResponsivePicker* m_language = nullptr;
    QCheckBox* m_menuBar = nullptr;
    QCheckBox* m_searchIndex = nullptr;
    QPushButton* m_deleteCache = nullptr;
    QLabel* m_cacheNote = nullptr;
    // True once a deletion has ended while this view was listening; building the cache panel
    // resets it.
    bool m_sawCacheDeletionFinish = false;
    std::vector<SettingsNavRow*> m_protectionRows, m_protocolRows;
    // Becomes null by itself when the sheet is closed and deleted.
    QPointer<LegalTextView> m_legal;
};

} // namespace drovenkel
