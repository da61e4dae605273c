#pragma once
// The Windows program has no OpenSSL: the one digest the system takes from it, SHA-256,
// comes from Windows' own cryptography (CNG, bcrypt.dll) under OpenSSL's name.
#include <winsock2.h>
#include <windows.h>
#include <bcrypt.h>

#include <cstddef>

#define SHA256_DIGEST_LENGTH 32

inline unsigned char* SHA256(const unsigned char* data, size_t size, unsigned char* digest) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0);
  BCryptHash(algorithm, nullptr, 0, const_cast<PUCHAR>(data), static_cast<ULONG>(size), digest, SHA256_DIGEST_LENGTH);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return digest;
}
