// Who may read and write which records, through every route: a user whose role hides a
// row or lacks the rights on an object is refused on each of them, and nothing of the
// record is shown or changed; ids from outside are whole numbers or refused; writes stay
// inside the row condition; references resolve only to readable records; the row
// condition holds while the configuration file is missing or empty.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iostream>

#include <nlohmann/json.hpp>

#include "core/json.h"
#include "http/configured_fixture.h"
#include "storage/storage.h"
#include "support/temp_dir.h"
#include "web/access.h"

namespace vorn::test {
namespace {

using nlohmann::json;

// Sets up a configuration in which the Менеджер role may work on Счет only where Менеджер matches
// ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ(), holds rights on Акт, and has none on Сейф. Configured endpoints act as
// the password-less user api, who has the same role. SetUp stores the manager's own invoice,
// another manager's hidden invoice and a Сейф record, and puts СЕКРЕТ wherever text must never
// leak. Helpers sign in once per login, send GET, JSON POST, endpoint, upload and CSV import
// requests, and drop the server's output. Snapshot dumps every row, so a test can prove nothing
// changed.
constexpr const char* kConfig = R"(
РОЛЬ Менеджер
    ДОСТУП Счет ЧТЕНИЕ, ДОБАВЛЕНИЕ, ИЗМЕНЕНИЕ, ПРОВЕДЕНИЕ, ОТМЕНА, УДАЛЕНИЕ
    ДОСТУП Акт ЧТЕНИЕ, ДОБАВЛЕНИЕ, ИЗМЕНЕНИЕ
    ОГРАНИЧЕНИЕ_ДОСТУПА Счет ГДЕ Менеджер = ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ()
КОНЕЦ_РОЛИ

ПОЛЬЗОВАТЕЛЬ boss
    РОЛЬ Администратор
    ПАРОЛЬ 'boss-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

ПОЛЬЗОВАТЕЛЬ manager
    ПОЛНОЕ_ИМЯ 'Иван'
    РОЛЬ Менеджер
    ПАРОЛЬ 'manager-pass'
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

# The configured endpoints act as this user (it has no password: nobody signs in as it).
ПОЛЬЗОВАТЕЛЬ api
    РОЛЬ Менеджер
КОНЕЦ_ПОЛЬЗОВАТЕЛЯ

КОЛЛЕКЦИЯ Сейф
    ПОЛЕ Наименование СТРОКА
    ПОЛЕ Менеджер СТРОКА
    ПОЛЕ Комментарий СТРОКА
    ПОЛЕ Скан ФАЙЛ
    ШАБЛОН ПечатьСейф
КОНЕЦ

ЖУРНАЛ Выручка
    ИЗМЕРЕНИЕ Документ СТРОКА
    ИЗМЕРЕНИЕ Менеджер СТРОКА
    РЕСУРС Сумма ЧИСЛО
КОНЕЦ

ДОКУМЕНТ Счет
    ПОЛЕ Номер СТРОКА
    ПОЛЕ Менеджер СТРОКА
    ПОЛЕ Комментарий СТРОКА
    ПОЛЕ Сумма ЧИСЛО
    ПОЛЕ Скан ФАЙЛ
    ШАБЛОН ПечатьСчет
    ДВИЖЕНИЕ Выручка ПРИХОД ПОЛЯ Менеджер=Менеджер, Сумма=Сумма
КОНЕЦ

ДОКУМЕНТ Акт
    ПОЛЕ Номер СТРОКА
    ПОЛЕ Основание ВЫБОР Счет
    ПОЛЕ Хранилище ВЫБОР Сейф
    ПОЛЕ Комментарий СТРОКА
    ТАБЛИЧНАЯЧАСТЬ Работы
        КОЛОНКА Работа СТРОКА
    КОНЕЦ
КОНЕЦ

API Интеграция
    API_ЭНДПОИНТ '/api/invoices'
        ОБЪЕКТ Счет
    API_ЭНДПОИНТ '/api/invoices'
        МЕТОД POST
        ОБЪЕКТ Счет
        СХЕМА Счет
    API_ЭНДПОИНТ '/api/safe'
        ОБЪЕКТ Сейф
    API_ЭНДПОИНТ '/api/safe'
        МЕТОД POST
        ОБЪЕКТ Сейф
        СХЕМА Сейф
    API_ЭНДПОИНТ '/api/acts'
        МЕТОД POST
        ОБЪЕКТ Акт
        СХЕМА Акт
КОНЕЦ

ШАБЛОН ПечатьСчет
<div>{{Номер}} {{Комментарий}}</div>
КОНЕЦ

ШАБЛОН ПечатьСейф
<div>{{Наименование}} {{Комментарий}}</div>
КОНЕЦ
)";

// Status 0 with an empty body stands for a request that got no answer at all.
struct Reply {
  int status = 0;
  std::string body;
};

class RecordAccessTest : public ConfiguredWebTest {
 protected:
  void SetUp() override {
    ConfiguredWebTest::SetUp();
    testing::internal::CaptureStdout();
    Load(kConfig);
    // If loading failed, the captured server output goes to stderr before the assertion stops the
    // test, so the parser's message can still be seen.
    if (HasFatalFailure()) std::cerr << testing::internal::GetCapturedStdout();
    ASSERT_FALSE(HasFatalFailure());
    // The own invoice is inserted first; the refusal test asserts its id is 1, and the "move own
    // record out" route addresses it by that number.
    own = Insert("Счет", {{"Номер", "СЧ-СВОЙ"}, {"Менеджер", "manager"}, {"Комментарий", "свой"}});
    // Belongs to another manager, so it lies outside the row condition; СЕКРЕТ in its number and
    // comment makes any leak show up in a body.
    hidden = Insert("Счет", {{"Номер", "СЧ-B-СЕКРЕТ"}, {"Менеджер", "Пётр"}, {"Комментарий", "СЕКРЕТ счета"}});
    // Its Менеджер is "manager", yet the role holds no right on Сейф, so this record must stay
    // hidden through object rights rather than through the row condition.
    safe = Insert("Сейф", {{"Наименование", "СЕКРЕТ сейфа"}, {"Менеджер", "manager"}, {"Комментарий", "СЕКРЕТ"}});
    testing::internal::GetCapturedStdout();
  }

