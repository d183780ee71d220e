#include "ui/design/CleanupActionButton.h"

#include "state/AppState.h"
#include "ui/design/CleanupActionModel.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPushButton>

namespace drovenkel {

using R = DKColorRole;

namespace {

CleanupActionButton::Confirmer& confirmer()
{
    static CleanupActionButton::Confirmer c;
    return c;
}

bool askWithDialog(const QString& title, const QString& message, QWidget* parent)
{
    QMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(title);
    box.setInformativeText(message);
    auto* move = box.addButton(UiText::t(QStringLiteral("In den Papierkorb")), QMessageBox::DestructiveRole);
    auto* cancel = box.addButton(UiText::t(QStringLiteral("Abbrechen")), QMessageBox::RejectRole);
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == move;
}

// The button itself: the trash icon and the title, or the icon alone on a faint chip.
class TrashButton : public QAbstractButton {
public:
    TrashButton(bool compact, QWidget* parent) : QAbstractButton(parent), m_compact(compact)
    {
        setFont(Typography::systemFont(12, QFont::Medium));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void setLook(const QString& text, const QColor& color)
    {
        setText(text);
        m_color = color;
        updateGeometry();
        update();
    }
    QSize sizeHint() const override
    {
        const int icon = m_compact ? 10 : 12;
        if (m_compact)
            return {icon + 10, icon + 6};
        const QFontMetrics fm(font());
        return {icon + 4 + fm.horizontalAdvance(text()), std::max(icon, fm.height())};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor color = m_color;
        if (!isEnabled())
            color.setAlphaF(0.55f);
        if (m_compact) {
            p.setPen(Qt::NoPen);
            p.setBrush(Design::color(R::danger, 0.08));
            p.drawRoundedRect(QRectF(rect()), 5, 5);
        }
        const int icon = m_compact ? 10 : 12;
        const QRectF iconRect(m_compact ? 5 : 0, (height() - icon) / 2.0, icon, icon);
        Icons::paint(p, iconRect, IconTable::resourcePath(DKIcon::trash), color);
        if (!m_compact) {
            p.setPen(color);
            p.setFont(font());
            p.drawText(QRectF(iconRect.right() + 4, 0, width() - iconRect.right() - 4, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
        }
    }

private:
    bool m_compact;
    QColor m_color;
};

} // namespace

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
    m_outcome = UiText::label(QString(), Typography::brandBody(11), R::muted, 1, this);
    m_outcome->hide();
    row->addWidget(m_outcome, 0, Qt::AlignVCenter);
    row->addStretch(1);
    connect(m_button, &QAbstractButton::clicked, this, &CleanupActionButton::press);
    connect(&m_state, &AppState::changed, this, [this](AppState::Field f) {
        if (f == AppState::Field::cleanupPathsInProgress)
            refresh();
    });
    refresh();
}

bool CleanupActionButton::isWorking() const
{
    return m_state.isCleanupInProgress(m_config.items);
}

void CleanupActionButton::setItems(std::vector<CleanupItem> items)
{
    m_config.items = std::move(items);
    refresh();
}

QString CleanupActionButton::outcomeText() const
{
    return m_outcome->isHidden() ? QString() : m_outcome->text();
}

void CleanupActionButton::refresh()
{
    const bool working = isWorking();
    auto* button = static_cast<TrashButton*>(m_button);
    button->setLook(CleanupActionModel::label(m_config.title, working),
                    Design::color(m_config.items.empty() ? R::muted : R::danger));
    button->setEnabled(CleanupActionModel::isEnabled(m_config.items, working));
    button->setAccessibleName(CleanupActionModel::accessibilityLabel(m_config.title, working));
    button->setAccessibleDescription(CleanupActionModel::accessibilityHint(m_config.items));
    button->setToolTip(CleanupActionModel::accessibilityHint(m_config.items));
}

void CleanupActionButton::press()
{
    if (m_config.items.empty() || isWorking())
        return;
    // The dialog counts these items, so exactly these are moved, whatever the screen shows later.
    const std::vector<CleanupItem> snapshot = m_config.items;
    const QString title = CleanupActionModel::dialogTitle(snapshot);
    const QString message = CleanupActionModel::dialogMessage(m_config.additionalWarning);
    const bool confirmed = confirmer() ? confirmer()(title, message, this) : askWithDialog(title, message, this);
    if (!confirmed || m_state.isCleanupInProgress(snapshot))
        return;
    m_outcome->hide();
    QPointer<CleanupActionButton> self(this);
    m_state.performCleanup(snapshot, m_config.sourceID, m_config.categoryID, m_config.displayName,
                           [self](const CleanupOutcome& outcome) {
                               // The screen may have been rebuilt meanwhile: then nobody is told.
                               if (self)
                                   self->showOutcome(outcome);
                           });
    refresh();
}

void CleanupActionButton::showOutcome(const CleanupOutcome& outcome)
{
    m_outcome->setText(CleanupActionModel::outcomeText(outcome));
    UiText::setColor(m_outcome, Design::color(outcome.failed.empty() ? R::success : R::warning));
    m_outcome->setToolTip(CleanupActionModel::failureDetails(outcome));
    m_outcome->show();
    refresh();
    Q_EMIT finished(outcome);
}

} // namespace drovenkel
