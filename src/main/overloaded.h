// One visitor from several lambdas, for std::visit over the outcomes.
#pragma once

namespace logweed {

template <class... Ways>
struct Overloaded : Ways... {
  using Ways::operator()...;
};

}  // namespace logweed
