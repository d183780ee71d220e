#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace drovenkel {

// A login item as the freedesktop autostart rules have it: a desktop entry in the user's
// autostart folder that the session starts at login.
namespace AutostartEntry {

struct Entry {
    QString name;
    QString comment;
    QString icon;
    QStringList command; // the program and its arguments, unquoted
};

// The path of the entry with desktop file id `id` in `directory`.
QString path(const QString& directory, const QString& id);

// The Exec value of a command: every argument that holds a reserved character is put in
// double quotes (with ", `, $ and \ escaped inside), "%" is doubled, then the whole is
// escaped as a string value (backslash, line breaks, tab).
QString execValue(const QStringList& command);
// The command of an Exec value; none when the quoting is broken.
std::optional<QStringList> parseExecValue(const QString& value);

// The text of the desktop entry.
QByteArray text(const Entry& entry);

// Whether the entry at `path` starts the program at login: it exists, is a readable regular
// file, and is neither Hidden=true nor X-GNOME-Autostart-enabled=false.
bool isEnabled(const QString& path);
// The command of the entry at `path`; none when it is missing or has no valid Exec.
std::optional<QStringList> readCommand(const QString& path);

// Writes the entry atomically, creating the folder. False with a reason on failure.
bool write(const QString& path, const Entry& entry, QString* error = nullptr);
// Removes the entry; a missing entry is success. False with a reason on failure.
bool remove(const QString& path, QString* error = nullptr);

} // namespace AutostartEntry
} // namespace drovenkel
