// Statements of configured logic, read inside a procedure body.
#include <gtest/gtest.h>

#include "unit/dsl/parse_helpers.h"
#include "unit/dsl/rule_render.h"

namespace vorn::dsl::test {
namespace {

struct StatementCase {
  const char* body;      // lines of a procedure body
  const char* expected;  // RenderStatements of the body
};

std::vector<LogicAction> ProcedureBody(const std::string& body, std::vector<std::string>* errors = nullptr) {
  Registry registry;
  Parsed parsed = ParseInto(registry, "ПРОЦЕДУРА П\n" + body + "\nКОНЕЦ\n");
  if (errors) *errors = parsed.errors;
  auto [procedure, found] = registry.Get("П");
  EXPECT_TRUE(found);
  EXPECT_EQ(procedure.Type, "PROCESS");
  if (procedure.Rules.size() != 1) return {};
  EXPECT_EQ(procedure.Rules[0].Event, "ON_EXECUTE");
  return procedure.Rules[0].Actions;
}

// ЕСЛИ holds the ИНАЧЕ list in Target, the condition in Formula and the ТО list in Literal, with
// "null" for a missing list. ПОПЫТКА holds the ИСКЛЮЧЕНИЕ variable in Target, the handler list in
// Formula and the tried list in Literal. ЗАПОЛНИТЬ and lower-case присвоить are read as ВЫЧИСЛИТЬ.
// ПРЕРВАТЬ and ПРОДОЛЖИТЬ inside a loop become BREAK and CONTINUE. ОТВЕТИТЬ puts the status in
// Target and compacts a JSON body.
const StatementCase kStatements[] = {
    // ВЫЧИСЛИТЬ: target with one member, formula text with blanks except around "."
    {"ВЫЧИСЛИТЬ data.Итог = data.А + data.Б", "ВЫЧИСЛИТЬ(data.Итог;data.А + data.Б;)"},
    {"ВЫЧИСЛИТЬ Итог = СУММА(data.Товары, 'Сумма')", "ВЫЧИСЛИТЬ(Итог;СУММА ( data.Товары , Сумма );)"},
    {"ЗАПОЛНИТЬ data.Склад = Константы.ОсновнойСклад", "ВЫЧИСЛИТЬ(data.Склад;Константы.ОсновнойСклад;)"},
    {"присвоить Сумма = 1.5*2", "ВЫЧИСЛИТЬ(Сумма;1.5 * 2;)"},
    {"ВЫЧИСЛИТЬ x = a +\n  b\nВЫВЕСТИ x", "ВЫЧИСЛИТЬ(x;a +;) ВЫВЕСТИ(;;x)"},
    {"ВЫЧИСЛИТЬ x =\nВЫВЕСТИ x", "ВЫЧИСЛИТЬ(x;;) ВЫВЕСТИ(;;x)"},
    // The joined text: strings in double quotes, no blanks.
    {"ВЫВЕСТИ 'Итого: ' + Сумма", "ВЫВЕСТИ(;;\"Итого: \"+Сумма)"},
    {"ОШИБКА 'Не указан период'", "ОШИБКА(;;\"Не указан период\")"},
    {"ОТЛАДКА data.Товары", "ОТЛАДКА(;;data.Товары)"},
    {"ВОЗВРАТ 2 * 21", "ВОЗВРАТ(;;2*21)"},
    {"ВОЗВРАТ\nВЫВЕСТИ 1", "ВОЗВРАТ(;;) ВЫВЕСТИ(;;1)"},
    // ЕСЛИ: spaced condition, then list in Literal, else list in Target.
    {"ЕСЛИ a.b > 0 ТО\n ВЫВЕСТИ 1\nКОНЕЦ", "ЕСЛИ(null;a . b > 0;{ВЫВЕСТИ(;;1)})"},
    {"ЕСЛИ Период == '' ТО\n ОШИБКА 'нет'\nКОНЕЦ", "ЕСЛИ(null;Период == \"\";{ОШИБКА(;;\"нет\")})"},
    {"ЕСЛИ a ТО\nИНАЧЕ\n ВЫВЕСТИ 2\nКОНЕЦ", "ЕСЛИ({ВЫВЕСТИ(;;2)};a;null)"},
    {"ЕСЛИ a ТО\n ВЫВЕСТИ 1\nИНАЧЕЕСЛИ b ТО\n ВЫВЕСТИ 2\nИНАЧЕ\n ВЫВЕСТИ 3\nКОНЕЦ\nВЫВЕСТИ 4",
     "ЕСЛИ({ВЫВЕСТИ(;;3)};a;{ВЫВЕСТИ(;;1)})[ИНАЧЕЕСЛИ(;b;{ВЫВЕСТИ(;;2)})] ВЫВЕСТИ(;;4)"},
    // An ИНАЧЕЕСЛИ after ИНАЧЕ keeps its place after the ИНАЧЕ statements.
    {"ЕСЛИ a ТО\nИНАЧЕ\n ВЫВЕСТИ 2\nИНАЧЕЕСЛИ b ТО\n ВЫВЕСТИ 3\nИНАЧЕ\n ВЫВЕСТИ 4\nКОНЕЦ",
     "ЕСЛИ({ВЫВЕСТИ(;;2) ЕСЛИ({ВЫВЕСТИ(;;4)};b;{ВЫВЕСТИ(;;3)})};a;null)"},
    {"ЕСЛИ a ТО\n ЕСЛИ b ТО\n  ВЫВЕСТИ 1\n КОНЕЦ\n ВЫВЕСТИ 2\nКОНЕЦ",
     "ЕСЛИ(null;a;{ЕСЛИ(null;b;{ВЫВЕСТИ(;;1)}) ВЫВЕСТИ(;;2)})"},
    // ЦИКЛ: bare collection text, item name, body.
    {"ЦИКЛ ПО data.Строки КАК Строка\n ВЫВЕСТИ Строка.Товар\n ПРЕРВАТЬ\n ПРОДОЛЖИТЬ\nКОНЕЦ",
     "ЦИКЛ(data.Строки;Строка;{ВЫВЕСТИ(;;Строка.Товар) BREAK(;;) CONTINUE(;;)})"},
    {"ЦИКЛ Строки КАК С\nКОНЕЦ", "ЦИКЛ(Строки;С;null)"},
    // ПОПЫТКА: a plain КОНЕЦ inside does not end it.
    {"ПОПЫТКА\n ОШИБКА 'Нет товара'\nИСКЛЮЧЕНИЕ Текст\n ВЫВЕСТИ Текст\nКОНЕЦ_ПОПЫТКИ",
     "ПОПЫТКА(Текст;{ВЫВЕСТИ(;;Текст)};{ОШИБКА(;;\"Нет товара\")})"},
    {"ПОПЫТКА\n ЕСЛИ a ТО\n  ВЫВЕСТИ 1\n КОНЕЦ\n КОНЕЦ\n ВЫВЕСТИ 2\nКОНЕЦ_ПОПЫТКИ",
     "ПОПЫТКА(;null;{ЕСЛИ(null;a;{ВЫВЕСТИ(;;1)}) ВЫВЕСТИ(;;2)})"},
    {"ПОПЫТКА\n ВЫВЕСТИ 1\nИСКЛЮЧЕНИЕ\n ВЫВЕСТИ 2\nКОНЕЦ_ПОПЫТКИ", "ПОПЫТКА(;{ВЫВЕСТИ(;;2)};{ВЫВЕСТИ(;;1)})"},
    // ВЫЗВАТЬ: bare name and arguments.
    {"ВЫЗВАТЬ Отчеты.Пересчитать(Период, 'полный')", "ВЫЗВАТЬ(Отчеты.Пересчитать;;Период,полный)"},
    {"ВЫЗВАТЬ Процедура.Пересчет", "ВЫЗВАТЬ(Процедура.Пересчет;;)"},
    {"ВЫЗВАТЬ ПересчитатьОстатки()", "ВЫЗВАТЬ(ПересчитатьОстатки;;)"},
    // Endpoint statements.
    {"ВХОДЯЩИЙ_JSON Тело", "ACTION_INCOMING_JSON(Тело;;)"},
    {"ОТВЕТИТЬ 201 {\"id\": 5, \"ok\": true}", "ACTION_RESPOND(201;;{\"id\":5,\"ok\":true})"},
    {"ОТВЕТИТЬ 200 'готово'", "ACTION_RESPOND(200;;\"готово\")"},
    {"ОТВЕТИТЬ\nВЫВЕСТИ 1", "ACTION_RESPOND(;;) ВЫВЕСТИ(;;1)"},
    // Variable words start a statement but store nothing; ПРЕРВАТЬ at procedure level is skipped.
    {"ПЕРЕМ x = 1\nОЧИСТИТЬ x\nУДАЛИТЬ_ПЕРЕМ x\nПРЕРВАТЬ", ""},
    {"Сумма ВЫВЕСТИ 1", "ВЫВЕСТИ(;;1)"},
};

TEST(StatementRules, ReadEachStatementKind) {
  for (const StatementCase& c : kStatements) {
    std::vector<std::string> errors;
    EXPECT_EQ(RenderStatements(ProcedureBody(c.body, &errors)), c.expected) << c.body;
    // Every row must also parse without errors, so right statements plus an error still fail; only
    // the first error is shown.
    EXPECT_TRUE(errors.empty()) << c.body << ": " << (errors.empty() ? "" : errors[0]);
  }
}

TEST(StatementRules, NestedListsAreStoredAsJsonText) {
  // With a ТО list alone, Target stays the text "null", and Literal holds the full JSON of each
  // nested statement, its empty Movement included.
  auto actions = ProcedureBody("ЕСЛИ a ТО\n ВЫВЕСТИ 1\nКОНЕЦ");
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0].Target, "null");
  EXPECT_EQ(actions[0].Literal,
            "[{\"Type\":\"ВЫВЕСТИ\",\"Target\":\"\",\"Formula\":\"\",\"Literal\":\"1\",\"Movement\":{\"journal_name\":"
            "\"\",\"type\":\"\",\"debit_account\":\"\",\"credit_account\":\"\",\"table_part\":\"\",\"mappings\":null},"
            "\"Actions\":null}]");
}

