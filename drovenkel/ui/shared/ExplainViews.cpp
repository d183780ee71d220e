/*
 * Provides the building blocks of an explanation sheet: the header with its grade badges and close
 * button, the banner, the question rows and the section captions. Text keys go through UiText::t
 * when a widget is built, while titles and answers arrive as finished text. Backgrounds, badges
 * and the close glyph are painted by hand, with their colours looked up at each paint. A click on
 * the close button leaves the header only as closeRequested, so the owner decides what closing
 * means.
 */
#include "ui/shared/ExplainViews.h"

#include "ui/design/Design.h"
#include "ui/design/FlowRowLayout.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

// Shared by sizeHint and paintEvent, which must reserve and use the same space or the text gets
// cut off.
constexpr int kBadgeSymbol = 8;
constexpr int kBadgeSpacing = 3;

} // namespace

// ---------------------------------------------------------------- ExplainGradeBadge

ExplainGradeBadge::ExplainGradeBadge(const ExplainModel::Badge& badge, QWidget* parent)
    : QWidget(parent), m_badge(badge), m_text(UiText::t(badge.labelKey))
{
    // Kept as the widget's font so that measuring and painting use the same one.
    setFont(Typography::systemFont(10, QFont::DemiBold));
    setAccessibleName(m_text);
}

QSize ExplainGradeBadge::sizeHint() const
{
    const QFontMetrics fm(font());
    // Six pixels of padding on each side. For a text 40 wide with a symbol this gives 40 + 12 + 8
    // + 3 = 63; paintEvent then starts the text at 6 + 8 + 3 = 17 and has 63 - 17 - 6 = 40 left
    // for it.
    int w = fm.horizontalAdvance(m_text) + 12;
    if (m_badge.symbol)
        w += kBadgeSymbol + kBadgeSpacing;
    return {w, fm.height() + 4};
}

void ExplainGradeBadge::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor tint = Design::color(m_badge.tint);
    p.setPen(Qt::NoPen);
    p.setBrush(Design::color(m_badge.tint, 0.12));
    const QRectF r = QRectF(rect());
    // A radius of half the height rounds the ends into full semicircles.
    p.drawRoundedRect(r, r.height() / 2, r.height() / 2);
    qreal x = 6;
    if (m_badge.symbol) {
        Icons::paint(p, QRectF(x, (r.height() - kBadgeSymbol) / 2, kBadgeSymbol, kBadgeSymbol),
                     IconTable::symbolResourcePathOrQuestionMark(*m_badge.symbol), tint);
        x += kBadgeSymbol + kBadgeSpacing;
    }
    // The capsule was filled with no pen, and text drawn without a pen would not appear.
    p.setPen(tint);
    p.setFont(font());
    p.drawText(QRectF(x, 0, r.width() - x - 6, r.height()), Qt::AlignVCenter | Qt::AlignLeft, m_text);
}

// ---------------------------------------------------------------- SheetCloseButton

SheetCloseButton::SheetCloseButton(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(UiText::t(QStringLiteral("Schließen")));
    // Copies the accessible name, so that has to be set first.
    setToolTip(accessibleName());
    // Reachable with the Tab key, while a click does not take the focus from another widget.
    setFocusPolicy(Qt::TabFocus);
}

void SheetCloseButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal opacity = isDown() ? 0.6 : 1.0;
    // The glyph sits 2 pixels inside the 24 by 24 size hint. The path is dereferenced at once, so
    // this name has to be in the icon table.
    Icons::paint(p, QRectF(2, 2, 20, 20), *IconTable::symbolResourcePath(QStringLiteral("xmark.circle.fill")),
                 Design::color(R::muted, opacity));
}

// ---------------------------------------------------------------- ExplainHeader

ExplainHeader::ExplainHeader(const ExplainPresentation& presentation, const QString& title, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(20, 20, 20, 20);
    row->setSpacing(12);
    m_icon = new IconView(this);
    m_icon->setSymbol(presentation.icon);
    m_icon->setIconSize(20);
    m_icon->setBoxSize(QSize(36, 24));
    m_icon->setColor(Design::color(ExplainModel::headerTint(presentation)));
    row->addWidget(m_icon, 0, Qt::AlignVCenter);

    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    auto* name = UiText::label(title, Typography::brandDisplay(17, QFont::Bold), R::text, 1.0, this);
    name->setWordWrap(true);
    titles->addWidget(name);
    auto* badgeRow = new FlowRowLayout(6, 4);
    // Parented to the header, which is how badges() finds them again.
    for (const auto& b : ExplainModel::badges(presentation))
        badgeRow->addWidget(new ExplainGradeBadge(b, this));
    titles->addLayout(badgeRow);
    row->addLayout(titles, 1);

    m_close = new SheetCloseButton(this);
    row->addWidget(m_close, 0, Qt::AlignVCenter);
    connect(m_close, &QAbstractButton::clicked, this, &ExplainHeader::closeRequested);
}

QList<ExplainGradeBadge*> ExplainHeader::badges() const
{
    return findChildren<ExplainGradeBadge*>();
}

QColor ExplainHeader::symbolColor() const { return m_icon->color(); }
QString ExplainHeader::symbolResource() const { return m_icon->resourcePath(); }

void ExplainHeader::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Design::color(R::panel));
}

// ---------------------------------------------------------------- ExplainBanner

ExplainBanner::ExplainBanner(const QString& symbol, const QString& textKey, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 10, 10, 10);
    row->setSpacing(8);
    auto* icon = new IconView(this);
    icon->setSymbol(symbol);
    icon->setIconSize(13);
    icon->setColor(Design::color(R::muted));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    m_text = UiText::label(UiText::t(textKey), Typography::brandBody(12), R::muted, 1.0, this);
    m_text->setWordWrap(true);
    row->addWidget(m_text, 1);
}

QString ExplainBanner::text() const { return m_text->text(); }

void ExplainBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // Nearly transparent, so whatever lies behind shows through.
    p.setBrush(Design::color(R::muted, 0.08));
    p.drawRoundedRect(QRectF(rect()), 8, 8);
}

// ---------------------------------------------------------------- ExplainQuestionRow

ExplainQuestionRow::ExplainQuestionRow(const QString& questionKey, const QString& answer, QWidget* parent)
    : QWidget(parent), m_key(questionKey)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    m_question = UiText::label(UiText::t(questionKey), Typography::brandBody(12), R::muted, 1.0, this);
    m_question->setWordWrap(true);
    column->addWidget(m_question);
    m_answer = UiText::label(answer, Typography::brandBody(13), R::text, 1.0, this);
    m_answer->setWordWrap(true);
    // Lets the user mark and copy the answer with the mouse.
    m_answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(m_answer);
    // Screen readers get question and answer as one phrase.
    setAccessibleName(m_question->text() + QLatin1Char(' ') + answer);
}

QString ExplainQuestionRow::question() const { return m_question->text(); }
QString ExplainQuestionRow::answer() const { return m_answer->text(); }

// ---------------------------------------------------------------- helpers

QLabel* makeSheetSectionTitle(const QString& key, QWidget* parent)
{
    QFont font = Typography::brandBody(10, QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, 0.5);
    // Capitals come from the font alone, so the label's text() stays as translated.
    font.setCapitalization(QFont::AllUppercase);
    return UiText::label(UiText::t(key), font, R::muted, 1.0, parent);
}

} // namespace drovenkel
