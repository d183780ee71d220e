#include "ui/design/SourceUnavailableView.h"

#include "l10n/SourceStatusText.h"
#include "ui/design/UiText.h"

#include <QLabel>

namespace drovenkel {

EmptyStateView* makeSourceUnavailableView(std::optional<QString> symbol, std::optional<DKIcon> icon, const SourceStatus& status,
                                          QWidget* parent)
{
    auto* view = new EmptyStateView(std::move(symbol), icon, status.kindKey(), status.reasonKey, parent);
    // A reason that names a folder or a tool is filled in here; the view shows keys as they are.
    if (!status.detail.isEmpty()) {
        const auto labels = view->findChildren<QLabel*>();
        for (QLabel* label : labels)
            if (label->text() == UiText::t(status.reasonKey)) {
                label->setText(SourceStatusText::reason(status, UiText::locale()));
                label->setVisible(true);
            }
    }
    return view;
}

} // namespace drovenkel
