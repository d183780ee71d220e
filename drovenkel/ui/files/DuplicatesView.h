#pragma once

#include "core/DuplicateGroup.h"
#include "core/FuzzyDuplicateGroup.h"
#include "ui/design/FileFilters.h"
#include "ui/files/DuplicatesModel.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QWidget>

class QAbstractButton;
class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class CleanupActionButton;
class CleanupOutcomeView;
class FilterChipRow;
class ScreenCleanupOutcome;
namespace FilesWidgets {
class RowButton;
}

// One group of identical files: closed, its name, what removing the unkept copies frees and
// the number of copies; open, every copy with its keep mark, the hint, a warning for copies in
// protected places and the clean-up button for every copy not kept.
class DuplicateGroupCard : public QWidget {
    Q_OBJECT
public:
    DuplicateGroupCard(AppState& state, DuplicateGroup group, QSet<QUrl> kept, bool expanded, QWidget* parent = nullptr);

    const DuplicateGroup& group() const { return m_group; }
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    const QSet<QUrl>& keptURLs() const { return m_kept; }
    void toggleKeep(const QUrl& url);
    QString reclaimableText() const;
    QAbstractButton* header() const;
    QList<QAbstractButton*> memberRows() const { return m_rows; }
    CleanupActionButton* cleanupButton() const { return m_cleanup; }
    QWidget* warningBox() const { return m_warning; }

Q_SIGNALS:
    void expansionRequested(bool expanded);
    void keptChanged(const QSet<QUrl>& kept);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();

    DuplicateGroup m_group;
    QSet<QUrl> m_kept;
    bool m_expanded;
    FilesWidgets::RowButton* m_header;
    QWidget* m_chevron;
    QLabel* m_reclaimable;
    QWidget* m_body;
    QWidget* m_warning = nullptr;
    QList<QAbstractButton*> m_rows;
    CleanupActionButton* m_cleanup;
};

class FuzzyDuplicatesSection;

// The exact duplicates of the last scan with their filters, the near-duplicate search and
// the group cards (at most 50, the rest counted). Removal runs from the cards; what it did,
// failures included, is shown once above the list, also after the cards are rebuilt, until a
// new analysis replaces the groups.
class DuplicatesView : public QWidget {
    Q_OBJECT
public:
    explicit DuplicatesView(AppState& state, QWidget* parent = nullptr);

    DuplicateFilter::MinWasted minWasted() const { return m_minWasted; }
    DuplicateFilter::MinCopies minCopies() const { return m_minCopies; }
    void setMinWasted(DuplicateFilter::MinWasted value);
    void setMinCopies(DuplicateFilter::MinCopies value);
    void setShowSystemGroups(bool show);
    void resetFilters();
    void toggleExpandAll();
    void startFuzzySearch();

    const QSet<QUuid>& expandedGroupIDs() const { return m_expanded; }
    QList<DuplicateGroupCard*> cards() const { return m_cards; }
    DuplicateGroupCard* card(const QUuid& id) const;
    bool showsPlaceholder() const;
    bool showsEmptyState() const { return m_emptyState != nullptr; }
    QString summaryText() const;
    QString capText() const;
    QString outcomeText() const;
    QString outcomeDetailsText() const;
    QPushButton* resetButton() const { return m_reset; }
    QAbstractButton* expandButton() const { return m_expandButton; }
    QCheckBox* systemToggle() const { return m_systemToggle; }
    FuzzyDuplicatesSection* fuzzySection() const { return m_fuzzySection; }
    QWidget* fuzzyArea() const { return m_fuzzyArea; }
    QPushButton* fuzzySearchButton() const { return m_fuzzyButton; }

private:
    DuplicatesModel::Filters filters() const;
    void scheduleRebuild();
    void rebuild();
    void rebuildFuzzy();
    void updateSummary();
    void setExpanded(QSet<QUuid> expanded, bool store);
    void applyExpansion();
    void showLastOutcome();

    AppState& m_state;
    DuplicateFilter::MinWasted m_minWasted = DuplicateFilter::MinWasted::all;
    DuplicateFilter::MinCopies m_minCopies = DuplicateFilter::MinCopies::two;
    bool m_showSystemGroups = false;
    QSet<QUuid> m_expanded;
    QHash<QUuid, QSet<QUrl>> m_kept;
    QList<QUuid> m_filteredIDs;
    bool m_listShown = false;
    bool m_pending = false;
    ScreenCleanupOutcome* m_lastOutcome;

    QVBoxLayout* m_column;
    QWidget* m_placeholder = nullptr;
    QWidget* m_main = nullptr;
    FilterChipRow* m_wastedRow = nullptr;
    FilterChipRow* m_copiesRow = nullptr;
    QLabel* m_summary = nullptr;
    QPushButton* m_reset = nullptr;
    QCheckBox* m_systemToggle = nullptr;
    QVBoxLayout* m_fuzzyColumn = nullptr;
    QWidget* m_fuzzyArea = nullptr;
    FuzzyDuplicatesSection* m_fuzzySection = nullptr;
    QPushButton* m_fuzzyButton = nullptr;
    QWidget* m_outcome = nullptr;
    CleanupOutcomeView* m_outcomeText = nullptr;
    QVBoxLayout* m_listColumn = nullptr;
    QWidget* m_list = nullptr;
    QWidget* m_emptyState = nullptr;
    QAbstractButton* m_expandButton = nullptr;
    QLabel* m_cap = nullptr;
    QList<DuplicateGroupCard*> m_cards;
};

// The groups of near duplicates: a header that opens and closes the list, then at most 30
// cards with confidence, name, summary and one row per file.
class FuzzyDuplicatesSection : public QWidget {
    Q_OBJECT
public:
    FuzzyDuplicatesSection(const std::vector<FuzzyDuplicateGroup>& groups, QWidget* parent = nullptr);
    bool isExpanded() const { return m_expanded; }
    void setExpanded(bool expanded);
    int cardCount() const;
    QString headerCountText() const;
    QAbstractButton* header() const;

private:
    bool m_expanded = true;
    FilesWidgets::RowButton* m_header;
    QWidget* m_chevron;
    QLabel* m_count;
    QWidget* m_body;
};

} // namespace drovenkel
