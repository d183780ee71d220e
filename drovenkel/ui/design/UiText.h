#pragma once

#include "core/DKColorRole.h"

#include <QFont>
#include <QLabel>
#include <QLocale>
#include <QString>
#include <functional>

namespace drovenkel {

// Text lookups of the screens. The window's locale is the process default, which the state
// sets to the user's language choice, so every screen looks up in the chosen language.
namespace UiText {

QLocale locale();
// The table's text of a key; the key itself when it has none.
QString t(const QString& key);
inline QString t(const char* key) { return t(QString::fromUtf8(key)); }
// Called with every key `t` finds no text for (tests watch that no screen shows a key).
void setMissingKeyObserver(std::function<void(const QString& key)> observer);

// Byte count in file style, decimal units, in the window's locale.
QString bytes(qint64 bytes);

// A label that shows its text as plain text (never rich text: names and paths come from disk),
// in `font`, coloured with a role at an opacity.
QLabel* label(const QString& text, const QFont& font, DKColorRole role, qreal opacity = 1.0, QWidget* parent = nullptr);
void setColor(QWidget* widget, const QColor& color);
// A tool tip that shows `text` as it stands: Qt takes a tip that looks like markup for rich
// text (and would load the images it names), and names and paths come from disk.
QString plainToolTip(const QString& text);

} // namespace UiText
} // namespace drovenkel
