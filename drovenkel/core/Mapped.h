#pragma once

#include <vector>

namespace drovenkel {

// Each element of `in` converted, in order.
template <typename Out, typename In, typename Convert>
std::vector<Out> mapped(const std::vector<In>& in, Convert convert)
{
    std::vector<Out> out;
    out.reserve(in.size());
    for (const auto& element : in)
        out.push_back(convert(element));
    return out;
}

} // namespace drovenkel
