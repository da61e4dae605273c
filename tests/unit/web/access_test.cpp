/*
 * Checks per-user rights derived from the roles that AccessTest sets up. Also checks the row
 * filters that getRLSFilter reads from the role blocks of dsl_scripts/main.vorn, and how SqlText
 * quotes a text for SQL.
 */
#include "unit/web/access_fixture.h"

namespace vorn::web {
namespace {

// Администратор may do anything to any object, and ПОЛНЫЙ grants every right, even an unknown one.
// A requested right matches whatever its letter case, while a right configured in lower case
// matches no request. An unknown or empty login, or a missing role, is denied.
TEST_F(AccessTest, RightsFollowTheRoleOfTheUser) {
  struct Case {
    const char* login;
    const char* object;
    const char* right;
    bool allowed;
  } cases[] = {
      {"admin", "НикемНеНазванный", "УДАЛЕНИЕ", true},
      {"sklad", "Товары", "ЧТЕНИЕ", true},
      {"sklad", "Товары", "чтение", true},
      {"sklad", "Товары", "ИЗМЕНЕНИЕ", false},
      {"sklad", "Поступление", "ДОБАВЛЕНИЕ", true},
      {"sklad", "Склады", "ЧТЕНИЕ", false},
      {"manager", "СчетНаОплату", "ОТМЕНА", true},
      {"manager", "СчетНаОплату", "любое", true},
      {"manager", "Товары", "ЧТЕНИЕ", false},  // configured rights are compared as written
      {"unknown", "Товары", "ЧТЕНИЕ", false},
      {"", "Товары", "ЧТЕНИЕ", false},
      {"orphan", "Товары", "ЧТЕНИЕ", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HasAccess(c.login, c.object, c.right), c.allowed) << c.login << " " << c.object << " " << c.right;
}

TEST_F(AccessTest, AdministratorsAndUnknownUsersAreNotFiltered) {
  // The restriction configured for Администратор would hide every row, yet admin gets no filter;
  // an unknown login gets none either.
  Configure("РОЛЬ Администратор\nОГРАНИЧЕНИЕ_ДОСТУПА Товары ГДЕ 1 = 0\nКОНЕЦ_РОЛИ\n");
  EXPECT_EQ(Filter("admin", "Товары"), "");
  EXPECT_NE(log_.find("[RLS DEBUG] Пользователь 'admin' - Администратор или не найден. RLS отключен."),
            std::string::npos);
  EXPECT_EQ(Filter("nobody", "Товары"), "");
}

TEST_F(AccessTest, NoRestrictionLineMeansNoFilter) {
  // A role block with no restriction for the object, and a role absent from the file, both give an
  // empty filter, each with its own log line.
  Configure("РОЛЬ Менеджер\nДОСТУП Товары ЧТЕНИЕ\nКОНЕЦ_РОЛИ\n");
  EXPECT_EQ(Filter("manager", "Товары"), "");
  EXPECT_NE(log_.find("Для объекта 'Товары' в роли 'Менеджер' нет ОГРАНИЧЕНИЕ_ДОСТУПА."), std::string::npos);
  EXPECT_EQ(Filter("orphan", "Товары"), "");
  EXPECT_NE(log_.find("Роль 'НетТакойРоли' не найдена в DSL или пуста."), std::string::npos);
}

// A restriction must not vanish while the file is missing or being rewritten: the last
// text read stands in, and with none a restricted user sees nothing.
TEST_F(AccessTest, MissingOrEmptyConfigurationFileFailsClosed) {
  // Nothing has been written and no text was read earlier, so a restricted user gets kNoRows and
  // RowCondition returns a false value, while admin stays unfiltered.
  EXPECT_EQ(Filter("manager", "Товары"), kNoRows);
  EXPECT_NE(log_.find("[RLS DEBUG] Ошибка чтения DSL: "), std::string::npos);
  EXPECT_NE(log_.find("[RLS] Файл конфигурации недоступен ("), std::string::npos);
  EXPECT_FALSE(RowCondition("manager", "Товары"));
  EXPECT_EQ(Filter("admin", "Товары"), "");

  Configure("РОЛЬ Менеджер\nОГРАНИЧЕНИЕ_ДОСТУПА Товары ГДЕ Склад = 'Основной'\nКОНЕЦ_РОЛИ\n");
  EXPECT_EQ(Filter("manager", "Товары"), "Склад = 'Основной'");
  // An empty file, and then a removed file, both keep the condition from the last text that was
  // read.
  Configure("");
  EXPECT_EQ(Filter("manager", "Товары"), "Склад = 'Основной'");
  std::filesystem::remove("dsl_scripts/main.vorn");
  EXPECT_EQ(Filter("manager", "Товары"), "Склад = 'Основной'");
  EXPECT_NE(log_.find("условия доступа взяты из последней прочитанной версии"), std::string::npos);
}

TEST_F(AccessTest, OnlyTheRoleDeclarationItselfIsSearched) {
  // A user's role line and a password that contains the word do not open the block.
  Configure("ПОЛЬЗОВАТЕЛЬ manager\n  ПАРОЛЬ Менеджер\n  РОЛЬ Менеджер\nКОНЕЦ_ПОЛЬЗОВАТЕЛЯ\n"
            "РОЛЬ МенеджерСклада\nОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ 1 = 2\nКОНЕЦ_РОЛИ\n"
            "РОЛЬ Менеджер\nОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ Сумма > 0\nКОНЕЦ_РОЛИ\n");
  // Only the block opened by РОЛЬ Менеджер itself applies, and МенеджерСклада does not match by
  // prefix, so Сумма > 0 is returned.
  EXPECT_EQ(Filter("manager", "Заказ"), "Сумма > 0");
}

TEST_F(AccessTest, TheFirstRestrictionLineOfTheObjectCounts) {
  Configure("РОЛЬ Менеджер\n"
            "ОГРАНИЧЕНИЕ_ДОСТУПА ЗаказПокупателя ГДЕ 1 = 3\n"
            "ОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ\n"
            "ОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ Склад = 'Основной'\n"
            "ОГРАНИЧЕНИЕ_ДОСТУПА Заказ ГДЕ 1 = 4\n"
            "КОНЕЦ_РОЛИ\n");
  // ЗаказПокупателя is not taken for Заказ, and the line with an empty condition is passed over.
  // The first non-empty condition then wins over the later 1 = 4.
  EXPECT_EQ(Filter("manager", "Заказ"), "Склад = 'Основной'");
}

TEST(SqlText, DoublesSingleQuotes) {
  // The text is wrapped in single quotes with each inner one doubled: two quotes become six, and
  // the empty text becomes two.
  EXPECT_EQ(SqlText("О'Брайен"), "'О''Брайен'");
  EXPECT_EQ(SqlText("''"), "''''''");
  EXPECT_EQ(SqlText(""), "''");
}

}  // namespace
}  // namespace vorn::web
