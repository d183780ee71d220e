#pragma once

#include <QByteArray>
#include <QString>

namespace drovenkel {

// Whole-file writes that never leave a half-written file behind.
namespace AtomicFile {

// Writes `data` to a temporary file in the same folder and renames it over `path`.
// Returns false (and leaves any previous file intact) when anything fails.
bool write(const QString& path, const QByteArray& data, QString* error = nullptr);

// Moves an unreadable file out of the way ("name.unreadable-YYYYMMDD-HHMMSS") so that
// a new file can be written without destroying what was there. Returns the new path,
// or an empty string when the file could not be moved.
QString setAside(const QString& path);

} // namespace AtomicFile
} // namespace drovenkel
