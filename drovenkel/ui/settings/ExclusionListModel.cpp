/*
 * Decides whether a path covers the scan root, and turns typed text into a folder URL or an error
 * key. parse() refuses at the first failing check, so errorKey and url are never both set.
 */
#include "ui/settings/ExclusionListModel.h"

#include "platform/PathNormalization.h"

#include <QDir>

namespace drovenkel::ExclusionListModel {

bool coversScanRoot(const QString& path, const std::optional<QString>& scanRoot)
{
    if (path == QLatin1String("/"))
        return true;
    // Links resolved on both sides: protecting a link to the root protects the root.
    return scanRoot && pathIsWithin(normalizedPath(*scanRoot), normalizedPath(path));
}

Parsed parse(const QString& text, const QString& home, const std::optional<QString>& scanRoot)
{
    Parsed out;
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty()) {
        out.errorKey = QStringLiteral("exclusions.error.empty");
        return out;
    }
    // trimmed() has already dropped tabs and newlines at the ends; one inside the path refuses it.
    for (const QChar c : trimmed)
        if (c.category() == QChar::Other_Control) {
            out.errorKey = QStringLiteral("exclusions.error.control");
            return out;
        }
    // With home "/home/u", "~/Musik" becomes "/home/u/Musik", as mid(1) keeps the slash. "~bob"
    // falls through to the refusal.
    QString path = trimmed;
    if (path == QLatin1String("~"))
        path = home;
    else if (path.startsWith(QLatin1String("~/")))
        path = home + path.mid(1);
    else if (path.startsWith(QLatin1Char('~'))) {
        out.errorKey = QStringLiteral("exclusions.error.otherHome");
        return out;
    }
    if (!QDir::isAbsolutePath(path)) {
        out.errorKey = QStringLiteral("exclusions.error.relative");
        return out;
    }
    path = standardizedPath(path);
    out.url = QUrl::fromLocalFile(path);
    out.needsConfirmation = coversScanRoot(path, scanRoot);
    return out;
}

} // namespace drovenkel::ExclusionListModel
