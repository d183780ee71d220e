#pragma once

#include "ui/design/Design.h"

#include <QString>
#include <QWidget>

namespace drovenkel {

class IconView;

// A screen's top strip: a light panel fill with a divider along its bottom edge.
class HeaderBar : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A one-point horizontal line in the divider colour.
QWidget* dividerLine(QWidget* parent);

// A symbol icon of `size` points tinted with `role`.
IconView* symbolIcon(const QString& name, int size, DKColorRole role, QWidget* parent);

} // namespace drovenkel
