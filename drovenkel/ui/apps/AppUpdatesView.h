#pragma once

#include "core/AppInstallationID.h"
#include "platform/AppIconProvider.h"
#include "ui/apps/AppUpdatesSelectionList.h"

#include <QHash>

#include <QSet>
#include <QStringList>
#include <QUrl>
#include <QWidget>
#include <functional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class AppUpdateListView;
class ExclusionList;

// The update check: a notice that it goes online, the applications that take part, the
// check with its consent, and the results. Nothing is sent before the user agreed.
class AppUpdatesView : public QWidget {
    Q_OBJECT
public:
    // `exclusions` defaults to the shared list over the application's preferences.
    explicit AppUpdatesView(AppState& state, ExclusionList* exclusions = nullptr, QWidget* parent = nullptr);

    const QSet<AppInstallationID>& selectedAppIDs() const { return m_selected; }
    QPushButton* checkButton() const { return m_checkButton; }
    QPushButton* cancelButton() const { return m_cancelButton; }
    // The applications that take part, with their check boxes and buttons.
    AppUpdatesSelectionList* selectionList() const { return m_selectionList; }
    // The result rows (none before a check).
    AppUpdateListView* resultList() const;
    QString saveErrorText() const;
    QString bannerText() const;

    // The check button: asks for consent where needed, then checks.
    void requestCheck();

    // The consent question (title, message): true to go on. Tests replace it.
    using ConsentAsker = std::function<bool(const QString& title, const QString& message, QWidget* parent)>;
    static void setConsentAsker(ConsentAsker asker);
    // Opens an update's address or the application (tests replace it).
    using UrlOpener = std::function<void(const QUrl& url)>;
    static void setUrlOpener(UrlOpener opener);

private:
    void scheduleRebuild();
    void rebuild();
    void prepareSelection();
    void startCheck();
    void ignorePermanently(const QString& appID);
    void restoreFromPermanent(const QString& appID);
    void showSaveResult(bool saved);
    // After a permanent exclusion changed: the rows, the save note and the check button, in
    // place (the keyboard stays on the row).
    void refreshSelection();
    std::vector<AppUpdatesSelectionModel::Row> selectionRows() const;
    QWidget* buildSelectionCard(QWidget* parent);
    QWidget* buildCheckBar(QWidget* parent);
    QWidget* buildResults(QWidget* parent);

    AppState& m_state;
    ExclusionList& m_exclusions;
    QSet<AppInstallationID> m_selected;
    QStringList m_candidateIDs;
    bool m_saveFailed = false;
    QHash<QString, AppIconSource> m_iconSources; // by bundle path
    QSet<QString> m_iconsRequested;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    QScrollArea* m_scroll = nullptr;
    AppUpdatesSelectionList* m_selectionList = nullptr;
    QPushButton* m_checkButton = nullptr;
    QPushButton* m_cancelButton = nullptr;
    QLabel* m_saveError = nullptr;
    QLabel* m_banner = nullptr;
    bool m_pending = false;
};

} // namespace drovenkel
