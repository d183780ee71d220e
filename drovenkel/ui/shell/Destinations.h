#pragma once

#include "core/AppUsageInfo.h"
#include "core/BrowserEntry.h"
#include "state/NavigationTarget.h"

#include <QWidget>

class QLabel;

namespace drovenkel {

class AppState;

// The title row above every section screen: the section's title, when it was last analysed,
// and how much of the volume is in use.
class DetailHeader : public QWidget {
    Q_OBJECT
public:
    explicit DetailHeader(AppState& state, QWidget* parent = nullptr);
    QString titleText() const;
    QString subtitleText() const; // empty when hidden
    QString pillText() const;     // empty when hidden
    QLabel* title() const { return m_title; }
    // The current target changed (not the header's first showing): the title takes the
    // focus after a plain navigation outside a scan, unless the context names an element.
    void navigationTargetChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void refresh();
    AppState& m_state;
    QLabel* m_title;
    QLabel* m_subtitle;
    QWidget* m_pill;
    QLabel* m_pillText;
};

// The report of the object a navigation target's detail names, found anew on every build.
QWidget* makeDetailDestination(AppState& state, const NavigationDetailTarget& detail, QWidget* parent);
QWidget* makeBasicAppReport(const AppUsageInfo& app, QWidget* parent);
QWidget* makeBasicBrowserReport(const BrowserEntry& browser, QWidget* parent);

// Stands in for a section the build does not offer, with a way to a section it does.
class NavigationUnavailableView : public QWidget {
    Q_OBJECT
public:
    NavigationUnavailableView(AppState& state, NavigationTarget target, QWidget* parent = nullptr);
    QWidget* fallbackButton() const { return m_button; }

private:
    QWidget* m_button = nullptr;
};

} // namespace drovenkel
