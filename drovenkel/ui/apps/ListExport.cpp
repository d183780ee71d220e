/*
 * Runs one export at a time through the save panel and keeps the last outcome for a status row.
 * start() sets m_running and gives the panel a callback; finish() takes that callback's result,
 * clears m_running, stores an outcome and emits statusChanged, after which an owner can ask
 * makeStatusRow() for a fresh row. m_running decides whether the registered buttons are enabled,
 * m_status what statusText() and makeStatusRow() return.
 */
#include "ui/apps/ListExport.h"

#include "ui/apps/AppScreenParts.h"
#include "ui/design/Design.h"
#include "ui/design/ExportSavePanel.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace drovenkel {

using R = DKColorRole;
namespace P = AppScreenParts;

ListExport::ListExport(AppState& state, QWidget* owner) : QObject(owner), m_state(state), m_owner(owner) {}

QPushButton* ListExport::makeButton(const QString& symbol, const QString& text, QWidget* parent)
{
    auto* b = makePlainButton(text, Typography::brandBody(12), Design::color(R::accent), parent);
    b->setIcon(QIcon(Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(symbol), QSize(14, 14), Design::color(R::accent),
                                   b->devicePixelRatioF())));
    return b;
}

void ListExport::addButton(QPushButton* button)
{
    // The list holds QPointers, so a button destroyed with its row has become null here and is
    // dropped before the new one joins.
    m_buttons.removeAll(nullptr);
    m_buttons << button;
    button->setEnabled(!m_running);
}

void ListExport::enableButtons()
{
    for (const auto& b : m_buttons)
        if (b)
            b->setEnabled(!m_running);
}

bool ListExport::start(const QString& suggestedName, std::function<QByteArray()> makeContent)
{
    // One at a time: a second press while the first runs does nothing.
    if (m_running)
        return false;
    // Set before the panel opens, so a callback that came back at once would still find the flag
    // to clear. finish() is the one place that clears it, so the callback has to arrive on cancel
    // too.
    m_running = true;
    enableButtons();
    // The export can outlive this object; the callback then finds a null pointer and does nothing.
    QPointer<ListExport> self(this);
    exportThroughSavePanel(m_state, suggestedName, m_owner, std::move(makeContent), [self](std::optional<ExportResult> result) {
        if (self)
            self->finish(result);
    });
    return true;
}

void ListExport::finish(const std::optional<ExportResult>& result)
{
    m_running = false;
    enableButtons();
    if (!result) // cancelled: the last outcome stays
        return;
    m_status = result;
    Q_EMIT statusChanged();
}

QString ListExport::statusText() const
{
    if (!m_status)
        return {};
    // Relies on failure being set whenever succeeded() is false.
    return m_status->succeeded() ? QFileInfo(m_status->path).fileName() : *m_status->failure;
}

QWidget* ListExport::makeStatusRow(QWidget* parent)
{
    if (!m_status)
        return nullptr;
    const bool ok = m_status->succeeded();
    auto* row = new P::TintedBox(ok ? R::success : R::danger, parent);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(10, 10, 10, 10);
    line->setSpacing(8);
    line->addWidget(P::symbol(ok ? QStringLiteral("checkmark.circle.fill") : QStringLiteral("exclamationmark.triangle.fill"), 14,
                              Design::color(ok ? R::success : R::danger), row));
    auto* text = UiText::label(statusText(), ok ? Typography::brandMono(11) : Typography::brandBody(12), ok ? R::muted : R::danger, 1.0, row);
    // A failure may run over several lines; a file name stays on one.
    text->setWordWrap(!ok);
    line->addWidget(text, 1);
    if (ok) {
        auto* close = makePlainButton(UiText::t("Schließen"), Typography::brandBody(12), Design::color(R::muted), row);
        connect(close, &QPushButton::clicked, this, [this] {
            m_status.reset();
            Q_EMIT statusChanged();
        });
        P::pressOnEnter(close);
        line->addWidget(close);
    }
    return row;
}

} // namespace drovenkel
