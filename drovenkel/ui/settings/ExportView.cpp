/*
 * Draws the report export screen: format cards, the included data with counts, the export button
 * with its hint, and a banner for the outcome. refresh() brings the counts, button and hint in
 * line with AppState and m_exporting. An export runs from startExport() through the save panel to
 * AppState::exportReport() and ends in finish(), or earlier when the panel is cancelled.
 * m_exporting stays true along that path and blocks a second start. The view may be destroyed
 * meanwhile, so the callbacks check a QPointer before touching it.
 */
#include "ui/settings/ExportView.h"

#include "export/ExportEngine.h"
#include "state/AppState.h"
#include "state/ExportResult.h"
#include "ui/design/Design.h"
#include "ui/design/ExportSavePanel.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/SharedViews.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"
#include "ui/settings/ExportModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

// ---------------------------------------------------------------- ExportFormatCard

ExportFormatCard::ExportFormatCard(ExportFormat format, QWidget* parent)
    : QAbstractButton(parent), m_format(format), m_title(UiText::t(rawValue(format))), m_description(UiText::t(descriptionKey(format)))
{
    setCheckable(true);
    // Works among buttons with the same parent, so the cards have to share one container.
    setAutoExclusive(true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(m_title);
    setAccessibleDescription(m_description);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

int ExportFormatCard::heightForWidth(int width) const
{
    // Measured in demi-bold, the face of a selected card, so the height does not change with the
    // selection.
    const QFontMetrics title(Typography::brandBody(13, QFont::DemiBold));
    const QFontMetrics small(Typography::brandBody(11));
    // The text gets 12 px on each side, as in paintEvent(): a card 180 wide wraps at 156. The
    // floor of 40 applies to cards narrower than 64, where the width left would be tiny or
    // negative.
    const int text = small.boundingRect(QRect(0, 0, std::max(40, width - 24), 10000), Qt::TextWordWrap | Qt::AlignHCenter, m_description).height();
    // Top margin, icon, gap, title, gap, description, bottom margin. paintEvent() places its parts
    // with the same numbers, so change both together.
    return 14 + 24 + 8 + title.height() + 4 + text + 14;
}

QSize ExportFormatCard::sizeHint() const { return {180, heightForWidth(180)}; }
QSize ExportFormatCard::minimumSizeHint() const { return {120, heightForWidth(120)}; }

void ExportFormatCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool selected = isChecked();
    // The half pixel puts the 1 px outline on pixel centres and keeps it inside the widget.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(selected ? QPen(Design::color(R::signal, 0.5), 1) : Qt::NoPen);
    p.setBrush(selected ? Design::color(R::signal, 0.12) : Design::color(R::panel, 0.5));
    p.drawRoundedRect(r, 10, 10);
    const QColor tint = Design::color(selected ? R::signal : R::muted);
    // Centred across the card: at a width of 180 the icon starts at x = 78.
    Icons::paint(p, QRectF((width() - 24) / 2.0, 14, 24, 24), IconTable::symbolResourcePathOrQuestionMark(sfSymbol(m_format)), tint);
    const QFont titleFont = Typography::brandBody(13, selected ? QFont::DemiBold : QFont::Normal);
    p.setFont(titleFont);
    p.setPen(Design::color(selected ? R::text : R::muted));
    const int titleTop = 14 + 24 + 8;
    const int titleH = QFontMetrics(titleFont).height();
    p.drawText(QRect(12, titleTop, width() - 24, titleH), Qt::AlignHCenter, m_title);
    p.setFont(Typography::brandBody(11));
    p.setPen(Design::color(R::muted));
    p.drawText(QRect(12, titleTop + titleH + 4, width() - 24, height()), Qt::TextWordWrap | Qt::AlignHCenter, m_description);
    // The ring is separate from the selection colours, so keyboard focus also shows on a card that
    // is not selected. It is drawn last and moved inwards, so that the 2 px line is not cut off at
    // the edge.
    if (hasFocus()) {
        p.setPen(QPen(Design::color(R::accent), 2));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(r.adjusted(1, 1, -1, -1), 9, 9);
    }
}

// ---------------------------------------------------------------- ExportView

ExportView::ExportView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    auto* cards = new QWidget;
    auto* cardRow = new QHBoxLayout(cards);
    cardRow->setContentsMargins(0, 0, 0, 0);
    cardRow->setSpacing(12);
    for (const ExportFormat f : ExportModel::formats()) {
        auto* card = new ExportFormatCard(f, cards);
        card->setChecked(f == m_format);
        // clicked comes from the user or click(), not from setChecked(), so selectFormat() can set
        // the cards without calling itself again.
        connect(card, &QAbstractButton::clicked, this, [this, f] { selectFormat(f); });
        cardRow->addWidget(card, 1);
        m_cards << card;
    }
    column->addWidget(new PanelBox(QStringLiteral("Format"), QStringLiteral("Wähle das Ausgabeformat für den Bericht"), cards, nullptr, this));

    auto* included = new QWidget;
    auto* rows = new QVBoxLayout(included);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    // Titles and icons are set once here. Only the count labels are kept in m_counts, in row
    // order, for refresh() to rewrite.
    for (const auto& r : ExportModel::includedRows(m_state)) {
        auto* line = new QHBoxLayout;
        auto* icon = new IconView(included);
        icon->setSymbol(r.icon);
        icon->setBoxSize(QSize(18, 16));
        icon->setColor(Design::color(R::muted));
        line->addWidget(icon);
        line->addWidget(UiText::label(UiText::t(r.titleKey), Typography::brandBody(13), R::text, 1.0, included), 1);
        auto* count = UiText::label(r.countText, Typography::brandMono(12), R::muted, 1.0, included);
        line->addWidget(count);
        m_counts << count;
        rows->addLayout(line);
    }
    column->addWidget(new PanelBox(QStringLiteral("Enthaltene Daten"), QStringLiteral("Der Bericht fasst alle Scan-Ergebnisse zusammen"),
                                   included, nullptr, this));

    auto* notice = new QWidget(this);
    notice->setObjectName(QStringLiteral("exportNotice"));
    notice->setAttribute(Qt::WA_StyledBackground);
    // The name selector limits the background to this box; a bare rule would also colour the icon
    // and label inside it.
    notice->setStyleSheet(QStringLiteral("#exportNotice{background:%1;border-radius:8px;}").arg(Design::color(R::success, 0.08).name(QColor::HexArgb)));
    auto* noticeRow = new QHBoxLayout(notice);
    noticeRow->setContentsMargins(12, 10, 12, 10);
    auto* lock = new IconView(notice);
    lock->setSymbol(QStringLiteral("lock.shield"));
    lock->setColor(Design::color(R::success));
    noticeRow->addWidget(lock);
    auto* noticeText = UiText::label(UiText::t("Der Export findet ausschließlich lokal statt. Keine Daten werden übertragen."),
                                     Typography::brandBody(12), R::muted, 1.0, notice);
    noticeText->setWordWrap(true);
    noticeRow->addWidget(noticeText, 1);
    column->addWidget(notice);

    auto* actionRow = new QHBoxLayout;
    m_button = makePrimarySmallButton(UiText::t("Bericht exportieren"), this);
    m_button->setIcon(QIcon(Icons::pixmap(IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("square.and.arrow.up")), QSize(14, 14),
                                          Design::onFill(Design::color(R::accent)), devicePixelRatioF())));
    connect(m_button, &QPushButton::clicked, this, &ExportView::startExport);
    actionRow->addWidget(m_button);
    m_hint = UiText::label(UiText::t("Bitte zuerst einen Scan durchführen."), Typography::brandBody(12), R::muted, 1.0, this);
    actionRow->addWidget(m_hint);
    actionRow->addStretch(1);
    column->addLayout(actionRow);

    m_banner = new QWidget(this);
    m_banner->setObjectName(QStringLiteral("exportBanner"));
    m_banner->setAttribute(Qt::WA_StyledBackground);
    auto* bannerColumn = new QVBoxLayout(m_banner);
    bannerColumn->setContentsMargins(12, 10, 12, 10);
    bannerColumn->setSpacing(2);
    m_bannerTitle = UiText::label(QString(), Typography::brandBody(13, QFont::DemiBold), R::text, 1.0, m_banner);
    bannerColumn->addWidget(m_bannerTitle);
    m_bannerText = UiText::label(QString(), Typography::brandMono(11), R::muted, 1.0, m_banner);
    m_bannerText->setWordWrap(true);
    // Lets the user select and copy the saved path or the failure text.
    m_bannerText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bannerColumn->addWidget(m_bannerText);
    m_banner->hide();
    column->addWidget(m_banner);
    column->addStretch(1);

    connect(&m_state, &AppState::changed, this, [this](AppState::Field f) {
        using F = AppState::Field;
        // The first six fields feed the counts. lastScanDate also matters to them, because a zero
        // may give way to a reason only after a scan.
        if (f == F::storageSources || f == F::junkCategories || f == F::largeFiles || f == F::installedApps
            || f == F::duplicateGroups || f == F::cleanupHistory || f == F::scanPhase || f == F::lastScanDate
            || f == F::lastScanRoot)
            refresh();
    });
    // Sets the button and hint for the first time; until here the hint would show even with a scan
    // result.
    refresh();
}

