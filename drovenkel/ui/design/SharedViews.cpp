/*
 * Builds the small widgets that screens share: empty and loading states, titled panels, styled
 * buttons, a risk dot and the parts of a report. The constructors do nearly all the work: where
 * they take keys they look them up through UiText::t, then put labels and icons into a layout, so
 * the widget tree owns them. The text setters take finished wording and skip that lookup. PanelBox
 * and RiskDot paint themselves, while the buttons only carry a dkStyle property that the
 * application style sheet matches.
 */
#include "ui/design/SharedViews.h"

#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/LabelHelpers.h"
#include "ui/design/PathActions.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/design/WrappingLabel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

// ---------------------------------------------------------------- EmptyStateView

EmptyStateView::EmptyStateView(std::optional<QString> symbol, std::optional<DKIcon> dkIcon, const QString& titleKey,
                               const QString& subtitleKey, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(14);
    // This stretch and the equal one at the end share the spare height, which keeps the group
    // centred vertically.
    column->addStretch(1);
    m_icon = new IconView(this);
    m_icon->setIconSize(40);
    m_icon->setColor(Design::color(R::accent, 0.45));
    if (dkIcon)
        m_icon->setIcon(*dkIcon);
    else
        m_icon->setSymbol(symbol.value_or(IconTable::kQuestionMarkSymbol));
    column->addWidget(m_icon, 0, Qt::AlignHCenter);
    m_title = UiText::label(UiText::t(titleKey), Typography::brandDisplay(15, QFont::DemiBold), R::text);
    m_title->setAlignment(Qt::AlignHCenter);
    m_title->setWordWrap(true);
    column->addWidget(m_title);
    // makeSourceUnavailableView finds this label by comparing its text with the looked-up reason.
    // The label therefore has to hold exactly what UiText::t returns, with no trimming or added
    // characters, or a reason with a detail is not filled in.
    m_subtitle = UiText::label(UiText::t(subtitleKey), Typography::brandBody(12), R::muted);
    m_subtitle->setAlignment(Qt::AlignHCenter);
    m_subtitle->setWordWrap(true);
    column->addWidget(m_subtitle);
    // Only once it has a parent: shown before, it would open as a window of its own for a moment
    // and take the activation from the main window (the keyboard's focus with it).
    m_subtitle->setVisible(!m_subtitle->text().isEmpty());
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QString EmptyStateView::iconResource() const { return m_icon->resourcePath(); }
QString EmptyStateView::titleText() const { return m_title->text(); }
QString EmptyStateView::subtitleText() const { return m_subtitle->text(); }

// Replaces the text only. Unlike the subtitle, an empty title leaves its label shown.
void EmptyStateView::setTitleText(const QString& text)
{
    m_title->setText(text);
}

void EmptyStateView::setSubtitleText(const QString& text)
{
    m_subtitle->setText(text);
    // A hidden label takes neither height nor spacing in the column, so the icon and title stay
    // centred without a gap below. Text set later brings the label back.
    m_subtitle->setVisible(!text.isEmpty());
}

EmptyStateView* makePlaceholderView(AppSection section, bool isLoading, QWidget* parent)
{
    // Looked up here and once more by the empty state; a translated text comes back unchanged.
    const QString title = UiText::t(isLoading ? QStringLiteral("Wird geladen …") : QStringLiteral("empty.section.title"));
    // The loading state has no second line, so nothing is looked up for it. The section's icon is
    // the same in both states.
    const QString subtitle = isLoading ? QString() : UiText::t(QStringLiteral("empty.section.subtitle"));
    return new EmptyStateView(std::nullopt, sectionIcon(section), title, subtitle, parent);
}

// ---------------------------------------------------------------- PanelBox

PanelBox::PanelBox(const QString& titleKey, const std::optional<QString>& subtitleKey, QWidget* content,
                   QWidget* trailingHeader, QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(18, 18, 18, 18);
    column->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    // Kept because setSubtitleText may add the subtitle label long after construction. It has to
    // be set before the call further down, which already uses it.
    m_titles = titles;
    titles->setSpacing(3);
    // The title goes into the column first, so a subtitle added now or later lands below it. The
    // labels get the panel as parent explicitly, since this inner layout is not yet attached to a
    // widget.
    auto* title = UiText::label(UiText::t(titleKey), Typography::brandDisplay(14, QFont::DemiBold), R::text, 1.0, this);
    title->setAccessibleDescription(QStringLiteral("heading"));
    titles->addWidget(title);
    m_title = title;
    if (subtitleKey)
        setSubtitleText(UiText::t(*subtitleKey));
    // The titles take the row's width, so a subtitle that wraps uses all of it.
    header->addLayout(titles, 1);
    // Aligned to the top, the trailing widget stays level with the title when the subtitle wraps
    // to several lines. The layout makes it a child of the panel, as it does with the content;
    // null leaves either one out.
    if (trailingHeader)
        header->addWidget(trailingHeader, 0, Qt::AlignTop);
    column->addLayout(header);
    if (content)
        column->addWidget(content);
}

void PanelBox::setTitleText(const QString& text) { m_title->setText(text); }

void PanelBox::setSubtitleText(const QString& text)
{
    // The label is made on the first call and reused afterwards, so repeated calls never stack up
    // subtitles. A panel without a subtitle has no empty label taking up spacing.
    if (!m_subtitle) {
        m_subtitle = UiText::label(QString(), Typography::brandBody(11), R::muted, 1.0, this);
        m_subtitle->setWordWrap(true); // a long description wraps instead of widening the panel
        m_titles->addWidget(m_subtitle);
    }
    m_subtitle->setText(text);
}

QString PanelBox::subtitleText() const
{
    // A panel that never had a subtitle gives an empty string, the same as one whose subtitle was
    // set to empty text.
    return m_subtitle ? m_subtitle->text() : QString();
}

void PanelBox::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    // The colour is looked up at each paint instead of being stored, so a repaint is enough to
    // pick up a changed one.
    p.setBrush(Design::color(R::panel));
    p.drawRoundedRect(QRectF(rect()), 14, 14);
}

