// Byte buffers for secrets: wiped when freed. The one type for secret
// bytes: private scalars, decrypted key bytes, passwords turned to bytes, key
// files as read and the PEM bodies and DER taken from them, exported keys.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

void secureWipe(void* data, size_t size);

template <class T>
struct WipingAllocator {
  using value_type = T;
  WipingAllocator() = default;
  template <class U>
  WipingAllocator(const WipingAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return std::allocator<T>().allocate(n); }
  void deallocate(T* p, size_t n) noexcept {
    secureWipe(p, n * sizeof(T));
    std::allocator<T>().deallocate(p, n);
  }
  template <class U>
  bool operator==(const WipingAllocator<U>&) const noexcept { return true; }
};

// Password bytes, derived keys and decrypted plaintext live in these.
using SecureBytes = std::vector<uint8_t, WipingAllocator<uint8_t>>;

// Wipes the text's whole buffer (its capacity, not just its length) and
// empties it: for passwords and scalars that came as option values.
void wipeString(std::string& s);

// Wipes `text` (wipeString) when the scope that holds it ends, however it
// ends: for a string that a function fills with a secret.
struct WipedAtScopeEnd {
  std::string& text;
  ~WipedAtScopeEnd() { wipeString(text); }
};