void ExportView::selectFormat(ExportFormat format)
{
    m_format = format;
    // Qt ignores setChecked(false) on the checked card of an exclusive set. Going from Markdown to
    // CSV, the call on the Markdown card does nothing, and checking the CSV card then unchecks it.
    for (auto* card : m_cards)
        card->setChecked(card->format() == format);
}

// isHidden() reads the label's own flag, so the answer does not depend on whether the window is on
// screen.
QString ExportView::hintText() const { return m_hint->isHidden() ? QString() : m_hint->text(); }

QString ExportView::bannerText() const
{
    return m_banner->isHidden() ? QString() : m_bannerTitle->text() + QLatin1Char('\n') + m_bannerText->text();
}

QStringList ExportView::countTexts() const
{
    QStringList out;
    for (auto* l : m_counts)
        out << l->text();
    return out;
}

void ExportView::refresh()
{
    const auto rows = ExportModel::includedRows(m_state);
    // Pairs labels and rows by index: label 2 gets the third row, the large files. The double
    // bound keeps the loop inside both lists.
    for (int i = 0; i < m_counts.size() && i < int(rows.size()); ++i)
        m_counts[i]->setText(rows[size_t(i)].countText);
    const ExportModel::Action a = ExportModel::action(m_state.hasScanResult(), m_exporting);
    m_button->setEnabled(a.enabled);
    m_button->setText(UiText::t(m_exporting ? "Exportiere …" : "Bericht exportieren"));
    m_hint->setVisible(a.showsHint);
}

