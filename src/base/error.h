// Error values that travel up through the loaders; each layer adds its words.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>

struct Error {
  std::string message;
};

template <class T>
using Result = std::expected<T, Error>;

inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error{std::move(message)});
}

// "prefix: cause" — the cause's message is kept whole after the prefix.
inline Error wrap(std::string_view prefix, const Error& cause) {
  std::string m(prefix);
  m += ": ";
  m += cause.message;
  return Error{std::move(m)};
}

// A library call that fails for a fault of the library itself: not of the
// input and not for want of memory (that is std::bad_alloc). No caller can do
// anything about it, so it is thrown, and main reports it with the call.
struct InternalFailure {
  std::string call;  // "EC_POINT_mul"
};
