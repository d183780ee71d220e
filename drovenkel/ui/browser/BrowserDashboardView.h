#pragma once

#include "ui/browser/BrowserScreenModel.h"

#include <QSet>
#include <QWidget>
#include <optional>

class QAbstractButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class DeferredRebuild;
class BrowserInlineDetails;
class StatCard;

// The browser dashboard: figures over all browsers found, and a table of the browsers, largest
// first, in which one row at a time opens its details. Only reads and navigates.
class BrowserDashboardView : public QWidget {
    Q_OBJECT
public:
    explicit BrowserDashboardView(AppState& state, QWidget* parent = nullptr);

    BrowserScreenModel::Content content() const { return m_content; }
    const BrowserScreenModel::Figures& figures() const { return m_figures; }
    QList<StatCard*> cards() const;
    // Bundle ids of the table's rows in the order shown.
    QStringList rowOrder() const;
    QAbstractButton* detailsButton(const QString& bundleID) const;
    const std::optional<QString>& expandedBrowserID() const { return m_expanded; }
    BrowserInlineDetails* inlineDetails() const;

    void rebuild();

private:
    void scheduleRebuild();
    void checkRunning();
    QWidget* makeTable(QWidget* parent);

    AppState& m_state;
    BrowserScreenModel::Content m_content = BrowserScreenModel::Content::empty;
    BrowserScreenModel::Figures m_figures;
    std::optional<QSet<QString>> m_running;
    std::optional<QString> m_expanded;
    // The open row's tab, kept while the list is rebuilt under it (a new answer of who runs).
    BrowserScreenModel::Tab m_tab = BrowserScreenModel::Tab::overview;
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    quint64 m_runningRequest = 0;
    DeferredRebuild* m_rebuild = nullptr;
};

} // namespace drovenkel