TEST(StatementRules, MissingAssignmentKeepsTheStatementAndRecordsOneError) {
  std::vector<std::string> errors;
  // Without "=", the target is kept with an empty formula, and the 5 is not read as a statement of
  // its own.
  EXPECT_EQ(RenderStatements(ProcedureBody("ВЫЧИСЛИТЬ x 5", &errors)), "ВЫЧИСЛИТЬ(x;;)");
  EXPECT_EQ(errors, std::vector<std::string>{"строка 2: ожидался токен 63, получен 6 (5)"});
}

TEST(StatementRules, BlocksWithoutTheirEndRunToTheEndOfInput) {
  Registry registry;
  ParseInto(registry, "ПРОЦЕДУРА П\nЕСЛИ a ТО\nВЫВЕСТИ 1\nКОНЕЦ\nПРОЦЕДУРА Б\nКОНЕЦ\n");
  // The ЕСЛИ takes the first КОНЕЦ, the procedure the second: Б is never declared.
  EXPECT_TRUE(registry.Get("П").second);
  // The declaration of Б is thus read as part of П and never registered.
  EXPECT_FALSE(registry.Get("Б").second);
}

// Depth of the nested statement lists below a statement list (0 for a list without them).
int NestedDepth(const std::vector<LogicAction>& actions) {
  // Recurses into every field that holds nested JSON and keeps the deepest branch. A lone ЕСЛИ
  // with a ТО list gives 1, and an ЕСЛИ inside that list gives 2.
  int depth = 0;
  for (const LogicAction& a : actions)
    for (const std::string* text : {&a.Target, &a.Formula, &a.Literal})
      if (text->starts_with("[{")) depth = std::max(depth, 1 + NestedDepth(*ActionsFromJson(*text)));
  return depth;
}

