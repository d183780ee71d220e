#pragma once

#include "analysis/apps/AppSecurityProfiles.h"
#include "core/LaunchItem.h"
#include "platform/AppIconProvider.h"
#include "core/LoginItem.h"
#include "ui/apps/AppPrivacyModel.h"
#include "ui/apps/ReportLoaders.h"

#include <QHash>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class DeferredRebuild;

// The privacy and security table of the installed applications and, in the direct build, the
// launch items, login items and system extensions. The profiles are computed again whenever
// the installed applications change, and only the newest computation is shown; the process
// list is read once per load, off the main thread.
class AppPrivacyReportView : public QWidget {
    Q_OBJECT
public:
    explicit AppPrivacyReportView(AppState& state, ReportLoaders loaders = {}, QWidget* parent = nullptr);

    bool isLoadingPermissions() const { return m_isLoadingPermissions; }
    bool isTCCAvailable() const { return m_isTCCAvailable; }
    const std::vector<AppSecurityProfile>& profiles() const { return m_profiles; }
    int listedRowCount() const { return m_listedRows; }
    QString truncationText() const { return m_truncation; }
    std::optional<LaunchItem::Scope> selectedScope() const { return m_selectedScope; }
    std::optional<LoginItem::Source> selectedLoginSource() const { return m_selectedLoginSource; }
    // The chip of a scope (none: the "all" chip) in the launch-item panel.
    QAbstractButton* scopeChip(std::optional<LaunchItem::Scope> scope) const;
    QStringList visibleTexts() const;
    void rebuild();
    // Starts the loads a showing of the screen starts (the window does it by showing it).
    void load();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadProfiles();
    void loadIcons(quint64 generation);
    void scheduleRebuild();
    QWidget* buildCombinedPanel(QWidget* parent);
    QWidget* buildLaunchPanel(QWidget* parent);
    QWidget* buildLoginPanel(QWidget* parent);
    QWidget* buildExtensionsPanel(QWidget* parent);

    AppState& m_state;
    ReportLoaders m_loaders;
    std::vector<AppSecurityProfile> m_profiles;
    bool m_isLoadingPermissions = true;
    bool m_isTCCAvailable = false;
    QString m_permissionsReason; // why the databases could not be read, in words
    QStringList m_runningBundles;
    QHash<QString, AppIconSource> m_iconSources; // by bundle path, for the listed rows
    std::optional<LaunchItem::Scope> m_selectedScope;
    std::optional<LoginItem::Source> m_selectedLoginSource;
    AppPrivacyModel::Generation m_generation;
    int m_listedRows = 0;
    QString m_truncation;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    DeferredRebuild* m_rebuild = nullptr;
    // Held while the tables on screen are current: a table that was replaced stops making the
    // rows it still owed.
    std::shared_ptr<int> m_tablesCurrent = std::make_shared<int>(0);
};

} // namespace drovenkel
