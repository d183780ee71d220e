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
class DeferredRebuild;
class ExplanationLookup;

// The body of a browser screen without browsers to show: the store build's notice, the empty or
// no-results state, or why the browsers' places could not be read. False for the entries, which
// each screen lays out itself.
bool addBrowserStateBody(QVBoxLayout* column, BrowserScreenModel::Content content,
                         const std::optional<SourceStatus>& status, QWidget* body);
// Puts a new body in place of a browser screen's `body` in `screenColumn`: `fill` lays out its
// column (`spacing` apart), and the keyboard stays on the control of the same name.
void replaceBrowserBody(QWidget* screen, QWidget*& body, QVBoxLayout* screenColumn, int spacing,
                        const std::function<void(QVBoxLayout* column, QWidget* body)>& fill);

// The browser clean-up screen: one card per browser with its safe and its cautious clean-up
// categories. A category is removed after its own confirmation, then the browsers are scanned
// anew; what each clean-up did stands above the cards. What each card and row shows (open or
// closed, running, working) is kept by browser and category while the list is replaced
// underneath.
class BrowserView : public QWidget {
    Q_OBJECT
public:
    explicit BrowserView(AppState& state, QWidget* parent = nullptr);

    BrowserScreenModel::Content content() const { return m_content; }
    // The controls by what they stand for (null when not shown).
    QAbstractButton* cleanButton(const QString& bundleID, const QString& categoryKey) const;
    QAbstractButton* expandButton(const QString& bundleID) const;
    QAbstractButton* detailsButton(const QString& bundleID) const;
    // What a clean-up of the category did (labels "title", "summary", "reasons"), shown apart
    // from the rows; null when none is shown.
    QWidget* cleanupReport(const QString& bundleID, const QString& categoryKey) const;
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
    };
    void scheduleRebuild();
    void checkRunning(const BrowserEntry& entry);
    QWidget* makeCard(const BrowserEntry& entry, QWidget* parent);
    QWidget* makeReport(const BrowserScreenModel::CleanupReport& report, QWidget* parent);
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
    DeferredRebuild* m_rebuild = nullptr;
};

} // namespace drovenkel
