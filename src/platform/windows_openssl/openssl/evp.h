/*
 * Fits OpenSSL's PBKDF2 call onto CNG. The digest argument is ignored because the algorithm is
 * fixed, and the result follows OpenSSL's convention: 1 on success, 0 when the provider cannot be
 * opened or derivation fails.
 */
#pragma once
// PBKDF2-HMAC-SHA256 for the Windows program from Windows' own cryptography (CNG,
// bcrypt.dll) under OpenSSL's name: the only use is with EVP_sha256().
#include <winsock2.h>
#include <windows.h>
#include <bcrypt.h>

struct vorn_evp_md;
using EVP_MD = vorn_evp_md;
// A null placeholder: the digest pointer is never read.
inline const EVP_MD* EVP_sha256() { return nullptr; }

inline int PKCS5_PBKDF2_HMAC(const char* pass, int passlen, const unsigned char* salt, int saltlen, int iter,
                             const EVP_MD*, int keylen, unsigned char* out) {
  BCRYPT_ALG_HANDLE algorithm = nullptr;
  // PBKDF2 needs an HMAC-capable handle, hence BCRYPT_ALG_HANDLE_HMAC_FLAG.
  if (BCryptOpenAlgorithmProvider(&algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, BCRYPT_ALG_HANDLE_HMAC_FLAG) != 0)
    return 0;
  NTSTATUS status = BCryptDeriveKeyPBKDF2(algorithm, reinterpret_cast<PUCHAR>(const_cast<char*>(pass)),
                                          static_cast<ULONG>(passlen), const_cast<PUCHAR>(salt),
                                          static_cast<ULONG>(saltlen), static_cast<ULONGLONG>(iter), out,
                                          static_cast<ULONG>(keylen), 0);
  BCryptCloseAlgorithmProvider(algorithm, 0);
  return status == 0 ? 1 : 0;
}
