/*
 * Checks the hash format pbkdf2-sha256$iterations$salt$key, with salt and key in hex.
 * PasswordMatches must accept only the password that was hashed, reject malformed hashes, and
 * compare a stored value without the prefix directly as clear text.
 */
#include <gtest/gtest.h>

#include "engine/password.h"

namespace vorn {
namespace {

TEST(Password, HashesAreSaltedAndMatchOnlyTheirPassword) {
  std::string hash = HashPassword("Пароль-1", 1000);
  ASSERT_TRUE(hash.starts_with("pbkdf2-sha256$1000$")) << hash;
  // A 32-character hex salt and a 32-byte key written as 64 hex characters, with a dollar sign
  // between them.
  EXPECT_EQ(hash.size(), std::string("pbkdf2-sha256$1000$").size() + 32 + 1 + 64);
  EXPECT_NE(HashPassword("Пароль-1", 1000), hash);  // a new salt each time
  EXPECT_TRUE(IsPasswordHash(hash));
  EXPECT_TRUE(PasswordMatches("Пароль-1", hash));
  EXPECT_FALSE(PasswordMatches("Пароль-2", hash));
  EXPECT_FALSE(PasswordMatches(hash, hash));  // the hash is not a password
  // Without an iteration count, 600000 iterations are used.
  EXPECT_TRUE(HashPassword("x").starts_with("pbkdf2-sha256$600000$"));
}

TEST(Password, KnownVectorAndMalformedHashes) {
  // PBKDF2-HMAC-SHA256("password", "salt", 1 iteration, 32 bytes), a published test vector.
  const std::string known = "pbkdf2-sha256$1$73616c74$120fb6cffcf8b32c43e7225256c4f837a86548c92ccc35480805987cb70be17b";
  EXPECT_TRUE(PasswordMatches("password", known));
  EXPECT_FALSE(PasswordMatches("Password", known));
  // Each malformed value must fail both as the stored hash of an empty password and against
  // itself, so a value with the hash prefix is never compared as clear text; the list covers a
  // zero, non-numeric or overlong count, a non-hex or empty salt, and a missing or empty key.
  for (const std::string bad : {"pbkdf2-sha256$", "pbkdf2-sha256$1$73616c74", "pbkdf2-sha256$0$73616c74$12",
                                "pbkdf2-sha256$x$73616c74$12", "pbkdf2-sha256$1$7361zz74$12", "pbkdf2-sha256$1$$12",
                                "pbkdf2-sha256$1$73616c74$", "pbkdf2-sha256$99999999999$73616c74$12"})
    EXPECT_FALSE(PasswordMatches("", bad) || PasswordMatches(bad, bad)) << bad;
}

TEST(Password, ClearPasswordsStillWork) {
  EXPECT_TRUE(PasswordMatches("admin-pass", "admin-pass"));
  EXPECT_FALSE(PasswordMatches("admin-pas", "admin-pass"));
  // A stored value without the prefix is compared as it stands.
  EXPECT_FALSE(IsPasswordHash("admin-pass"));
}

}  // namespace
}  // namespace vorn
