#pragma once

#include "analysis/apps/AppSecurityProfiles.h"
#include "ui/apps/AppPrivacyModel.h"
#include "ui/apps/ReportLoaders.h"

#include <QWidget>
#include <optional>

class QVBoxLayout;

namespace drovenkel {

class AppState;
class DeferredRebuild;
class PanelBox;

// Unsigned applications, applications of unknown origin, available updates and persistent
// background items. What could not be checked says so; it is never reported as fine.
class SecurityReportView : public QWidget {
    Q_OBJECT
public:
    explicit SecurityReportView(AppState& state, ReportLoaders loaders = {}, QWidget* parent = nullptr);
    // Starts the loads a showing of the screen starts.
    void load();

    bool isLoading() const { return m_isLoading; }
    // The texts of a panel's content, for tests ("security.unsigned.title", …).
    QStringList panelTexts(const QString& titleKey) const;
    void rebuild();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void loadProfiles();
    void scheduleRebuild();

    AppState& m_state;
    ReportLoaders m_loaders;
    std::optional<AppSecurityProfiles::Report> m_report;
    bool m_isLoading = true;
    bool m_hadApps = false;
    AppPrivacyModel::Generation m_generation;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
    DeferredRebuild* m_rebuild = nullptr;
};

} // namespace drovenkel
