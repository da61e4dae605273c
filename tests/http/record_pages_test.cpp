// "/api/autocomplete" and "/delete/": rights, row-level conditions, display texts, group
// flags, posted documents.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "http/configured_fixture.h"

namespace vorn::test {
namespace {

using nlohmann::json;

// Three roles and users; each password is "<login>-pass", which Session and SignIn rely on.
// Менеджер reads Товары, Папки and Счет (and may delete Счет), each narrowed by a row condition.
// Гость reads only Счет, with no delete right and no condition. boss sees every row in these
// tests.
constexpr const char* kConfig = R"(
РОЛЬ Менеджер
    ДОСТУП Товары ЧТЕНИЕ
    ДОСТУП Счет ЧТЕНИЕ, УДАЛЕНИЕ
    ДОСТУП Папки ЧТЕНИЕ
    ОГРАНИЧЕНИЕ_ДОСТУПА Папки ГДЕ Наименование <> 'Корень'
    ОГРАНИЧЕНИЕ_ДОСТУПА Счет ГДЕ Менеджер = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()
    ОГРАНИЧЕНИЕ_ДОСТУПА Товары ГДЕ Склад = 'Основной'
КОНЕЦ_РОЛИ

РОЛЬ Гость
    ДОСТУП Счет ЧТЕНИЕ
КОНЕЦ_РОЛИ

ПОЛЬЗОВАТЕЛЬ boss
    ПОЛНОЕ_ИМЯ 'Главный'
    РОЛЬ Администратор
    ПАРОЛЬ 'boss-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

ПОЛЬЗОВАТЕЛЬ manager
    ПОЛНОЕ_ИМЯ 'Иван Менеджеров'
    РОЛЬ Менеджер
    ПАРОЛЬ 'manager-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

ПОЛЬЗОВАТЕЛЬ guest
    РОЛЬ Гость
    ПАРОЛЬ 'guest-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

КОЛЛЕКЦИЯ Сотрудники
    ПОЛЕ Наименование СТРОКА
КОНЕЦ

КОЛЛЕКЦИЯ Товары
    ПОЛЕ Наименование СТРОКА
    ПОЛЕ ЭтоГруппа БУЛЕВО
    ПОЛЕ Категория СТРОКА
    ПОЛЕ Склад СТРОКА
КОНЕЦ

КОЛЛЕКЦИЯ Папки
    ПОЛЕ Наименование СТРОКА
    ПОЛЕ ЭтоГруппа БУЛЕВО
    ПОЛЕ Родитель ВЫБОР Папки
КОНЕЦ

ДОКУМЕНТ Счет
    ПОЛЕ Номер СТРОКА
    ПОЛЕ Дата ДАТАВРЕМЯ
    ПОЛЕ Менеджер ВЫБОР Сотрудники
КОНЕЦ
)";

class RecordPagesTest : public ConfiguredWebTest {
 protected:
  // The base SetUp runs first, then kConfig is loaded afresh for every test.
  void SetUp() override {
    ConfiguredWebTest::SetUp();
    Load(kConfig);
  }

  // The session of `login` (password "<login>-pass"), signing in on first use.
  const std::string& Session(const std::string& login) {
    // operator[] adds an empty entry for a new login, so the emptiness check decides whether to
    // sign in. A sign-in that returned an empty id would be tried again on the next call.
    auto& session = sessions_[login];
    if (session.empty()) session = SignIn(login, login + "-pass");
    return session;
  }
  // Every request carries the cached session of `login`, so one test can switch freely between
  // users.
  httplib::Result Get(const std::string& login, const std::string& path) {
    return Client().Get(path, WithSession(Session(login)));
  }

  // Fetches /api/autocomplete and checks for a 200 JSON answer. If there is no connection it
  // returns a null json, so the caller's comparisons fail instead of the parse throwing.
  json Hits(const std::string& login, const std::string& query) {
    auto answer = Get(login, "/api/autocomplete?" + query);
    EXPECT_TRUE(answer);
    if (!answer) return json();
    EXPECT_EQ(answer->status, 200) << answer->body;
    EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json");
    return json::parse(answer->body);
  }

