/*
 * Builds the insights card as a fixed tree of widgets inside a PanelBox. The constructor passes
 * the insights to insightsContent(), which lets the model turn them into rows and stacks one
 * widget per row, with dividers where the model asks for them. Texts, colours and symbols are
 * settled there, and the view keeps no reference to the insights, so changed data needs a new
 * view.
 */
#include "ui/history/PersonalInsightsView.h"

#include "ui/design/Design.h"
#include "ui/design/Icons.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/history/HistoryWidgets.h"
#include "ui/history/PersonalInsightsModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
namespace W = HistoryWidgets;

namespace {

// The kind's symbol on a tile of its own colour.
class SymbolTile : public QWidget {
public:
    SymbolTile(const QString& symbol, DKColorRole role, QWidget* parent) : QWidget(parent), m_role(role)
    {
        setFixedSize(28, 28);
        auto* icon = W::icon(symbol, 14, role, 1.0, this);
        // The box covers the whole tile while the symbol stays at size 14. There is no layout, so
        // the icon remains at the tile's origin, and the equal sizes make the two coincide.
        icon->setBoxSize(QSize(28, 28));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        // The same role as the symbol at 12 % opacity, so the tile always matches its symbol and
        // stays faint enough for it to stand out.
        p.setBrush(Design::color(m_role, 0.12));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
    }

private:
    DKColorRole m_role;
};

// Lays out arrow, figure, dot and trailing text on one line. Parts the model left unset get no
// widget, so they leave neither a gap nor extra spacing.
QWidget* figuresLine(const PersonalInsightsModel::Figures& f, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* line = new QHBoxLayout(w);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(4);
    if (f.arrowSymbol)
        line->addWidget(W::icon(*f.arrowSymbol, 10, f.role, 1.0, w));
    line->addWidget(UiText::label(f.figure, Typography::systemMonospaced(12), f.role, 1.0, w));
    if (f.trailing) {
        if (f.middleDot)
            line->addWidget(UiText::label(QStringLiteral("\u00B7"), Typography::brandBody(11), R::muted, 1.0, w));
        auto* trailing = UiText::label(*f.trailing, Typography::brandBody(11), R::muted, 1.0, w);
        trailing->setWordWrap(true);
        // The stretch of 1 gives the trailing text all the spare width, so it wraps only when the
        // line is really full.
        line->addWidget(trailing, 1);
    } else {
        // With no trailing text, an empty stretch takes up the spare width and keeps the arrow and
        // figure together at the left.
        line->addStretch(1);
    }
    return w;
}

QWidget* insightRow(const PersonalInsightsModel::Row& r, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* line = new QHBoxLayout(w);
    line->setContentsMargins(0, 6, 0, 6);
    line->setSpacing(12);
    // Aligned to the top so that the tile stays beside the title when a long name wraps and the
    // row grows taller.
    line->addWidget(new SymbolTile(r.symbol, r.role, w), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(3);
    texts->addWidget(UiText::label(UiText::t(r.titleKey), Typography::systemFont(12, QFont::DemiBold), R::text, 1.0, w));
    if (r.name) {
        auto* name = UiText::label(*r.name, Typography::brandBody(12), R::text, 1.0, w);
        // Object names can be long; wrapping lets the row grow in height instead of forcing the
        // card wider.
        name->setWordWrap(true);
        texts->addWidget(name);
    }
    if (r.figures)
        texts->addWidget(figuresLine(*r.figures, w));
    texts->addWidget(UiText::label(r.evidence, Typography::brandBody(10), R::muted, 1.0, w));
    line->addLayout(texts, 1);
    return w;
}

QWidget* insightsContent(const std::vector<PersonalInsight>& insights)
{
    // Created without a parent because it is built before the panel that receives it. Everything
    // below it is parented to this widget and is destroyed with it.
    auto* w = new QWidget;
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    for (const auto& r : PersonalInsightsModel::rows(insights)) {
        column->addWidget(insightRow(r, w));
        // The model has already cleared the flag on the last row, so no counting is needed here.
        // No insights give an empty column.
        if (r.dividerBelow)
            column->addWidget(W::divider(1.0, w));
    }
    return w;
}

} // namespace

// The content is an argument to the base constructor and therefore exists before any part of this
// object does, which is why it comes from a free function and not from a method.
PersonalInsightsView::PersonalInsightsView(const std::vector<PersonalInsight>& insights, QWidget* parent)
    : PanelBox(QStringLiteral("personalinsights.section.title"), QStringLiteral("personalinsights.section.subtitle"),
               insightsContent(insights), nullptr, parent)
{
}

} // namespace drovenkel
