/*
 * Tests row-level access filters. A role's ОГРАНИЧЕНИЕ_ДОСТУПА condition from the configuration
 * text becomes SQL text for one user. Its ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ() and ТЕКУЩАЯ_ОРГАНИЗАЦИЯ() markers
 * are replaced by quoted IN lists of that user's employee or organisation data. Each test seeds
 * employees, calls Configure, then Filter or RowConditionColumns, and may check log_.
 * RowConditionColumns lists, per registered object, the fields a condition compares by "=" or IN.
 */
#include "unit/web/access_fixture.h"

namespace vorn::web {
namespace {

TEST_F(AccessTest, CurrentUserBecomesTheEmployeeIdNameAndLoginWithQuotesDoubled) {
  Employees();
  Configure("РОЛЬ Менеджер\r\n  ДОСТУП СчетНаОплату ПОЛНЫЙ\r\n"
            "  ОГРАНИЧЕНИЕ_ДОСТУПА СчетНаОплату ГДЕ Менеджер = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()  \r\nКОНЕЦ_РОЛИ\r\n");
  // The expectations show login manager as employee 7, "Анна О'Брайен". The list holds id, full
  // name and login, each quoted with the apostrophe doubled, and the trailing blanks of the
  // condition are gone.
  EXPECT_EQ(Filter("manager", "СчетНаОплату"), "Менеджер IN ('7', 'Анна О''Брайен', 'manager')");
  EXPECT_NE(log_.find("[RLS DEBUG] Сотрудник найден! ID в базе: 7\n"), std::string::npos);
  EXPECT_NE(log_.find("[RLS DEBUG] Итоговое условие RLS: Менеджер IN ('7', 'Анна О''Брайен', 'manager')\n"),
            std::string::npos);
}

TEST_F(AccessTest, EmployeeNotFoundFallsBackToTheLogin) {
  Employees();
  Configure("РОЛЬ Менеджер\nОГРАНИЧЕНИЕ_ДОСТУПА СчетНаОплату ГДЕ Автор=ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ() OR Автор = 'x'\n"
            "КОНЕЦ_РОЛИ\n");
  // With no employee, the login fills all three slots. "Автор=" without blanks is still rewritten,
  // and the rest of the condition is kept.
  EXPECT_EQ(Filter("nameless", "СчетНаОплату"), "Автор IN ('nameless', 'nameless', 'nameless') OR Автор = 'x'");
  EXPECT_NE(log_.find("ВНИМАНИЕ: Сотрудник 'nameless' не найден в БД! Используем логин 'nameless' как ID."),
            std::string::npos);
}

TEST_F(AccessTest, CurrentOrganisationBecomesItsIdAndName) {
  Employees();
  Configure("РОЛЬ Менеджер\nОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ Организация = ТЕКУЩАЯ_ОРГАНИЗАЦИЯ()\nКОНЕЦ_РОЛИ\n"
            "РОЛЬ Кладовщик\nОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ Организация = ТЕКУЩАЯ_ОРГАНИЗАЦИЯ()\nКОНЕЦ_РОЛИ\n");
  // Organisation 3 gives its id and name. An employee without one gets ('0', '') and a warning in
  // the log.
  EXPECT_EQ(Filter("manager", "Заказ"), "Организация IN ('3', 'ООО \"Ромашка\"')");
  EXPECT_EQ(Filter("sklad", "Заказ"), "Организация IN ('0', '')") << "an employee without organisation";
  EXPECT_NE(log_.find("ВНИМАНИЕ: Организация для сотрудника 'Иван Петров' не найдена!"), std::string::npos);
}

// The conditions declared for registered objects are remembered per version of the
// configuration text: an edit counts from the next request on, and every user still gets
// the condition of their own role with their own name put in.
TEST_F(AccessTest, RememberedConditionsFollowEditsAndStayWithTheirRoleAndUser) {
  Employees();
  ObjectMetadata order;
  order.Name = "Заказ";
  order.Type = object_type::kDocument;
  ASSERT_TRUE(GlobalRegistry().Register(order));
  const std::string manager_role = "РОЛЬ Менеджер\nОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ Автор = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()\nКОНЕЦ_РОЛИ\n";
  Configure(manager_role + "РОЛЬ Кладовщик\nОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ Склад = 'А'\nКОНЕЦ_РОЛИ\n");
  // The second pass is served from the remembered conditions and must give the same per-user text.
  // admin gets no restriction at all.
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_EQ(Filter("manager", "Заказ"), "Автор IN ('7', 'Анна О''Брайен', 'manager')") << pass;
    EXPECT_EQ(Filter("nameless", "Заказ"), "Автор IN ('nameless', 'nameless', 'nameless')") << pass;
    EXPECT_EQ(Filter("sklad", "Заказ"), "Склад = 'А'") << pass;
    EXPECT_EQ(Filter("admin", "Заказ"), "") << pass;
  }
  // The same length: only the contents tell the versions apart.
  Configure(manager_role + "РОЛЬ Кладовщик\nОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ Склад = 'Б'\nКОНЕЦ_РОЛИ\n");
  EXPECT_EQ(Filter("sklad", "Заказ"), "Склад = 'Б'");
  EXPECT_EQ(Filter("manager", "Заказ"), "Автор IN ('7', 'Анна О''Брайен', 'manager')");
  // A configuration with no condition for the object, or without the role, yields empty text, and
  // each case is logged.
  Configure("РОЛЬ Менеджер\nДОСТУП Заказ ЧТЕНИЕ\nКОНЕЦ_РОЛИ\n");
  EXPECT_EQ(Filter("manager", "Заказ"), "");
  EXPECT_NE(log_.find("Для объекта 'Заказ' в роли 'Менеджер' нет ОГРАНИЧЕНИЕ_ДОСТУПА."), std::string::npos);
  EXPECT_EQ(Filter("sklad", "Заказ"), "");
  EXPECT_NE(log_.find("Роль 'Кладовщик' не найдена в DSL или пуста."), std::string::npos);
}

TEST_F(AccessTest, MarkersWrittenOtherwiseStayAsTheyAre) {
  Employees();
  Configure("РОЛЬ Менеджер\nОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ Менеджер =  ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()\nКОНЕЦ_РОЛИ\n");
  // A doubled blank before the marker stops the rewrite, so the condition passes through
  // untouched.
  EXPECT_EQ(Filter("manager", "Заказ"), "Менеджер =  ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()");
}

}  // namespace
}  // namespace vorn::web