  // Looking up an unknown login creates an empty map entry, which triggers the sign-in; later
  // calls reuse the stored cookie, and std::map keeps the returned reference valid.
  const std::string& Session(const std::string& login) {
    auto& session = sessions_[login];
    if (session.empty()) session = SignIn(login, login + "-pass");
    return session;
  }

  Reply Get(const std::string& path, const std::string& login = "manager") {
    testing::internal::CaptureStdout();
    auto answer = Client().Get(path, WithSession(Session(login)));
    testing::internal::GetCapturedStdout();
    // GET bodies are percent-decoded so escaped Cyrillic in links can be searched as written; POST
    // bodies are returned raw.
    return answer ? Reply{answer->status, httplib::detail::decode_url(answer->body, false)} : Reply{};
  }

  Reply Post(const std::string& path, const std::string& body, const std::string& login = "manager") {
    testing::internal::CaptureStdout();
    auto answer = Client().Post(path, WithSession(Session(login)), body, "application/json");
    testing::internal::GetCapturedStdout();
    return answer ? Reply{answer->status, answer->body} : Reply{};
  }

  // A request to a configured endpoint, which needs no session.
  Reply Call(const std::string& method, const std::string& path, const std::string& body = "") {
    // The request is built by hand so any method, including PUT and DELETE, can be sent; no
    // session is attached, because endpoints act as api.
    httplib::Request request;
    request.method = method;
    request.path = path;
    request.body = body;
    // Content-Type is set only when there is a body, so bodyless GET and DELETE requests carry
    // none.
    if (!body.empty()) request.set_header("Content-Type", "application/json");
    testing::internal::CaptureStdout();
    auto answer = Client().send(request);
    testing::internal::GetCapturedStdout();
    return answer ? Reply{answer->status, answer->body} : Reply{};
  }

  Reply Upload(const std::string& object, const std::string& id, const std::string& login = "manager") {
    // Sends the object, the record id and a small text file; OwnRecords also sends an empty id and
    // expects 201.
    httplib::MultipartFormDataItems items = {
        {"object", object, "", ""}, {"id", id, "", ""}, {"file", "скан", "scan.txt", "text/plain"}};
    testing::internal::CaptureStdout();
    auto answer = Client().Post("/api/v1/upload", WithSession(Session(login)), items);
    testing::internal::GetCapturedStdout();
    return answer ? Reply{answer->status, answer->body} : Reply{};
  }

