/*
 * Draws a browser's application icon clipped to a small rounded square, looked up once in the
 * constructor, with a dimmed globe in its place when the lookup gave no icon.
 */
#include "ui/browser/BrowserIconThumb.h"

#include "platform/AppIconProvider.h"
#include "ui/design/Design.h"
#include "ui/design/IconTable.h"
#include "ui/design/Icons.h"

#include <QPainter>
#include <QPainterPath>

namespace drovenkel {

BrowserIconThumb::BrowserIconThumb(QString bundleID, std::optional<QUrl> appURL, int size, QWidget* parent)
    : QWidget(parent), m_bundleID(std::move(bundleID)), m_appURL(std::move(appURL)), m_size(size)
{
    setFixedSize(size, size);
    // Mouse events pass through, so a click on the icon reaches the widget beneath it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The application's own icon or its desktop entry's; nothing found keeps the globe.
    const AppIconSource source = AppIconProvider::locate(m_appURL ? m_appURL->toLocalFile() : QString(), m_bundleID, QString());
    if (source.kind != AppIconSource::Kind::neutral)
        m_icon = AppIconProvider::iconFor(source, false);
}

void BrowserIconThumb::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(rect()), 5, 5);
    p.setClipPath(clip);
    // A null icon covers both a neutral source and a source that gave an empty icon, so one test
    // decides.
    if (!m_icon.isNull()) {
        m_icon.paint(&p, rect());
        return;
    }
    Icons::paint(p, QRectF(rect()), IconTable::symbolResourcePathOrQuestionMark(QStringLiteral("globe")),
                 Design::color(DKColorRole::muted, 0.4));
}

} // namespace drovenkel