// The limit is 16 levels. Deeper statements are dropped with one error, yet the closing lines of
// the dropped levels are still paired, so the trailing ВЫВЕСТИ stays the second top-level
// statement.
TEST(StatementRules, NestingBeyondTheLimitIsReportedAndDropped) {
  struct NestingCase {
    int levels;
    const char* inner;  // the innermost statements
    size_t errors;
  };
  const NestingCase cases[] = {
      {16, "ВЫВЕСТИ 1", 0},
      {17, "ВЫВЕСТИ 1", 1},
      {20,
       "ЦИКЛ ПО д КАК э\nПОПЫТКА\nЕСЛИ а ТО\nКОНЕЦ\nКОНЕЦ\nИСКЛЮЧЕНИЕ\nВЫВЕСТИ 1\nКОНЕЦ_ПОПЫТКИ\n"
       "ЕСЛИ а ТО\nИНАЧЕЕСЛИ б ТО\nИНАЧЕ\nКОНЕЦ\nКОНЕЦ",
       1},
      {20000, "ВЫВЕСТИ 1", 1},
  };
  for (const NestingCase& c : cases) {
    std::string body;
    for (int i = 0; i < c.levels; ++i) body += "ЕСЛИ а ТО\n";
    body += std::string(c.inner) + "\n";
    for (int i = 0; i < c.levels; ++i) body += "КОНЕЦ\n";
    std::vector<std::string> errors;
    auto actions = ProcedureBody(body + "ВЫВЕСТИ 'после'", &errors);
    // Exactly two top-level statements are expected: the outer ЕСЛИ and ВЫВЕСТИ 'после'. A
    // miscounted КОНЕЦ would either swallow the latter or split the outer block.
    ASSERT_EQ(actions.size(), 2u) << c.levels;
    EXPECT_EQ(RenderStatements({actions[1]}), "ВЫВЕСТИ(;;\"после\")") << c.levels;
    // Depth stays 16 even for 17 or 20000 levels, so the dropped part leaves nothing behind.
    EXPECT_EQ(NestedDepth(actions), 16) << c.levels;
    ASSERT_EQ(errors.size(), c.errors) << c.levels;
    if (c.errors) EXPECT_EQ(errors[0], "строка 18: слишком глубокая вложенность операторов (больше 16 уровней)");
  }
}

