#pragma once

#include <QString>
#include <optional>

namespace drovenkel {

// The kernel's id of this run of the system: a new one at every start. Values that are unique
// only while the system runs (mount ids) are compared across a restart of the program only
// when they were noted under the same id.
namespace BootId {

// Of the running system, read once; none where the system does not tell.
std::optional<QString> current();
// The id in the text of a `boot_id` file (a UUID with its line break); none for anything else.
std::optional<QString> fromText(const QByteArray& text);

} // namespace BootId
} // namespace drovenkel
