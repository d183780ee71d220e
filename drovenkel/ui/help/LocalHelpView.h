#pragma once

#include "knowledge/KnowledgeObject.h"
#include "ui/help/HelpSearch.h"
#include "ui/shared/KnowledgeObjectSheet.h"

#include <QPointer>
#include <QWidget>
#include <map>
#include <optional>

class QAbstractButton;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;

// One question of the help: the question as a disclosure row; open, the answer and the way
// to the area it concerns.
class HelpFAQRow : public QWidget {
    Q_OBJECT
public:
    HelpFAQRow(HelpFAQ faq, QWidget* parent = nullptr);
    HelpFAQ faq() const { return m_faq; }
    bool isExpanded() const;
    void setExpanded(bool expanded);
    QAbstractButton* disclosure() const { return m_disclosure; }
    QPushButton* openHubButton() const { return m_openHub; }

Q_SIGNALS:
    void toggled(drovenkel::HelpFAQ faq);
    void openHub(drovenkel::HelpFAQ faq);

private:
    HelpFAQ m_faq;
    QAbstractButton* m_disclosure;
    QWidget* m_answer;
    QPushButton* m_openHub;
};

// The offline help: one search over the five questions and every explained thing of the
// knowledge base. A thing opens in its explanation; an answer or a thing's context menu leads
// to its area and closes the help. The query handed over through the state is taken once.
class LocalHelpView : public QWidget {
    Q_OBJECT
public:
    explicit LocalHelpView(AppState& state, QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QPushButton* closeButton() const { return m_close; }
    std::vector<HelpFAQ> visibleFAQs() const;
    std::vector<QString> visibleObjectIDs() const;
    std::optional<HelpFAQ> expandedFAQ() const { return m_expanded; }
    bool showsNoResults() const;
    // The heading of the explained areas, shown only over rows.
    bool showsKnowledgeHeading() const;
    QString noResultsText() const;
    bool hasObjects() const { return m_loaded; }
    HelpFAQRow* faqRow(HelpFAQ faq) const;
    KnowledgeObjectSheet* selectedObjectSheet() const { return m_sheet; }

    void toggle(HelpFAQ faq);
    void select(const QString& objectID);
    void jump(const NavigationTarget& target);
    // The knowledge objects arrived (what the read off the main thread delivers).
    void setObjects(std::vector<KnowledgeObject> objects);

protected:
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyFilter();

    AppState& m_state;
    QLineEdit* m_search;
    QPushButton* m_close;
    QWidget* m_faqSection;
    QLabel* m_knowledgeHeader;
    std::map<HelpFAQ, HelpFAQRow*> m_faqRows;
    QVBoxLayout* m_objectRows;
    std::vector<KnowledgeObject> m_objects;
    std::vector<QWidget*> m_objectWidgets;
    QWidget* m_noResults;
    QLabel* m_noResultsText;
    std::optional<HelpFAQ> m_expanded;
    QPointer<KnowledgeObjectSheet> m_sheet;
    bool m_loaded = false;
    bool m_shown = false;
    bool m_closed = false;
};

} // namespace drovenkel
