/*
 * Builds the statuses that say why a source could not be read, and gives each kind its name and
 * text key. The factories pass their kind and strings through one helper. kindName holds the
 * spelling of the kinds, and kindKey builds on it.
 */
#include "platform/SourceStatus.h"

namespace drovenkel {

namespace {

SourceStatus make(SourceStatus::Kind kind, QString reasonKey, QString detail)
{
    // A fresh status is `available` with empty strings, so the kind has to be set for each other
    // case.
    SourceStatus s;
    s.kind = kind;
    s.reasonKey = std::move(reasonKey);
    s.detail = std::move(detail);
    return s;
}

} // namespace

SourceStatus SourceStatus::notOnThisSystem(QString reasonKey, QString detail)
{
    return make(Kind::notOnThisSystem, std::move(reasonKey), std::move(detail));
}

SourceStatus SourceStatus::accessDenied(QString reasonKey, QString detail)
{
    return make(Kind::accessDenied, std::move(reasonKey), std::move(detail));
}

SourceStatus SourceStatus::toolMissing(QString reasonKey, QString detail)
{
    return make(Kind::toolMissing, std::move(reasonKey), std::move(detail));
}

SourceStatus SourceStatus::timedOut(QString reasonKey, QString detail)
{
    return make(Kind::timedOut, std::move(reasonKey), std::move(detail));
}

SourceStatus SourceStatus::failed(QString reasonKey, QString detail)
{
    return make(Kind::failed, std::move(reasonKey), std::move(detail));
}

SourceStatus SourceStatus::notChecked(QString reasonKey, QString detail)
{
    return make(Kind::notChecked, std::move(reasonKey), std::move(detail));
}

SourceStatus SourceStatus::notCheckedByLastScan()
{
    return notChecked(QStringLiteral("source.reason.notCheckedByLastScan"));
}

SourceStatus SourceStatus::orNotChecked(const std::optional<SourceStatus>& status)
{
    // An absent status must not become a default one, which would read as `available` and make an
    // empty result look real.
    return status ? *status : notCheckedByLastScan();
}

QString SourceStatus::kindName(Kind kind)
{
    // Without a default branch, compilers can warn when a new kind is left out here.
    switch (kind) {
    case Kind::available: return QStringLiteral("available");
    case Kind::notOnThisSystem: return QStringLiteral("notOnThisSystem");
    case Kind::accessDenied: return QStringLiteral("accessDenied");
    case Kind::toolMissing: return QStringLiteral("toolMissing");
    case Kind::timedOut: return QStringLiteral("timedOut");
    case Kind::failed: return QStringLiteral("failed");
    case Kind::notChecked: return QStringLiteral("notChecked");
    }
    // Reached only by a value that is none of the enumerators.
    return QStringLiteral("failed");
}

QString SourceStatus::kindKey() const
{
    // timedOut gives "source.status.timedOut", so changing a name in kindName changes the
    // localisation key too.
    return QStringLiteral("source.status.") + kindName(kind);
}

} // namespace drovenkel
