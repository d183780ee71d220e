#pragma once

#include "ui/files/SearchModel.h"

#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class DKResponsivePicker;
class SearchResultListModel;
class SearchResultListView;
struct GlobalSearchResult;

// The file search: a quick text and rules, the query shown as regular expressions, a search
// that runs only when asked (button or Return) off the main thread, the global hits, the file
// hits and their export.
class SearchResultsView : public QWidget {
    Q_OBJECT
public:
    explicit SearchResultsView(AppState& state, QWidget* parent = nullptr);

    const SearchModel::Form& form() const { return m_form; }
    SearchModel::ResultArea resultArea() const { return m_area; }

    QLineEdit* quickField() const { return m_quick; }
    QPushButton* runButton() const { return m_run; }
    QPushButton* resetButton() const { return m_reset; }
    QAbstractButton* addRuleButton() const { return m_add; }
    QCheckBox* caseToggle() const { return m_case; }
    DKResponsivePicker* combinationPicker() const { return m_combination; }
    QString previewText() const;
    bool isPreviewShown() const;
    QList<QWidget*> ruleRows() const;
    SearchResultListView* resultList() const { return m_list; }
    SearchResultListModel* resultModel() const { return m_model; }
    QList<QAbstractButton*> globalRows() const;
    QLabel* exportMessageLabel() const { return m_exportMessage; }
    QComboBox* exportFormatMenu() const { return m_format; }
    QAbstractButton* exportButton() const { return m_export; }
    QString resultAreaText() const; // the title or message of a state without hits

    // Puts the cursor into the quick search, its text selected (what Ctrl+F leads to).
    void focusQuickSearch();
    void runSearch();
    void resetSearch();
    void addRule();
    void removeRule(const QUuid& id);
    void exportResults();
    void openGlobalResult(const GlobalSearchResult& result);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void setText(const QString& text);
    void refreshCard();
    void rebuildRules();
    void rebuildGlobal();
    void rebuildResults();

    AppState& m_state;
    SearchModel::Form m_form;
    SearchModel::ResultArea m_area = SearchModel::ResultArea::noScan;
    QLineEdit* m_quick;
    QPushButton* m_run;
    QPushButton* m_reset;
    DKResponsivePicker* m_combination;
    QCheckBox* m_case;
    QVBoxLayout* m_rules;
    QAbstractButton* m_add;
    QWidget* m_preview;
    QLabel* m_previewText;
    QVBoxLayout* m_globalColumn;
    QWidget* m_global = nullptr;
    QVBoxLayout* m_resultColumn;
    QWidget* m_result = nullptr;
    SearchResultListModel* m_model;
    SearchResultListView* m_list = nullptr;
    QLabel* m_exportMessage = nullptr;
    QComboBox* m_format = nullptr;
    QAbstractButton* m_export = nullptr;
    QString m_resultAreaText;
    bool m_resultsPending = false;
};

} // namespace drovenkel
