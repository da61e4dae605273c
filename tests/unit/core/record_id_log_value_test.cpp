/*
 * Checks that ReadRecordID accepts only whole non-negative numbers, given as JSON numbers or plain
 * digit strings, reads null, empty text and "<nil>" as zero, and refuses everything else with a
 * message of a fixed prefix. It also checks that LogValue escapes control characters, so a logged
 * value can neither start a new line nor carry terminal colour codes, while other text, Cyrillic
 * and guillemets included, passes through unchanged.
 */
#include <gtest/gtest.h>

#include "core/json.h"
#include "core/log_value.h"
#include "core/record_id.h"

namespace vorn {
namespace {

TEST(RecordID, WholePositiveNumbersOnly) {
  struct Case {
    const char* json;
    int64_t id;  // -1: refused
  } cases[] = {
      {"3", 3},        {"\"3\"", 3},     {"null", 0},        {"\"\"", 0},       {"\"0\"", 0},
      {"0", 0},        {"\"<nil>\"", 0}, {"3.5", -1},        {"2.999", -1},     {"3.0", 3},
      {"\"3.5\"", -1}, {"\"3abc\"", -1}, {"\" 3\"", -1},     {"\"3 \"", -1},    {"\"+3\"", -1},
      {"-3", -1},      {"\"-3\"", -1},   {"\"03\"", -1},     {"1e0", 1},       {"true", -1},
      {"[3]", -1},     {"1e300", -1},    {"3.0000000001", -1},     {"{}", -1},       {"\"9223372036854775808\"", -1}, {"\"123456789012345678\"", 123456789012345678},
  };
  for (const auto& c : cases) {
    auto value = ParseJson(c.json);
    ASSERT_TRUE(value) << c.json;
    auto id = ReadRecordID(*value);
    if (c.id < 0) {
      ASSERT_FALSE(id) << c.json;
      EXPECT_TRUE(id.error().message.starts_with("Некорректный идентификатор записи: «")) << id.error().message;
    } else {
      ASSERT_TRUE(id) << c.json << " " << id.error().message;
      EXPECT_EQ(*id, c.id) << c.json;
    }
  }
}

TEST(LogValue, ControlCharactersCannotForgeOrRecolourALine) {
  EXPECT_EQ(LogValue("admin'\n[AUTH] Успех: Пароль для 'admin' совпал!"),
            "admin'\\n[AUTH] Успех: Пароль для 'admin' совпал!");
  // The explicit length of 11 keeps the bytes up to DEL, and the NUL is appended separately
  // because the literal would end at it; each control byte comes back as a backslash escape.
  EXPECT_EQ(LogValue(std::string("a\r\tb\x1b[31mc\x7f", 11) + std::string(1, '\0')), "a\\r\\tb\\x1b[31mc\\x7f\\x00");
  EXPECT_EQ(LogValue("Иванов «ООО»"), "Иванов «ООО»");
}

}  // namespace
}  // namespace vorn
