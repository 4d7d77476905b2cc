// One visitor from several lambdas, for std::visit over the outcomes.
#pragma once

namespace logweed {

template <class... Ways>
struct Overloaded : Ways... {
  using Ways::operator()...;
};
// Spelled out: clang before 17 deduces no aggregate's template arguments.
template <class... Ways>
Overloaded(Ways...) -> Overloaded<Ways...>;

}  // namespace logweed
