/*
 * Maps each way a data folder was tied to an application to the localisation key of its label.
 */
#include "core/AppIdentityEnums.h"

namespace drovenkel {

QString localizationKey(AppDataAssociationQuality quality)
{
    switch (quality) {
    case AppDataAssociationQuality::exactBundleIdentifier: return QStringLiteral("apps.footprint.quality.exact");
    case AppDataAssociationQuality::bundleIdentifierPrefix: return QStringLiteral("apps.footprint.quality.prefix");
    case AppDataAssociationQuality::derivedName: return QStringLiteral("apps.footprint.quality.name");
    }
    // Reached only by a value outside the enumeration, which is labelled as the weakest match, by
    // name.
    return QStringLiteral("apps.footprint.quality.name");
}

} // namespace drovenkel
