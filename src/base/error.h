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
