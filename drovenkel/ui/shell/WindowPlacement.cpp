/*
 * Works out where the main window opens and keeps that placement in the settings. load yields a
 * usable placement or none, choose fits it to the present screens, and save writes it back.
 * Fitting is done on the inside geometry, in the screen area left after taking off the frame's
 * margins.
 */
#include "ui/shell/WindowPlacement.h"

#include "platform/SettingsStore.h"

#include <QMap>
#include <QString>
#include <algorithm>

namespace drovenkel::WindowPlacement {

namespace {

const QString kKey = QStringLiteral("drovenkel.window");

// Moved into `room` where it fits; a rectangle larger than the room keeps its top-left corner there.
QRect keptInside(QRect r, const QRect& room)
{
    // QRect's right edge is left + width - 1, hence the + 1: in a room from 0 to 1919, a window
    // 800 wide can start at 1120 at most. The inner max keeps the bounds in order for std::clamp
    // when the window is wider than the room.
    r.moveLeft(std::clamp(r.left(), room.left(), std::max(room.left(), room.right() - r.width() + 1)));
    r.moveTop(std::clamp(r.top(), room.top(), std::max(room.top(), room.bottom() - r.height() + 1)));
    return r;
}

qint64 overlap(const QRect& a, const QRect& b)
{
    const QRect common = a.intersected(b);
    // Widened before multiplying, so a large area can't overflow int.
    return common.isEmpty() ? 0 : qint64(common.width()) * common.height();
}

std::optional<int> number(const QMap<QString, QString>& map, const char* key)
{
    // A missing key gives an empty string, which toInt rejects just like text that is no number.
    bool ok = false;
    const int value = map.value(QString::fromLatin1(key)).toInt(&ok);
    return ok ? std::optional<int>(value) : std::nullopt;
}

} // namespace

QSize minimumOn(const QRect& available, const QMargins& frame, QSize minimum)
{
    return minimum.boundedTo(available.marginsRemoved(frame).size()).expandedTo(QSize(1, 1));
}

Placement choose(const std::optional<Placement>& saved, const std::vector<QRect>& screens, size_t openOn,
                 const QMargins& frame, const Sizes& sizes)
{
    const bool maximized = saved && saved->maximized;
    if (screens.empty())
        return {QRect(QPoint(0, 0), sizes.preferred), maximized};
    if (saved && saved->geometry.isValid()) {
        // The screen that holds most of it; a window that lies on none has lost its screen.
        const QRect framed = saved->geometry.marginsAdded(frame);
        std::optional<size_t> on;
        qint64 most = 0;
        for (size_t i = 0; i < screens.size(); ++i)
            if (const qint64 shared = overlap(framed, screens[i]); shared > most) {
                // Only a strictly larger share replaces the earlier one, so on a tie the first
                // screen wins.
                most = shared;
                on = i;
            }
        if (on) {
            const QRect room = screens[*on].marginsRemoved(frame);
            const QSize size = saved->geometry.size().boundedTo(room.size()).expandedTo(minimumOn(screens[*on], frame, sizes.minimum));
            return {keptInside(QRect(saved->geometry.topLeft(), size), room), maximized};
        }
    }
    // An index past the end falls back to the last screen.
    const QRect& available = screens[std::min(openOn, screens.size() - 1)];
    const QRect room = available.marginsRemoved(frame);
    const QSize withMargin = (room.size() - QSize(2 * kMargin, 2 * kMargin)).expandedTo(QSize(1, 1));
    // The minimum is applied last and wins over the margin: in a room 600 wide, a preferred 1000
    // is cut to 552, then raised to a minimum of 580.
    const QSize size = sizes.preferred.boundedTo(withMargin).expandedTo(minimumOn(available, frame, sizes.minimum));
    QRect geometry(QPoint(0, 0), size);
    geometry.moveCenter(room.center());
    return {keptInside(geometry, room), maximized};
}

std::optional<Placement> load(const SettingsStore& store)
{
    const auto map = store.stringMapValue(kKey);
    if (!map)
        return std::nullopt;
    const auto x = number(*map, "x"), y = number(*map, "y"), width = number(*map, "width"), height = number(*map, "height");
    if (!x || !y || !width || !height || *width < 1 || *height < 1)
        return std::nullopt;
    return Placement{QRect(*x, *y, *width, *height), map->value(QStringLiteral("maximized")) == QLatin1String("true")};
}

bool save(SettingsStore& store, const Placement& placement)
{
    // An unchanged placement counts as saved without another write.
    if (load(store) == placement)
        return true;
    const QRect& g = placement.geometry;
    return store.setStringMap(kKey, {{QStringLiteral("x"), QString::number(g.x())},
                                     {QStringLiteral("y"), QString::number(g.y())},
                                     {QStringLiteral("width"), QString::number(g.width())},
                                     {QStringLiteral("height"), QString::number(g.height())},
                                     {QStringLiteral("maximized"), placement.maximized ? QStringLiteral("true") : QStringLiteral("false")}});
}

} // namespace drovenkel::WindowPlacement
