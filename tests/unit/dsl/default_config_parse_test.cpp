// The built-in default configuration read by the whole rule set.
#include <gtest/gtest.h>

#include "core/embedded.h"
#include "unit/dsl/parse_helpers.h"

namespace vorn::dsl::test {
namespace {

// Fixture that reads the embedded main.vorn into a new Registry before each test, so every TEST_F
// below parses the text again and checks its own registry and captured output.
class DefaultConfiguration : public testing::Test {
 protected:
  void SetUp() override {
    auto text = FindEmbedded(default_config::Files(), "main.vorn");
    // A fatal failure in SetUp stops it, and gtest then skips the test body, so no test runs
    // against a registry that was never filled.
    ASSERT_TRUE(text.has_value());
    parsed_ = ParseInto(registry_, std::string(*text));
  }
  Registry registry_;
  Parsed parsed_;
};

TEST_F(DefaultConfiguration, ParsesWithoutErrorsOrWarnings) {
  EXPECT_TRUE(parsed_.errors.empty()) << parsed_.errors.front();
  EXPECT_EQ(Count(parsed_.out, "PARSER WARN"), 0);
  const std::pair<const char*, size_t> counts[] = {
      {"COLLECTION", 7}, {"DOCUMENT", 10}, {"REG_NAKOP", 2}, {"ACC_JOURNAL", 1}, {"PLAN_SCHETOV", 1}, {"REPORT", 10},
  };
  // Each type is checked on its own, and the streamed type name shows which count failed.
  for (const auto& [type, count] : counts) EXPECT_EQ(registry_.GetAllByType(type).size(), count) << type;
  EXPECT_EQ(Count(parsed_.out, "[CHART PARSER] [УСПЕХ]"), 10);
}

TEST_F(DefaultConfiguration, PaymentsKeepTheirPostingRuleAfterAConditionalHandler) {
  for (const char* name : {"ИсходящаяОплата", "ВходящаяОплата"}) {
    auto [document, found] = registry_.Get(name);
    ASSERT_TRUE(found) << name;
    EXPECT_EQ(document.Movements.size(), 1u) << name;
    // The flag is ORed over the actions of all rules, so one ЕСЛИ anywhere is enough; together
    // with the single movement above, this shows the conditional handler and the posting rule both
    // survive parsing.
    bool has_condition = false;
    for (const LogicRule& rule : document.Rules)
      for (const LogicAction& action : rule.Actions) has_condition |= action.Type == "ЕСЛИ";
    EXPECT_TRUE(has_condition) << name;
  }
}

TEST_F(DefaultConfiguration, ChangeHandlersCarryTheFullTrigger) {
  auto [document, found] = registry_.Get("ПриходнаяНакладная");
  ASSERT_TRUE(found);
  std::vector<std::string> triggers;
  // Only ПРИ_ИЗМЕНЕНИИ rules are collected, and their triggers must keep the table-part prefix:
  // "Товары.Количество" passes, a bare "Количество" would not.
  for (const LogicRule& rule : document.Rules)
    if (rule.Event == "ПРИ_ИЗМЕНЕНИИ") triggers.push_back(rule.Trigger);
  EXPECT_NE(std::find(triggers.begin(), triggers.end(), "Товары.Количество"), triggers.end());
  EXPECT_NE(std::find(triggers.begin(), triggers.end(), "Услуги.Количество"), triggers.end());
}

}  // namespace
}  // namespace vorn::dsl::test
