/*
 * Checks presented secrets and makes salted PBKDF2-HMAC-SHA256 hashes. PasswordMatches compares a
 * clear-text configured value through SHA-256 digests. Otherwise it parses "prefix,
 * iterations$salt$hash" with ParseHash, derives the given password again with the same salt,
 * iteration count and length, and compares the two results. HashPassword draws a random salt,
 * derives with Derive, and writes both as hex in the same format ParseHash reads.
 */
#include "engine/password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <optional>
#include <vector>

#include "core/numbers.h"

namespace vorn {
namespace {

// 16 salt bytes are written as 32 hex digits, and the 32 hash bytes as 64.
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;
// Hashes asking for more work than this are refused, so a configuration cannot make one
// sign-in take minutes.
constexpr int64_t kMaxIterations = 10'000'000;

struct StoredHash {
  int iterations = 0;
  std::vector<unsigned char> salt;
  std::vector<unsigned char> hash;
};

// Each byte gives two lowercase digits, high nibble first, so 0x3c becomes "3c".
std::string Hex(const unsigned char* bytes, size_t n) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (size_t i = 0; i < n; ++i) {
    out += kDigits[bytes[i] >> 4];
    out += kDigits[bytes[i] & 0xf];
  }
  return out;
}

std::optional<std::vector<unsigned char>> FromHex(std::string_view text) {
  // An empty or odd-length field fails, so an empty salt or hash makes the whole hash malformed.
  if (text.empty() || text.size() % 2 != 0) return std::nullopt;
  auto digit = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<unsigned char> bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    int high = digit(text[i]), low = digit(text[i + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // Uppercase is accepted too: "3C" gives 3*16+12 = 60.
    bytes.push_back(static_cast<unsigned char>(high * 16 + low));
  }
  return bytes;
}

std::optional<StoredHash> ParseHash(const std::string& configured) {
  if (!IsPasswordHash(configured)) return std::nullopt;
  std::string_view rest = std::string_view(configured).substr(std::string_view(kPasswordHashPrefix).size());
  size_t first = rest.find('$');
  if (first == std::string_view::npos) return std::nullopt;
  // The hash part is everything after the second '$', so a third '$' reaches FromHex and fails
  // there.
  size_t second = rest.find('$', first + 1);
  if (second == std::string_view::npos) return std::nullopt;
  auto iterations = ParseInteger(rest.substr(0, first));
  auto salt = FromHex(rest.substr(first + 1, second - first - 1));
  auto hash = FromHex(rest.substr(second + 1));
  // The 1 to 10,000,000 bound also keeps the cast to int below in range.
  if (!iterations || *iterations < 1 || *iterations > kMaxIterations || !salt || !hash) return std::nullopt;
  return StoredHash{static_cast<int>(*iterations), std::move(*salt), std::move(*hash)};
}

std::vector<unsigned char> Derive(const std::string& password, const std::vector<unsigned char>& salt, int iterations,
                                  size_t length) {
  std::vector<unsigned char> out(length);
  // If PBKDF2 fails, an empty vector is returned, and callers treat that as failure.
  if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()), salt.data(), static_cast<int>(salt.size()),
                        iterations, EVP_sha256(), static_cast<int>(length), out.data()) != 1)
    out.clear();
  return out;
}

}  // namespace

bool SamePassword(const std::string& given, const std::string& configured) {
  // Comparing digests keeps the time independent of the lengths as well.
  unsigned char a[SHA256_DIGEST_LENGTH], b[SHA256_DIGEST_LENGTH];
  // Hashing both sides first gives CRYPTO_memcmp two 32-byte inputs, whatever lengths the
  // passwords have.
  SHA256(reinterpret_cast<const unsigned char*>(given.data()), given.size(), a);
  SHA256(reinterpret_cast<const unsigned char*>(configured.data()), configured.size(), b);
  return CRYPTO_memcmp(a, b, sizeof a) == 0;
}

bool IsPasswordHash(const std::string& configured) { return configured.starts_with(kPasswordHashPrefix); }

bool PasswordMatches(const std::string& given, const std::string& configured) {
  if (!IsPasswordHash(configured)) return SamePassword(given, configured);
  auto stored = ParseHash(configured);
  if (!stored || stored->hash.empty()) return false;
  // Deriving to the stored length lets hashes of any length be checked. The size test also rejects
  // an empty result from a failed Derive.
  auto derived = Derive(given, stored->salt, stored->iterations, stored->hash.size());
  return derived.size() == stored->hash.size() &&
         CRYPTO_memcmp(derived.data(), stored->hash.data(), derived.size()) == 0;
}

std::string HashPassword(const std::string& password, int iterations) {
  std::vector<unsigned char> salt(kSaltBytes);
  // An empty string is returned when either the salt or the derivation cannot be made.
  if (RAND_bytes(salt.data(), static_cast<int>(salt.size())) != 1) return "";
  auto hash = Derive(password, salt, iterations, kHashBytes);
  if (hash.empty()) return "";
  return std::string(kPasswordHashPrefix) + std::to_string(iterations) + "$" + Hex(salt.data(), salt.size()) + "$" +
         Hex(hash.data(), hash.size());
}

}  // namespace vorn
