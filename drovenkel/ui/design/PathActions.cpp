#include "ui/design/PathActions.h"

#include "persistence/DiagnosticLogger.h"
#include "ui/design/Design.h"
#include "ui/design/ElidedLabel.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"
#include "ui/design/Typography.h"
#include "ui/design/UiText.h"

#include <QClipboard>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QUuid>

namespace drovenkel {

using R = DKColorRole;

namespace {

PathActions::Revealer& revealer()
{
    static PathActions::Revealer r;
    return r;
}

constexpr int kSymbolSize = 11;

} // namespace

// ---------------------------------------------------------------- PathChip

PathChip::PathChip(QWidget* parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFont(Typography::brandBody(10));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PathChip::setLook(const QString& symbol, const QString& title, const QColor& tint)
{
    m_symbol = symbol;
    m_title = title;
    m_tint = tint;
    setAccessibleName(title);
    setToolTip(title);
    updateGeometry();
    update();
}

bool PathChip::isHighlighted() const
{
    return m_hovered || m_forced;
}

void PathChip::setForcedHighlight(bool on)
{
    m_forced = on;
    updateGeometry();
    update();
}

QSize PathChip::sizeHint() const
{
    const QFontMetrics fm(font());
    const int pad = isHighlighted() ? 7 : 5;
    int width = pad * 2 + kSymbolSize;
    if (isHighlighted())
        width += 3 + fm.horizontalAdvance(m_title);
    return {width, std::max(fm.height(), kSymbolSize) + 6};
}

void PathChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool on = isHighlighted();
    QColor fill = on ? m_tint : Design::color(R::muted);
    fill.setAlphaF(on ? 0.12f : 0.08f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(QRectF(rect()), 5, 5);
    const QColor fg = on ? m_tint : Design::color(R::muted);
    const int pad = on ? 7 : 5;
    const QRectF symbolRect(pad, (height() - kSymbolSize) / 2.0, kSymbolSize, kSymbolSize);
    Icons::paint(p, symbolRect, IconTable::symbolResourcePathOrQuestionMark(m_symbol), fg);
    if (on) {
        p.setPen(fg);
        p.setFont(font());
        p.drawText(QRectF(symbolRect.right() + 3, 0, width() - symbolRect.right() - 3 - pad, height()),
                   Qt::AlignVCenter | Qt::AlignLeft, m_title);
    }
}

void PathChip::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    updateGeometry();
    update();
    QAbstractButton::enterEvent(event);
}

void PathChip::leaveEvent(QEvent* event)
{
    m_hovered = false;
    updateGeometry();
    update();
    QAbstractButton::leaveEvent(event);
}

// ---------------------------------------------------------------- PathActions

PathActions::PathActions(QString path, std::optional<QUrl> url, QWidget* parent)
    : QWidget(parent), m_path(std::move(path)), m_url(std::move(url))
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_reveal = new PathChip(this);
    m_copy = new PathChip(this);
    row->addWidget(m_reveal);
    row->addWidget(m_copy);
    connect(m_reveal, &QAbstractButton::clicked, this, &PathActions::reveal);
    connect(m_copy, &QAbstractButton::clicked, this, &PathActions::copy);
    refresh();
}

void PathActions::refresh()
{
    m_reveal->setLook(QStringLiteral("folder"), UiText::t("path.reveal"), Design::color(R::accent));
    if (m_copied)
        m_copy->setLook(QStringLiteral("checkmark"), UiText::t("path.copied"), Design::color(R::success));
    else
        m_copy->setLook(QStringLiteral("doc.on.doc"), UiText::t("path.copy"), Design::color(R::accent));
    m_copy->setForcedHighlight(m_copied);
}

void PathActions::setRevealer(Revealer r)
{
    revealer() = std::move(r);
}

bool PathActions::revealInFileManager(const QUrl& item)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (bus.isConnected()) {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
            QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
        call << QStringList{item.toString()} << QString();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    // Without a file manager service, open the folder that holds the item.
    const QString parent = QFileInfo(item.toLocalFile()).absolutePath();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(parent));
}

void PathActions::reveal()
{
    const QUrl item = m_url.value_or(QUrl::fromLocalFile(m_path));
    const bool shown = revealer() ? revealer()(item) : revealInFileManager(item);
    if (!shown)
        DiagnosticLogger::shared().warning(QStringLiteral("Im Dateimanager zeigen fehlgeschlagen"), QStringLiteral("PathActions"));
}

void PathActions::copy()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    clipboard->setText(m_path);
    if (clipboard->text() != m_path) {
        // Not confirmed: the clipboard did not take the path.
        DiagnosticLogger::shared().warning(QStringLiteral("Pfad kopieren fehlgeschlagen"), QStringLiteral("PathActions"));
        return;
    }
    m_copied = true;
    refresh();
    // Each copy ends its own confirmation; a later copy does not extend an earlier one.
    QTimer::singleShot(1500, this, [this] {
        m_copied = false;
        refresh();
    });
}

// ---------------------------------------------------------------- PathLabel

PathLabel::PathLabel(QString path, const QFont& font, Qt::TextElideMode truncation, QWidget* parent) : QWidget(parent)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    m_text = new ElidedLabel(path, truncation, Design::color(R::muted), this);
    m_text->setFont(font);
    row->addWidget(m_text, 1);
    m_actions = new PathActions(std::move(path), std::nullopt, this);
    row->addWidget(m_actions, 0);
}

QString PathLabel::displayedText() const
{
    return m_text->displayed();
}

} // namespace drovenkel
