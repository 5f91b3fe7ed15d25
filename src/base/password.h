// A password as the readers take it: a view of text kept, and wiped, by its
// owner (an option value, a typed line), never a copy of it; or the absent
// password, which PKCS#12 tells apart from the empty text.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/bytes.h"

class PasswordView {
 public:
  PasswordView(std::nullopt_t) {}
  PasswordView(const std::string& text) : text_(&text) {}
  PasswordView(const std::optional<std::string>& text) : text_(text ? &*text : nullptr) {}
  // Not from a temporary optional, whose text would be gone.
  PasswordView(std::optional<std::string>&&) = delete;

  bool present() const { return text_ != nullptr; }
  // The text; empty for the absent password.
  std::string_view text() const { return text_ ? std::string_view(*text_) : std::string_view(); }
  Bytes bytes() const { return asBytes(text()); }

 private:
  const std::string* text_ = nullptr;
};
