/*
 * Builds the card of largest changes once, in the constructor, from the sections the model derives
 * from the summary. The view keeps its own summary, since a press on the copy button makes the
 * clipboard text from it at that moment. showCopied() is the one place that sets the button's
 * text, icon and color, both at the start and when the "copied" state begins or ends.
 */
#include "ui/history/TopMoversView.h"

#include "ui/design/Design.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/history/HistoryWidgets.h"
#include "ui/history/TopMoversModel.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;
namespace W = HistoryWidgets;

namespace {

// Lays out one section as a heading with its rows below. The section's role colors both the icon
// and the amounts, while the names keep the normal text color.
QWidget* section(const TopMoversModel::Section& s, QWidget* parent)
{
    auto* w = new QWidget(parent);
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(W::icon(s.symbol, 9, s.role, 1.0, w));
    auto* title = UiText::label(UiText::t(s.headingKey).toUpper(), Typography::brandBody(10, QFont::DemiBold), R::muted, 1.0, w);
    QFont f = title->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.4);
    title->setFont(f);
    heading->addWidget(title);
    heading->addStretch(1);
    column->addLayout(heading);
    for (const auto& r : s.rows) {
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        // Stretch 1 gives the name all width the amount does not need; a long name is cut with an
        // ellipsis at its right end.
        line->addWidget(W::elided(r.name, Typography::brandBody(12), R::text, Qt::ElideRight, w), 1);
        line->addWidget(UiText::label(r.amount, Typography::brandMono(11), s.role, 1.0, w));
        column->addLayout(line);
    }
    return w;
}

} // namespace

TopMoversView::TopMoversView(ScanChangeSummary summary, QWidget* parent) : QWidget(parent), m_summary(std::move(summary))
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    for (const auto& s : TopMoversModel::sections(m_summary))
        column->addWidget(section(s, content));
    column->addWidget(W::divider(0.5, content));
    auto* copyRow = new QHBoxLayout;
    copyRow->addStretch(1);
    auto* button = makePlainButton(QString(), Typography::brandBody(11), Design::color(R::muted), content);
    button->setCursor(Qt::PointingHandCursor);
    // m_copy has to be set before the connect and showCopied(false) below, as both use it. The
    // button is made without text and gets its first label and icon from that call.
    m_copy = button;
    copyRow->addWidget(button);
    column->addLayout(copyRow);
    connect(m_copy, &QAbstractButton::clicked, this, &TopMoversView::copy);
    showCopied(false);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new PanelBox(QStringLiteral("topmovers.title"), std::nullopt, content, nullptr, this));
}

// The timer uses this view as its context, so it does not fire once the view is destroyed. With
// presses at 0 and 1500 ms the label goes back at 2000 ms, only 500 ms after the second press; the
// timer of that press then sets the same state again at 3500 ms.
void TopMoversView::copy()
{
    QApplication::clipboard()->setText(TopMoversModel::copyText(m_summary));
    showCopied(true);
    // Each press ends its own "copied": a later press does not postpone the earlier end.
    QTimer::singleShot(kCopiedMilliseconds, this, [this] { showCopied(false); });
}

void TopMoversView::showCopied(bool copied)
{
    m_didCopy = copied;
    const QColor color = Design::color(copied ? R::success : R::muted);
    m_copy->setText(UiText::t(copied ? "topmovers.copied" : "topmovers.copy"));
    const QString symbol = QString::fromLatin1(copied ? "checkmark" : "doc.on.clipboard");
    // The icon is drawn for the pixel ratio the button has at this call, in the same color as the
    // text.
    m_copy->setIcon(QIcon(Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(symbol), QSize(11, 11), color,
                                        m_copy->devicePixelRatioF())));
    m_copy->setIconSize(QSize(11, 11));
    // HexArgb writes the color as #AARRGGBB, which keeps its alpha in the style sheet.
    m_copy->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
}

} // namespace drovenkel
