#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"
#include "platform/Date.h"
#include "platform/SystemError.h"

#include <QString>
#include <QUrl>
#include <QUuid>
#include <optional>

namespace drovenkel {

// Why the walker could not list a directory, in the user's terms.
enum class SkipReason { systemProtected, permissionDenied, cloudProvider, fileUnavailable, missing, unknown };

template <> struct EnumTable<SkipReason> {
    static constexpr std::array<EnumCase<SkipReason>, 6> cases{{
        {SkipReason::systemProtected, "systemProtected"},
        {SkipReason::permissionDenied, "permissionDenied"},
        {SkipReason::cloudProvider, "cloudProvider"},
        {SkipReason::fileUnavailable, "fileUnavailable"},
        {SkipReason::missing, "missing"},
        {SkipReason::unknown, "unknown"}}};
};

// Reasons the user can do something about (or should know of); the others are expected.
constexpr bool requiresAttention(SkipReason r)
{
    return r == SkipReason::permissionDenied || r == SkipReason::fileUnavailable || r == SkipReason::unknown;
}
constexpr bool isPermissionDenied(SkipReason r) { return r == SkipReason::permissionDenied; }

// Classifies a listing failure. The home folder is the current user's unless given.
SkipReason classifySkippedDirectory(const QUrl& directory, const SystemError& error);
SkipReason classifySkippedDirectory(const QUrl& directory, const SystemError& error, const QString& homePath);

// A directory the walker could not list. Lives in memory only.
struct SkippedDirectory {
    QUuid id;
    QUrl url;
    QString errorDomain;
    qint64 errorCode = 0;
    std::optional<qint32> posixCode;
    QString localizedDescription;
    SkipReason reason = SkipReason::unknown;
    Date timestamp;

    static SkippedDirectory make(const QUrl& directory, const SystemError& error, Date timestamp);
    static SkippedDirectory make(const QUrl& directory, const SystemError& error, Date timestamp,
                                 const QString& homePath);
};

} // namespace drovenkel
