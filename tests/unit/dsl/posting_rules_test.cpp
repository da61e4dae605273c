// Posting rules (ДВИЖЕНИЕ) of documents.
#include <gtest/gtest.h>

#include "unit/dsl/parse_helpers.h"

namespace vorn::dsl::test {
namespace {

using Mappings = std::map<std::string, std::string>;

// A table row holds the ДВИЖЕНИЕ text and the movement fields it must produce. An empty string
// expects that field to stay empty, and mappings is compared whole against the stored map.
struct PostingCase {
  const char* rule;  // the ДВИЖЕНИЕ line(s) inside a document with the table part «Строки»
  const char* journal;
  const char* type;
  const char* debit;
  const char* credit;
  const char* table_part;
  Mappings mappings;
};

TEST(PostingRules, ReadKindAccountsTablePartAndMappings) {
  // Besides the plain register case, the rows expect ДЕБЕТ/КРЕДИТ to set the type ПРОВОДКА, and a
  // lower-case kind to come back upper-cased without a ПОЛЯ word. A repeated key keeps its last
  // value (Сумма=Итог), while TablePart stays «Строки» from the overwritten value. A mapping value
  // stops at its line end.
  const PostingCase cases[] = {
      {"ДВИЖЕНИЕ ОстаткиНаСкладах РАСХОД ПОЛЯ Склад=Склад, Товар=Строки.Товар, Количество=Строки.Количество",
       "ОстаткиНаСкладах",
       "РАСХОД",
       "",
       "",
       "Строки",
       {{"Склад", "Склад"}, {"Товар", "Строки.Товар"}, {"Количество", "Строки.Количество"}}},
      {"ДВИЖЕНИЕ Проводки ДЕБЕТ 60 КРЕДИТ 51 ПОЛЯ Сумма=Сумма, СубконтоДт1=Поставщик",
       "Проводки",
       "ПРОВОДКА",
       "60",
       "51",
       "",
       {{"Сумма", "Сумма"}, {"СубконтоДт1", "Поставщик"}}},
      {"ДВИЖЕНИЕ Р приход Товар = Прочее.Товар, Описание = 'Итого: ' + Сумма",
       "Р",
       "ПРИХОД",
       "",
       "",
       "",
       {{"Товар", "Прочее.Товар"}, {"Описание", "\"Итого: \"+Сумма"}}},
      {"ДВИЖЕНИЕ Р ДЕБЕТ 41 ПОЛЯ Сумма=Строки.Сумма, Сумма=Итог",
       "Р",
       "ПРОВОДКА",
       "41",
       "",
       "Строки",
       {{"Сумма", "Итог"}}},
      // Without mappings the first token of the next line becomes a key.
      {"ДВИЖЕНИЕ Р ПРИХОД\nКНОПКА 'Записать'", "Р", "ПРИХОД", "", "", "", {{"КНОПКА", ""}}},
      // A mapping value ends with its line.
      {"ДВИЖЕНИЕ Р ПОЛЯ Сумма = Строки.Цена *\nСтроки.Количество",
       "Р",
       "",
       "",
       "",
       "Строки",
       {{"Сумма", "Строки.Цена*"}}},
  };
  for (const PostingCase& c : cases) {
    Registry registry;
    Parsed parsed = ParseInto(registry, std::string("ДОКУМЕНТ Накладная\nТАБЛИЧНАЯЧАСТЬ Строки\nКОЛОНКА Товар "
                                                    "СТРОКА\nКОНЕЦ\n") +
                                            c.rule + "\nКОНЕЦ\n");
    auto [document, found] = registry.Get("Накладная");
    ASSERT_TRUE(found) << c.rule;
    ASSERT_EQ(document.Movements.size(), 1u) << c.rule;
    const MovementMetadata& m = document.Movements[0];
    EXPECT_EQ(m.JournalName, c.journal) << c.rule;
    EXPECT_EQ(m.Type, c.type) << c.rule;
    EXPECT_EQ(m.DebitAccount, c.debit) << c.rule;
    EXPECT_EQ(m.CreditAccount, c.credit) << c.rule;
    EXPECT_EQ(m.TablePart, c.table_part) << c.rule;
    // Mappings is optional, yet every row expects it present, even where the only key read is the
    // stray КНОПКА with an empty value.
    ASSERT_TRUE(m.Mappings.has_value());
    EXPECT_EQ(*m.Mappings, c.mappings) << c.rule;
    // Errors are checked for every row, so a row that yields the right fields but also records an
    // error still fails.
    EXPECT_TRUE(parsed.errors.empty()) << c.rule;
  }
}

TEST(PostingRules, PrintsEachRuleWithItsMappings) {
  Registry registry;
  Parsed parsed = ParseInto(registry,
                            "ДОКУМЕНТ Накладная\nТАБЛИЧНАЯЧАСТЬ Строки\nКОНЕЦ\n"
                            "ДВИЖЕНИЕ Остатки РАСХОД ПОЛЯ Товар=Строки.Товар, Склад=Склад\nКОНЕЦ\n");
  // The expected log prints the mappings sorted by key: Склад comes before Товар, the reverse of
  // the source. The search text starts at the colour reset code so that the level tag is matched
  // too.
  EXPECT_NE(parsed.out.find("PARSER OK\x1b[0m] [Накладная] Движение по Остатки: Тип=РАСХОД, ТЧ=Строки, "
                            "Маппинги=map[Склад:Склад Товар:Строки.Товар]\n"),
            std::string::npos)
      << parsed.out;
}

TEST(PostingRules, TablePartMustBeDeclaredBeforeTheRule) {
  Registry registry;
  ParseInto(registry, "ДОКУМЕНТ Н\nДВИЖЕНИЕ Р ПОЛЯ Товар=Строки.Товар\nТАБЛИЧНАЯЧАСТЬ Строки\nКОНЕЦ\nКОНЕЦ\n");
  // Declared after the rule, «Строки» is not yet known, so the expectation is an empty TablePart.
  // at(0) fails the test by throwing if no movement was stored.
  EXPECT_EQ(registry.Get("Н").first.Movements.at(0).TablePart, "");
}

TEST(PostingRules, MissingRegisterNameRecordsAnErrorAndAddsNothing) {
  Registry registry;
  Parsed parsed = ParseInto(registry, "ДОКУМЕНТ Н\nДВИЖЕНИЕ 'Остатки' ПРИХОД\nКОНЕЦ\n");
  // The quoted register name is refused with one line-numbered error, and no partial movement is
  // expected to be kept.
  EXPECT_EQ(parsed.errors, std::vector<std::string>{"строка 2: ожидался токен 4, получен 5 (Остатки)"});
  EXPECT_TRUE(registry.Get("Н").first.Movements.empty());
}

}  // namespace
}  // namespace vorn::dsl::test
