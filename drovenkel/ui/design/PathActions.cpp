/*
 * Offers "reveal" and "copy" for a file path, as chips that open up to show their title.
 * PathActions owns two PathChips and sends their clicks to reveal() and copy(), which use the
 * static functions other code can call too. refresh() derives both chips' looks from one flag, set
 * by a confirmed copy and cleared by a timer. PathLabel places these actions beside an elided
 * path. Chip size and painting are static, so a list delegate can draw the same chip without a
 * widget.
 */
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

// One revealer for the whole program, created on first use. While it is empty, revealItem() asks
// the desktop's file manager.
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
    setFont(chipFont());
    // Fixed means the chip is always as large as its size hint, so every change of title or
    // highlight must call updateGeometry() or the title would have no room.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void PathChip::setLook(const QString& symbol, const QString& title, const QColor& tint)
{
    m_symbol = symbol;
    m_title = title;
    m_tint = tint;
    // The title is painted only while highlighted, so the accessible name and tool tip carry it
    // the rest of the time.
    setAccessibleName(title);
    setToolTip(UiText::plainToolTip(title));
    updateGeometry();
    update();
}

bool PathChip::isHighlighted() const
{
    // The two flags are separate so that the end of a copy confirmation does not close a chip the
    // mouse is still over.
    return m_hovered || m_forced;
}

void PathChip::setForcedHighlight(bool on)
{
    m_forced = on;
    updateGeometry();
    update();
}

QFont PathChip::chipFont()
{
    return Typography::brandBody(10);
}

// For a title 40 wide, a highlighted chip is 7 + 11 + 3 + 40 + 7 = 68 wide and a closed one 5 + 11
// + 5 = 21. paintChip() repeats these paddings and the gap of 3, so change them in both places.
QSize PathChip::chipSize(const QFont& font, const QString& title, bool highlighted)
{
    const QFontMetrics fm(font);
    const int pad = highlighted ? 7 : 5;
    int width = pad * 2 + kSymbolSize;
    if (highlighted)
        width += 3 + fm.horizontalAdvance(title);
    return {width, std::max(fm.height(), kSymbolSize) + 6};
}

void PathChip::paintChip(QPainter& p, const QRectF& rect, const QString& symbol, const QString& title, const QColor& tint,
                         bool on)
{
    // Callers may share the painter with other drawing, so its pen, brush and hints are restored
    // at the end. The font is not set here: the caller must set the one it passed to chipSize(),
    // or the title may not fit.
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QColor fill = on ? tint : Design::color(R::muted);
    fill.setAlphaF(on ? 0.12f : 0.08f);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawRoundedRect(rect, 5, 5);
    const QColor fg = on ? tint : Design::color(R::muted);
    const int pad = on ? 7 : 5;
    const QRectF symbolRect(rect.left() + pad, rect.top() + (rect.height() - kSymbolSize) / 2.0, kSymbolSize, kSymbolSize);
    Icons::paint(p, symbolRect, IconTable::symbolResourcePathOrQuestionMark(symbol), fg);
    if (on) {
        p.setPen(fg);
        // In a chip 68 wide the symbol ends at 18, the text starts at 21 and 68 - 18 - 3 - 7 = 40
        // remain, just the title's width.
        p.drawText(QRectF(symbolRect.right() + 3, rect.top(), rect.right() - symbolRect.right() - 3 - pad, rect.height()),
                   Qt::AlignVCenter | Qt::AlignLeft, title);
    }
    p.restore();
}

QSize PathChip::sizeHint() const
{
    return chipSize(font(), m_title, isHighlighted());
}

void PathChip::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    paintChip(p, QRectF(rect()), m_symbol, m_title, m_tint, isHighlighted());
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
    // Both chips must exist by now, since refresh() uses them without a check.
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
        // ShowItems takes a list of URIs and then a startup id, and the arguments must keep that
        // order.
        call << QStringList{item.toString()} << QString();
        // Blocks the calling thread for up to 1000 ms. An error reply or a timeout falls through
        // to opening the folder.
        const QDBusMessage reply = bus.call(call, QDBus::Block, 1000);
        if (reply.type() == QDBusMessage::ReplyMessage)
            return true;
    }
    // Without a file manager service, open the folder that holds the item.
    const QString parent = QFileInfo(item.toLocalFile()).absolutePath();
    // Opening the item's own URL would launch the file, so its folder is used: /data/a.txt opens
    // /data. True then means only that the folder was handed over, not that the item is selected.
    return QDesktopServices::openUrl(QUrl::fromLocalFile(parent));
}

bool PathActions::revealItem(const QUrl& item)
{
    // A revealer that was set decides alone: when it returns false, the file manager is not tried.
    const bool shown = revealer() ? revealer()(item) : revealInFileManager(item);
    if (!shown)
        DiagnosticLogger::shared().warning(QStringLiteral("Im Dateimanager zeigen fehlgeschlagen"), QStringLiteral("PathActions"));
    return shown;
}

bool PathActions::copyPath(const QString& path)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    // Cleared first so that the same path left over from an earlier copy cannot pass the
    // comparison below.
    clipboard->clear();
    clipboard->setText(path);
    if (clipboard->text() != path) {
        // Not confirmed: the clipboard did not take the path.
        DiagnosticLogger::shared().warning(QStringLiteral("Pfad kopieren fehlgeschlagen"), QStringLiteral("PathActions"));
        return false;
    }
    return true;
}

void PathActions::reveal()
{
    // A URL given at construction wins; otherwise one is made from the local path.
    revealItem(m_url.value_or(QUrl::fromLocalFile(m_path)));
}

void PathActions::copy()
{
    // A failed copy returns before the flag is set, so the chip never shows a confirmation for it.
    if (!copyPath(m_path))
        return;
    m_copied = true;
    refresh();
    // Each copy ends its own confirmation; a later copy does not extend an earlier one.
    QTimer::singleShot(1500, this, [this] {
        // Copies at 0 and 1000 ms turn the chip back at 1500 ms, and the second timer at 2500 ms
        // finds the flag already cleared. With `this` as context, the timer's call is dropped if
        // the widget is gone.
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
    // The stretch gives the text all spare width, so a chip that opens on hover takes its room
    // from the path, which is then elided further.
    row->addWidget(m_text, 1);
    // `path` is moved here, so the label above has to be built first.
    m_actions = new PathActions(std::move(path), std::nullopt, this);
    row->addWidget(m_actions, 0);
}

QString PathLabel::displayedText() const
{
    return m_text->displayed();
}

} // namespace drovenkel