// ---------------------------------------------------------------- buttons

namespace {

// Common base of the button makers. The style name must match a dkStyle selector in
// StyleSheet::styleSheet letter for letter; a misspelt one simply matches no rule. The property is
// set before the button is shown, because Qt does not re-evaluate property selectors by itself
// when a value changes later.
QPushButton* styledButton(const QString& text, const char* style, QWidget* parent)
{
    auto* b = new QPushButton(text, parent);
    b->setProperty("dkStyle", QLatin1String(style));
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

} // namespace

QPushButton* makeSecondaryButton(const QString& text, QWidget* parent)
{
    auto* b = styledButton(text, "secondary", parent);
    b->setFont(Typography::brandBody(13));
    return b;
}

QPushButton* makePrimarySmallButton(const QString& text, QWidget* parent)
{
    auto* b = styledButton(text, "primarySmall", parent);
    // DemiBold is weight 600, the same weight the primarySmall rule in the style sheet asks for.
    b->setFont(Typography::brandBody(13, QFont::DemiBold));
    return b;
}

QPushButton* makePlainButton(const QString& text, const QFont& font, const QColor& color, QWidget* parent)
{
    auto* b = styledButton(text, "plain", parent);
    b->setFont(font);
    // The colour goes into the button's own style sheet, which takes precedence over the
    // application's. HexArgb keeps the transparency: half-transparent red becomes #80ff0000, where
    // the shorter form would lose the alpha.
    b->setStyleSheet(QStringLiteral("color: %1;").arg(color.name(QColor::HexArgb)));
    return b;
}

// ---------------------------------------------------------------- RiskDot

RiskDot::RiskDot(RiskLevel level, QWidget* parent) : QWidget(parent), m_level(level)
{
    setFixedSize(8, 8);
    // Colour alone says nothing to a screen reader, so the level's label becomes the accessible
    // name.
    setAccessibleName(localizedLabel(level));
}

QColor RiskDot::color() const
{
    // There is no default case, so the compiler can warn when a new level is not handled here.
    // High leaves the switch and shares the final return with values outside the enum, which
    // therefore show as danger.
    switch (m_level) {
    case RiskLevel::low: return Design::color(R::success);
    case RiskLevel::medium: return Design::color(R::warning);
    case RiskLevel::high: break;
    }
    return Design::color(R::danger);
}

void RiskDot::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(color());
    // The widget is fixed at 8 by 8, so the ellipse filling it is a circle.
    p.drawEllipse(QRectF(rect()));
}

// ---------------------------------------------------------------- report parts

