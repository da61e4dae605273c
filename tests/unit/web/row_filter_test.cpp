#include "unit/web/access_fixture.h"

namespace vorn::web {
namespace {

TEST_F(AccessTest, CurrentUserBecomesTheEmployeeIdNameAndLoginWithQuotesDoubled) {
  Employees();
  Configure("РОЛЬ Менеджер\r\n  ДОСТУП СчетНаОплату ПОЛНЫЙ\r\n"
            "  ОГРАНИЧЕНИЕ_ДОСТУПА СчетНаОплату ГДЕ Менеджер = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()  \r\nКОНЕЦ_РОЛИ\r\n");
  EXPECT_EQ(Filter("manager", "СчетНаОплату"), "Менеджер IN ('7', 'Анна О''Брайен', 'manager')");
  EXPECT_NE(log_.find("[RLS DEBUG] Сотрудник найден! ID в базе: 7\n"), std::string::npos);
  EXPECT_NE(log_.find("[RLS DEBUG] Итоговое условие RLS: Менеджер IN ('7', 'Анна О''Брайен', 'manager')\n"),
            std::string::npos);
}

TEST_F(AccessTest, EmployeeNotFoundFallsBackToTheLogin) {
  Employees();
  Configure("РОЛЬ Менеджер\nОГРАНИЧЕНИЕ_ДОСТУПА СчетНаОплату ГДЕ Автор=ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ() OR Автор = 'x'\n"
            "КОНЕЦ_РОЛИ\n");
  EXPECT_EQ(Filter("nameless", "СчетНаОплату"), "Автор IN ('nameless', 'nameless', 'nameless') OR Автор = 'x'");
  EXPECT_NE(log_.find("ВНИМАНИЕ: Сотрудник 'nameless' не найден в БД! Используем логин 'nameless' как ID."),
            std::string::npos);
}

TEST_F(AccessTest, CurrentOrganisationBecomesItsIdAndName) {
  Employees();
  Configure("РОЛЬ Менеджер\nОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ Организация = ТЕКУЩАЯ_ОРГАНИЗАЦИЯ()\nКОНЕЦ_РОЛИ\n"
            "РОЛЬ Кладовщик\nОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ Организация = ТЕКУЩАЯ_ОРГАНИЗАЦИЯ()\nКОНЕЦ_РОЛИ\n");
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
  Configure("РОЛЬ Менеджер\nДОСТУП Заказ ЧТЕНИЕ\nКОНЕЦ_РОЛИ\n");
  EXPECT_EQ(Filter("manager", "Заказ"), "");
  EXPECT_NE(log_.find("Для объекта 'Заказ' в роли 'Менеджер' нет ОГРАНИЧЕНИЕ_ДОСТУПА."), std::string::npos);
  EXPECT_EQ(Filter("sklad", "Заказ"), "");
  EXPECT_NE(log_.find("Роль 'Кладовщик' не найдена в DSL или пуста."), std::string::npos);
}

TEST_F(AccessTest, MarkersWrittenOtherwiseStayAsTheyAre) {
  Employees();
  Configure("РОЛЬ Менеджер\nОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ Менеджер =  ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()\nКОНЕЦ_РОЛИ\n");
  EXPECT_EQ(Filter("manager", "Заказ"), "Менеджер =  ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()");
}

}  // namespace
}  // namespace vorn::web
