// Security and navigation declarations: roles, users, the menu and subsystems.
#include <gtest/gtest.h>

#include "core/value.h"
#include "parse_helpers.h"

namespace vorn::dsl {
namespace {

using test::Count;
using test::ParseInto;

// "object:[right,right] ..." in object order.
std::string AccessText(const RoleMetadata& role) {
  // Builds the rights text in the order Access yields its objects, which the expected strings show
  // to be sorted by object name.
  std::string out;
  for (const auto& [object, rights] : role.Access) {
    if (!out.empty()) out += " ";
    out += object + ":[";
    // Rights are joined by commas with no blanks, in their stored order.
    for (size_t i = 0; i < rights.size(); ++i) out += (i ? "," : "") + rights[i];
    out += "]";
  }
  return out;
}

std::string RoleLine(const std::string& name, int count) {
  // Only the tail of the success line is built, from the bracket before the coloured level tag
  // onward, so Count matches it whatever prefix comes before it on the line.
  return "] [\x1b[32mPARSER OK\x1b[0m] Успешно зарегистрирована роль '" + name + "' (Доступов: " +
         std::to_string(count) + ")\n";
}

// One row of the role table. text is the whole input, and role is the name to look up, which can
// differ from the written one because a quoted name is trimmed. warnings defaults to none.
struct RoleCase {
  const char* name;
  std::string text;
  std::string role;  // the role to look at
  std::string access;
  // The logged count is of objects, not rights: the Example row grants four rights on two objects
  // and prints 2.
  int printed_count;
  std::vector<std::string> warnings = {};
};

class Roles : public testing::TestWithParam<RoleCase> {};

TEST_P(Roles, ReadRightsAsWritten) {
  const RoleCase& c = GetParam();
  Registry registry;
  auto parsed = ParseInto(registry, c.text);
  EXPECT_TRUE(parsed.errors.empty());
  auto role = registry.GetRole(c.role);
  ASSERT_TRUE(role) << parsed.out;
  EXPECT_EQ(AccessText(*role), c.access);
  // RLS is expected empty in every row, including those with ОГРАНИЧЕНИЕ_ДОСТУПА lines, and such
  // lines add nothing to Access either.
  EXPECT_TRUE(role->RLS.empty());
  // Exactly one success line with that count is expected, so a role registered twice fails here.
  EXPECT_EQ(Count(parsed.out, RoleLine(c.role, c.printed_count)), 1) << parsed.out;
  EXPECT_EQ(parsed.warnings, c.warnings);
  // Every expected warning must also be printed once, and nothing else may be printed as a
  // warning.
  EXPECT_EQ(Count(parsed.out, "PARSER WARN"), static_cast<int>(c.warnings.size())) << parsed.out;
}

// With no rights on its ДОСТУП line, reading runs on into the next line, so that line's words
// become Товары' rights and Склады gets no entry. A second ДОСТУП for the same object replaces the
// first. The end of input ends the role with a warning. Keyword-like rights are kept as written,
// case included.
INSTANTIATE_TEST_SUITE_P(
    Table, Roles,
    testing::Values(
        RoleCase{"Example",
                 "РОЛЬ Кладовщик\n    ДОСТУП Склады ЧТЕНИЕ\n    ДОСТУП Поступление ЧТЕНИЕ, ДОБАВЛЕНИЕ, ПРОВЕДЕНИЕ\n"
                 "    ОГРАНИЧЕНИЕ_ДОСТУПА Поступление ГДЕ Кладовщик = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()\nКОНЕЦ_РОЛИ\n",
                 "Кладовщик", "Поступление:[ЧТЕНИЕ,ДОБАВЛЕНИЕ,ПРОВЕДЕНИЕ] Склады:[ЧТЕНИЕ]", 2},
        RoleCase{"CommaWithoutSpace", "РОЛЬ Р\nДОСТУП Товары ЧТЕНИЕ,ИЗМЕНЕНИЕ\nКОНЕЦ_РОЛИ", "Р",
                 "Товары:[ЧТЕНИЕ,ИЗМЕНЕНИЕ]", 1},
        RoleCase{"SecondLineForAnObjectReplaces", "РОЛЬ Р\nДОСТУП Товары ПОЛНЫЙ\nДОСТУП Товары ЧТЕНИЕ\nКОНЕЦ_РОЛИ", "Р",
                 "Товары:[ЧТЕНИЕ]", 1},
        RoleCase{"RightsOnTheNextLine", "РОЛЬ Р\nДОСТУП Товары\nДОСТУП Склады ЧТЕНИЕ\nКОНЕЦ_РОЛИ", "Р",
                 "Товары:[ДОСТУП,Склады,ЧТЕНИЕ]", 1},
        RoleCase{"RowFiltersCountNothing", "РОЛЬ Р\nОГРАНИЧЕНИЕ_ДОСТУПА Заказы Автор = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()\nКОНЕЦ_РОЛИ",
                 "Р", "", 0},
        RoleCase{"EndOfInputEndsTheRole", "РОЛЬ Р\nДОСТУП Товары ЧТЕНИЕ", "Р", "Товары:[ЧТЕНИЕ]", 1,
                 {"строка 1: РОЛЬ Р без КОНЕЦ_РОЛИ: весь текст до конца файла прочитан как часть этого блока"}},
        RoleCase{"NameIsTrimmed", "РОЛЬ ' Менеджер '\nКОНЕЦ_РОЛИ", "Менеджер", "", 0},
        RoleCase{"KeywordRightsAsWritten", "РОЛЬ Р\nДОСТУП Отчеты ЗАПИСАТЬ удалить_объект\nКОНЕЦ_РОЛИ", "Р",
                 "Отчеты:[ЗАПИСАТЬ,удалить_объект]", 1}),
    [](const testing::TestParamInfo<RoleCase>& info) { return std::string(info.param.name); });

TEST(Roles, LaterDeclarationReplacesTheRole) {
  Registry registry;
  ParseInto(registry, "РОЛЬ Р\nДОСТУП А ЧТЕНИЕ\nКОНЕЦ_РОЛИ\nРОЛЬ Р\nДОСТУП Б ПОЛНЫЙ\nКОНЕЦ_РОЛИ\n");
  // A second РОЛЬ of the same name replaces the first whole: only one role is kept, and А's rights
  // are gone rather than merged.
  EXPECT_EQ(registry.Roles().size(), 1u);
  EXPECT_EQ(AccessText(*registry.GetRole("Р")), "Б:[ПОЛНЫЙ]");
}

TEST(Users, AreStoredWithoutPrintingThePassword) {
  Registry registry;
  auto parsed = ParseInto(registry,
                          "ПОЛЬЗОВАТЕЛЬ sklad1\n"
                          "    ПОЛНОЕ_ИМЯ 'Кладовщик основного склада'\n"
                          "    ЭЛЕКТРОННАЯ_ПОЧТА '\"sklad@example.org\"'\n"
                          "    ТЕЛЕФОН '100-200'\n"
                          "    РОЛЬ Кладовщик\n"
                          "    ПАРОЛЬ 'не-показывать-7'\n"
                          "КОНЕЦ_ПОЛЬЗОВАТЕЛЯ\n"
                          "ПОЛЬЗОВАТЕЛЬ buh\nКОНЕЦ_ПОЛЬЗОВАТЕЛЯ\n");
  EXPECT_TRUE(parsed.errors.empty());
  auto [user, found] = registry.GetUser("sklad1");
  ASSERT_TRUE(found);
  EXPECT_EQ(user.FullName, "Кладовщик основного склада");
  // The e-mail is written as a double-quoted string inside single quotes and is expected back
  // without the double quotes.
  EXPECT_EQ(user.Email, "sklad@example.org");
  EXPECT_EQ(user.Phone, "100-200");
  EXPECT_EQ(user.Role, "Кладовщик");
  EXPECT_EQ(user.Password, "не-показывать-7");
  // The password is stored on the user but printed nowhere in the output.
  EXPECT_EQ(parsed.out.find("не-показывать-7"), std::string::npos);
  EXPECT_EQ(Count(parsed.out, "] [\x1b[32mPARSER OK\x1b[0m] Успешно зарегистрирован пользователь 'sklad1'\n"), 1);

  auto [other, other_found] = registry.GetUser("buh");
  ASSERT_TRUE(other_found);
  // A user declared without a РОЛЬ line gets an empty role.
  EXPECT_EQ(other.Role, "");
  // No warnings are expected for either user.
  EXPECT_EQ(Count(parsed.out, "PARSER WARN"), 0) << parsed.out;
}

TEST(Users, LaterEntriesAndDeclarationsReplaceEarlierOnes) {
  Registry registry;
  // The quoted name with blanks is trimmed, so both declarations share the key admin. Inside the
  // first declaration, РОЛЬ Б replaces РОЛЬ А.
  auto parsed = ParseInto(registry,
                          "ПОЛЬЗОВАТЕЛЬ ' admin '\nРОЛЬ А\nРОЛЬ Б\nТЕЛЕФОН '1'\nКОНЕЦ_ПОЛЬЗОВАТЕЛЯ\n"
                          "ПОЛЬЗОВАТЕЛЬ admin\nТЕЛЕФОН '2'\n");  // no end: runs to the end of the input
  EXPECT_TRUE(parsed.errors.empty());
  EXPECT_EQ(registry.Users().size(), 1u);
  auto [user, found] = registry.GetUser("admin");
  ASSERT_TRUE(found);
  // The later declaration replaces the whole user: its phone 2 wins, and the role set only in the
  // first declaration is gone.
  EXPECT_EQ(user.Phone, "2");
  EXPECT_EQ(user.Role, "");
  // Both declarations still log one success line each.
  EXPECT_EQ(Count(parsed.out, "пользователь 'admin'"), 2);
}

// --- Menu ---

// "Title{Label>URL, ...} ..."
std::string MenuText(const std::vector<MenuSection>& sections) {
  // Renders sections in order. An empty section keeps its braces, so a group with no items shows
  // as "Б{}".
  std::string out;
  for (const auto& s : sections) {
    if (!out.empty()) out += " ";
    out += s.Title + "{";
    for (size_t i = 0; i < s.Items.size(); ++i) out += (i ? ", " : "") + s.Items[i].Label + ">" + s.Items[i].URL;
    out += "}";
  }
  return out;
}

// A menu row holds the input, the expected rendering and the exact errors in order.
struct MenuCase {
  const char* name;
  std::string text;
  std::string menu;
  std::vector<std::string> errors;
};

class Menus : public testing::TestWithParam<MenuCase> {};

TEST_P(Menus, BuildSectionsAndItems) {
  const MenuCase& c = GetParam();
  Registry registry;
  // A КОЛЛЕКЦИЯ after every menu checks that the menu stopped at its own last КОНЕЦ instead of
  // consuming the rest.
  auto parsed = ParseInto(registry, c.text + "\nКОЛЛЕКЦИЯ После\nКОНЕЦ\n");
  EXPECT_EQ(parsed.errors, c.errors);
  EXPECT_EQ(MenuText(registry.GetMenu()), c.menu);
  EXPECT_TRUE(registry.Get("После").second) << "the declaration after the menu is read";
  // Even the rows that record errors are expected to print no warnings.
  EXPECT_EQ(Count(parsed.out, "PARSER WARN"), 0) << parsed.out;
}

// Items outside a group go into a section titled Разное, one per run, in source order. A URL is
// /list/ plus the bare target. A missing label or target leaves that part empty, and a quoted
// target is refused with an error. An unquoted group title is refused, and its items fall into
// Разное.
INSTANTIATE_TEST_SUITE_P(
    Table, Menus,
    testing::Values(
        MenuCase{"Example",
                 "МЕНЮ Главное\nГРУППА 'Склад'\nКНОПКА 'Поступления' ОТКРЫТЬ Поступление\n"
                 "КНОПКА 'Остатки' ОТКРЫТЬ ОстаткиНаСкладах\nКОНЕЦ\nГРУППА 'Рабочий стол'\n"
                 "КНОПКА 'Главная' ОТКРЫТЬ desktop\nКОНЕЦ\nКОНЕЦ",
                 "Склад{Поступления>/list/Поступление, Остатки>/list/ОстаткиНаСкладах} "
                 "Рабочий стол{Главная>/list/desktop}",
                 {}},
        MenuCase{"Indented",
                 "МЕНЮ Главное\n    ГРУППА 'Склад'\n        КНОПКА 'Товары' ОТКРЫТЬ Товары\n    КОНЕЦ\n"
                 "    ГРУППА 'Учет'\n        КНОПКА 'Проводки' ОТКРЫТЬ Проводки\n    КОНЕЦ\nКОНЕЦ",
                 "Склад{Товары>/list/Товары} Учет{Проводки>/list/Проводки}", {}},
        MenuCase{"ItemsOutsideAGroup",
                 "МЕНЮ\nКНОПКА 'А' ОТКРЫТЬ А\nГРУППА 'Г'\nКНОПКА 'Б' ОТКРЫТЬ Б\nКОНЕЦ\nКНОПКА 'В' ОТКРЫТЬ В\nКОНЕЦ\nКОНЕЦ",
                 "Разное{А>/list/А} Г{Б>/list/Б} Разное{В>/list/В}", {}},
        MenuCase{"MissingParts",
                 "МЕНЮ\nГРУППА 'Г'\nКНОПКА ОТКРЫТЬ А\nКНОПКА 'Б'\nКНОПКА 'В' ОТКРЫТЬ 'Г'\nКОНЕЦ\nКОНЕЦ",
                 "Г{>/list/А, Б>, В>}",
                 {"строка 3: ожидался токен 5, получен 236 (ОТКРЫТЬ)", "строка 5: ожидался токен 236, получен 30 (КНОПКА)",
                  "строка 5: ожидался токен 4, получен 5 (Г)"}},
        MenuCase{"GroupWithoutTitle", "МЕНЮ\nГРУППА Склад\nКНОПКА 'А' ОТКРЫТЬ А\nКОНЕЦ\nКОНЕЦ", "Разное{А>/list/А}",
                 {"строка 2: ожидался токен 5, получен 4 (Склад)"}}),
    [](const testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

TEST(Menus, SecondMenuReplacesTheFirst) {
  Registry registry;
  ParseInto(registry,
            "МЕНЮ\nГРУППА 'А'\nКНОПКА 'x' ОТКРЫТЬ X\nКОНЕЦ\nКОНЕЦ\nМЕНЮ\nГРУППА 'Б'\nКОНЕЦ\nКОНЕЦ\n");
  // Only the last МЕНЮ is kept, and its empty group still appears as a section.
  EXPECT_EQ(MenuText(registry.GetMenu()), "Б{}");
}

// --- Subsystems ---

TEST(Subsystems, ListTheirObjects) {
  Registry registry;
  // Bare names become objects, while the comma, the quoted 'x' and the number 5 are expected to be
  // dropped.
  auto parsed = ParseInto(registry, "ПОДСИСТЕМА Склад\n    Поступление\n    ОстаткиНаСкладах, 'x' 5\nКОНЕЦ\n"
                                    "ПОДСИСТЕМА Пустая\nКОНЕЦ\n");
  EXPECT_TRUE(parsed.errors.empty());
  auto [store, found] = registry.Get("Склад");
  ASSERT_TRUE(found);
  EXPECT_EQ(store.Type, "SUBSYSTEM");
  EXPECT_EQ(ToText(Get(store.Properties, "objects")), "[Поступление ОстаткиНаСкладах]");
  // A subsystem without objects gets no objects property at all.
  EXPECT_TRUE(registry.Get("Пустая").first.Properties.empty());
}

TEST(Subsystems, QuotedNameRecordsOneErrorAndDoesNotLoop) {
  Registry registry;
  auto parsed = ParseInto(registry, "\nПОДСИСТЕМА 'Склад'\nКОЛЛЕКЦИЯ Товары\nКОНЕЦ\n");
  EXPECT_EQ(parsed.errors, std::vector<std::string>{"строка 2: ожидался токен 4, получен 5 (Склад)"});
  EXPECT_EQ(Count(parsed.out, "PARSER WARN"), 1);  // the quoted text, skipped at top level
  // The collection after the refused name is still read, so the parser moved past the quoted text
  // instead of stopping or repeating.
  EXPECT_TRUE(registry.Get("Товары").second);
  // Nothing is registered under the quoted name.
  EXPECT_FALSE(registry.Get("Склад").second);
}

}  // namespace
}  // namespace vorn::dsl
