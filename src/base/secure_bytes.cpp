#include "base/secure_bytes.h"

void secureWipe(void* data, size_t size) {
  if (data == nullptr || size == 0) return;
  // Writes through a volatile pointer are not left out as dead stores, and
  // the barrier keeps the compiler from reasoning about the bytes after it.
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) p[i] = 0;
#if defined(__GNUC__) || defined(__clang__)
  __asm__ __volatile__("" : : "r"(data) : "memory");
#endif
}

void wipeString(std::string& s) {
  secureWipe(s.data(), s.capacity());
  s.clear();
}
