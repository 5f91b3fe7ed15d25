// Ownership of C library objects: one deleter for every free function.
#pragma once

#include <memory>

// Calls Free on the pointer: std::unique_ptr<T, FreeWith<T_free>>.
template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* p) const {
    Free(p);
  }
};

// A T* released with Free, as Owned<EVP_MD_CTX, EVP_MD_CTX_free>.
template <class T, auto Free>
using Owned = std::unique_ptr<T, FreeWith<Free>>;
