/*
 * Tests the page shell. The menu is filtered by read rights, UserMenu is rebuilt as the registry
 * changes, and renderWithLayout and renderForbidden draw pages with the user's name and role.
 * SystemName and FormatUptime are checked as well. The fixture registers three collections and a
 * Кладовщик role that may read Товары. It adds user sklad (Иван Петров, Кладовщик) and user boss,
 * who has no full name and the Администратор role.
 */
#include <gtest/gtest.h>

#include "metadata/registry.h"
#include "web/shell.h"

namespace vorn::web {
namespace {

class ShellTest : public testing::Test {
 protected:
  void SetUp() override {
    Registry& r = GlobalRegistry();
    r.Clear();
    for (const char* name : {"Товары", "Сотрудники", "СистемныеКонстанты"}) {
      ObjectMetadata o;
      o.Name = name;
      o.Type = object_type::kCollection;
      ASSERT_TRUE(r.Register(o));
    }
    r.AddRole(RoleMetadata{"Кладовщик", {{"Товары", {"ЧТЕНИЕ"}}}, {}});
    r.AddUser(UserMetadata{"sklad", "x", "Иван Петров", "", "", "Кладовщик"});
    r.AddUser(UserMetadata{"boss", "x", "", "", "", "Администратор"});
  }
};

std::vector<std::string> Titles(const std::vector<MenuSection>& sections) {
  std::vector<std::string> out;
  for (const auto& s : sections) {
    std::string line = s.Title + ":";
    for (const auto& i : s.Items) line += " " + i.Label;
    out.push_back(line);
  }
  return out;
}

TEST_F(ShellTest, MenuKeepsWhatTheUserMayReadAndPagesThatAreNoObjects) {
  std::vector<MenuSection> menu = {
      {"Склад", {{"Товары", "/list/Товары/"}, {"Сотрудники", "/list/Сотрудники"}}},
      {"Кадры", {{"Сотрудники", "/list/Сотрудники"}}},
      {"Рабочее место", {{"Главная", "/desktop"}, {"Отчёт", "/list/НеОбъект"}}},
  };
  // A link to /list/<object> is kept only if the object is registered and readable, with or
  // without a trailing slash. Links to pages that are no object always stay, and a section left
  // empty is dropped. An unknown user keeps only those pages, and the administrator keeps all
  // three sections.
  EXPECT_EQ(Titles(filterMenuByAccess("sklad", menu)),
            (std::vector<std::string>{"Склад: Товары", "Рабочее место: Главная Отчёт"}));
  EXPECT_EQ(Titles(filterMenuByAccess("nobody", menu)), (std::vector<std::string>{"Рабочее место: Главная Отчёт"}));
  EXPECT_EQ(filterMenuByAccess("boss", menu).size(), 3u);
  EXPECT_EQ(menu[0].Items.size(), 2u) << "the configured menu is not changed";
}

// The labels of a menu made by UserMenu, section by section.
std::vector<std::string> MenuLines(const Value& menu) {
  std::vector<std::string> out;
  for (const auto& section : menu.AsList()) {
    std::string line = Get(section.AsRecord(), "Title").AsText() + ":";
    for (const auto& item : Get(section.AsRecord(), "Items").AsList()) line += " " + Get(item.AsRecord(), "Label").AsText();
    out.push_back(line);
  }
  return out;
}

// Each UserMenu call after SetMenu, AddRole, AddUser or Clear must reflect the change, so whatever
// is kept per user never outlives an edit.
TEST_F(ShellTest, KeptMenusFollowEveryChangeOfTheConfiguration) {
  Registry& r = GlobalRegistry();
  r.SetMenu({{"Склад", {{"Товары", "/list/Товары"}, {"Сотрудники", "/list/Сотрудники"}}}});
  EXPECT_EQ(MenuLines(UserMenu("sklad")), (std::vector<std::string>{"Склад: Товары"}));
  EXPECT_EQ(MenuLines(UserMenu("boss")), (std::vector<std::string>{"Склад: Товары Сотрудники"}));
  EXPECT_EQ(MenuLines(UserMenu("sklad")), (std::vector<std::string>{"Склад: Товары"})) << "kept per user";

  r.SetMenu({{"Кадры", {{"Сотрудники", "/list/Сотрудники"}, {"Главная", "/desktop"}}}});
  EXPECT_EQ(MenuLines(UserMenu("sklad")), (std::vector<std::string>{"Кадры: Главная"})) << "a new menu";
  r.AddRole(RoleMetadata{"Кладовщик", {{"Товары", {"ЧТЕНИЕ"}}, {"Сотрудники", {"ЧТЕНИЕ"}}}, {}});
  EXPECT_EQ(MenuLines(UserMenu("sklad")), (std::vector<std::string>{"Кадры: Сотрудники Главная"})) << "a role's new right";
  // The same login replaces the user. The new role is unknown, so Сотрудники is no longer
  // readable.
  r.AddUser(UserMetadata{"sklad", "x", "Иван Петров", "", "", "Нет такой роли"});
  EXPECT_EQ(MenuLines(UserMenu("sklad")), (std::vector<std::string>{"Кадры: Главная"})) << "a user's new role";
  r.Clear();
  ObjectMetadata o;
  o.Name = "Товары";
  o.Type = object_type::kCollection;
  ASSERT_TRUE(r.Register(o));
  r.SetMenu({{"Склад", {{"Товары", "/list/Товары"}, {"Сотрудники", "/list/Сотрудники"}}}});
  // After Clear only Товары is registered again, and no role reads it. Сотрудники is no object
  // now, so it shows as a plain page.
  EXPECT_EQ(MenuLines(UserMenu("sklad")), (std::vector<std::string>{"Склад: Сотрудники"}))
      << "an object no longer registered is a page anyone sees";
}

TEST_F(ShellTest, PagesShowAnEditedMenuAtOnce) {
  httplib::Request http;
  for (const char* label : {"Первое меню", "Второе меню"}) {
    GlobalRegistry().SetMenu({{"Раздел", {{label, "/list/Товары"}}}});
    httplib::Response page;
    // The menu set just before each render must appear in that page.
    renderWithLayout(WebRequest{http, "sklad"}, page, "Главная", "form.html", Value(Record{}));
    EXPECT_NE(page.body.find(std::string("<span>") + label + "</span>"), std::string::npos) << label;
  }
}

TEST_F(ShellTest, SystemNameComesFromTheSettingDefault) {
  // SystemName returns the Default of the НазваниеСистемы field on the Настройки setting when
  // there is one, and otherwise the given fallback.
  EXPECT_EQ(SystemName("VORN"), "VORN");
  ObjectMetadata settings;
  settings.Name = "Настройки";
  settings.Type = object_type::kSetting;
  FieldMetadata name;
  name.Name = "НазваниеСистемы";
  settings.Fields.push_back(name);
  ASSERT_TRUE(GlobalRegistry().Register(settings));
  EXPECT_EQ(SystemName("VORN"), "VORN") << "a field without a default leaves the name";
  GlobalRegistry().Clear();
  settings.Fields[0].Default = Value("Торговый дом");
  ASSERT_TRUE(GlobalRegistry().Register(settings));
  EXPECT_EQ(SystemName("VORN Platform"), "Торговый дом");
}

TEST_F(ShellTest, UptimeHoursAreNotWrapped) {
  EXPECT_EQ(FormatUptime(0), "00:00:00");
  // Hours are zero-padded but not wrapped at 24: 97389 seconds is 27 h, 3 min, 9 s.
  EXPECT_EQ(FormatUptime(27 * 3600 + 3 * 60 + 9), "27:03:09");
  EXPECT_EQ(FormatUptime(100 * 3600), "100:00:00");
}

TEST_F(ShellTest, ForbiddenPageIsDrawnInTheShellWithStatus403) {
  httplib::Request http;
  httplib::Response response;
  // The object name is HTML-escaped in the page, and the title uses the fallback system name.
  renderForbidden(WebRequest{http, "sklad"}, response, "Сотрудники <тест>");
  EXPECT_EQ(response.status, 403);
  EXPECT_EQ(response.get_header_value("Content-Type"), "text/html; charset=utf-8");
  for (const char* part : {"<title>Ошибка доступа - VORN</title>", "Доступ закрыт", "У вас нет прав на просмотр объекта",
                           "<b>Сотрудники &lt;тест&gt;</b>.", "Обратитесь к администратору системы для получения доступа.",
                           "href=\"/desktop\"", "На главный дашборд", "Иван Петров", "Кладовщик"})
    EXPECT_NE(response.body.find(part), std::string::npos) << part;
  // Кладовщик may not read settings, so the settings item is absent.
  EXPECT_EQ(response.body.find("НАСТРОЙКИ"), std::string::npos) << "no right to read the settings";
}

TEST_F(ShellTest, GuestsAndAdministratorsInTheShell) {
  httplib::Request http;
  httplib::Response guest;
  // An empty login renders as the guest, with status 200.
  renderWithLayout(WebRequest{http, ""}, guest, "Главная", "form.html", Value(Record{}));
  EXPECT_EQ(guest.status, 200);
  EXPECT_NE(guest.body.find("Гость"), std::string::npos);
  httplib::Response boss;
  renderWithLayout(WebRequest{http, "boss"}, boss, "Главная", "form.html", Value(Record{}));
  EXPECT_NE(boss.body.find(">boss<"), std::string::npos) << "the login when there is no full name";
  EXPECT_NE(boss.body.find("НАСТРОЙКИ"), std::string::npos);
  EXPECT_NE(boss.body.find("href=\"/settings\""), std::string::npos);
}

}  // namespace
}  // namespace vorn::web
