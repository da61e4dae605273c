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

TEST_F(AccessTest, MarkersWrittenOtherwiseStayAsTheyAre) {
  Employees();
  Configure("РОЛЬ Менеджер\nОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ Менеджер =  ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()\nКОНЕЦ_РОЛИ\n");
  EXPECT_EQ(Filter("manager", "Заказ"), "Менеджер =  ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()");
}

}  // namespace
}  // namespace vorn::web
