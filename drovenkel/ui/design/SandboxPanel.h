#pragma once

#include <QString>

class QWidget;

namespace drovenkel {

class PanelBox;

// The store build's notice on a screen whose data that build may not read: a panel titled
// with the text of `titleKey` holding a lock and the wrapped text of `detailKey`.
PanelBox* makeSandboxPanel(const QString& titleKey, const QString& detailKey, QWidget* parent = nullptr);

} // namespace drovenkel