namespace vorn::web {
namespace {

// The columns a role's condition compares with "=" or IN are those an index serves; other
// comparisons, texts in quotes and names that are no field of the object are not columns.
TEST_F(AccessTest, RowConditionColumnsAreTheFieldsComparedByEqualsOrIn) {
  ObjectMetadata order;
  order.Name = "Заказ";
  order.Type = object_type::kDocument;
  for (const char* name : {"Менеджер", "Автор", "Склад", "Сумма", "Статус", "Manager"}) {
    FieldMetadata field;
    field.Name = name;
    order.Fields.push_back(field);
  }
  ASSERT_TRUE(GlobalRegistry().Register(order));
  struct Case {
    const char* condition;
    std::vector<std::string> columns;
  };
  // A field name matches regardless of case but is reported in the field's own spelling, and
  // quoted names count. Text inside string literals, doubled quotes included, is skipped. <, >,
  // <>, !=, IS, NOT IN, LIKE, and names that are no field give nothing. An unclosed literal still
  // leaves the columns before it, and an unclosed double-quoted name gives none.
  const std::vector<Case> cases = {
      {"Менеджер = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()", {"Менеджер"}},
      {"Менеджер=ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ() OR Автор IN ('a', 'b')", {"Менеджер", "Автор"}},
      {"(Склад in ('А','Б')) AND Менеджер = 'x'", {"Склад", "Менеджер"}},
      {"\"Склад\" = 'А'", {"Склад"}},
      {"manager = 'x'", {"Manager"}},
      {"Статус = 'Склад = x' AND Сумма > 0", {"Статус"}},
      {"Статус = 'О''Брайен'' Склад = 1'", {"Статус"}},
      {"Сумма > 100 AND Сумма >= 5 AND Склад <> 'x' AND Склад != 'y' AND Автор IS NULL", {}},
      {"Склад NOT IN ('А') AND Автор LIKE 'x%' AND Статус INSIDE", {}},
      {"НетТакогоПоля = 1 AND СкладА = 2 AND 1 = 1", {}},
      {"Склад = 'незакрытый", {"Склад"}},
      {"\"незакрытое = 1", {}},
  };
  for (const auto& c : cases) {
    Configure(std::string("РОЛЬ Менеджер\nОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ ") + c.condition + "\nКОНЕЦ_РОЛИ\n");
    auto config = ReadConfigText();
    ASSERT_TRUE(config);
    auto columns = RowConditionColumns(*config);
    // An object with no counted column has no key, so the lookup is guarded by contains.
    std::vector<std::string> found = columns.contains("Заказ") ? columns["Заказ"] : std::vector<std::string>{};
    EXPECT_EQ(found, c.columns) << c.condition;
  }
}

// Every role's condition counts, each column once; the administrator's role is never
// restricted, and objects no condition names have no columns.
TEST_F(AccessTest, RowConditionColumnsJoinEveryRolesConditions) {
  for (const char* name : {"Заказ", "Товары"}) {
    ObjectMetadata object;
    object.Name = name;
    object.Type = object_type::kCollection;
    for (const char* field_name : {"Менеджер", "Склад"}) {
      FieldMetadata field;
      field.Name = field_name;
      object.Fields.push_back(field);
    }
    ASSERT_TRUE(GlobalRegistry().Register(object));
  }
  // The Администратор role is added to the registry, and its condition on Товары gives no columns.
  // So Товары is missing from the map, and Заказ lists Менеджер only once, in the order the
  // expected vector fixes.
  GlobalRegistry().AddRole(RoleMetadata{"Администратор", {}, {}});
  Configure("РОЛЬ Менеджер\nОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ Менеджер = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()\nКОНЕЦ_РОЛИ\n"
            "РОЛЬ Кладовщик\nОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ Склад = 'А' OR Менеджер = 'x'\nКОНЕЦ_РОЛИ\n"
            "РОЛЬ Администратор\nОГРАНИЧЕНИЕ_ДОСТУПА Товары ГДЕ Склад = 'А'\nКОНЕЦ_РОЛИ\n");
  auto config = ReadConfigText();
  ASSERT_TRUE(config);
  const std::map<std::string, std::vector<std::string>> expected = {{"Заказ", {"Склад", "Менеджер"}}};
  EXPECT_EQ(RowConditionColumns(*config), expected);
}

}  // namespace
}  // namespace vorn::web
