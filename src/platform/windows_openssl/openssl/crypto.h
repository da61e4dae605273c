#pragma once
// OpenSSL's constant-time comparison for the Windows program, which has no OpenSSL.
#include <cstddef>

inline int CRYPTO_memcmp(const void* a, const void* b, size_t size) {
  const volatile unsigned char* x = static_cast<const volatile unsigned char*>(a);
  const volatile unsigned char* y = static_cast<const volatile unsigned char*>(b);
  unsigned char difference = 0;
  for (size_t i = 0; i < size; ++i) difference |= x[i] ^ y[i];
  return difference;
}
