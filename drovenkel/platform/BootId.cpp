/*
 * Asks the kernel for the id of the running system through /proc and accepts the answer only when
 * it has the shape of a UUID.
 */
#include "platform/BootId.h"

#include <QFile>
#include <QRegularExpression>

namespace drovenkel::BootId {

std::optional<QString> fromText(const QByteArray& text)
{
    static const QRegularExpression uuid(QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"));
    const QString id = QString::fromLatin1(text.trimmed()).toLower();
    if (!uuid.match(id).hasMatch())
        return std::nullopt;
    return id;
}

std::optional<QString> current()
{
    // The first call decides for the whole process: a failed read is remembered as well.
    static const std::optional<QString> id = [] {
        QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
        return file.open(QIODevice::ReadOnly) ? fromText(file.read(64)) : std::nullopt;
    }();
    return id;
}

} // namespace drovenkel::BootId
