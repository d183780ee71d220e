#pragma once

#include "scan/ExclusionList.h"

#include <QUrl>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;

// The protected folders (added by path or folder panel, removed here) and the applications
// left out of update checks (restored here).
class ExclusionListView : public QWidget {
    Q_OBJECT
public:
    ExclusionListView(AppState& state, ExclusionList& list, QWidget* parent = nullptr);

    QLineEdit* pathField() const { return m_field; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* folderButton() const { return m_folder; }
    QStringList shownPaths() const { return m_paths; }
    std::vector<ExclusionList::UpdateExclusion> shownUpdateExclusions() const { return m_updates; }
    QString message() const; // the last refusal or failure; empty when none is shown
    bool showsEmptyState() const;

    void addTypedPath();
    void addFolder(const QUrl& folder);
    void removePath(const QString& path);
    void restore(const ExclusionList::UpdateExclusion& entry);

    // Replaces the folder panel (tests and the screenshot program); none gives it back.
    static void setFolderPanel(std::function<std::optional<QUrl>(QWidget*)> panel);

private:
    bool store(const QUrl& url);
    void showMessage(const QString& text);
    void reload();

    AppState& m_state;
    ExclusionList& m_list;
    QLineEdit* m_field;
    QPushButton* m_folder;
    QPushButton* m_add;
    QLabel* m_message;
    QVBoxLayout* m_rows;
    QWidget* m_listHost = nullptr;
    QStringList m_paths;
    std::vector<ExclusionList::UpdateExclusion> m_updates;
};

} // namespace drovenkel
