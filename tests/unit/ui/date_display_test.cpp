/*
 * Checks the date helpers against fixed strings. formatDateForUI turns the stored date and
 * date-time forms into day.month.year hours:minutes and returns any other value as its plain text.
 * StoredDateForDisplay accepts only the record forms and gives nullopt for the rest. DisplayNow is
 * matched only by its shape, since its value moves with the clock.
 */
#include "ui/date_display.h"

#include <regex>

#include <gtest/gtest.h>

namespace vorn {
namespace {

// Each case pairs a value with the exact text shown. Impossible calendar values such as 30
// February, month 13 and hour 25 must come back unchanged, not rolled over.
TEST(DateDisplay, StoredDatesForUI) {
  struct Case {
    Value value;
    std::string shown;
  } cases[] = {
      {Value(), ""},
      {Value("2025-03-05"), "05.03.2025 00:00"},
      {Value("2025-03-05 14:07:09"), "05.03.2025 14:07"},
      {Value("2025-03-05 14:07:09.125"), "05.03.2025 14:07"},
      {Value("2025-03-05 14:07"), "05.03.2025 14:07"},
      {Value("2025-03-05T14:07:09Z"), "05.03.2025 14:07"},
      {Value("2025-03-05T14:07:09+03:00"), "05.03.2025 14:07"},
      {Value("2025-03-05T14:07:09-05:30"), "05.03.2025 14:07"},
      {Value("2024-02-29"), "29.02.2024 00:00"},
      // Not one of the stored forms: shown as it is.
      {Value("2025-02-30"), "2025-02-30"},
      {Value("2025-13-05"), "2025-13-05"},
      {Value("2025-03-05 25:00"), "2025-03-05 25:00"},
      {Value("2025-03-05T14:07"), "2025-03-05T14:07"},
      {Value("2025-03-05 14:07:09 +0300 MSK"), "2025-03-05 14:07:09 +0300 MSK"},
      {Value("05.03.2025 14:07"), "05.03.2025 14:07"},
      {Value("2025/03/05"), "2025/03/05"},
      {Value("текст"), "текст"},
      {Value(int64_t{20250305}), "20250305"},
  };
  for (const auto& c : cases) EXPECT_EQ(formatDateForUI(c.value), c.shown) << ToText(c.value);
}

TEST(DateDisplay, StoredFormsOnlyForRecordValues) {
  EXPECT_EQ(StoredDateForDisplay("2025-03-05 14:07:09"), "05.03.2025 14:07");
  EXPECT_EQ(StoredDateForDisplay("2025-03-05"), "05.03.2025 00:00");
  // The ISO form with T and a zone, which formatDateForUI accepts above, is not a record form
  // here.
  EXPECT_EQ(StoredDateForDisplay("2025-03-05T14:07:09Z"), std::nullopt);
  EXPECT_EQ(StoredDateForDisplay("20250305xx"), std::nullopt);
}

TEST(DateDisplay, NowInDisplayForm) {
  EXPECT_TRUE(std::regex_match(DisplayNow(), std::regex(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d)"))) << DisplayNow();
}

}  // namespace
}  // namespace vorn
