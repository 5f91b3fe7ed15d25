// Checked narrowing between integer types.
#pragma once

#include <optional>
#include <utility>

// `value` as a To when it fits, nullopt when it does not.
template <class To, class From>
std::optional<To> narrowed(From value) {
  if (!std::in_range<To>(value)) return std::nullopt;
  return static_cast<To>(value);
}