// An ИНАЧЕЕСЛИ chain is no nesting: hundreds of sections are kept, one level deep, and the
// stored text grows in step with the source.
TEST(StatementRules, ElseIfChainIsStoredFlat) {
  // Builds one ЕСЛИ with sections-1 ИНАЧЕЕСЛИ sections and an ИНАЧЕ. Section i tests x == i, so in
  // chain(400) the entry at index 250 of Actions tests 251.
  const auto chain = [](int sections) {
    std::string body = "ЕСЛИ x == 0 ТО\n ВЫВЕСТИ 0\n";
    for (int i = 1; i < sections; ++i)
      body += "ИНАЧЕЕСЛИ x == " + std::to_string(i) + " ТО\n ВЫВЕСТИ " + std::to_string(i) + "\n";
    return body + "ИНАЧЕ\n ВЫВЕСТИ 'нет'\nКОНЕЦ\nВЫВЕСТИ 'после'";
  };
  std::vector<std::string> errors;
  auto actions = ProcedureBody(chain(400), &errors);
  EXPECT_TRUE(errors.empty()) << errors.front();
  ASSERT_EQ(actions.size(), 2u);
  ASSERT_TRUE(actions[0].Actions.has_value());
  // 399 entries are expected, because the ЕСЛИ itself is section 0 and is not among them.
  ASSERT_EQ(actions[0].Actions->size(), 399u);
  EXPECT_EQ(RenderStatements({actions[0].Actions->at(250)}), "ИНАЧЕЕСЛИ(;x == 251;{ВЫВЕСТИ(;;251)})");
  EXPECT_EQ(RenderField(actions[0].Target), "{ВЫВЕСТИ(;;\"нет\")}");
  // The ИНАЧЕЕСЛИ sections sit in Actions rather than in nested JSON fields, so the depth of 1
  // comes only from their one-statement lists.
  EXPECT_EQ(NestedDepth(actions), 1);
  // Twice the sections, about twice the stored text (a nested chain doubles per section).
  const size_t small = ActionsToJson(ProcedureBody(chain(200))).size();
  const size_t large = ActionsToJson(ProcedureBody(chain(400))).size();
  // The larger JSON must stay under 2.1 times the smaller; integer arithmetic computes the bound
  // as small*21/10.
  EXPECT_LT(large, small * 21 / 10);
}

