// Event handlers (ЛОГИКА / ПРИ) of collections and documents.
#include <gtest/gtest.h>

#include "unit/dsl/parse_helpers.h"
#include "unit/dsl/rule_render.h"

namespace vorn::dsl::test {
namespace {

// Parses the whole text into a throwaway registry and returns the object with the given name. A
// missing object records a failure, but the value from Get is still returned.
ObjectMetadata ParseObject(const std::string& text, const std::string& name, Parsed* parsed = nullptr) {
  Registry registry;
  Parsed result = ParseInto(registry, text);
  if (parsed) *parsed = result;
  auto [object, found] = registry.Get(name);
  EXPECT_TRUE(found) << text;
  return object;
}

struct HandlerCase {
  const char* header;  // the ПРИ line
  const char* event;
  const char* trigger;
};

// Each case puts the ПРИ line in a collection's ЛОГИКА block with the same one-statement body; the
// three КОНЕЦ close the handler, ЛОГИКА and the collection. Some events keep a Russian name joined
// by an underscore, while others map to ON_ names. ПРИ ВЫБОРЕ still makes a rule, but with an
// empty event. Only ИЗМЕНЕНИИ takes a trigger, written as a name or dotted path in any case; a
// keyword is dropped without entering the body.
TEST(LogicRules, EventWordsAndTriggers) {
  const HandlerCase cases[] = {
      {"ПРИ ИЗМЕНЕНИИ Строки.Количество", "ПРИ_ИЗМЕНЕНИИ", "Строки.Количество"},
      {"при изменении Цена", "ПРИ_ИЗМЕНЕНИИ", "Цена"},
      {"ПРИ ИЗМЕНЕНИИ Сумма", "ПРИ_ИЗМЕНЕНИИ", ""},  // a keyword is no field name
      {"ПРИ ИЗМЕНЕНИИ", "ПРИ_ИЗМЕНЕНИИ", ""},
      {"ПРИ СОХРАНЕНИИ", "ПРИ_СОХРАНЕНИИ", ""},
      {"ПРИ ПРОВЕДЕНИИ", "ПРИ_ПРОВЕДЕНИИ", ""},
      {"ПРИ ОТМЕНЕ", "ПРИ_ОТМЕНЕ", ""},
      {"ПРИ СОЗДАНИИ", "ON_CREATE", ""},
      {"ПРИ ОТКРЫТИИ", "ON_OPEN", ""},
      {"ПРИ ВВОДЕ", "ON_INPUT", ""},
      {"ПРИ ЗАКРЫТИИ", "ON_CLOSE", ""},
      {"ПРИ УДАЛЕНИИ", "ON_DELETE", ""},
      {"ПРИ ВЫБОРЕ", "", ""},
  };
  for (const HandlerCase& c : cases) {
    ObjectMetadata object = ParseObject(
        std::string("КОЛЛЕКЦИЯ Товары\nЛОГИКА\n") + c.header + "\n    ВЫВЕСТИ 1\nКОНЕЦ\nКОНЕЦ\nКОНЕЦ\n", "Товары");
    ASSERT_EQ(object.Rules.size(), 1u) << c.header;
    EXPECT_EQ(object.Rules[0].Event, c.event) << c.header;
    EXPECT_EQ(object.Rules[0].Trigger, c.trigger) << c.header;
    EXPECT_EQ(RenderStatements(object.Rules[0].Actions), "ВЫВЕСТИ(;;1)") << c.header;
  }
}

// ЗАПОЛНИТЬ renders in the same ВЫЧИСЛИТЬ form as a computation. The ЕСЛИ condition renders token
// by token, so the dot gets spaces and '' becomes "". The branch body sits in braces.
TEST(LogicRules, HandlersOfADocumentKeepTheirOrderAndBodies) {
  ObjectMetadata document = ParseObject(
      "ДОКУМЕНТ Заказ\n"
      "    ТАБЛИЧНАЯЧАСТЬ Строки\n"
      "        КОЛОНКА Цена ЧИСЛО\n"
      "    КОНЕЦ\n"
      "    ЛОГИКА\n"
      "        ПРИ ИЗМЕНЕНИИ Строки.Количество\n"
      "            ВЫЧИСЛИТЬ Строки.Сумма = Строки.Цена * Строки.Количество\n"
      "        КОНЕЦ\n"
      "        ПРИ СОЗДАНИИ\n"
      "            ЗАПОЛНИТЬ data.Склад = Константы.ОсновнойСклад\n"
      "            ЕСЛИ data.Основание != '' ТО\n"
      "                ВЫЧИСЛИТЬ data.Сумма = НАЙТИ(data.Основание).Сумма\n"
      "            КОНЕЦ\n"
      "            ВЫВЕСТИ 'создан'\n"
      "        КОНЕЦ\n"
      "    КОНЕЦ\n"
      "    ДВИЖЕНИЕ Остатки ПРИХОД ПОЛЯ Товар=Строки.Товар\n"
      "КОНЕЦ\n",
      "Заказ");
  ASSERT_EQ(document.Rules.size(), 2u);
  EXPECT_EQ(RenderStatements(document.Rules[0].Actions), "ВЫЧИСЛИТЬ(Строки.Сумма;Строки.Цена * Строки.Количество;)");
  EXPECT_EQ(document.Rules[1].Event, "ON_CREATE");
  EXPECT_EQ(RenderStatements(document.Rules[1].Actions),
            "ВЫЧИСЛИТЬ(data.Склад;Константы.ОсновнойСклад;) "
            "ЕСЛИ(null;data . Основание != \"\";{ВЫЧИСЛИТЬ(data.Сумма;НАЙТИ ( data.Основание ).Сумма;)}) "
            "ВЫВЕСТИ(;;\"создан\")");
  // The ЕСЛИ's КОНЕЦ ends neither the handler nor the document.
  ASSERT_EQ(document.Movements.size(), 1u);
  EXPECT_EQ(document.Movements[0].TablePart, "Строки");
}

// The line below ПРИ ИЗМЕНЕНИИ starts a new line, so it is not taken as a trigger and stays in the
// body.
TEST(LogicRules, EmptyTriggerLeavesTheNextLinesAsTheBody) {
  ObjectMetadata object =
      ParseObject("КОЛЛЕКЦИЯ Т\nЛОГИКА\nПРИ ИЗМЕНЕНИИ\nВЫЧИСЛИТЬ a = 1\nКОНЕЦ\nКОНЕЦ\nКОНЕЦ\n", "Т");
  ASSERT_EQ(object.Rules.size(), 1u);
  EXPECT_EQ(object.Rules[0].Trigger, "");
  EXPECT_EQ(RenderStatements(object.Rules[0].Actions), "ВЫЧИСЛИТЬ(a;1;)");
}

// Stray words in the ЛОГИКА block and an unknown statement inside a handler are skipped with
// neither error nor warning. Only ВЫВЕСТИ reaches the actions.
TEST(LogicRules, WordsOutsideHandlersAreSkipped) {
  Parsed parsed;
  ObjectMetadata object = ParseObject(
      "КОЛЛЕКЦИЯ Т\nЛОГИКА\n  лишнее слово\n  ПРИ СОХРАНЕНИИ\n    непонятно 5\n    ВЫВЕСТИ 1\n  КОНЕЦ\nКОНЕЦ\nКОНЕЦ\n"
      "КОЛЛЕКЦИЯ После\nКОНЕЦ\n",
      "Т", &parsed);
  ASSERT_EQ(object.Rules.size(), 1u);
  EXPECT_EQ(RenderStatements(object.Rules[0].Actions), "ВЫВЕСТИ(;;1)");
  EXPECT_TRUE(parsed.errors.empty());
  EXPECT_EQ(Count(parsed.out, "PARSER WARN"), 0);
}

// A ДВИЖЕНИЕ statement inside a handler takes its TablePart from the owning document's table part
// named in the mappings. It stays among the handler's actions, so the document's own Movements
// list remains empty.
TEST(LogicRules, MovementStatementsRecogniseTheTablePartOfTheOwner) {
  Parsed parsed;
  ObjectMetadata document = ParseObject(
      "ДОКУМЕНТ Реализация\n"
      "ТАБЛИЧНАЯЧАСТЬ Товары\nКОЛОНКА Товар ВЫБОР Номенклатура\nКОНЕЦ\n"
      "ЛОГИКА\nПРИ ПРОВЕДЕНИИ\n"
      "ДВИЖЕНИЕ Остатки РАСХОД ПОЛЯ Склад=Склад, Товар=Товары.Товар\n"
      "ЕСЛИ data.Склад != '' ТО\n"
      "ДВИЖЕНИЕ Резервы РАСХОД ПОЛЯ Товар=Товары.Товар\n"
      "КОНЕЦ\n"
      "КОНЕЦ\nКОНЕЦ\nКОНЕЦ\n",
      "Реализация", &parsed);
  ASSERT_EQ(document.Rules.size(), 1u);
  const auto& actions = document.Rules[0].Actions;
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].Type, "ДВИЖЕНИЕ");
  EXPECT_EQ(actions[0].Movement.JournalName, "Остатки");
  EXPECT_EQ(actions[0].Movement.Type, "РАСХОД");
  EXPECT_EQ(actions[0].Movement.TablePart, "Товары");
  EXPECT_EQ(*actions[0].Movement.Mappings,
            (std::map<std::string, std::string>{{"Склад", "Склад"}, {"Товар", "Товары.Товар"}}));
  // Inside a branch of the handler the owner is still known.
  auto nested = ActionsFromJson(actions[1].Literal);
  ASSERT_TRUE(nested.has_value());
  ASSERT_EQ(nested->size(), 1u);
  EXPECT_EQ((*nested)[0].Movement.TablePart, "Товары");
  EXPECT_NE(parsed.out.find("PARSER OK\x1b[0m] Логическое движение по Остатки: Тип=РАСХОД, ТЧ=Товары, "
                            "Маппинги=map[Склад:Склад Товар:Товары.Товар]\n"),
            std::string::npos);
  EXPECT_TRUE(document.Movements.empty());
}

// A procedure's body becomes its first rule. Having no table parts, the procedure gives
// Товары.Товар no TablePart. at(0) throws if no rule was made, and the test then fails.
TEST(LogicRules, MovementStatementOfAProcedureHasNoTablePart) {
  Registry registry;
  Parsed parsed = ParseInto(registry, "ПРОЦЕДУРА П\nДВИЖЕНИЕ Остатки ПРИХОД ПОЛЯ Товар=Товары.Товар\nКОНЕЦ\n");
  auto actions = registry.Get("П").first.Rules.at(0).Actions;
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].Movement.TablePart, "");
  EXPECT_EQ(actions[0].Movement.Type, "ПРИХОД");
}

}  // namespace
}  // namespace vorn::dsl::test