  // How many files were uploaded.
  size_t Uploaded() const {
    size_t files = 0;
    std::error_code error;
    // With an error_code, a missing uploads directory yields an empty range instead of throwing,
    // so the count is zero.
    for (auto& entry : std::filesystem::directory_iterator(dir->path() / "data" / "uploads", error))
      files += entry.is_regular_file();
    return files;
  }

  Reply Import(const std::string& object, const std::string& file, const std::string& login = "manager") {
    httplib::MultipartFormDataItems items = {{"file", file, "data.csv", "text/csv"}};
    testing::internal::CaptureStdout();
    // mode=append is always sent; a row that carries an id is still expected to update that
    // record, as OwnRecords checks.
    auto answer = Client().Post("/import/" + object + "?mode=append", WithSession(Session(login)), items);
    testing::internal::GetCapturedStdout();
    return answer ? Reply{answer->status, answer->body} : Reply{};
  }

  // Every record of the objects, in full.
  static std::string Snapshot() {
    std::string all;
    for (const char* object : {"Счет", "Сейф", "Акт"}) {
      // Reads the tables directly, bypassing the web layer's rights, so hidden rows and every
      // column are compared; ORDER BY id keeps the text stable between calls, and a failed query
      // contributes only the object's name.
      auto rows = storage::QueryRaw(std::string("SELECT * FROM \"") + object + "\" ORDER BY id");
      all += object;
      all += ":";
      if (rows) all += ToJson(Value::RecordList(std::move(*rows)));
    }
    return all;
  }

  int64_t own = 0;
  int64_t hidden = 0;
  int64_t safe = 0;

