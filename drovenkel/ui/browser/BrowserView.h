#pragma once

#include "ui/browser/BrowserScreenModel.h"

#include <QHash>
#include <QWidget>
#include <functional>

class QAbstractButton;
class QLabel;
class QVBoxLayout;

namespace drovenkel {

class AppState;
class ExplanationLookup;

// The browser clean-up screen: one card per browser with its safe and its cautious clean-up
// categories. A category is removed after its own confirmation, then the browsers are scanned
// anew. What each card and row shows (open or closed, running, working, the last error) is
// kept by browser and category while the list is replaced underneath.
class BrowserView : public QWidget {
    Q_OBJECT
public:
    explicit BrowserView(AppState& state, QWidget* parent = nullptr);

    BrowserScreenModel::Content content() const { return m_content; }
    // The controls by what they stand for (null when not shown).
    QAbstractButton* cleanButton(const QString& bundleID, const QString& categoryKey) const;
    QAbstractButton* expandButton(const QString& bundleID) const;
    QAbstractButton* detailsButton(const QString& bundleID) const;
    QLabel* rowError(const QString& bundleID, const QString& categoryKey) const;
    // The note of a row held back while its browser runs, if shown.
    QLabel* rowHeld(const QString& bundleID, const QString& categoryKey) const;
    bool isRowWorking(const QString& bundleID, const QString& categoryKey) const;
    bool isCardExpanded(const QString& bundleID) const;
    // Category keys shown in a card's safe and caution groups.
    QStringList shownCategories(const QString& bundleID) const;

    // Asks for confirmation (title, message); true for removal. Tests replace it.
    using Confirmer = std::function<bool(const QString& title, const QString& message, QWidget* parent)>;
    static void setConfirmer(Confirmer confirmer);

    void rebuild();

private:
    QLabel* rowLabel(const QString& bundleID, const QString& categoryKey, const QString& name) const;
    struct CardState {
        bool expanded = true;
        bool running = false;
    };
    struct RowState {
        bool working = false;
        std::optional<QString> error;
    };
    void scheduleRebuild();
    void checkRunning(const BrowserEntry& entry);
    QWidget* makeCard(const BrowserEntry& entry, QWidget* parent);
    QWidget* makeGroup(const BrowserEntry& entry, const std::vector<BrowserCleanupCategory>& categories, bool safe,
                       QWidget* parent);
    QWidget* makeRow(const BrowserEntry& entry, const BrowserCleanupCategory& category, QWidget* parent);
    void clean(const BrowserEntry& entry, const BrowserCleanupCategory& category);

    AppState& m_state;
    BrowserScreenModel::Content m_content = BrowserScreenModel::Content::empty;
    QHash<QString, CardState> m_cards;
    QHash<QString, RowState> m_rows; // by bundle id and category key
    QVBoxLayout* m_column;
    QWidget* m_body = nullptr;
    ExplanationLookup* m_lookup;
    bool m_pending = false;
};

} // namespace drovenkel