  // Keeps the order of the hits, so tests can compare both the set of names and their id order.
  static std::vector<std::string> Names(const json& hits) {
    std::vector<std::string> names;
    for (const json& hit : hits) names.push_back(hit["name"].get<std::string>());
    return names;
  }

 private:
  // Maps each login to its session id; a new fixture per test means sessions are not shared
  // between tests.
  std::map<std::string, std::string> sessions_;
};

// Sixty "Ива N" rows come first and match "ив", but only 50 are answered, in id order: hits[0] is
// id 1 "Ива 0" and hits[49] is "Ива 49". "Слива" also contains "ив", but as id 62 it falls past
// the cap. "Берёза" never matches.
TEST_F(RecordPagesTest, AutocompleteFindsUpToFiftyInIdOrderIgnoringCase) {
  for (int i = 0; i < 60; ++i) Insert("Товары", {{"Наименование", "Ива " + std::to_string(i)}, {"Склад", "Основной"}});
  Insert("Товары", {{"Наименование", "Берёза"}});
  Insert("Товары", {{"Наименование", "Слива"}, {"Категория", "Фрукты"}});

  json hits = Hits("boss", "obj=%D0%A2%D0%BE%D0%B2%D0%B0%D1%80%D1%8B&q=%D0%B8%D0%B2");  // obj=Товары&q=ив
  ASSERT_EQ(hits.size(), 50u);
  EXPECT_EQ(hits[0]["name"], "Ива 0");
  EXPECT_EQ(hits[49]["name"], "Ива 49");
  EXPECT_EQ(hits[0]["id"], 1);
  EXPECT_EQ(hits[0]["is_group"], false);
  // Each hit carries the record's columns under "fields", not only its display name.
  EXPECT_EQ(hits[0]["fields"]["Склад"], "Основной");

  // Both the query "ИВ" and the filter "фрукты" differ in case from the stored text, yet "Слива"
  // matches both and is the only row with that category.
  httplib::Params by_category{{"obj", "Товары"}, {"q", "ИВ"}, {"category", "фрукты"}};
  EXPECT_EQ(Names(Hits("boss", httplib::detail::params_to_query_str(by_category))),
            std::vector<std::string>{"Слива"});
  // No match answers an empty JSON array rather than null or an error.
  EXPECT_EQ(Hits("boss", "obj=" + httplib::detail::encode_query_param("Товары") + "&q=zzz"), json::array());
}

// Display texts depend on which fields are filled. Number and date give "Счет № 7 от <date>", and
// a number alone gives "Счет № 8". Record 3 has a date but no number, so it shows only its id "3".
TEST_F(RecordPagesTest, AutocompleteDisplayTextsAndGroupFlag) {
  Insert("Счет", {{"Номер", "7"}, {"Дата", "2025-01-02 10:00:00"}});
  Insert("Счет", {{"Номер", "8"}});
  Insert("Счет", {{"Дата", "2025-02-03"}});
  Insert("Товары", {{"Наименование", "Напитки"}, {"ЭтоГруппа", true}});
  Insert("Товары", {{"Наименование", "Сок"}, {"ЭтоГруппа", false}});

  json invoices = Hits("boss", "obj=" + httplib::detail::encode_query_param("Счет"));
  EXPECT_EQ(Names(invoices), (std::vector<std::string>{"Счет № 7 от 2025-01-02 10:00:00", "Счет № 8", "3"}));
  // A record inserted without _posted reports it as 0.
  EXPECT_EQ(invoices[0]["fields"]["_posted"], 0);

  json goods = Hits("boss", "obj=" + httplib::detail::encode_query_param("Товары"));
  ASSERT_EQ(goods.size(), 2u);
  EXPECT_EQ(goods[0]["is_group"], true);
  EXPECT_EQ(goods[1]["is_group"], false);
}

// An empty look-up in a hierarchy answers its top level without the groups' contents (a
// catalogue of thousands of goods in groups would otherwise answer megabytes).
TEST_F(RecordPagesTest, AutocompleteHierarchyAnswersTopLevelWithoutSubtrees) {
  // Корень is a group holding Лист; Отдельная sits at the top level beside it.
  int64_t root = Insert("Папки", {{"Наименование", "Корень"}, {"ЭтоГруппа", true}});
  Insert("Папки", {{"Наименование", "Лист"}, {"Родитель", root}});

  Insert("Папки", {{"Наименование", "Отдельная"}});

  json hits = Hits("boss", "obj=" + httplib::detail::encode_query_param("Папки"));
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0]["name"], "Корень");
  EXPECT_EQ(hits[0]["is_group"], true);
  // The group comes back without its children or a children flag, so its subtree is not sent.
  EXPECT_FALSE(hits[0]["fields"].contains("_children"));
  EXPECT_FALSE(hits[0]["fields"].contains("_has_children"));
  // A non-empty query searches every level, so Лист is found although it is not at the top.
  EXPECT_EQ(Names(Hits("boss", "obj=" + httplib::detail::encode_query_param("Папки") + "&q=" +
                                   httplib::detail::encode_query_param("Лист"))),
            std::vector<std::string>{"Лист"});

  // A user whose condition hides the group still finds what is inside it, as a flat list.
  json restricted = Hits("manager", "obj=" + httplib::detail::encode_query_param("Папки"));
  // Корень is hidden from manager by its row condition, so Лист and Отдельная come back side by
  // side, in id order.
  EXPECT_EQ(Names(restricted), (std::vector<std::string>{"Лист", "Отдельная"}));
  EXPECT_FALSE(restricted[0]["fields"].contains("_children"));
}

