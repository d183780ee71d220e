/*
 * Lays out the explanation of one knowledge object and shows it as a window-modal dialog. The
 * static present builds a KnowledgeObjectSheet, whose constructor first swaps a bundled object for
 * its text in the window's language, then turns it into a presentation and gives that to an
 * ExplainInspectorContent. A close request from the header passes through the content's own signal
 * to the dialog's reject, so finished fires and the caller's callback runs.
 */
#include "ui/shared/KnowledgeObjectSheet.h"

#include "knowledge/KnowledgeBase.h"
#include "knowledge/PresentationBuilder.h"
#include "ui/design/Design.h"
#include "ui/design/PanelParts.h"
#include "ui/design/UiText.h"
#include "ui/shared/ExplainViews.h"

#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

// The scroll area takes ownership of content through setWidget, so a caller may pass a widget that
// has no parent yet.
QScrollArea* makeSheetScrollArea(QWidget* content, QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Keeping the bar visible holds the column's width steady, whether or not the content
    // overflows.
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    scroll->setWidget(content);
    return scroll;
}

ExplainInspectorContent::ExplainInspectorContent(const ExplainPresentation& presentation, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new ExplainHeader(presentation, presentation.displayName, this);
    connect(m_header, &ExplainHeader::closeRequested, this, &ExplainInspectorContent::closeRequested);
    column->addWidget(m_header);
    column->addWidget(dividerLine(this));

    auto* body = new QWidget;
    auto* rows = new QVBoxLayout(body);
    rows->setContentsMargins(20, 20, 20, 20);
    rows->setSpacing(16);
    // Without a fallback m_banner stays null, so a caller of banner() has to check it.
    if (presentation.isFallback) {
        m_banner = new ExplainBanner(QStringLiteral("questionmark.circle"), QStringLiteral("explain.fallback.banner"), body);
        rows->addWidget(m_banner);
    }
    for (const ExplainQA& qa : presentation.pairs)
        rows->addWidget(new ExplainQuestionRow(qa.questionKey, qa.answer, body));
    // The stretch takes the spare height, so a few short answers stay at the top instead of
    // spreading out.
    rows->addStretch(1);
    column->addWidget(makeSheetScrollArea(body, this), 1);
}

QList<ExplainQuestionRow*> ExplainInspectorContent::rows() const
{
    // The search has to be recursive, as it is by default: the rows are children of the scrolled
    // body, not of this widget.
    return findChildren<ExplainQuestionRow*>();
}

namespace {

// Objects reach the sheet from stored scan results and from lookups made before a language
// change: a bundled object in another language than the window's is shown in the window's.
// Objects that are no bundled text (made up elsewhere) are shown as they come.
KnowledgeObject inWindowLanguage(const KnowledgeObject& object)
{
    const KnowledgeBase& base = KnowledgeBase::shared();
    const QLocale window = UiText::locale();
    const QString shown = KnowledgeBase::resolvedLanguageCode(window);
    for (const char* code : {"de", "en"}) {
        if (shown == QLatin1String(code))
            continue;
        // Both name and description must match the bundled text, so an object that merely shares
        // an id keeps its own wording. With a German window and an object holding the English
        // texts, "de" is skipped, "en" matches and the German object is returned.
        const auto other = base.object(object.id, QLocale(QString::fromLatin1(code)));
        if (other && other->displayName == object.displayName && other->whatIsIt == object.whatIsIt)
            return base.object(object.id, window).value_or(object);
    }
    return object;
}

} // namespace

KnowledgeObjectSheet::KnowledgeObjectSheet(const KnowledgeObject& object, std::optional<qint64> bytes,
                                           std::optional<Insight> insight, QWidget* parent)
    : QDialog(parent),
      m_presentation(PresentationBuilder::presentation(inWindowLanguage(object), bytes, std::move(insight), UiText::locale()))
{
    setFixedSize(kSize);
    setWindowTitle(m_presentation.displayName);
    setWindowModality(Qt::WindowModal);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_content = new ExplainInspectorContent(m_presentation, this);
    connect(m_content, &ExplainInspectorContent::closeRequested, this, &QDialog::reject);
    column->addWidget(m_content);
}

KnowledgeObjectSheet* KnowledgeObjectSheet::present(const KnowledgeObject& object, QWidget* parent, std::function<void()> closed)
{
    // Taking the parent's top-level window makes the modality cover that whole window; a null
    // parent leaves the sheet without one.
    auto* sheet = new KnowledgeObjectSheet(object, std::nullopt, std::nullopt, parent ? parent->window() : nullptr);
    // The sheet deletes itself once closed, so a caller that keeps the returned pointer should
    // hold it in a QPointer.
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    if (closed)
        connect(sheet, &QDialog::finished, sheet, [closed = std::move(closed)] { closed(); });
    sheet->open();
    return sheet;
}

void KnowledgeObjectSheet::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Design::color(R::base));
}

} // namespace drovenkel
