/*
 * Shows one recommendation as a clickable row and toggles its explanation sheet. The constructor
 * copies the texts, colours and accessible name into child widgets, while paintEvent draws only
 * the background behind them. A click goes to toggleDetail, which opens a sheet or closes the open
 * one; m_sheet is the only record of which applies. The size functions pass the question on to the
 * layout, so the row's height follows its width.
 */
#include "ui/shared/RecommendationRow.h"

#include "ui/design/DKBadge.h"
#include "ui/design/Design.h"
#include "ui/design/Icons.h"
#include "ui/design/LabelHelpers.h"
#include "ui/design/LineClampLabel.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/shared/KnowledgeObjectSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

// Low priority shares the final return with any value outside the enumeration and gets the danger
// colour.
DKColorRole priorityRole(RecommendationPriority p)
{
    switch (p) {
    case RecommendationPriority::high: return R::success;
    case RecommendationPriority::medium: return R::warning;
    case RecommendationPriority::low: break;
    }
    return R::danger;
}

// The scale runs the other way from priorityRole: a low level gets the success tone here, and an
// unexpected value is shown as dangerous.
DKBadgeTone riskTone(RiskLevel level)
{
    switch (level) {
    case RiskLevel::low: return DKBadgeTone::success;
    case RiskLevel::medium: return DKBadgeTone::warning;
    case RiskLevel::high: break;
    }
    return DKBadgeTone::danger;
}

// Mouse events must fall through the child widgets to the button beneath, or a press on the icon
// or a text might not count as a click on the row. Returning the same pointer lets the call wrap a
// constructor.
template <typename W>
W* passThrough(W* w)
{
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    return w;
}

} // namespace

RecommendationRow::RecommendationRow(Recommendation recommendation, bool prominent, QWidget* parent)
    : QAbstractButton(parent), m_recommendation(std::move(recommendation)), m_prominent(prominent)
{
    setCursor(Qt::PointingHandCursor);
    // The row narrows with the window; its advice wraps instead.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Tells a surrounding layout that it should ask heightForWidth.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    // Read from the member, because the parameter has already been moved from.
    const KnowledgeObject& object = m_recommendation.knowledgeObject();
    const RiskLevel risk = m_recommendation.category().riskLevel;

    auto* row = new QHBoxLayout(this);
    // The wider left margin of the prominent form keeps the icon clear of the bar painted on that
    // edge.
    row->setContentsMargins(prominent ? 20 : 14, 14, 14, 14);
    row->setSpacing(14);
    auto* icon = passThrough(new IconView(this));
    icon->setSymbol(object.icon);
    icon->setIconSize(18);
    icon->setBoxSize(QSize(20, 20));
    icon->setColor(Design::color(priorityRole(m_recommendation.priority())));
    row->addWidget(icon, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(passThrough(UiText::label(object.displayName, Typography::systemFont(13, QFont::Medium), R::text, 1.0, this)));
    auto* advice = passThrough(new LineClampLabel(object.recommendationText, 2, Design::color(R::muted), this));
    advice->setFont(Typography::systemFont(11));
    texts->addWidget(advice);
    row->addLayout(texts, 1);

    auto* trailing = new QVBoxLayout;
    trailing->setSpacing(3);
    m_size = passThrough(prominent ? UiText::label(sizeText(), Typography::brandDisplay(15, QFont::Bold), priorityRole(m_recommendation.priority()), 1.0, this)
                                   : UiText::label(sizeText(), Typography::systemFont(13, QFont::DemiBold), R::text, 1.0, this));
    trailing->addWidget(m_size, 0, Qt::AlignRight);
    trailing->addWidget(passThrough(new DKBadge(localizedLabel(risk), riskTone(risk), false, this)), 0, Qt::AlignRight);
    row->addLayout(trailing);

    // To a screen reader the row is one button, so its name gathers the object, the size and the
    // risk that the child widgets show separately.
    setAccessibleName(object.displayName + QStringLiteral(", ") + sizeText() + QStringLiteral(", ") + UiText::t("Risiko")
                      + QLatin1Char(' ') + localizedLabel(risk));
    setAccessibleDescription(UiText::t("Details anzeigen"));
    connect(this, &QAbstractButton::clicked, this, &RecommendationRow::toggleDetail);
}

QString RecommendationRow::sizeText() const
{
    return UiText::bytes(m_recommendation.size());
}

QColor RecommendationRow::priorityColor() const
{
    return Design::color(priorityRole(m_recommendation.priority()));
}

void RecommendationRow::toggleDetail()
{
    // A click while the sheet is open closes it. Rejecting it emits finished, and the callback
    // given below then clears m_sheet.
    if (m_sheet) {
        m_sheet->reject();
        return;
    }
    // The sheet belongs to the window and can outlive this row, so the callback holds a guarded
    // pointer and does nothing once the row is gone.
    m_sheet = KnowledgeObjectSheet::present(m_recommendation.knowledgeObject(), this, [self = QPointer(this)] {
        if (self)
            self->m_sheet = nullptr;
    });
}

QSize RecommendationRow::sizeHint() const
{
    return layout()->sizeHint();
}

QSize RecommendationRow::minimumSizeHint() const
{
    return layout()->minimumSize();
}

bool RecommendationRow::hasHeightForWidth() const
{
    return layout()->hasHeightForWidth();
}

int RecommendationRow::heightForWidth(int width) const
{
    return layout()->totalHeightForWidth(width);
}

void RecommendationRow::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QRectF r(rect());
    if (m_prominent) {
        p.setBrush(Design::color(priorityRole(m_recommendation.priority()), 0.04));
        p.drawRoundedRect(r, 14, 14);
        p.setBrush(priorityColor());
        // The bar is 3 pixels wide and stops 10 short of either end: in a row 60 high it runs from
        // 10 to 50.
        p.drawRoundedRect(QRectF(r.left(), r.top() + 10, 3, r.height() - 20), 1.5, 1.5);
    } else {
        p.setBrush(Design::color(R::panel));
        p.drawRoundedRect(r, 14, 14);
    }
    // Painted last, so the pressed shade lies over the background of both forms.
    if (isDown()) {
        p.setBrush(Design::color(R::text, 0.05));
        p.drawRoundedRect(r, 14, 14);
    }
}

} // namespace drovenkel
