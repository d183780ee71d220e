#pragma once

#include <QString>
#include <QStringView>

namespace drovenkel {

// The one rule for file extensions: the part of a name after its last dot, as typed.
// A name that starts with its only dot (".bashrc"), ends with a dot ("file.") or has no
// dot has no extension (empty text).
QString pathExtension(QStringView name);

// The last component of a path, ignoring trailing slashes ("/a/b/" gives "b").
QStringView lastPathComponentOf(QStringView path);

} // namespace drovenkel
