#pragma once

#include "ui/design/Design.h"

#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QBoxLayout;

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
// The same line in a row of its own, starting `indent` points in.
QWidget* indentedDividerLine(QWidget* parent, int indent = 0);

// A push button that Enter and Return press as Space does.
class EnterPushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};

// A symbol icon of `size` points tinted with `role`.
IconView* symbolIcon(const QString& name, int size, DKColorRole role, QWidget* parent);

// The end of an on-request analysis' header row: the start button labelled by `startKey`, or,
// while the analysis runs (no key), a busy bar and a cancel button. The buttons are named
// "<objectPrefix>-start" / "<objectPrefix>-cancel"; the one not shown is null.
struct AnalysisControls {
    QAbstractButton* start = nullptr;
    QAbstractButton* cancel = nullptr;
};
AnalysisControls addAnalysisControls(QBoxLayout* row, QWidget* parent, const std::optional<QString>& startKey,
                                     const QString& objectPrefix, std::function<void()> onStart,
                                     std::function<void()> onCancel);

} // namespace drovenkel
