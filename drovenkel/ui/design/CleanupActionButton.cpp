/*
 * Offers to move a set of items to the Trash, asks first, starts the move through AppState and
 * reports how it went. The look is derived from the items and the application state in refresh,
 * which runs after construction, new items, relevant state changes, a started move and its
 * outcome. A click takes a snapshot of the items, and the same snapshot passes through the dialog,
 * the checks after it and the move. The result goes to a screen when one is registered, otherwise
 * to the line beside the button. Measuring and painting are paired functions that must agree on
 * icon size and gaps.
 */
#include "ui/design/CleanupActionButton.h"

#include "state/AppState.h"
#include "ui/design/CleanupActionModel.h"
#include "ui/design/CleanupOutcomeView.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/ScreenCleanupOutcome.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QScrollArea>
#include <QPointer>
#include <QPushButton>
#include <algorithm>

namespace drovenkel {

using R = DKColorRole;

namespace {

// One confirmer is shared by all buttons of the process. It is created on first use and starts
// empty, which means the built-in dialog.
CleanupActionButton::Confirmer& confirmer()
{
    static CleanupActionButton::Confirmer c;
    return c;
}

bool askWithDialog(const QString& title, const QString& message, QWidget* parent)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    // Keeps characters such as < in the title from being read as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(title);
    box.setInformativeText(message);
    auto* move = box.addButton(UiText::t(QStringLiteral("In den Papierkorb")), QMessageBox::DestructiveRole);
    auto* cancel = box.addButton(UiText::t(QStringLiteral("Abbrechen")), QMessageBox::RejectRole);
    // Return and Escape both end in cancelling, so the move needs a deliberate choice of the other
    // button.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    // Closing the box in another way also counts as a refusal, since only this one button gives
    // true.
    return box.clickedButton() == move;
}

// The button itself: the trash icon and the title, or the icon alone on a faint chip.
class TrashButton : public QAbstractButton {
public:
    TrashButton(bool compact, QWidget* parent) : QAbstractButton(parent), m_compact(compact)
    {
        setFont(CleanupActionButton::buttonFont());
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    // Sets everything the size and the painting depend on in one step. A value in notOffered
    // switches both to the muted label, and nullopt switches them back to the normal button.
    void setLook(const QString& text, const QColor& color, std::optional<CleanupActionModel::NotOffered> notOffered)
    {
        setText(text);
        m_color = color;
        m_notOffered = notOffered;
        setCursor(notOffered ? Qt::ArrowCursor : Qt::PointingHandCursor);
        // The size policy is fixed and the hint follows the text, so the layout must be told to
        // ask again.
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        return m_notOffered ? CleanupActionButton::notOfferedSize(*m_notOffered) : CleanupActionButton::buttonSize(text(), m_compact);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (m_notOffered)
            CleanupActionButton::paintNotOffered(p, QRectF(rect()), *m_notOffered);
        else
            CleanupActionButton::paintButton(p, QRectF(rect()), text(), m_color, isEnabled(), m_compact);
    }

private:
    bool m_compact;
    std::optional<CleanupActionModel::NotOffered> m_notOffered;
    QColor m_color;
};

} // namespace

QFont CleanupActionButton::buttonFont()
{
    return Typography::scaledSystemFont(12, QFont::Medium);
}

// Compact gives 20 by 16, the icon with a margin of 5 on each side and 3 above and below.
// Otherwise a text 60 wide gives 12 + 4 + 60 = 76, as high as the taller of icon and text.
QSize CleanupActionButton::buttonSize(const QString& text, bool compact)
{
    const int icon = compact ? 10 : 12;
    if (compact)
        return {icon + 10, icon + 6};
    const QFontMetrics fm(buttonFont());
    return {icon + 4 + fm.horizontalAdvance(text), std::max(icon, fm.height())};
}

// Paints into a rectangle expected to have at least the size from buttonSize; the text gets what
// remains to the right of the icon. The painter's state is saved and restored, so the caller's
// pen, brush and font survive.
void CleanupActionButton::paintButton(QPainter& p, const QRectF& rect, const QString& text, const QColor& baseColor,
                                      bool enabled, bool compact)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor color = baseColor;
    // Replaces the alpha of the base colour instead of multiplying it.
    if (!enabled)
        color.setAlphaF(0.55f);
    if (compact) {
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(R::danger, 0.08));
        p.drawRoundedRect(rect, 5, 5);
    }
    const int icon = compact ? 10 : 12;
    const QRectF iconRect(rect.left() + (compact ? 5 : 0), rect.top() + (rect.height() - icon) / 2.0, icon, icon);
    Icons::paint(p, iconRect, IconTable::resourcePath(DKIcon::trash), color);
    if (!compact) {
        p.setPen(color);
        p.setFont(buttonFont());
        p.drawText(QRectF(iconRect.right() + 4, rect.top(), rect.right() - iconRect.right() - 4, rect.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text);
    }
    p.restore();
}

