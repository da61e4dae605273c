#pragma once
// Random bytes for the Windows program from Windows' own cryptography (CNG) under
// OpenSSL's name.
#include <winsock2.h>
#include <windows.h>
#include <bcrypt.h>

inline int RAND_bytes(unsigned char* buffer, int size) {
  return BCryptGenRandom(nullptr, buffer, static_cast<ULONG>(size), BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0 ? 1 : 0;
}
