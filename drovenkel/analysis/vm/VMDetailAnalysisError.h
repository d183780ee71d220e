#pragma once

namespace drovenkel {

// Why a virtual-machine analysis did not start or failed.
enum class VMDetailAnalysisError { missingScope, scopeUnavailable, differentVolume, unsupportedProvider, cancelled };

} // namespace drovenkel
