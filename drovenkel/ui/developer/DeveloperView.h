#pragma once

#include "ui/developer/DeveloperScreenModel.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QWidget>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class CleanupActionButton;
class CleanupOutcomeView;
class DeveloperFileList;
class ExplanationLookup;
class ScreenCleanupOutcome;

// The developer screen: the tools' caches by source with their files, the rebuildable
// folders of the user's projects, and a batch removal of what is ticked. Rebuilt from the
// state when its results change; what the user ticked, opened and paged stays.
class DeveloperView : public QWidget {
    Q_OBJECT
public:
    explicit DeveloperView(AppState& state, QWidget* parent = nullptr);

    DeveloperScreenModel::Content content() const { return m_content; }
    const DeveloperSelection& selection() const { return m_selection; }
    // The controls by what they stand for (null when not shown).
    QAbstractButton* categoryTick(const QString& key) const;
    // The file list of an open category.
    DeveloperFileList* fileList(const QString& key) const;
    QAbstractButton* expandButton(const QString& key) const;
    QAbstractButton* loadMoreButton(const QString& key) const;
    CleanupActionButton* categoryRemoveButton(const QString& key) const;
    QAbstractButton* projectExpandButton(const QUrl& projectURL) const;
    QWidget* selectionBar() const { return m_bar; }
    QLabel* selectionSummary() const { return m_summary; }
    CleanupActionButton* batchButton() const { return m_batchButton; }
    QAbstractButton* clearSelectionButton() const { return m_clearButton; }
    // Project folder groups in the order shown.
    const std::vector<DeveloperScreenModel::ProjectGroup>& projectGroups() const { return m_groups; }
    QString lastOutcomeText() const;

    void rebuild();

private:
    void scheduleRebuild();
    // The files by URL for the ticked ones; built on first need after each new result.
    const DeveloperScreenModel::NodeIndex& nodeIndex();
    QWidget* makeHeader(QWidget* parent);
    QWidget* makeSourcePanel(const StorageSource& source, QWidget* parent);
    QWidget* makeCategoryBlock(const StorageSource& source, const SourceCategory& category, QWidget* parent);
    QWidget* makeProjectsPanel(QWidget* parent);
    QWidget* makeSelectionBar(QWidget* parent);
    CleanupActionButton* makeRemoveButton(const QString& titleKey, std::vector<CleanupItem> items, const QString& sourceID,
                                          const QString& categoryID, const QString& displayName,
                                          std::optional<QString> warning, QWidget* parent);
    void explain(const QString& objectID, const std::optional<QString>& relatedSourceID);

    AppState& m_state;
    DeveloperScreenModel::Content m_content = DeveloperScreenModel::Content::empty;
    DeveloperSelection m_selection;
    QSet<QString> m_expandedCategories;
    QSet<QString> m_expandedProjects; // project folder paths
    QHash<QString, int> m_visibleNodeCount;
    std::vector<DeveloperScreenModel::ProjectGroup> m_groups;
    std::optional<DeveloperScreenModel::NodeIndex> m_index;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    QWidget* m_bar = nullptr;
    QLabel* m_summary = nullptr;
    CleanupOutcomeView* m_outcome = nullptr;
    CleanupActionButton* m_batchButton = nullptr;
    QAbstractButton* m_clearButton = nullptr;
    ScreenCleanupOutcome* m_lastOutcome;
    ExplanationLookup* m_lookup;
    bool m_pending = false;
};

} // namespace drovenkel