DetailReportHeader::DetailReportHeader(const QString& title, const QString& subtitle, DKIcon icon,
                                       const std::optional<QUrl>& url, QWidget* parent)
    : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 16, 16, 16);
    row->setSpacing(12);
    row->addWidget(new IconView(icon, 24, Design::color(R::accent), this), 0, Qt::AlignVCenter);
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    // Both wrap where the pane is narrow rather than widening it past the window.
    titles->addWidget(wrappingLabel(title, Typography::brandDisplay(17, QFont::Bold), R::text, 1.0, this));
    titles->addWidget(wrappingLabel(subtitle, Typography::brandBody(11), R::muted, 1.0, this));
    row->addLayout(titles, 1);
    // Without a URL the row ends after the titles and hasPathActions() stays false. With one, the
    // actions get both the local path and the URL itself.
    if (url) {
        row->addWidget(new PathActions(url->toLocalFile(), *url, this), 0, Qt::AlignVCenter);
        m_hasPathActions = true;
    }
}

DetailFactRow::DetailFactRow(const QString& labelKey, const QString& value, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 8, 0, 8);
    row->setSpacing(16);
    m_label = UiText::label(UiText::t(labelKey), Typography::brandBody(12), R::muted, 1.0, this);
    // Labels narrower than 140 all take that width, so the values of stacked rows start at the
    // same edge. A longer label pushes only its own value further along.
    m_label->setMinimumWidth(140);
    // Leading rather than left, so the label follows the layout direction in right-to-left
    // languages.
    m_label->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    row->addWidget(m_label, 0, Qt::AlignTop);
    m_value = UiText::label(value, Typography::brandBody(12), R::text, 1.0, this);
    m_value->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_value->setWordWrap(true);
    row->addWidget(m_value, 1, Qt::AlignTop);
    // Label and value are read out as one phrase, for example "Size 4 KB", with the label as
    // looked up and not its key.
    setAccessibleName(m_label->text() + QLatin1Char(' ') + value);
}

QString DetailFactRow::labelText() const { return m_label->text(); }
QString DetailFactRow::valueText() const { return m_value->text(); }

DetailReportStateView::DetailReportStateView(DetailReportState state, const QString& titleKey,
                                             const std::optional<QString>& subtitleKey,
                                             const std::optional<QString>& actionTitleKey, std::function<void()> action,
                                             QWidget* parent)
    : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(12);
    column->addStretch(1);
    if (state == DetailReportState::loading) {
        auto* busy = new QProgressBar(this);
        // An empty range turns the bar into a busy indicator without a percentage.
        busy->setRange(0, 0);
        busy->setTextVisible(false);
        busy->setFixedWidth(120);
        column->addWidget(busy, 0, Qt::AlignHCenter);
    } else {
        // Only error and empty reach this branch: error gets the alert icon in the warning colour,
        // empty the info icon in the muted one.
        const bool error = state == DetailReportState::error;
        column->addWidget(new IconView(error ? DKIcon::alert : DKIcon::info, 28, Design::color(error ? R::warning : R::muted), this),
                          0, Qt::AlignHCenter);
    }
    m_title = UiText::label(UiText::t(titleKey), Typography::brandDisplay(15, QFont::Bold), R::text, 1.0, this);
    m_title->setAlignment(Qt::AlignHCenter);
    column->addWidget(m_title);
    // Without a key no label is made and subtitleLabel() returns null, so callers have to check
    // it.
    if (subtitleKey) {
        m_subtitle = UiText::label(UiText::t(*subtitleKey), Typography::brandBody(12), R::muted, 1.0, this);
        m_subtitle->setAlignment(Qt::AlignHCenter);
        m_subtitle->setWordWrap(true);
        column->addWidget(m_subtitle);
    }
    // An empty std::function counts as no action, so a button that would do nothing is never
    // shown; actionButton() then returns null. The state plays no part, so a loading view can have
    // a button too.
    if (actionTitleKey && action) {
        m_button = makeSecondaryButton(UiText::t(*actionTitleKey), this);
        // The lambda holds its own copy of the action and drops the checked flag that clicked
        // passes. With this view as context, the connection ends when the view is destroyed.
        connect(m_button, &QPushButton::clicked, this, [action] { action(); });
        column->addWidget(m_button, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

QString DetailReportStateView::titleText() const { return m_title->text(); }

} // namespace drovenkel
