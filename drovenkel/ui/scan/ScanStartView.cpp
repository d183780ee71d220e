#include "ui/scan/ScanStartView.h"

#include "state/AppState.h"
#include "ui/design/BannerModels.h"
#include "ui/design/Banners.h"
#include "ui/design/Design.h"
#include "ui/design/DrovenkelAnimatedGlyph.h"
#include "ui/design/FolderChooser.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

namespace {

// The screen may stay open for hours: the logo moves while someone is at the window and holds
// still after this long without input.
constexpr std::chrono::seconds kGlyphRestsAfter{60};

// The error notice: its width, and what is left of it for the text beside the symbol.
constexpr int kNoticeWidth = 440;
constexpr int kNoticeTextWidth = kNoticeWidth - 2 * 12 - 14 - 8;

// The logo on a rounded square in the signal colour.
class GlyphButton : public QAbstractButton {
public:
    explicit GlyphButton(QWidget* parent) : QAbstractButton(parent)
    {
        setFixedSize(96, 96);
        setCursor(Qt::PointingHandCursor);
        auto* glyph = new DrovenkelAnimatedGlyph(Qt::white, 72, false, this);
        glyph->setRestsAfter(kGlyphRestsAfter);
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        glyph->move(12, 12);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(R::signal, isDown() ? 0.85 : 1.0));
        p.drawRoundedRect(QRectF(rect()), 22, 22);
    }
};

// A notice in the danger colour: symbol and text on a faint tint.
class ErrorNotice : public QWidget {
public:
    ErrorNotice(QLabel*& text, QWidget* parent) : QWidget(parent)
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(12, 12, 12, 12);
        row->setSpacing(8);
        auto* icon = new IconView(this);
        icon->setSymbol(QStringLiteral("exclamationmark.triangle"));
        icon->setIconSize(14);
        icon->setColor(Design::color(R::danger));
        row->addWidget(icon, 0, Qt::AlignTop);
        text = UiText::label(QString(), Typography::brandBody(12), R::danger, 1.0, this);
        text->setWordWrap(true);
        row->addWidget(text, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(Design::color(R::danger, 0.1));
        p.drawRoundedRect(QRectF(rect()), 8, 8);
    }
};

} // namespace

ScanStartView::ScanStartView(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    auto* column = new QVBoxLayout(this);
    column->setSpacing(28);
    column->addStretch(1);

    m_glyph = new GlyphButton(this);
    m_glyph->setToolTip(UiText::t(QStringLiteral("Analyse starten")));
    m_glyph->setAccessibleName(m_glyph->toolTip());
    column->addWidget(m_glyph, 0, Qt::AlignHCenter);

    auto* heading = new QVBoxLayout;
    heading->setSpacing(8);
    auto* title = UiText::label(UiText::t(QStringLiteral("Bereit für die Analyse")), Typography::brandDisplay(20, QFont::Bold), R::text, 1.0, this);
    title->setAlignment(Qt::AlignHCenter);
    heading->addWidget(title);
    auto* hint = UiText::label(UiText::t("startup.privacy.hint"), Typography::brandBody(13), R::muted, 1.0, this);
    hint->setAlignment(Qt::AlignHCenter);
    hint->setWordWrap(true);
    hint->setFixedWidth(360);
    // The router's scroll area sizes the screen by its hints, not by height for width.
    hint->ensurePolished();
    hint->setMinimumHeight(hint->heightForWidth(360));
    heading->addWidget(hint, 0, Qt::AlignHCenter);
    column->addLayout(heading);

    // Takes no room on this platform: there is no such permission to ask for.
    auto* banner = new FullDiskAccessBanner(false, this);
    column->addWidget(banner, 0, Qt::AlignHCenter);

    m_analyze = new QPushButton(UiText::t(QStringLiteral("Analysieren")), this);
    m_analyze->setFont(Typography::brandBody(15, QFont::DemiBold));
    const QColor onSignal = Design::onFill(Design::color(R::signal));
    m_analyze->setIcon(Icons::pixmap(*IconTable::symbolResourcePath(QStringLiteral("magnifyingglass")), QSize(16, 16), onSignal, 2.0));
    m_analyze->setCursor(Qt::PointingHandCursor);
    m_analyze->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 12px; padding: 12px 32px; }"
                                            "QPushButton:pressed { background: %3; }")
                                 .arg(onSignal.name(), Design::color(R::signal).name(), Design::color(R::signalDeep).name()));
    column->addWidget(m_analyze, 0, Qt::AlignHCenter);

    // As wide as a short paragraph, under the button, not across the whole pane.
    m_notice = new ErrorNotice(m_noticeText, this);
    m_notice->setFixedWidth(kNoticeWidth);
    column->addWidget(m_notice, 0, Qt::AlignHCenter);
    column->addStretch(1);

    const auto choose = [this] { FolderChooser::chooseFolderAndScan(m_state, window()); };
    connect(m_glyph, &QAbstractButton::clicked, this, choose);
    connect(m_analyze, &QPushButton::clicked, this, choose);
    connect(&state, &AppState::changed, this, [this](AppState::Field f) {
        if (f == AppState::Field::lastError || f == AppState::Field::failedScan)
            refreshError();
    });
    refreshError();
}

QString ScanStartView::errorText() const
{
    return m_notice->isHidden() ? QString() : m_noticeText->text();
}

void ScanStartView::refreshError()
{
    const auto& error = m_state.lastError();
    m_notice->setHidden(!error);
    if (!error)
        return;
    const auto notice = BannerModels::startScreenFailureNotice(m_state.failedScan(), *error);
    m_noticeText->setText(notice.text);
    m_noticeText->setToolTip(UiText::plainToolTip(notice.toolTip));
    // The screen is sized by its hints, not by height for width: the text's lines are counted here.
    m_noticeText->ensurePolished();
    m_noticeText->setMinimumHeight(m_noticeText->heightForWidth(kNoticeTextWidth));
}

} // namespace drovenkel
