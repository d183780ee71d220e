#pragma once

#include "ui/design/DKBadgeTone.h"

#include <QWidget>

class QLabel;

namespace drovenkel {

class IconView;

// A hint box filling its container's width: the tone's icon, then the content, on a faint
// tint of the tone with 8-point corners.
class DKNoticeBox : public QWidget {
    Q_OBJECT
public:
    DKNoticeBox(DKBadgeTone tone, QWidget* content, QWidget* parent = nullptr);
    IconView* icon() const { return m_icon; }
    DKBadgeTone tone() const { return m_tone; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DKBadgeTone m_tone;
    IconView* m_icon;
};

// A failure in plain words on a danger tint: how a screen tells that an action did not happen.
// `label`, when given, receives the text's label, so that the caller can change the text later.
DKNoticeBox* makeFailureNotice(const QString& text, QWidget* parent, QLabel** label = nullptr);

} // namespace drovenkel