void ExportView::startExport()
{
    // Checked here too, since the method can be called without the button.
    if (!m_state.hasScanResult() || m_exporting)
        return;
    // Set before the panel opens, so the button is already disabled while the user picks a path.
    // refresh() must come after it to show that.
    m_exporting = true;
    m_banner->hide();
    refresh();
    // Copied so that the suggested file name and the written report use the same format, even if
    // another card is chosen before the path arrives.
    const ExportFormat format = m_format;
    // The view is held weakly and the state by plain pointer: the screen may go away before an
    // answer comes, but AppState has to outlive the panel's callback.
    QPointer<ExportView> self(this);
    AppState* state = &m_state;
    showExportSavePanel(ExportEngine::reportFileName(format, Date::now()), this, [self, state, format](std::optional<QString> path) {
        // Cancelling is not a failure: the button comes back and no banner is shown. The banner of
        // an earlier export stays hidden, as startExport() has already removed it.
        if (!path) {
            if (self) {
                self->m_exporting = false;
                self->refresh();
            }
            return;
        }
        // The write is the state's: it finishes when this screen is gone.
        state->exportReport(format, *path, [self](const ExportResult& result) {
            if (self)
                self->finish(result);
        });
    });
}

void ExportView::finish(const ExportResult& result)
{
    // Has to be reset before the refresh() at the end, or the button would stay disabled with its
    // "Exportiere …" text.
    m_exporting = false;
    m_failed = !result.succeeded();
    m_bannerTitle->setText(m_failed ? UiText::t("export.failed.title") : UiText::t("Bericht gespeichert"));
    // The failure text is read only when the result did not succeed, so such a result must carry
    // one. Otherwise the line shows where the report was saved.
    m_bannerText->setText(m_failed ? *result.failure : result.path);
    UiText::setColor(m_bannerTitle, Design::color(m_failed ? R::danger : R::text));
    UiText::setColor(m_bannerText, Design::color(m_failed ? R::danger : R::muted));
    // One banner serves both outcomes, so its colours are set anew each time; otherwise a success
    // after a failure would keep the red.
    m_banner->setStyleSheet(QStringLiteral("#exportBanner{background:%1;border-radius:8px;}")
                                .arg(Design::color(m_failed ? R::danger : R::success, 0.10).name(QColor::HexArgb)));
    m_banner->show();
    refresh();
}

} // namespace drovenkel
