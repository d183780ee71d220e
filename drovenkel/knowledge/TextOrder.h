#pragma once

#include <QString>

namespace drovenkel {

// Plain (not locale-aware) text order: canonically equivalent texts compare equal, others
// by Unicode scalar values, so capitals sort before lower-case letters. Negative, zero or
// positive like strcmp.
int compareTexts(const QString& a, const QString& b);

} // namespace drovenkel
