#pragma once

#include "ui/browser/BrowserScreenModel.h"

#include <QWidget>

class QAbstractButton;
class QVBoxLayout;

namespace drovenkel {

// One browser in four tabs under its dashboard row: facts and a storage summary, profiles,
// extensions and the storage by kind. Reads only the entry it is given; names from the
// browser's files are plain text.
class BrowserInlineDetails : public QWidget {
    Q_OBJECT
public:
    BrowserInlineDetails(BrowserEntry entry, bool running, QWidget* parent = nullptr);

    BrowserScreenModel::Tab selectedTab() const { return m_tab; }
    void selectTab(BrowserScreenModel::Tab tab);
    QAbstractButton* tabButton(BrowserScreenModel::Tab tab) const;
    // The fact labels and values of the general panel, in order (overview tab).
    QStringList generalFactLabels() const;
    QWidget* tabContent() const { return m_content; }

Q_SIGNALS:
    void tabSelected(drovenkel::BrowserScreenModel::Tab tab);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void showTab();
    QWidget* overview();
    QWidget* profiles();
    QWidget* extensions();
    QWidget* storage();

    BrowserEntry m_entry;
    bool m_running;
    BrowserScreenModel::Tab m_tab = BrowserScreenModel::Tab::overview;
    QList<QAbstractButton*> m_tabs;
    QVBoxLayout* m_column;
    QWidget* m_content = nullptr;
};

} // namespace drovenkel
