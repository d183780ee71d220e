#pragma once

namespace drovenkel {

// One visitor for std::visit out of several lambdas.
template <class... Ts> struct Overloaded : Ts... { using Ts::operator()...; };
template <class... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace drovenkel
