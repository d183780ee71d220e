#pragma once

#include <QString>
#include <functional>

class QWidget;

namespace drovenkel {

// The confirmations of the settings screens (cache deletion, clearing the log, protecting a
// folder that holds the scan): a window-modal question with a destructive and a cancel button.
namespace SettingsConfirmation {

// The title and message are looked up; true when the user chose the action.
bool ask(const QString& titleKey, const QString& messageKey, const QString& actionKey, QWidget* parent);
// Replaces the dialog (tests and the screenshot program); it gets the title key. None gives
// the dialog back.
void setAnswerer(std::function<bool(const QString& titleKey)> answerer);

} // namespace SettingsConfirmation
} // namespace drovenkel