TEST(ProcedureRule, RegistersAProcessWithItsBodyAndPrintsIt) {
  Registry registry;
  // The parameter list after the name does not appear in the rendered actions. A one-line
  // ПРОЦЕДУРА Пустая КОНЕЦ must be accepted too.
  Parsed parsed = ParseInto(registry,
                            "ПРОЦЕДУРА ЗакрытьМесяц(Период)\n"
                            "ЕСЛИ Период == '' ТО\n"
                            "    ОШИБКА 'Не указан период'\n"
                            "КОНЕЦ\n"
                            "ВЫЗВАТЬ ПересчитатьОстатки(Период)\n"
                            "КОНЕЦ\n"
                            "ПРОЦЕДУРА Пустая КОНЕЦ\n");
  EXPECT_TRUE(parsed.errors.empty());
  auto [procedure, found] = registry.Get("ЗакрытьМесяц");
  ASSERT_TRUE(found);
  ASSERT_EQ(procedure.Rules.size(), 1u);
  EXPECT_EQ(RenderStatements(procedure.Rules[0].Actions),
            "ЕСЛИ(null;Период == \"\";{ОШИБКА(;;\"Не указан период\")}) ВЫЗВАТЬ(ПересчитатьОстатки;;Период)");
  EXPECT_TRUE(registry.Get("Пустая").second);
  EXPECT_NE(parsed.out.find("PARSER OK\x1b[0m] Успешно зарегистрирована процедура: ЗакрытьМесяц\n"), std::string::npos);
  // Each procedure logs its own success line, the empty one included.
  EXPECT_EQ(Count(parsed.out, "Успешно зарегистрирована процедура"), 2);
  EXPECT_EQ(Count(parsed.out, "PARSER WARN"), 0);
}

TEST(ProcedureRule, UnindentedFirstStatementAfterParametersIsKept) {
  Registry registry;
  // The first statement follows the parameter list on the next line, unindented, and is expected
  // to be kept rather than taken into the header.
  ParseInto(registry, "ПРОЦЕДУРА П(а, б)\nВЫВЕСТИ а\nКОНЕЦ\n");
  EXPECT_EQ(RenderStatements(registry.Get("П").first.Rules[0].Actions), "ВЫВЕСТИ(;;а)");
}

TEST(ProcedureRule, MissingNameRecordsOneErrorAndParsingGoesOn) {
  Registry registry;
  // A quoted name is refused with one error, but the next declaration is still read, so only Б
  // becomes a PROCESS.
  Parsed parsed = ParseInto(registry, "ПРОЦЕДУРА 'x'\nПРОЦЕДУРА Б\nКОНЕЦ\n");
  EXPECT_EQ(parsed.errors, std::vector<std::string>{"строка 1: ожидался токен 4, получен 5 (x)"});
  EXPECT_EQ(registry.GetAllByType("PROCESS").size(), 1u);
  EXPECT_TRUE(registry.Get("Б").second);
}

}  // namespace
}  // namespace vorn::dsl::test
