/*
 * Shows a strip with an icon, two lines of text, a start button and a close button, and passes the
 * user's choice on to AppState. Both buttons clear the pending flag; starting then also looks up
 * the last scanned folder and scans it. The banner neither shows nor hides itself here, it only
 * changes the state, which it holds by reference and which must outlive it.
 */
#include "ui/scan/ScheduledScanBanner.h"

#include "state/AppState.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace drovenkel {

using R = DKColorRole;

ScheduledScanBanner::ScheduledScanBanner(AppState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    auto* row = new QHBoxLayout(this);
    // The bottom margin is one pixel larger, matching the divider row that paintEvent() draws
    // there.
    row->setContentsMargins(18, 10, 18, 11);
    row->setSpacing(12);
    auto* icon = new IconView(this);
    icon->setSymbol(QStringLiteral("clock.badge.checkmark.fill"));
    icon->setIconSize(16);
    icon->setColor(Design::color(R::accent));
    row->addWidget(icon, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    texts->addWidget(UiText::label(UiText::t("schedule.pending.title"), Typography::brandBody(13, QFont::DemiBold), R::text, 1.0, this));
    texts->addWidget(UiText::label(UiText::t("schedule.pending.subtitle"), Typography::brandBody(11), R::muted, 1.0, this));
    // The stretch gives the texts the spare width and keeps both buttons at the right edge.
    row->addLayout(texts, 1);

    m_start = new QPushButton(UiText::t("schedule.pending.start"), this);
    m_start->setFont(Typography::brandBody(12, QFont::DemiBold));
    m_start->setCursor(Qt::PointingHandCursor);
    const QColor accent = Design::color(R::accent);
    m_start->setStyleSheet(QStringLiteral("QPushButton { color: %1; background: %2; border: none; border-radius: 8px; padding: 6px 12px; }"
                                          "QPushButton:pressed { background: %3; }")
                               .arg(Design::onFill(accent).name(), accent.name(), Design::color(R::accent, 0.8).name(QColor::HexArgb)));
    row->addWidget(m_start, 0, Qt::AlignVCenter);

    auto* dismiss = new QToolButton(this);
    dismiss->setAutoRaise(true);
    dismiss->setIcon(QIcon(Icons::pixmap(*IconTable::symbolResourcePath(QStringLiteral("xmark")), QSize(11, 11),
                                         Design::color(R::muted), 2.0)));
    dismiss->setIconSize(QSize(11, 11));
    dismiss->setCursor(Qt::PointingHandCursor);
    dismiss->setAccessibleName(UiText::t(QStringLiteral("Schließen")));
    dismiss->setToolTip(dismiss->accessibleName());
    m_dismiss = dismiss;
    row->addWidget(dismiss, 0, Qt::AlignVCenter);

    // Black at 46 of 255, about 18 percent, shifted 4 pixels down so that it falls below the
    // strip. The widget takes ownership of the effect.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 46));
    shadow->setBlurRadius(16);
    shadow->setOffset(0, 4);
    setGraphicsEffect(shadow);

    connect(m_start, &QPushButton::clicked, this, [this] { startPendingScan(m_state); });
    connect(m_dismiss, &QAbstractButton::clicked, this, [this] { m_state.setPendingBackgroundScan(false); });
}

// Static, so the same start can be triggered without a banner. If the bookmark yields no folder,
// no scan starts and the offer is still gone, because the flag is cleared before the lookup.
void ScheduledScanBanner::startPendingScan(AppState& state)
{
    state.setPendingBackgroundScan(false);
    if (const auto folder = AppState::resolveLastScanBookmark(state.defaults()))
        state.startScan(*folder);
}

void ScheduledScanBanner::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Design::color(R::panel));
    // Drawn after the background, which would otherwise cover this bottom row.
    p.fillRect(QRect(0, height() - 1, width(), 1), Design::color(R::divider));
}

} // namespace drovenkel
