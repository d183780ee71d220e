#pragma once

#include "core/PrivacyReport.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class ExclusionList;

// The application's own privacy statement: what it never does, its one online function, the
// last scan, what it stores here, its guarantees, and the protected paths.
class PrivacyReportView : public QWidget {
    Q_OBJECT
public:
    PrivacyReportView(AppState& state, ExclusionList& list, PrivacyReport report, QWidget* parent = nullptr);

    QStringList panelTitles() const;
    QString protectedCountText() const;
    QPushButton* manageButton() const { return m_manage; }
    QStringList texts() const; // every row's title and detail as shown, in order

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();

    AppState& m_state;
    ExclusionList& m_list;
    PrivacyReport m_report;
    QVBoxLayout* m_panels;
    QList<QWidget*> m_built;
    QStringList m_titles, m_texts;
    QLabel* m_count = nullptr;
    QPushButton* m_manage = nullptr;
};

} // namespace drovenkel