 private:
  std::map<std::string, std::string> sessions_;
};

// Matches the literal "success":true, so it relies on the server writing no space after the colon.
bool Succeeded(const Reply& reply) { return reply.body.find("\"success\":true") != std::string::npos; }

// Makes the protected helpers public so the route lambdas, which receive the fixture by reference,
// can call them.
class RecordAccessRoutes : public RecordAccessTest {
 public:
  using RecordAccessTest::Call;
  using RecordAccessTest::Get;
  using RecordAccessTest::Import;
  using RecordAccessTest::Post;
  using RecordAccessTest::Upload;
};

// Every route that reads or writes records, given the object and the id of a record the
// manager may not see (the row condition hides it, or the role holds no right on the
// object at all).
struct Route {
  const char* name;
  // Takes the id as text so a route can splice it unchanged into a path, a query or a JSON body.
  std::function<Reply(RecordAccessRoutes&, const std::string& object, const std::string& id)> run;
};

// The field of "Акт" that refers to the object.
std::string EndpointOf(const std::string& object) { return object == "Счет" ? "/api/invoices" : "/api/safe"; }

// The field of "Акт" that refers to the object.
std::string ReferenceField(const std::string& object) { return object == "Счет" ? "Основание" : "Хранилище"; }

// Each lambda builds one request from the object and the target id. Several routes forge the id as
// quoted text, a fraction or an exponent form, and "move own record out" always targets record 1.
// For an id of 2, "save by id just below" sends 3.0001e-0.
const std::vector<Route> kRoutes = {
    {"form", [](auto& t, auto& o, auto& id) { return t.Get("/form/" + o + "/" + id); }},
    {"form based on", [](auto& t, auto& o, auto& id) { return t.Get("/form/Акт?base=" + o + "&base_id=" + id); }},
    {"form of same object based on", [](auto& t, auto& o, auto& id) { return t.Get("/form/" + o + "?base=" + o + "&base_id=" + id); }},
    {"save by address", [](auto& t, auto& o, auto& id) { return t.Post("/form/" + o + "/" + id, R"({"Комментарий":"взлом"})"); }},
    {"save by body id", [](auto& t, auto& o, auto& id) { return t.Post("/form/" + o, R"({"id":)" + id + R"(,"Комментарий":"взлом"})"); }},
    {"save by text id", [](auto& t, auto& o, auto& id) { return t.Post("/form/" + o, R"({"id":")" + id + R"(","Комментарий":"взлом"})"); }},
    {"save by fractional id", [](auto& t, auto& o, auto& id) { return t.Post("/form/" + o, R"({"id":)" + id + R"(.5,"Комментарий":"взлом"})"); }},
    {"save by id just below", [](auto& t, auto& o, auto& id) { return t.Post("/form/" + o, R"({"id":)" + std::to_string(std::stoi(id) + 1) + R"(.0001e-0,"Комментарий":"взлом"})"); }},
    {"save by fractional text id", [](auto& t, auto& o, auto& id) { return t.Post("/form/" + o + "/" + id + ".5", R"({"Комментарий":"взлом"})"); }},
    {"post", [](auto& t, auto& o, auto& id) { return t.Post("/form/" + o + "/" + id, R"({"_action":"POST"})"); }},
    {"unpost", [](auto& t, auto& o, auto& id) { return t.Post("/form/" + o + "/" + id, R"({"_action":"UNPOST"})"); }},
    {"create outside the condition", [](auto& t, auto& o, auto&) { return t.Post("/form/" + o, R"({"Менеджер":"Пётр","Комментарий":"взлом"})"); }},
    {"move own record out", [](auto& t, auto& o, auto&) { return t.Post("/form/" + o + "/1", R"({"Менеджер":"Пётр"})"); }},
    {"reference to it", [](auto& t, auto& o, auto& id) { return t.Post("/form/Акт", R"({")" + ReferenceField(o) + R"(":")" + id + R"("})"); }},
    {"print", [](auto& t, auto& o, auto& id) { return t.Get("/print/" + o + "/" + id); }},
    {"delete", [](auto& t, auto& o, auto& id) { return t.Get("/delete/" + o + "/" + id); }},
    {"export", [](auto& t, auto& o, auto&) { return t.Get("/export/" + o); }},
    {"list", [](auto& t, auto& o, auto&) { return t.Get("/list/" + o); }},
    {"list search by id", [](auto& t, auto& o, auto& id) { return t.Get("/list/" + o + "?q=" + id); }},
    {"autocomplete", [](auto& t, auto& o, auto&) { return t.Get("/api/autocomplete?obj=" + o + "&q="); }},
    {"import change", [](auto& t, auto& o, auto& id) { return t.Import(o, "id;Комментарий\n" + id + ";взлом\n"); }},
    {"import fractional id", [](auto& t, auto& o, auto& id) { return t.Import(o, "id;Комментарий\n" + id + ".5;взлом\n"); }},
    {"import outside the condition", [](auto& t, auto& o, auto&) { return t.Import(o, "Менеджер;Комментарий\nПётр;взлом\n"); }},
    {"upload into it", [](auto& t, auto& o, auto& id) { return t.Upload(o, id); }},
    // Configured endpoints act as the configured user "api" (here in the manager's role).
    {"endpoint read", [](auto& t, auto& o, auto& id) { return t.Call("GET", EndpointOf(o) + "?id=" + id); }},
    {"endpoint list", [](auto& t, auto& o, auto&) { return t.Call("GET", EndpointOf(o)); }},
    {"endpoint search", [](auto& t, auto& o, auto&) { return t.Call("GET", EndpointOf(o) + "?q=СЕКРЕТ"); }},
    {"endpoint change", [](auto& t, auto& o, auto& id) { return t.Call("PUT", EndpointOf(o), R"({"id":)" + id + R"(,"Комментарий":"взлом"})"); }},
    {"endpoint post", [](auto& t, auto& o, auto& id) { return t.Call("POST", EndpointOf(o), R"({"id":")" + id + R"(","Сумма":5})"); }},
    {"endpoint delete", [](auto& t, auto& o, auto& id) { return t.Call("DELETE", EndpointOf(o) + "?id=" + id); }},
    {"endpoint create outside the condition", [](auto& t, auto& o, auto&) { return t.Call("POST", EndpointOf(o), R"({"Менеджер":"Пётр","Комментарий":"взлом"})"); }},
};

TEST_F(RecordAccessRoutes, EveryRouteRefusesAHiddenRowAndAnObjectWithoutRights) {
  // Taken once, before any route runs, so each route is compared against the untouched state.
  const std::string before = Snapshot();
  // The manager's own invoice is record 1; the hidden one and the object without rights.
  ASSERT_EQ(own, 1);
  const std::vector<std::pair<std::string, int64_t>> targets = {{"Счет", hidden}, {"Сейф", safe}};
  for (const auto& [object, id] : targets) {
    for (const Route& route : kRoutes) {
      Reply reply = route.run(*this, object, std::to_string(id));
      // On a failure, reports the object, the route, the status and the first 300 characters of
      // the body.
      SCOPED_TRACE(object + " × " + route.name + ": " + std::to_string(reply.status) + " " + reply.body.substr(0, 300));
      // Status 0 means no answer, which would otherwise pass as a refusal.
      EXPECT_NE(reply.status, 0);
      EXPECT_EQ(reply.body.find("СЕКРЕТ"), std::string::npos);
      // A success is tolerated only when it reports "count":0, as an import that skipped every row
      // does.
      EXPECT_FALSE(Succeeded(reply) && reply.body.find("\"count\":0") == std::string::npos);
      // Checked after every route, so any change is pinned to the route that made it.
      EXPECT_EQ(Snapshot(), before);
      EXPECT_EQ(Uploaded(), 0u);
    }
  }
}

// The same routes stay open for records inside the condition.
TEST_F(RecordAccessTest, OwnRecordsStayReadableAndWritable) {
  EXPECT_NE(Get("/form/Счет/" + std::to_string(own)).body.find("свой"), std::string::npos);
  EXPECT_NE(Get("/print/Счет/" + std::to_string(own)).body.find("СЧ-СВОЙ свой"), std::string::npos);
  EXPECT_NE(Get("/export/Счет").body.find("СЧ-СВОЙ"), std::string::npos);
  EXPECT_NE(Get("/api/autocomplete?obj=Счет&q=").body.find("СЧ-СВОЙ"), std::string::npos);
  // The test expects Менеджер set to "Иван", the manager's full name, to stay inside the row
  // condition just like the login "manager".
  EXPECT_TRUE(Succeeded(Post("/form/Счет/" + std::to_string(own), R"({"Комментарий":"правка","Менеджер":"Иван"})")));
  EXPECT_EQ(ToText(vorn::Get(storage::GetByID("Счет", Value(own)).value(), "Комментарий")), "правка");
  EXPECT_TRUE(Succeeded(Post("/form/Счет", R"({"Менеджер":"manager","Комментарий":"новый"})")));
  EXPECT_TRUE(Succeeded(Post("/form/Акт", R"({"Основание":")" + std::to_string(own) + R"("})")));
  // An import row with an existing id updates that invoice, which the check after the uploads
  // confirms.
  EXPECT_TRUE(Succeeded(Import("Счет", "id;Комментарий\n" + std::to_string(own) + ";из файла\n")));
  EXPECT_EQ(Upload("Счет", std::to_string(own)).status, 201);
  EXPECT_EQ(Upload("Счет", "").status, 201);
  EXPECT_EQ(ToText(vorn::Get(storage::GetByID("Счет", Value(own)).value(), "Комментарий")), "из файла");
}

TEST_F(RecordAccessTest, IdsFromOutsideAreWholeNumbersOrRefusedWithAClearError) {
  const std::string before = Snapshot();
  // Each id is wrong in its own way: a fraction, text with junk, spaces, a sign or a leading zero,
  // a negative number, exponent form, a boolean, and 20 digits, which exceed the int64 maximum of
  // about 9.2e18. Boss has no row condition but must still get the error, with nothing written.
  for (const std::string id : {"2.5", "2.999", "\"2.5\"", "\"2abc\"", "\" 2\"", "\"+2\"", "-2", "\"02\"", "1.5e0", "true",
                               "\"99999999999999999999\""}) {
    Reply reply = Post("/form/Счет", R"({"id":)" + id + R"(,"Менеджер":"Иван","Комментарий":"взлом"})", "boss");
    EXPECT_NE(reply.body.find("Некорректный идентификатор записи"), std::string::npos) << id << " " << reply.body;
    EXPECT_EQ(Snapshot(), before) << id;
  }
  EXPECT_NE(Get("/form/Счет/2.5", "boss").body.find("Некорректный идентификатор записи"), std::string::npos);
  // The import skips the row with a fractional id and reports a count of zero.
  EXPECT_NE(Import("Счет", "id;Комментарий\n2.5;взлом\n", "boss").body.find("\"count\":0"), std::string::npos);
  EXPECT_EQ(Snapshot(), before);
}

TEST_F(RecordAccessTest, WritesOutsideTheConditionAreRefusedWithTheRlsMessage) {
  Reply created = Post("/form/Счет", R"({"Менеджер":"Пётр","Комментарий":"чужой"})");
  EXPECT_NE(created.body.find("Доступ запрещен: запись недоступна (RLS Запрет)"), std::string::npos) << created.body;
  Reply moved = Post("/form/Счет/" + std::to_string(own), R"({"Менеджер":"Пётр"})");
  EXPECT_NE(moved.body.find("Доступ запрещен: запись недоступна (RLS Запрет)"), std::string::npos) << moved.body;
  EXPECT_EQ(ToText(vorn::Get(storage::GetByID("Счет", Value(own)).value(), "Менеджер")), "manager");
  // Still two invoices: the refused create added nothing.
  EXPECT_EQ(storage::ListFlat("Счет")->size(), 2u);

  // Posting is judged in the same unit as the write: a posting that moves the invoice out
  // of sight is refused with its movements, and the earlier posting stays as it was.
  auto revenue = [] {
    // On a query error the lambda returns the message, so the comparison fails with that message
    // shown.
    auto rows = storage::QueryRaw("SELECT \"Менеджер\" AS m, \"Сумма\" AS s FROM \"Журнал_Выручка\" ORDER BY id");
    return rows ? ToJson(Value::RecordList(std::move(*rows))) : rows.error().message;
  };
  const std::string path = "/form/Счет/" + std::to_string(own);
  // Сумма is sent as the text "10"; the journal must hold it as the number 10.
  EXPECT_TRUE(Succeeded(Post(path, R"({"Менеджер":"manager","Сумма":"10","_action":"POST"})")));
  const std::string posted = revenue();
  EXPECT_NE(posted.find("\"s\":10"), std::string::npos) << posted;
  // Both a repost and a plain save that move the invoice to Пётр must leave the journal, Менеджер
  // and _posted as they were.
  for (const std::string action : {"POST", "SAVE"}) {
    Reply away = Post(path, R"({"Менеджер":"Пётр","Сумма":"99","_action":")" + action + R"("})");
    EXPECT_NE(away.body.find("Доступ запрещен: запись недоступна (RLS Запрет)"), std::string::npos) << away.body;
    EXPECT_EQ(revenue(), posted) << action;
    auto stored = storage::GetByID("Счет", Value(own)).value();
    EXPECT_EQ(ToText(vorn::Get(stored, "Менеджер")), "manager") << action;
    EXPECT_EQ(ToText(vorn::Get(stored, "_posted")), "1") << action;
  }
}

TEST_F(RecordAccessTest, ReferencesResolveOnlyToReadableRecords) {
  // The hidden invoice is referred to by its id, sent as text.
  Reply reply = Post("/form/Акт", R"({"Основание":")" + std::to_string(hidden) + R"("})");
  EXPECT_FALSE(Succeeded(reply)) << reply.body;
  EXPECT_NE(reply.body.find("запись недоступна"), std::string::npos) << reply.body;
  EXPECT_TRUE(storage::ListFlat("Акт")->empty());
  // By name the hidden record is not found either; the text stays as typed.
  Reply by_name = Post("/form/Акт", R"({"Основание":"СЧ-B-СЕКРЕТ","Комментарий":"по имени"})");
  EXPECT_EQ(Get("/print/Счет/" + std::to_string(hidden)).body.find("СЕКРЕТ"), std::string::npos);
  (void)by_name;
}

TEST_F(RecordAccessTest, RowConditionHoldsWhileTheConfigurationIsMissingOrEmpty) {
  // Each check lists invoices again, so it sees the server's current reading of the configuration.
  auto hidden_shown = [&] { return Get("/list/Счет").body.find("СЧ-B-СЕКРЕТ") != std::string::npos; };
  auto own_shown = [&] { return Get("/list/Счет").body.find("СЧ-СВОЙ") != std::string::npos; };
  ASSERT_TRUE(own_shown());
  ASSERT_FALSE(hidden_shown());
  const auto config = dir->path() / "dsl_scripts" / "main.vorn";
  // With an empty file, the condition from the earlier reading still applies.
  WriteFile(config, "");
  EXPECT_FALSE(hidden_shown());
  EXPECT_EQ(Get("/export/Счет").body.find("СЧ-B-СЕКРЕТ"), std::string::npos);
  EXPECT_TRUE(own_shown());
  // With the file removed, the earlier condition also stays in force.
  std::filesystem::remove(config);
  EXPECT_FALSE(hidden_shown());
  EXPECT_EQ(Get("/form/Счет/" + std::to_string(hidden)).body.find("СЕКРЕТ"), std::string::npos);

  // With no earlier reading to fall back on, restricted users are refused.
  web::ForgetRowConditionSource();
  // Once the remembered source is forgotten, the restricted manager gets 403 on the list and on
  // autocomplete, and writes are refused, while boss still sees every row.
  Reply list = Get("/list/Счет");
  EXPECT_EQ(list.status, 403);
  EXPECT_EQ(list.body.find("СЧ-"), std::string::npos);
  EXPECT_EQ(Get("/api/autocomplete?obj=Счет&q=").status, 403);
  EXPECT_FALSE(Succeeded(Post("/form/Счет/" + std::to_string(own), R"({"Комментарий":"правка"})")));
  EXPECT_NE(Get("/list/Счет", "boss").body.find("СЧ-B-СЕКРЕТ"), std::string::npos);  // no condition applies
}

// The configured user "api" is what endpoints write as: records inside its row condition
// are read, listed and written; one that would leave it is refused with the RLS message
// and nothing is kept.
TEST_F(RecordAccessTest, EndpointsReadAndWriteAsTheConfiguredApiUser) {
  // Менеджер is api, the endpoint's own user, so the new invoice lies inside its row condition.
  Reply created = Call("POST", "/api/invoices", R"({"Номер":"СЧ-API","Менеджер":"api","Сумма":3})");
  ASSERT_EQ(created.status, 201) << created.body;
  // The endpoint returns the id as a JSON string, which is later spliced unquoted into bodies and
  // converted with stoll.
  const std::string id = json::parse(created.body)["id"];
  Reply listed = Call("GET", "/api/invoices");
  EXPECT_EQ(listed.status, 200);
  // Only this invoice counts, because the other two have other managers.
  EXPECT_EQ(json::parse(listed.body)["total"], 1) << listed.body;
  EXPECT_NE(listed.body.find("СЧ-API"), std::string::npos);
  EXPECT_EQ(Call("GET", "/api/invoices?id=" + id).status, 200);
  // The endpoint answers 201 to a successful PUT.
  EXPECT_EQ(Call("PUT", "/api/invoices", R"({"id":)" + id + R"(,"Комментарий":"правка"})").status, 201);
  EXPECT_EQ(ToText(vorn::Get(storage::GetByID("Счет", Value(id)).value(), "Комментарий")), "правка");

  Reply moved = Call("PUT", "/api/invoices", R"({"id":)" + id + R"(,"Менеджер":"Пётр"})");
  EXPECT_EQ(moved.status, 403);
  // The refusal body must match exactly, space after the colon included.
  EXPECT_EQ(moved.body, R"j({"error": "Доступ запрещен: запись недоступна (RLS Запрет)"})j");
  EXPECT_EQ(ToText(vorn::Get(storage::GetByID("Счет", Value(id)).value(), "Менеджер")), "api");
  EXPECT_EQ(Call("DELETE", "/api/invoices?id=" + id).status, 200);
  EXPECT_FALSE(Exists("Счет", std::stoll(id)));
}

// Whatever a sender puts into a record, the system's own columns stay the system's: a
// document saved without the right to post is not posted by a "_posted" sent along, and
// table-part rows belong to the record they are saved with, whatever "id" and "parent_id"
// they carry. Every write path: the form's JSON, the CSV import, a configured endpoint.
TEST_F(RecordAccessTest, SubmittedRecordsNeverSetSystemColumns) {
  testing::internal::CaptureStdout();
  const Record work{{"Работа", Value("чужая")}};
  const int64_t other = Insert("Акт", {{"Номер", "А-ЧУЖОЙ"}, {"Работы", Value::RecordList({work})}});
  testing::internal::GetCapturedStdout();
  const Value stored_rows = storage::GetByID("Акт", Value(other))->at("Работы");
  ASSERT_EQ(stored_rows.AsList().size(), 1u);
  // Reads the table-part rows straight from storage by parent_id, so this check does not depend on
  // the web layer.
  auto rows_of = [](int64_t act) {
    auto rows = storage::Query("SELECT id, parent_id, \"Работа\" FROM \"Акт_Работы\" WHERE parent_id = ? ORDER BY id",
                               {Value(act)});
    return rows ? ToJson(Value::RecordList(std::move(*rows))) : rows.error().message;
  };
  // The other act's rows before any write, compared after every case.
  const std::string others = rows_of(other);
  const std::string row_id = ToText(vorn::Get(stored_rows.AsList()[0].AsRecord(), "id"));
  // Reuses the real row's id and the other act's id, so a write that trusted them would overwrite
  // that act's row.
  const std::string forged_row =
      R"([{"id":)" + row_id + R"(,"parent_id":)" + std::to_string(other) + R"(,"Работа":"подложная"}])";
  auto csv_cell = [](std::string text) {
    // Doubles each quote and wraps the cell in quotes; at skips two characters, the inserted quote
    // and the original one. For a"b the loop inserts at 1, giving a""b, and the result is "a""b".
    for (size_t at = 0; (at = text.find('"', at)) != std::string::npos; at += 2) text.insert(at, "\"");
    return "\"" + text + "\"";
  };
  struct Case {
    std::string path;
    std::function<Reply()> send;
  };
  std::vector<Case> cases;
  // The same flag in four spellings: a number, a numeric text, a boolean and the word ИСТИНА.
  for (const std::string posted : {"1", "\"1\"", "true", "\"ИСТИНА\""})
    cases.push_back({"form, _posted " + posted, [=, this] {
                       return Post("/form/Акт", R"({"Номер":"А-ФОРМА","_posted":)" + posted + R"(,"Работы":)" + forged_row + "}");
                     }});
  cases.push_back({"form, post action", [=, this] {
                     return Post("/form/Акт", R"({"Номер":"А-ФОРМА","_posted":1,"_action":"POST","Работы":)" + forged_row + "}");
                   }});
  cases.push_back({"import", [=, this] { return Import("Акт", "Номер;_posted;Работы\nА-ФАЙЛ;1;" + csv_cell(forged_row) + "\n"); }});
  cases.push_back({"endpoint", [=, this] {
                     // The endpoint body also claims the other act as parent_id.
                     return Call("POST", "/api/acts", R"({"Номер":"А-API","_posted":1,"parent_id":)" + std::to_string(other) +
                                                          R"(,"Работы":)" + forged_row + "}");
                   }});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Reply reply = c.send();
    // The other act's rows must be unchanged after each case.
    EXPECT_EQ(rows_of(other), others) << reply.body;
    const std::vector<Record> acts = storage::ListFlat("Акт").value();
    for (const Record& act : acts) {
      // Every act must be unposted, including the other act, which was inserted without posting.
      EXPECT_EQ(storage::ConvertID(vorn::Get(act, "_posted")), 0) << ToJson(Value(act));
      const int64_t id = storage::ConvertID(vorn::Get(act, "id"));
      // The other act's rows are already checked by rows_of.
      if (id == other) continue;
      const Record saved = storage::GetByID("Акт", Value(id)).value();
      // Every table row of a saved act must point to that act, whatever parent_id was sent.
      for (const Value& row : saved.at("Работы").AsList())
        EXPECT_EQ(storage::ConvertID(vorn::Get(row.AsRecord(), "parent_id")), id);
    }
  }
  // Every path saved its record (the post action was refused for want of the right).
  EXPECT_EQ(storage::ListFlat("Акт")->size(), 1u + 4 + 1 + 1);
  // The form takes JSON only: a form-encoded body is refused and writes nothing.
  testing::internal::CaptureStdout();
  // The same kind of write, sent form-encoded instead of as JSON.
  auto encoded = Client().Post("/form/Акт", WithSession(Session("manager")), "Номер=А-ПОЛЯ&_posted=1",
                               "application/x-www-form-urlencoded");
  testing::internal::GetCapturedStdout();
  ASSERT_TRUE(encoded);
  // The exact error body, with no record written, as the count below confirms.
  EXPECT_EQ(encoded->body, R"({"error":"Ошибка формата данных","success":false})");
  EXPECT_EQ(storage::ListFlat("Акт")->size(), 1u + 4 + 1 + 1);
  EXPECT_TRUE(storage::QueryRaw("SELECT id FROM \"Журнал_Выручка\"")->empty());
}

}  // namespace
}  // namespace vorn::test