// guest has no ЧТЕНИЕ on Товары, so the answer is a 403 with a JSON error text.
TEST_F(RecordPagesTest, AutocompleteNeedsTheReadRight) {
  Insert("Товары", {{"Наименование", "Сок"}});
  auto refused = Get("guest", "/api/autocomplete?obj=" + httplib::detail::encode_query_param("Товары"));
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 403);
  EXPECT_EQ(json::parse(refused->body)["error"], "Доступ запрещен: нет прав на чтение");

  // Without a session the answer is a redirect to /login, even for the unknown object "x". That
  // object would otherwise answer 500, as the next test shows, so sign-in is checked first.
  auto anonymous = Client().Get("/api/autocomplete?obj=x");
  ASSERT_TRUE(anonymous);
  EXPECT_EQ(anonymous->status, 303);
  EXPECT_EQ(anonymous->get_header_value("Location"), "/login");
}

// The 700 hidden rows take ids 1 to 700. The two visible ones come only after them, so the search
// must keep reading past whole batches of hidden rows.
TEST_F(RecordPagesTest, AutocompleteKeepsToTheRowCondition) {
  // Hidden records fill more than one read step ahead of the visible ones.
  for (int i = 0; i < 700; ++i) Insert("Товары", {{"Наименование", "Скрытый " + std::to_string(i)}, {"Склад", "Дальний"}});
  Insert("Товары", {{"Наименование", "Видимый 1"}, {"Склад", "Основной"}});
  Insert("Товары", {{"Наименование", "Видимый 2"}, {"Склад", "Основной"}});

  const std::string goods = "obj=" + httplib::detail::encode_query_param("Товары");
  EXPECT_EQ(Names(Hits("manager", goods)), (std::vector<std::string>{"Видимый 1", "Видимый 2"}));
  // "скрыт" matches only hidden names, so manager gets nothing rather than rows that break the
  // condition.
  EXPECT_EQ(Names(Hits("manager", goods + "&q=" + httplib::detail::encode_query_param("скрыт"))),
            std::vector<std::string>{});
  // boss has no condition, so the hidden rows count too and the answer is capped at 50.
  EXPECT_EQ(Hits("boss", goods).size(), 50u);
}

TEST_F(RecordPagesTest, AutocompleteOfUnknownObjectFails) {
  auto answer = Get("boss", "/api/autocomplete?obj=" + httplib::detail::encode_query_param("Нет"));
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 500);
  EXPECT_FALSE(answer->body.empty());
}

