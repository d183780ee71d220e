/*
 * Builds a notice panel from a lock icon in the warning colour and a wrapped text beside it, set
 * in a row and wrapped in a PanelBox.
 */
#include "ui/design/SandboxPanel.h"

#include "ui/design/Design.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>
#include <QLabel>

namespace drovenkel {

PanelBox* makeSandboxPanel(const QString& titleKey, const QString& detailKey, QWidget* parent)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    auto* icon = new IconView(content);
    icon->setSymbol(QStringLiteral("lock.shield"));
    icon->setColor(Design::color(DKColorRole::warning));
    icon->setIconSize(18);
    // Top alignment keeps the lock beside the first line when the text wraps onto several.
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* text = UiText::label(UiText::t(detailKey), Typography::brandBody(13), DKColorRole::text, 1.0, content);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    // The title goes in as a key, unlike the detail, which was already translated above.
    return new PanelBox(titleKey, std::nullopt, content, nullptr, parent);
}

} // namespace drovenkel
