/*
 * Decides from a folder's name alone whether it counts as a package, by comparing what follows the
 * last dot with a fixed list.
 */
#include "platform/PackageExtensions.h"

#include <algorithm>

namespace drovenkel::PackageExtensions {

const std::vector<std::string_view>& all()
{
    static const std::vector<std::string_view> extensions{"app",         "kext",   "bundle", "framework",
                                                          "plugin",      "prefpane", "qlgenerator", "docset",
                                                          "xctest",      "xpc",    "appex",  "dsym"};
    return extensions;
}

bool isPackageName(std::string_view name)
{
    // "Tool.v2.APP" yields "APP" and matches; ".app" and "Tool." have no extension. Letters are
    // lowered on the name's side only, so entries in the list must be lower case.
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || dot + 1 == name.size())
        return false;
    const std::string_view ext = name.substr(dot + 1);
    for (const auto& candidate : all()) {
        if (candidate.size() == ext.size()
            && std::equal(ext.begin(), ext.end(), candidate.begin(),
                          [](char a, char b) { return (a >= 'A' && a <= 'Z' ? a - 'A' + 'a' : a) == b; }))
            return true;
    }
    return false;
}

} // namespace drovenkel::PackageExtensions
