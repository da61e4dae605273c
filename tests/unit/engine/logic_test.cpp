/*
 * Tests ExecuteLogic, which runs, in order, every rule of an object whose event matches the one
 * given, against the caller's record, and which also applies built-in save checks. The checks
 * shown are kopeck rounding of table parts and a positive amount for payments. An unsupported
 * statement is collected and the run goes on, while a raised error stops the whole run and is
 * logged to stdout with the statement that failed. The optional fourth argument names the acting
 * user, whose role is looked up in the registry.
 */
#include "engine/logic.h"

#include <gmock/gmock.h>

#include "logic_fixture.h"

namespace vorn::test {
namespace {

using ::testing::HasSubstr;

class ExecuteLogicTest : public LogicTest {
 protected:
  // A document named Накладная; with no rules it still gets the save checks on its table parts.
  static ObjectMetadata Document(std::vector<LogicRule> rules, std::vector<TablePartMetadata> parts = {}) {
    ObjectMetadata object;
    object.Name = "Накладная";
    object.Type = object_type::kDocument;
    object.Rules = std::move(rules);
    object.TableParts = std::move(parts);
    return object;
  }
  static TablePartMetadata Part(std::string name, std::vector<std::string> columns) {
    TablePartMetadata part;
    part.Name = std::move(name);
    // Every column is numeric, whatever its name.
    for (auto& column : columns) part.Columns.push_back(Field(column, data_type::kNumber));
    return part;
  }
  // The quantity column's name can be changed, so the check can be tried with a column such as
  // НормоЧасы.
  static Record Row(Value price, Value quantity, Value amount, const char* quantity_column = "Количество") {
    return Record{{"Цена", std::move(price)}, {quantity_column, std::move(quantity)}, {"Сумма", std::move(amount)}};
  }
};

TEST_F(ExecuteLogicTest, RunsTheRulesOfTheEventOnTheCallersRecord) {
  Value data(Record{{"Цена", Value(3.0)}});
  auto object = Document({Rule("ПРИ_СОХРАНЕНИИ", {Calc("data.Сумма", "data.Цена * 2")}),
                          Rule("ПРИ_ПРОВЕДЕНИИ", {Calc("data.Сумма", "0")})});
  // The rule for another event does not run: Сумма ends as 3 × 2 = 6, not 0.
  ASSERT_TRUE(ExecuteLogic("ПРИ_СОХРАНЕНИИ", data, object, {"ivanov"}));
  EXPECT_EQ(Get(data.AsRecord(), "Сумма"), Value(6.0));
  // An event without any rule succeeds and leaves the record as it is.
  EXPECT_TRUE(ExecuteLogic("ПРИ_ОТМЕНЕ", data, object));  // no rule for the event
}

TEST_F(ExecuteLogicTest, UnsupportedStatementsAreCollectedAndTheOthersStillRun) {
  Value data(Record{});
  auto object = Document({Rule("ПРИ_ПРОВЕДЕНИИ", {Statement("НЕВЕДОМО"), Calc("data.a", "1"), Break()})});
  auto done = ExecuteLogic("ПРИ_ПРОВЕДЕНИИ", data, object);
  ASSERT_FALSE(done);
  // Both unsupported statements are joined into one error, separated by a space, and the Calc
  // between them still writes data.a.
  EXPECT_EQ(done.error().message,
            "обнаружены ошибки выполнения: [Оператор НЕВЕДОМО не поддерживается Оператор BREAK не поддерживается]");
  EXPECT_EQ(Get(data.AsRecord(), "a"), Value(1.0));
}

TEST_F(ExecuteLogicTest, AFailingStatementStopsTheRunWithItsOwnError) {
  Value data(Record{});
  auto object = Document({Rule("ПРИ_ПРОВЕДЕНИИ", {Statement("НЕВЕДОМО"), Raise("'Склад не указан'"), Calc("data.a", "1")}),
                          Rule("ПРИ_ПРОВЕДЕНИИ", {Calc("data.b", "1")})});
  ::testing::internal::CaptureStdout();
  auto done = ExecuteLogic("ПРИ_ПРОВЕДЕНИИ", data, object);
  std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_FALSE(done);
  // The raised text becomes the error as is, without the collected-errors wrapper, and neither the
  // Calc after it nor the second rule runs, so the record stays empty.
  EXPECT_EQ(done.error().message, "Склад не указан");
  EXPECT_TRUE(data.AsRecord().empty());
  // The log line contains a terminal colour reset and the statement's fields, with the expression
  // shown as written, quotes included.
  EXPECT_THAT(out, HasSubstr("LOGIC ERROR\x1b[0m] Ошибка при выполнении ОШИБКА: Склад не указан"));
  EXPECT_THAT(out, HasSubstr("=> [AST] ОПЕРАТОР: ОШИБКА | ЦЕЛЬ: '' | ВЫРАЖЕНИЕ: ''Склад не указан''"));
}

TEST_F(ExecuteLogicTest, AReturnEndsOnlyItsOwnRule) {
  Value data(Record{});
  auto object = Document({Rule("ПРИ_СОХРАНЕНИИ", {If("1", {Return("1")}), Calc("data.a", "1")}),
                          Rule("ПРИ_СОХРАНЕНИИ", {Calc("data.b", "1"), Calc("data.c", "1")})});
  // The Return inside the If ends the first rule before its Calc, yet the second rule still runs
  // and writes b and c.
  ASSERT_TRUE(ExecuteLogic("ПРИ_СОХРАНЕНИИ", data, object));
  EXPECT_EQ(data.AsRecord(), (Record{{"b", Value(1.0)}, {"c", Value(1.0)}}));
}

TEST_F(ExecuteLogicTest, AFailureUnwindingOutOfAStatementIsCaught) {
  Value data(Record{{"rows", Value(ValueList{Value(1.0)})}});
  // The loop requires _break to be boolean, so setting it to a text makes the run fail with a
  // message prefixed as a critical fault in the procedure.
  auto object = Document({Rule("ПРИ_СОХРАНЕНИИ", {Calc("_break", "'да'"), Loop("data.rows", "x", {Calc("y", "1")})})});
  auto done = ExecuteLogic("ПРИ_СОХРАНЕНИИ", data, object);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message,
            "критический сбой в процедуре: переменная '_break' должна быть логической, а содержит 'да'");
}

TEST_F(ExecuteLogicTest, TheActingUserDefaultsToSystemWithTheAdminRole) {
  std::vector<std::string> seen;
  // The operator records the user and role that each run sees.
  GlobalRegistry().RegisterOperator("КТО", [&](Context& context, const LogicAction&) -> Status {
    seen.push_back(context.User + "/" + context.Role);
    return Ok();
  });
  UserMetadata user;
  user.Login = "petrov";
  user.Role = "Кладовщик";
  GlobalRegistry().AddUser(user);
  auto object = Document({Rule("ПРИ_ОТМЕНЕ", {Statement("КТО")})});
  ASSERT_TRUE(ExecuteLogic("ПРИ_ОТМЕНЕ", Value(), object));
  ASSERT_TRUE(ExecuteLogic("ПРИ_ОТМЕНЕ", Value(), object, {""}));
  ASSERT_TRUE(ExecuteLogic("ПРИ_ОТМЕНЕ", Value(), object, {"petrov", "ignored"}));
  ASSERT_TRUE(ExecuteLogic("ПРИ_ОТМЕНЕ", Value(), object, {"guest"}));
  // No user, or an empty login, runs as system/admin; a registered login takes its role from the
  // registry and the second field is ignored; an unknown login keeps the admin role.
  EXPECT_EQ(seen, (std::vector<std::string>{"system/admin", "system/admin", "petrov/Кладовщик", "guest/admin"}));
}

// --- the save checks ------------------------------------------------------------------

TEST_F(ExecuteLogicTest, KopeckCheckRoundsAndMovesTheDifferenceToTheLastRow) {
  // With no rules at all, the save event still rounds the table part: the price 10.125 becomes
  // 10.13, and 10.13 × 3 = 30.39 replaces the stored 30.38, logged as a correction of 30.38 −
  // 30.39 = −0.01.
  auto object = Document({}, {Part("Товары", {"Цена", "Количество", "Сумма"})});
  Value data(Record{{"Товары", Rows({Row(Value(10.125), Value(3.0), Value(30.38))})}});
  ::testing::internal::CaptureStdout();
  ASSERT_TRUE(ExecuteLogic("ПРИ_СОХРАНЕНИИ", data, object));
  std::string out = ::testing::internal::GetCapturedStdout();
  const Record& row = Get(data.AsRecord(), "Товары").AsList()[0].AsRecord();
  EXPECT_EQ(Get(row, "Цена"), Value(10.13));
  EXPECT_EQ(Get(row, "Количество"), Value(3.0));
  EXPECT_EQ(Get(row, "Сумма"), Value(30.39));
  EXPECT_THAT(out, HasSubstr("[Engine] Метод 'на последнюю строку': скорректировано -0.01 ₽ в ТЧ 'Товары' (было 30.38, "
                             "стало 30.39)\n"));
}

TEST_F(ExecuteLogicTest, KopeckCheckCases) {
  struct Case {
    const char* name;
    std::vector<std::string> columns;
    Value rows;
    const char* error;                // empty when the save passes
    std::vector<double> amounts;      // the rows' amounts afterwards
  };
  // Texts with decimal commas are parsed and an unparsable price gives an amount of 0; two rows of
  // 0.33 × 3 = 0.99 total 1.98 against the stored 2.00, so the 0.02 difference comes off the last
  // row, giving 0.98; 100 × 1.5 = 150 replaces 150.02; a difference of 0.06 over two rows is
  // refused; without a quantity column the amount is left as it is.
  const Case cases[] = {
      {"decimal commas and texts", {"Цена", "Количество", "Сумма"},
       Rows({Row(Value("1,5"), Value("2"), Value("3")), Row(Value("abc"), Value(1.0), Value(""))}), "", {3, 0}},
      {"correction on the last of two rows", {"Цена", "Количество", "Сумма"},
       Rows({Row(Value(0.333), Value(3.0), Value(1.0)), Row(Value(0.333), Value(3.0), Value(1.0))}), "", {1, 0.98}},
      {"hours as quantity", {"Цена", "НормоЧасы", "Сумма"},
       Rows({Row(Value(100.0), Value(1.5), Value(150.02), "НормоЧасы")}), "", {150}},
      {"difference too large", {"Цена", "Количество", "Сумма"},
       Rows({Row(Value(10.0), Value(1.0), Value(10.03)), Row(Value(10.0), Value(1.0), Value(10.03))}),
       "Ошибка округления: невязка 0.06 ₽ в таблице 'Товары'. Проверьте цены и количество.", {}},
      {"no quantity column", {"Цена", "Сумма"}, Rows({Row(Value(10.125), Value(3.0), Value(1.0))}), "", {1}},
  };
  for (const auto& c : cases) {
    auto object = Document({}, {Part("Товары", c.columns)});
    Value data(Record{{"Товары", c.rows}});
    auto done = ExecuteLogic("ПЕРЕД_СОХРАНЕНИЕМ", data, object);
    // An empty error text means the save must pass.
    if (*c.error) {
      ASSERT_FALSE(done) << c.name;
      EXPECT_EQ(done.error().message, c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(done) << c.name << ": " << done.error().message;
    const ValueList& rows = Get(data.AsRecord(), "Товары").AsList();
    ASSERT_EQ(rows.size(), c.amounts.size()) << c.name;
    for (size_t i = 0; i < rows.size(); ++i)
      EXPECT_EQ(ToText(Get(rows[i].AsRecord(), "Сумма")), ToText(Value(c.amounts[i]))) << c.name << " row " << i;
  }
}

TEST_F(ExecuteLogicTest, KopeckCheckKeepsOnlyRecordRows) {
  auto object = Document({}, {Part("Товары", {"Цена", "Количество", "Сумма"})});
  // The text element in the table part is not a record.
  Value data(Record{{"Товары", Value(ValueList{Value(Row(Value(2.0), Value(1.0), Value(2.0))), Value("мусор")})}});
  ASSERT_TRUE(ExecuteLogic("ПРИ_СОХРАНЕНИИ", data, object));
  const ValueList& rows = Get(data.AsRecord(), "Товары").AsList();
  ASSERT_EQ(rows.size(), 1u);
  // The text element is dropped, and the list is then marked as a list of records.
  EXPECT_TRUE(rows.of_records);
}

TEST_F(ExecuteLogicTest, PaymentMustBePositive) {
  ObjectMetadata payment;
  payment.Name = "ОплатаОтКлиента";
  payment.Type = object_type::kDocument;
  // Zero and a negative decimal-comma text fail; a text that is not a number, a positive amount
  // and a missing amount all pass.
  const std::pair<Value, bool> cases[] = {
      {Value(0.0), false}, {Value("-1,5"), false}, {Value("abc"), true}, {Value(5.0), true}, {Value(), true},
  };
  for (const auto& [amount, passes] : cases) {
    Value data(Record{{"Сумма", amount}});
    // The payment object has no rules, so only the built-in check keyed to its name can fail the
    // save.
    auto done = ExecuteLogic("ПРИ_СОХРАНЕНИИ", data, payment);
    EXPECT_EQ(done.has_value(), passes) << ToText(amount);
    if (!passes) {
      EXPECT_EQ(done.error().message, "Сумма оплаты должна быть строго больше нуля!");
    }
  }
  Value data(Record{{"Сумма", Value(0.0)}});
  EXPECT_TRUE(ExecuteLogic("ПРИ_ПРОВЕДЕНИИ", data, payment));  // only the save events check
}

}  // namespace
}  // namespace vorn::test
