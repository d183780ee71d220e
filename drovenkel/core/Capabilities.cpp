#include "core/Capabilities.h"

#include "platform/BuildInfo.h"

namespace drovenkel::Capabilities {

bool isDirectVariant(const QVariant& variant)
{
    if (variant.typeId() != QMetaType::QString)
        return false;
    return variant.toString() == QLatin1String("direct");
}

bool isDirectBuild()
{
    // A function-local static is initialised exactly once, also under concurrent first calls.
    static const bool direct = isDirectVariant(QVariant(QString::fromUtf8(buildinfo::kBuildVariant)));
    return direct;
}

} // namespace drovenkel::Capabilities
