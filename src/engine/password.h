#pragma once
// Comparing a presented secret (a login password, an endpoint's key) with the configured
// one, and the salted slow hash that a user's ПАРОЛЬ may hold instead of the password:
// "pbkdf2-sha256$<iterations>$<salt in hex>$<PBKDF2-HMAC-SHA256 in hex>".
#include <string>

namespace vorn {

inline constexpr const char* kPasswordHashPrefix = "pbkdf2-sha256$";
// Iterations of a newly made hash (the current recommendation for PBKDF2-HMAC-SHA256).
inline constexpr int kPasswordHashIterations = 600000;

// Whether two passwords are equal, in time that does not depend on where they differ.
bool SamePassword(const std::string& given, const std::string& configured);

// Whether the configured ПАРОЛЬ holds a hash rather than the password itself.
bool IsPasswordHash(const std::string& configured);

// Whether `given` is the password that `configured` holds, as a hash or as clear text. A
// malformed hash matches nothing.
bool PasswordMatches(const std::string& given, const std::string& configured);

// A new hash of the password with a random salt, or empty when no random bytes could be had.
std::string HashPassword(const std::string& password, int iterations = kPasswordHashIterations);

}  // namespace vorn