// The same alert covers a missing right, a row hidden by the condition and a record that does not
// exist.
constexpr const char* kNoRight = "Доступ запрещен: нет прав на удаление!";
constexpr const char* kPosted = "Ошибка: Нельзя удалить проведенный документ! Сначала отмените проведение.";

TEST_F(RecordPagesTest, DeleteRemovesAnUnpostedRecordAndReturnsToItsList) {
  int64_t id = Insert("Счет", {{"Номер", "1"}, {"_posted", 0}});
  // Read raw: the library's client decodes the Location header.
  std::string answer = Raw("GET /delete/%D0%A1%D1%87%D0%B5%D1%82/" + std::to_string(id) +
                           " HTTP/1.1\r\nHost: localhost\r\nCookie: vorn_session=" + Session("boss") +
                           "\r\nConnection: close\r\n\r\n");
  // A successful delete redirects to the object's list page.
  EXPECT_EQ(RawStatus(answer), 302);
  EXPECT_NE(answer.find("\r\nLocation: /list/%D0%A1%D1%87%D0%B5%D1%82\r\n"), std::string::npos) << answer;
  EXPECT_FALSE(Exists("Счет", id));
}

// The own record stores manager's full name in Менеджер, which the row condition lets manager
// delete. The others record stores a different name.
TEST_F(RecordPagesTest, DeleteRefusals) {
  Insert("Сотрудники", {{"Наименование", "Иван Менеджеров"}});
  const int64_t posted = Insert("Счет", {{"Номер", "1"}, {"_posted", 1}});
  // _posted held as the text "ИСТИНА" also counts as posted and blocks the delete.
  const int64_t posted_text = Insert("Счет", {{"Номер", "2"}, {"_posted", "ИСТИНА"}});
  const int64_t others = Insert("Счет", {{"Номер", "3"}, {"Менеджер", "Кто-то другой"}});
  const int64_t own = Insert("Счет", {{"Номер", "4"}, {"Менеджер", "Иван Менеджеров"}});
  struct Case {
    std::string login;
    int64_t id;
    const char* alert;
  } cases[] = {
      {"guest", own, kNoRight},     // no "УДАЛЕНИЕ"
      {"guest", 999, kNoRight},     // ...even for a record that does not exist
      {"manager", others, kNoRight},  // hidden by the row condition
      {"boss", posted, kPosted},
      {"boss", posted_text, kPosted},
  };
  // Each refusal answers 200 with an HTML page that shows the alert and goes back, not an error
  // status.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.login + " " + std::to_string(c.id));
    auto answer = Get(c.login, "/delete/" + httplib::detail::encode_query_param("Счет") + "/" + std::to_string(c.id));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(answer->get_header_value("Content-Type"), "text/html; charset=utf-8");
    EXPECT_NE(answer->body.find(std::string("alert(\"") + c.alert + "\")"), std::string::npos) << answer->body;
    EXPECT_NE(answer->body.find("history.back()"), std::string::npos);
  }
  // No refusal removed anything.
  for (int64_t id : {posted, posted_text, others, own}) EXPECT_TRUE(Exists("Счет", id));

  // The same manager can delete a record that the condition lets them see, and is redirected.
  auto allowed = Get("manager", "/delete/" + httplib::detail::encode_query_param("Счет") + "/" + std::to_string(own));
  ASSERT_TRUE(allowed);
  EXPECT_EQ(allowed->status, 302);
  EXPECT_FALSE(Exists("Счет", own));
}

// With no object, or with the object but no id or an empty id after the slash, the delete
// redirects home.
TEST_F(RecordPagesTest, DeleteWithoutIdGoesHome) {
  for (const std::string& path : std::vector<std::string>{"/delete/", "/delete/" + httplib::detail::encode_query_param("Счет"),
                           "/delete/" + httplib::detail::encode_query_param("Счет") + "/"}) {
    auto answer = Get("boss", path);
    ASSERT_TRUE(answer) << path;
    EXPECT_EQ(answer->status, 302) << path;
    EXPECT_EQ(answer->get_header_value("Location"), "/") << path;
  }
}

}  // namespace
}  // namespace vorn::test
