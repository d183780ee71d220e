#pragma once

#include "analysis/cleanup/CleanupOutcome.h"
#include "ui/design/CleanupActionModel.h"

#include <QAbstractButton>
#include <QFont>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;
class QPainter;

namespace drovenkel {

class AppState;
class CleanupOutcomeView;
class ScreenCleanupOutcome;

// The shared control that moves a screen's selected items to the Trash after a confirmation.
// It removes exactly the items the dialog counted, and a removal of the same items already
// running (from this or any other control) keeps it disabled. Afterwards it shows what
// happened, failures included, unless its screen shows that (reportTo). Items that already lie
// in a Trash or in a folder the user protected are not offered; a button whose items all do says
// so instead, at once when a folder is protected.
class CleanupActionButton : public QWidget {
    Q_OBJECT
public:
    struct Config {
        QString title;
        std::vector<CleanupItem> items;
        QString sourceID;
        QString categoryID;
        QString displayName;
        std::optional<QString> additionalWarning;
        bool compact = false;
    };

    CleanupActionButton(AppState& state, Config config, QWidget* parent = nullptr);

    void setItems(std::vector<CleanupItem> items);
    // Asked after the confirmation, just before anything moves: a reason in words stops the
    // removal and is shown (what the screen showed may have changed since it was drawn).
    void setRecheck(std::function<std::optional<QString>()> recheck) { m_recheck = std::move(recheck); }
    const std::vector<CleanupItem>& items() const { return m_config.items; }
    bool isWorking() const;
    QAbstractButton* button() const { return m_button; }
    QString outcomeText() const;
    // Why the items that stayed were kept, one line each (empty when all moved).
    QString outcomeReasons() const;
    // Shows the outcome in `line` (a line of the row's own, the row's whole width) instead of
    // beside the button: a button in a narrow column of a row would squeeze the row for it.
    void placeOutcomeIn(QBoxLayout* line);
    // Leaves the outcome to the screen, which shows it once for all its buttons, also after
    // this button was rebuilt away; the button shows none of its own.
    void reportTo(ScreenCleanupOutcome* screen);

    // Asks for confirmation (title, message); true for the destructive choice. Tests replace it.
    using Confirmer = std::function<bool(const QString& title, const QString& message, QWidget* parent)>;
    static void setConfirmer(Confirmer confirmer);
    // The confirmation of this button for `items`, for controls that draw their own button
    // (list rows): the same question, through the same confirmer. True when confirmed.
    static bool confirm(const std::vector<CleanupItem>& items, const std::optional<QString>& additionalWarning,
                        QWidget* parent);

    void press();

    // Whether the keyboard may be moved back to `widget` after a move came back: no dialog or
    // other window of the program has it (the window itself may still be taking it back from
    // the confirmation, or be in the background, where the focus waits for its return).
    static bool keyboardMayReturnTo(const QWidget* widget);

    // The button's look, for rows that draw their button themselves (list delegates).
    static QFont buttonFont();
    static QSize buttonSize(const QString& text, bool compact);
    static void paintButton(QPainter& painter, const QRectF& rect, const QString& text, const QColor& color, bool enabled,
                            bool compact);
    // What stands in the button's place for an item that is not offered.
    static QSize notOfferedSize(CleanupActionModel::NotOffered why);
    static void paintNotOffered(QPainter& painter, const QRectF& rect, CleanupActionModel::NotOffered why);

private:
    // The items not in a Trash and not protected.
    std::vector<CleanupItem> offeredItems() const;
    void refresh();
    void showOutcome(const CleanupOutcome& outcome);
    void showRefusal(const QString& reason);

    AppState& m_state;
    Config m_config;
    std::function<std::optional<QString>()> m_recheck;
    QAbstractButton* m_button;
    CleanupOutcomeView* m_outcome;
    QPointer<ScreenCleanupOutcome> m_screen;
};

} // namespace drovenkel
