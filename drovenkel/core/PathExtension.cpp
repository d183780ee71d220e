/*
 * Splits paths and names by searching for the last slash or dot.
 */
#include "core/PathExtension.h"

namespace drovenkel {

QStringView lastPathComponentOf(QStringView path)
{
    // Stops at one character, so "/" stays "/" instead of becoming empty.
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const auto slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || path.size() == 1)
        return path;
    // The result is a view into the caller's text, which must outlive it.
    return path.mid(slash + 1);
}

QString pathExtension(QStringView name)
{
    const auto dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0 || dot == name.size() - 1)
        return {};
    return name.mid(dot + 1).toString();
}

} // namespace drovenkel
