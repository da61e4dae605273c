/*
 * Tests the password command, which reads one line and writes a hash that PasswordMatches accepts,
 * and the start-up check that warns about default and clear-text passwords in the registry.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/passwords.h"
#include "engine/password.h"

namespace vorn::app {
namespace {

TEST(Passwords, HashCommandReadsOneLineAndPrintsAHashThatMatches) {
  // Only the first line is read and its trailing CRLF dropped, so the hash must match the text
  // without the carriage return.
  std::istringstream in("Тайна 42\r\nне читается\n");
  std::ostringstream out, err;
  EXPECT_EQ(HashPasswordCommand(in, out, err), 0);
  std::string hash = out.str();
  ASSERT_TRUE(hash.ends_with("\n"));
  hash.pop_back();
  EXPECT_TRUE(hash.starts_with("pbkdf2-sha256$600000$")) << hash;
  EXPECT_TRUE(PasswordMatches("Тайна 42", hash));
  EXPECT_TRUE(err.str().empty());

  // A blank line is refused with status 1, a complaint on the error stream and nothing on standard
  // output.
  std::istringstream empty("\n");
  std::ostringstream none, complaint;
  EXPECT_EQ(HashPasswordCommand(empty, none, complaint), 1);
  EXPECT_TRUE(none.str().empty());
  EXPECT_NE(complaint.str().find("Пустой пароль"), std::string::npos);
}

TEST(Passwords, StartUpWarnsAboutDefaultAndClearPasswords) {
  Registry registry;
  registry.AddUser(UserMetadata{"admin", "Vorn-Admin-2025", "", "", "", "Администратор"});
  registry.AddUser(UserMetadata{"clear", "my-own-secret", "", "", "", "Менеджер"});
  registry.AddUser(UserMetadata{"hashed", HashPassword("x", 1000), "", "", "", "Менеджер"});
  registry.AddUser(UserMetadata{"x\n[AUTH] forged", "", "", "", "", "Менеджер"});
  testing::internal::CaptureStdout();
  WarnAboutPasswords(registry);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("[AUTH] ВНИМАНИЕ: у пользователя 'admin' пароль из поставки по умолчанию"), std::string::npos) << out;
  EXPECT_NE(out.find("[AUTH] ВНИМАНИЕ: пароль пользователя 'clear' хранится открытым текстом"), std::string::npos) << out;
  EXPECT_EQ(out.find("hashed"), std::string::npos) << out;
  EXPECT_EQ(out.find("my-own-secret"), std::string::npos) << out;
  // Exactly two lines, one per warned user: the hashed user and the user with no password add
  // none, and the name holding a line break produces no forged line of its own.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
}

}  // namespace
}  // namespace vorn::app
