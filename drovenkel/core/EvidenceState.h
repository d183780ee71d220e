#pragma once

namespace drovenkel {

// Grade of a signature or sandbox check.
enum class EvidenceState { confirmed, notConfirmed, unavailable };

} // namespace drovenkel
