#include "base/secure_bytes.h"

#include <cstring>

void secureWipe(void* data, size_t size) {
  if (data == nullptr || size == 0) return;
#if defined(__GNUC__) || defined(__clang__)
  // memset at full speed (a file's buffer is wiped on every run), then a
  // barrier that tells the compiler the bytes are read after it, so that the
  // stores are not left out as dead.
  std::memset(data, 0, size);
  __asm__ __volatile__("" : : "r"(data) : "memory");
#else
  // Writes through a volatile pointer are not left out as dead stores.
  volatile unsigned char* p = static_cast<volatile unsigned char*>(data);
  for (size_t i = 0; i < size; ++i) p[i] = 0;
#endif
}

void wipeString(std::string& s) {
  secureWipe(s.data(), s.capacity());
  s.clear();
}