// There is no compact form here: even a compact button grows to icon and label, so that the reason
// can be read.
QSize CleanupActionButton::notOfferedSize(CleanupActionModel::NotOffered why)
{
    const QFontMetrics fm(buttonFont());
    return {12 + 4 + fm.horizontalAdvance(CleanupActionModel::notOfferedLabel(why)), std::max(12, fm.height())};
}

void CleanupActionButton::paintNotOffered(QPainter& p, const QRectF& rect, CleanupActionModel::NotOffered why)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = Design::color(R::muted);
    const QRectF iconRect(rect.left(), rect.top() + (rect.height() - 12) / 2.0, 12, 12);
    const DKIcon icon = why == CleanupActionModel::NotOffered::inTrash ? DKIcon::trash : DKIcon::lock;
    Icons::paint(p, iconRect, IconTable::resourcePath(icon), color);
    p.setPen(color);
    p.setFont(buttonFont());
    p.drawText(QRectF(iconRect.right() + 4, rect.top(), rect.right() - iconRect.right() - 4, rect.height()),
               Qt::AlignVCenter | Qt::AlignLeft, CleanupActionModel::notOfferedLabel(why));
    p.restore();
}

// Applies to every button at once. Passing an empty function brings back the built-in dialog.
void CleanupActionButton::setConfirmer(Confirmer c)
{
    confirmer() = std::move(c);
}

CleanupActionButton::CleanupActionButton(AppState& state, Config config, QWidget* parent)
    : QWidget(parent), m_state(state), m_config(std::move(config))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    m_button = new TrashButton(m_config.compact, this);
    row->addWidget(m_button, 0, Qt::AlignVCenter);
    // The outcome takes the rest of the row and wraps there rather than being cut off.
    m_outcome = new CleanupOutcomeView(Typography::brandBody(11), this);
    m_outcome->hide();
    row->addWidget(m_outcome, 1, Qt::AlignVCenter);
    row->addStretch(0); // keeps the button at the start while no outcome shows
    connect(m_button, &QAbstractButton::clicked, this, &CleanupActionButton::press);
    // Only these two fields change what refresh shows. With this as the context object, the
    // connection ends when the button is destroyed.
    connect(&m_state, &AppState::changed, this, [this](AppState::Field f) {
        if (f == AppState::Field::cleanupPathsInProgress || f == AppState::Field::protectedFolders)
            refresh();
    });
    refresh();
}

// The items that may be moved at this moment. The filter asks the state on each call, so a folder
// protected since the last call is already respected.
std::vector<CleanupItem> CleanupActionButton::offeredItems() const
{
    return CleanupActionModel::offered(m_config.items, [this](const QUrl& url) { return m_state.isProtected(url); });
}

// Asks about all configured items, including those that are not offered.
bool CleanupActionButton::isWorking() const
{
    return m_state.isCleanupInProgress(m_config.items);
}

// An outcome that is already showing stays until the next confirmed press.
void CleanupActionButton::setItems(std::vector<CleanupItem> items)
{
    m_config.items = std::move(items);
    refresh();
}

QString CleanupActionButton::outcomeText() const
{
    // isHidden looks at the outcome's own flag, so the text is still returned when only a parent
    // is invisible.
    return m_outcome->isHidden() ? QString() : m_outcome->summaryText();
}

QString CleanupActionButton::outcomeReasons() const
{
    return m_outcome->isHidden() ? QString() : m_outcome->reasonsText();
}

void CleanupActionButton::placeOutcomeIn(QBoxLayout* line)
{
    // A widget may sit in one layout only, so it leaves the button's row before it joins the other
    // line.
    layout()->removeWidget(m_outcome);
    line->addWidget(m_outcome);
}

// With a screen set, outcomes of a move are no longer shown beside the button. Refusals from the
// recheck still are.
void CleanupActionButton::reportTo(ScreenCleanupOutcome* screen)
{
    m_screen = screen;
}

