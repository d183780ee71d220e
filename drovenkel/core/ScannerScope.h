#pragma once

#include "core/JsonFwd.h"
#include "core/RawEnum.h"

#include <QString>

namespace drovenkel {

// Which build scanned: the direct-download build reads more than the store build.
enum class ScannerScope { direct, appStore };

template <> struct EnumTable<ScannerScope> {
    static constexpr std::array<EnumCase<ScannerScope>, 2> cases{{
        {ScannerScope::direct, "direct"}, {ScannerScope::appStore, "appStore"}}};
};

inline QString localizationKey(ScannerScope s)
{
    return QStringLiteral("coverage.scope.") + rawValue(s);
}

} // namespace drovenkel
