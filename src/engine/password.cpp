#include "engine/password.h"

#include <openssl/crypto.h>
#include <openssl/sha.h>

namespace vorn {

bool SamePassword(const std::string& given, const std::string& configured) {
  // Comparing digests keeps the time independent of the lengths as well.
  unsigned char a[SHA256_DIGEST_LENGTH], b[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(given.data()), given.size(), a);
  SHA256(reinterpret_cast<const unsigned char*>(configured.data()), configured.size(), b);
  return CRYPTO_memcmp(a, b, sizeof a) == 0;
}

}  // namespace vorn