void CleanupActionButton::refresh()
{
    const bool working = isWorking();
    const std::vector<CleanupItem> offered = offeredItems();
    auto* button = static_cast<TrashButton*>(m_button);
    // Items exist but none may be moved, so the button turns into a disabled label giving the
    // reason. An empty item list does not come here and keeps the normal title in the muted
    // colour.
    if (!m_config.items.empty() && offered.empty()) {
        // Every item lies in a Trash, else in a folder the user protected.
        using CleanupActionModel::NotOffered;
        // One item in a Trash and one in a protected folder give protectedFolder, because inTrash
        // needs all of them to be there.
        const NotOffered why = std::all_of(m_config.items.begin(), m_config.items.end(),
                                           [](const CleanupItem& i) { return CleanupActionModel::isInTrash(i); })
                                   ? NotOffered::inTrash
                                   : NotOffered::protectedFolder;
        button->setLook(CleanupActionModel::notOfferedLabel(why), Design::color(R::muted), why);
        button->setEnabled(false);
        button->setAccessibleName(CleanupActionModel::notOfferedLabel(why));
        button->setAccessibleDescription(CleanupActionModel::notOfferedHint(why));
        button->setToolTip(CleanupActionModel::notOfferedHint(why));
        return;
    }
    // Passing nullopt matters when a folder has just lost its protection: it takes the button out
    // of the label form.
    button->setLook(CleanupActionModel::label(m_config.title, working), Design::color(offered.empty() ? R::muted : R::danger),
                    std::nullopt);
    button->setEnabled(CleanupActionModel::isEnabled(offered, working));
    button->setAccessibleName(CleanupActionModel::accessibilityLabel(m_config.title, working));
    button->setAccessibleDescription(CleanupActionModel::accessibilityHint(offered));
    button->setToolTip(CleanupActionModel::accessibilityHint(offered));
}

// Works from its arguments and the shared confirmer alone, without the items of a particular
// button. True means the user agreed.
bool CleanupActionButton::confirm(const std::vector<CleanupItem>& items, const std::optional<QString>& additionalWarning,
                                  QWidget* parent)
{
    const QString title = CleanupActionModel::dialogTitle(items);
    const QString message = CleanupActionModel::dialogMessage(additionalWarning);
    return confirmer() ? confirmer()(title, message, parent) : askWithDialog(title, message, parent);
}

void CleanupActionButton::press()
{
    // The dialog counts these items, so exactly these are moved, whatever the screen shows later.
    const std::vector<CleanupItem> snapshot = offeredItems();
    // The state may have changed since the last refresh, so the click checks again rather than
    // relying on the button being disabled.
    if (snapshot.empty() || isWorking())
        return;
    const bool confirmed = confirm(snapshot, m_config.additionalWarning, this);
    // Events are processed while the built-in dialog is open, so the same items may have been
    // started from elsewhere in the meantime.
    if (!confirmed || m_state.isCleanupInProgress(snapshot))
        return;
    // The optional recheck runs after the confirmation, as the last step before the move. A
    // returned text is the reason to refuse, and nothing is moved.
    if (m_recheck) {
        if (const std::optional<QString> refusal = m_recheck()) {
            showRefusal(*refusal);
            return;
        }
    }
    m_outcome->hide();
    // The button may be destroyed before the move ends. The guarded pointer then becomes null, and
    // the callback skips it instead of using a dead object.
    QPointer<CleanupActionButton> self(this);
    // Taken before the move starts and copied into the callback, so the report does not depend on
    // the button still existing.
    const std::function<void(const CleanupOutcome&)> toScreen = m_screen ? m_screen->receiver() : nullptr;
    m_state.performCleanup(snapshot, m_config.sourceID, m_config.categoryID, m_config.displayName,
                           [self, toScreen](const CleanupOutcome& outcome) {
                               if (toScreen)
                                   toScreen(outcome);
                               // Without a screen that shows it, a button rebuilt meanwhile tells nobody.
                               if (self)
                                   self->showOutcome(outcome);
                           });
    // Shows the working state at once and disables the button against a second click.
    refresh();
}

void CleanupActionButton::showRefusal(const QString& reason)
{
    m_outcome->showMessage(reason, R::warning);
}

// Whether taking the focus would disturb nobody: no modal dialog is open, and the active window is
// the widget's own. With no active window in the application it is also allowed.
bool CleanupActionButton::keyboardMayReturnTo(const QWidget* widget)
{
    const QWidget* active = QApplication::activeWindow();
    return !QApplication::activeModalWidget() && (!active || active == widget->window());
}

void CleanupActionButton::showOutcome(const CleanupOutcome& outcome)
{
    if (!m_screen)
        m_outcome->showOutcome(outcome);
    // Has to come before the focus check, which tests isEnabled and would otherwise see the button
    // as it was during the move.
    refresh();
    // The keyboard left the button while it was disabled for the move; after a refusal it comes
    // back to the row that stayed (not while the user is on another screen or in a dialog).
    if (!outcome.failed.empty() && m_button->isEnabled() && m_button->isVisible() && keyboardMayReturnTo(this)) {
        m_button->setFocus(Qt::OtherFocusReason);
        // Walks up to the nearest scroll area whose content holds the button and scrolls it into
        // view. Areas further out are left where they are.
        for (QWidget* w = parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget() && area->widget()->isAncestorOf(m_button)) {
                area->ensureWidgetVisible(m_button);
                break;
            }
    }
}

} // namespace drovenkel
