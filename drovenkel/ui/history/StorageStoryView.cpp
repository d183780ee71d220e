/*
 * Builds the story card in one pass: StoryCardModel turns the insights into rows, storyRow() lays
 * each one out as an icon beside a title and a detail text, and storyContent() stacks them for the
 * surrounding PanelBox. Nothing is kept after construction, so other insights need a new card. The
 * confidence word, where a row has one, is a label that paints its own background.
 */
#include "ui/history/StorageStoryView.h"

#include "ui/design/Design.h"
#include "ui/design/LineClampLabel.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/history/HistoryWidgets.h"
#include "ui/history/StoryCardModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
namespace W = HistoryWidgets;

namespace {

// The confidence word on a faint capsule.
class CapsuleLabel : public QLabel {
public:
    CapsuleLabel(const QString& text, QWidget* parent) : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        setFont(Typography::systemFont(9, QFont::Medium));
        setContentsMargins(4, 1, 4, 1);
        UiText::setColor(this, Design::color(R::muted));
        // The fixed policy keeps the capsule at the size of its text and margins; otherwise the
        // layout could stretch it.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent* e) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(R::muted, 0.12));
        const QRectF r(rect());
        // Half the height as radius makes the ends full semicircles: a label 14 high gets a radius
        // of 7.
        p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
        // The painter must end before QLabel opens its own on the same widget. The capsule is
        // painted first so that the text lies on top.
        p.end();
        QLabel::paintEvent(e);
    }
};

QWidget* storyRow(const StoryCardModel::Row& r, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* line = new QHBoxLayout(w);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* icon = W::icon(r.symbol, 13, r.role, 1.0, w);
    // A box of one width for every symbol lets the titles of all rows start at the same x, however
    // wide the symbol is.
    icon->setBoxSize(QSize(18, 16));
    line->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(UiText::label(r.title, Typography::brandBody(11), r.role, 1.0, w));
    if (r.badge)
        title->addWidget(new CapsuleLabel(*r.badge, w));
    // The stretch takes the spare width, so title and badge stay together on the left.
    title->addStretch(1);
    texts->addLayout(title);
    auto* detail = new LineClampLabel(r.detail, 2, Design::color(R::text), w);
    detail->setFont(Typography::brandBody(12));
    texts->addWidget(detail);
    line->addLayout(texts, 1);
    w->setAccessibleName(r.accessibleLabel);
    return w;
}

QWidget* storyContent(const std::vector<Insight>& insights)
{
    auto* w = new QWidget;
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    // Without insights the card says so in one muted sentence rather than staying blank.
    if (insights.empty())
        column->addWidget(UiText::label(UiText::t("insight.story.no.previous"), Typography::brandBody(12), R::muted, 1.0, w));
    for (const auto& r : StoryCardModel::rows(insights))
        column->addWidget(storyRow(r, w));
    return w;
}

} // namespace

// The content is built while the base class is being initialised, before this object's own part
// exists, which is why storyContent() is a free function that uses only its argument.
StorageStoryView::StorageStoryView(const std::vector<Insight>& insights, QWidget* parent)
    : PanelBox(QStringLiteral("insight.story.title"), QStringLiteral("insight.story.subtitle"), storyContent(insights), nullptr, parent)
{
}

} // namespace drovenkel
