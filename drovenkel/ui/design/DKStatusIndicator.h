#pragma once

#include "ui/design/DKBadgeTone.h"

#include <QWidget>

class QLabel;

namespace drovenkel {

// A 7-point dot and a label, both in the tone's colour; read out as the label alone.
class DKStatusIndicator : public QWidget {
    Q_OBJECT
public:
    DKStatusIndicator(const QString& label, DKBadgeTone tone, QWidget* parent = nullptr);
    QLabel* labelWidget() const { return m_label; }

private:
    QLabel* m_label;
};

} // namespace drovenkel
