/*
 * Asks a yes-or-no question before a destructive step and returns the answer to the waiting
 * caller. A stored answerer, if set, replies at once in place of the message box.
 */
#include "ui/settings/SettingsConfirmation.h"

#include "ui/design/UiText.h"

#include <QMessageBox>
#include <QPushButton>

namespace drovenkel::SettingsConfirmation {

namespace {
std::function<bool(const QString&)>& answerer()
{
    // One function object serves the whole program; it starts empty, which means the real dialog
    // is used.
    static std::function<bool(const QString&)> a;
    return a;
}
} // namespace

bool ask(const QString& titleKey, const QString& messageKey, const QString& actionKey, QWidget* parent)
{
    if (answerer())
        return answerer()(titleKey);
    QMessageBox box(parent ? parent->window() : nullptr);
    box.setWindowModality(Qt::WindowModal);
    box.setIcon(QMessageBox::Warning);
    box.setTextFormat(Qt::PlainText);
    box.setText(UiText::t(titleKey));
    box.setInformativeText(UiText::t(messageKey));
    auto* action = box.addButton(UiText::t(actionKey), QMessageBox::DestructiveRole);
    auto* cancel = box.addButton(UiText::t(QStringLiteral("Abbrechen")), QMessageBox::RejectRole);
    // Both Enter and Escape lead to cancel, so the destructive action needs a deliberate choice.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == action;
}

void setAnswerer(std::function<bool(const QString& titleKey)> a)
{
    answerer() = std::move(a);
}

} // namespace drovenkel::SettingsConfirmation
