/*
 * Hashes provider and key together, so equal keys of two providers stay apart.
 */
#include "analysis/vm/VMIdentity.h"

#include "platform/Sha256.h"

namespace drovenkel {

QString stableVMIdentifier(VMProvider provider, const QString& key)
{
    return Sha256::hexDigest(rawValue(provider) + QLatin1Char(':') + key);
}

} // namespace drovenkel
