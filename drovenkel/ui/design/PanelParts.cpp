/*
 * Small building blocks for screens and panels: a header strip, divider lines, a button that
 * reacts to Enter, a tinted symbol and the controls of an analysis. HeaderBar asks for its colours
 * at each repaint, while the other parts take theirs when they are built. The analysis controls
 * show one state only; a caller builds them anew when the analysis starts or ends.
 */
#include "ui/design/PanelParts.h"

#include <QHBoxLayout>
#include <QKeyEvent>

#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/UiText.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>

namespace drovenkel {

void HeaderBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Design::color(DKColorRole::panel, 0.55));
    p.fillRect(QRect(0, height() - 1, width(), 1), Design::color(DKColorRole::divider));
}

QWidget* dividerLine(QWidget* parent)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    // A plain child widget paints no background by itself. With this set, Qt fills it with the
    // palette's Window colour, which is the line.
    line->setAutoFillBackground(true);
    QPalette pal = line->palette();
    pal.setColor(QPalette::Window, Design::color(DKColorRole::divider));
    line->setPalette(pal);
    return line;
}

QWidget* indentedDividerLine(QWidget* parent, int indent)
{
    auto* holder = new QWidget(parent);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(indent, 0, 0, 0);
    row->addWidget(dividerLine(holder));
    return holder;
}

void EnterPushButton::keyPressEvent(QKeyEvent* event)
{
    // Key_Enter is the one on the number pad. click() does nothing on a disabled button, and other
    // keys, Space among them, keep their usual handling.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        click();
    else
        QPushButton::keyPressEvent(event);
}

IconView* symbolIcon(const QString& name, int size, DKColorRole role, QWidget* parent)
{
    auto* icon = new IconView(parent);
    icon->setSymbol(name);
    icon->setColor(Design::color(role));
    icon->setIconSize(size);
    return icon;
}

AnalysisControls addAnalysisControls(QBoxLayout* row, QWidget* parent, const std::optional<QString>& startKey,
                                     const QString& objectPrefix, std::function<void()> onStart,
                                     std::function<void()> onCancel)
{
    AnalysisControls controls;
    // Exactly one branch runs and the other pointer stays null, so callers must test before using
    // either. The callback of the branch not taken is dropped.
    if (startKey) {
        auto* start = makePrimarySmallButton(UiText::t(*startKey), parent);
        start->setIcon(Icons::icon(DKIcon::refresh, Design::onFill(Design::color(DKColorRole::accent)),
                                   Design::color(DKColorRole::muted), 14));
        start->setObjectName(objectPrefix + QStringLiteral("-start"));
        // The button is also the connection's context, so the callback is released along with it.
        QObject::connect(start, &QAbstractButton::clicked, start, std::move(onStart));
        controls.start = start;
        row->addWidget(start, 0, Qt::AlignVCenter);
        return controls;
    }
    auto* progress = new QProgressBar(parent);
    // An equal minimum and maximum of 0 makes QProgressBar show a moving busy bar instead of a
    // percentage.
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(60, 6);
    row->addWidget(progress, 0, Qt::AlignVCenter);
    auto* cancel = makeSecondaryButton(UiText::t("analysis.cancel"), parent);
    cancel->setObjectName(objectPrefix + QStringLiteral("-cancel"));
    QObject::connect(cancel, &QAbstractButton::clicked, cancel, std::move(onCancel));
    controls.cancel = cancel;
    row->addWidget(cancel, 0, Qt::AlignVCenter);
    return controls;
}

} // namespace drovenkel
