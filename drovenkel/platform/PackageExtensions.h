#pragma once

#include <string_view>
#include <vector>

namespace drovenkel {

// Folders that the desktop treats as one document (applications, plug-ins, frameworks …):
// walks count them as one item and do not list what is inside.
namespace PackageExtensions {

// Lower-case extensions, without the dot.
const std::vector<std::string_view>& all();
// Whether a folder of this name is a package: its extension, compared without regard to
// ASCII case, is one of `all()`. A name whose only dot is its first character has none.
bool isPackageName(std::string_view name);

} // namespace PackageExtensions
} // namespace drovenkel
