// "/api/": configured endpoints found by method and path, their passwords, and the three
// kinds of work (statements, a procedure, the records of an object) with their answers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/startup.h"
#include "http/configured_fixture.h"
#include "metadata/registry.h"
#include "storage/storage.h"

namespace vorn::test {
namespace {

using nlohmann::json;

// Endpoints without МЕТОД answer GET only, as the first test shows. '/api/goods' is declared
// twice: once for reading and once for POST with a schema. '/api/orders/' keeps a trailing slash.
// '/api/ghost' names an object that is not declared. '/api/locked' asks for authorisation but sets
// no password. '/api/logic/fail' chains three calls so that their errors can be collected.
constexpr const char* kConfig = R"(
КОЛЛЕКЦИЯ Товары
    ПОЛЕ Наименование СТРОКА ОБЯЗАТЕЛЬНОЕ
    ПОЛЕ Артикул СТРОКА ОБЯЗАТЕЛЬНОЕ
    ПОЛЕ Цена ЧИСЛО
КОНЕЦ

ДОКУМЕНТ Заказ
    ПОЛЕ Номер СТРОКА
    ПОЛЕ Сумма ЧИСЛО
КОНЕЦ

ПРОЦЕДУРА Готово
    ВОЗВРАТ 'готово'
КОНЕЦ

ПРОЦЕДУРА Сорок
    ВОЗВРАТ 6 * 7
КОНЕЦ

ПРОЦЕДУРА БезРезультата
    ВЫВЕСТИ 1
КОНЕЦ

ПРОЦЕДУРА Сбой
    ОШИБКА 'плохо'
КОНЕЦ

ПРОЦЕДУРА Эхо
    ВХОДЯЩИЙ_JSON Тело
    ВОЗВРАТ Тело
КОНЕЦ

ПРОЦЕДУРА Принять
    ОТВЕТИТЬ 201 {"принято": true}
КОНЕЦ

ПРОЦЕДУРА Вложенный
    ВЫЗВАТЬ Принять
КОНЕЦ

ПРОЦЕДУРА Записка
    ВЫВЕСТИ request_body
    ОШИБКА request_body
КОНЕЦ

API Магазин
    API_ЭНДПОИНТ '/api/goods'
        ОБЪЕКТ Товары
    API_ЭНДПОИНТ '/api/goods'
        МЕТОД POST
        ОБЪЕКТ Товары
        СХЕМА Товары
    API_ЭНДПОИНТ '/api/goods-patch'
        МЕТОД PATCH
        ОБЪЕКТ Товары
    API_ЭНДПОИНТ '/api/goods-noschema'
        МЕТОД POST
        ОБЪЕКТ Товары
    API_ЭНДПОИНТ '/api/orders/'
        МЕТОД POST
        ОБЪЕКТ Заказ
        СХЕМА Заказ
    API_ЭНДПОИНТ '/api/ghost'
        ОБЪЕКТ Призрак
    API_ЭНДПОИНТ '/api/secret'
        ПАРОЛЬ 'key-42'
        ВЫЗВАТЬ Готово
    API_ЭНДПОИНТ '/api/locked'
        АВТОРИЗАЦИЯ ДА
        ВЫЗВАТЬ Готово
    API_ЭНДПОИНТ '/api/logic/text'
        ВЫЗВАТЬ Готово
    API_ЭНДПОИНТ '/api/logic/number'
        ВЫЗВАТЬ Сорок
    API_ЭНДПОИНТ '/api/logic/none'
        ВЫЗВАТЬ БезРезультата
    API_ЭНДПОИНТ '/api/logic/fail'
        ВЫЗВАТЬ БезРезультата
        ВЫЗВАТЬ Сбой
        ВЫЗВАТЬ Отсутствующая
    API_ЭНДПОИНТ '/api/logic/echo'
        МЕТОД POST
        ВЫЗВАТЬ Эхо
    API_ЭНДПОИНТ '/api/logic/respond'
        МЕТОД POST
        ВЫЗВАТЬ Вложенный
    API_ЭНДПОИНТ '/api/logic/note'
        МЕТОД POST
        ВЫЗВАТЬ Записка
    API_ЭНДПОИНТ '/api/proc/text'
        ОБЪЕКТ 'Процедура.Готово'
    API_ЭНДПОИНТ '/api/proc/number'
        ОБЪЕКТ 'Процедура.Сорок'
    API_ЭНДПОИНТ '/api/proc/none'
        ОБЪЕКТ 'Процедура.БезРезультата'
    API_ЭНДПОИНТ '/api/proc/fail'
        ОБЪЕКТ 'Процедура.Сбой'
    API_ЭНДПОИНТ '/api/proc/respond'
        МЕТОД POST
        ОБЪЕКТ 'Процедура.Вложенный'
КОНЕЦ
)";

class Api : public ConfiguredWebTest {
 protected:
  // Each test registers the components and loads kConfig before it sends any request. Output
  // printed while loading is captured and shown only if Load ended in a fatal failure.
  void SetUp() override {
    ConfiguredWebTest::SetUp();
    app::RegisterComponents(GlobalRegistry());
    testing::internal::CaptureStdout();
    Load(kConfig);
    std::string printed = testing::internal::GetCapturedStdout();
    // HasFatalFailure catches an ASSERT that failed inside Load, which would otherwise only return
    // from Load and let the test run against a half-loaded configuration.
    ASSERT_FALSE(HasFatalFailure()) << printed;
  }

  // When the server sends no answer, status stays 0 and body stays empty, while printed still
  // holds what was logged during the attempt.
  struct Answer {
    int status = 0;
    std::string body;
    std::string printed;  // what the server logged meanwhile
  };

  // Content-Type is set only for a non-empty body, so the empty-body case in
  // WritesRecordsOfTheSchema arrives with no declared type. Standard output is captured around the
  // send, so printed holds exactly the log of this one request.
  Answer Call(const std::string& method, const std::string& path, const std::string& body = "",
              const httplib::Headers& headers = {}) {
    httplib::Request request;
    request.method = method;
    request.path = path;
    request.headers = headers;
    request.body = body;
    if (!body.empty()) request.set_header("Content-Type", "application/json");
    testing::internal::CaptureStdout();
    auto answer = Client().send(request);
    // The capture is closed before the early return, so every CaptureStdout is paired with its
    // GetCapturedStdout even when no answer comes.
    Answer result{0, "", testing::internal::GetCapturedStdout()};
    if (!answer) {
      ADD_FAILURE() << method << " " << path << ": no answer";
      return result;
    }
    // Every answer must carry the JSON UTF-8 type, even plain bodies such as "готово" and empty
    // ones.
    EXPECT_EQ(answer->get_header_value("Content-Type"), "application/json; charset=utf-8") << path;
    result.status = answer->status;
    result.body = answer->body;
    return result;
  }

  // Adds an API object whose one endpoint runs `actions` directly (the configuration
  // language only puts ВЫЗВАТЬ lines there).
  void AddDirectEndpoint(const std::string& path, std::vector<LogicAction> actions) {
    ObjectMetadata api;
    api.Type = object_type::kApi;
    // Prefixing the name with the path gives each added endpoint its own object name, so several
    // can be registered in one test.
    api.Name = "Прямой" + path;
    ApiEndpointMetadata endpoint;
    endpoint.Path = path;
    // The whole action list runs as one ON_CALL rule with an empty second field.
    endpoint.Logic.push_back(LogicRule{"ON_CALL", "", std::move(actions)});
    api.ApiEndpoints.push_back(endpoint);
    // A failed ASSERT here only leaves the helper, and the test goes on without that endpoint.
    ASSERT_TRUE(GlobalRegistry().Register(api));
  }

  // The status stays text in Target. As RespondInTheEndpointsOwnLogic shows, "принято" falls back
  // to 200 and "1000" yields a 500 error.
  static LogicAction Respond(const std::string& status, const std::string& body) {
    LogicAction action;
    action.Type = "ACTION_RESPOND";
    action.Target = status;
    action.Literal = body;
    return action;
  }
};

constexpr const char* kNotFound = R"({"error": "Эндпоинт не найден в конфигурации DSL"})";
// The j delimiter is needed because the text holds ')"', which would end a plain R"( literal.
constexpr const char* kUnauthorized = R"j({"error": "Неавторизованный доступ (неверный токен)"})j";

// A single trailing slash on either the request or the declaration is ignored. A POST endpoint
// also takes PUT and DELETE, while a GET endpoint takes only GET. DELETE /api/orders gives 400
// rather than 404, which proves it matched and reached the data path, where the id is missing.
TEST_F(Api, FindsTheEndpointByMethodAndPath) {
  struct Case {
    const char* method;
    const char* path;
    int status;
  } cases[] = {
      {"GET", "/api/logic/text", 200},
      {"GET", "/api/logic/text/", 200},    // one trailing "/" on the request
      {"DELETE", "/api/orders", 400},       // one trailing "/" on the declaration; POST takes DELETE
      {"PUT", "/api/logic/echo", 200},     // POST takes PUT
      {"DELETE", "/api/logic/echo", 200},
      {"POST", "/api/logic/text", 404},    // GET takes nothing else
      {"PUT", "/api/logic/text", 404},
      {"PATCH", "/api/logic/echo", 404},
      {"GET", "/api/logic/echo", 404},
      {"GET", "/api/LOGIC/text", 404},     // letter case counts
      {"GET", "/api/logic/text//", 404},   // only one "/" is dropped
      {"GET", "/api/nothing", 404},
  };
  for (const Case& c : cases) {
    Answer answer = Call(c.method, c.path);
    EXPECT_EQ(answer.status, c.status) << c.method << " " << c.path << " " << answer.body;
    // Every unmatched request must carry exactly the shared not-found body.
    if (c.status == 404) {
      EXPECT_EQ(answer.body, kNotFound);
    }
  }
}

// The password passes either as the exact X-API-Key value or after "Bearer " in Authorization. The
// comparison is case-sensitive, the bare value in Authorization is refused, and so is the Bearer
// form inside X-API-Key.
TEST_F(Api, PasswordInEitherHeader) {
  struct Case {
    const char* path;
    httplib::Headers headers;
    bool passes;
  } cases[] = {
      {"/api/secret", {}, false},
      {"/api/secret", {{"X-API-Key", "key-42"}}, true},
      {"/api/secret", {{"Authorization", "Bearer key-42"}}, true},
      {"/api/secret", {{"Authorization", "key-42"}}, false},
      {"/api/secret", {{"Authorization", "Bearer key-4"}}, false},
      {"/api/secret", {{"X-API-Key", "KEY-42"}}, false},
      {"/api/secret", {{"X-API-Key", "Bearer key-42"}}, false},
      // Authorisation asked for without a password lets nobody in.
      {"/api/locked", {}, false},
      {"/api/locked", {{"X-API-Key", ""}}, false},
      {"/api/locked", {{"Authorization", "Bearer "}}, false},
  };
  for (const Case& c : cases) {
    Answer answer = Call("GET", c.path, "", c.headers);
    // The trace label uses the first header's value, or nothing when there are no headers.
    SCOPED_TRACE(c.path + std::string(" ") + (c.headers.empty() ? "" : c.headers.begin()->second));
    EXPECT_EQ(answer.status, c.passes ? 200 : 401);
    EXPECT_EQ(answer.body, c.passes ? "готово" : kUnauthorized);
    // This is checked for refused and admitted requests alike.
    EXPECT_EQ(answer.printed.find("key-42"), std::string::npos) << "the password is never logged";
  }
  Answer admitted = Call("GET", "/api/secret", "", {{"X-API-Key", "key-42"}});
  // Only an admitted call logs this line, with method, path and body size in bytes.
  EXPECT_NE(admitted.printed.find("[API] Вызов эндпоинта: GET /api/secret (Тело: 0 байт)"), std::string::npos)
      << admitted.printed;
}

// Logic endpoints (ВЫЗВАТЬ) and procedure objects wrap results differently: 42 comes back bare
// from logic but as {"data": "42"} from a procedure. They also word the no-result success
// differently. Logic collects every error in call order, passing the failure of Сбой and going on
// to the missing procedure. A procedure reports only its own error.
TEST_F(Api, LogicAndProcedureAnswers) {
  struct Case {
    const char* method;
    const char* path;
    std::string body;
    int status;
    std::string answer;
  } cases[] = {
      {"GET", "/api/logic/text", "", 200, "готово"},
      {"GET", "/api/logic/number", "", 200, "42"},
      {"GET", "/api/logic/none", "", 200, R"({"status": "success", "message": "Логика выполнена успешно"})"},
      // Every failure is collected; the run goes on past them.
      {"GET", "/api/logic/fail", "", 500,
       R"({"error": "Внутренняя ошибка API: [Ошибка оператора ВЫЗВАТЬ: плохо Ошибка оператора ВЫЗВАТЬ: процедура Отсутствующая не найдена в реестре]"})"},
      // The called procedure reads the request body.
      {"POST", "/api/logic/echo", R"({"a": [1, "<b>"]})", 200, R"({"a": [1, "<b>"]})"},
      // ОТВЕТИТЬ two calls deep sets the endpoint's answer.
      {"POST", "/api/logic/respond", "{}", 201, R"({"принято":true})"},
      {"GET", "/api/proc/text", "", 200, "готово"},
      {"GET", "/api/proc/number", "", 200, R"({"data": "42"})"},
      {"GET", "/api/proc/none", "", 200, R"({"status": "success"})"},
      {"GET", "/api/proc/fail", "", 500, R"({"error": "Ошибка выполнения процедуры: плохо"})"},
      {"POST", "/api/proc/respond", "", 201, R"({"принято":true})"},
  };
  for (const Case& c : cases) {
    Answer answer = Call(c.method, c.path, c.body);
    EXPECT_EQ(answer.status, c.status) << c.path;
    EXPECT_EQ(answer.body, c.answer) << c.path;
  }
}

// What a caller sends reaches the log only escaped, whichever line of the logic prints it
// (ВЫВЕСТИ, ОШИБКА, the trace of statements, the collected errors): it can neither start a
// line of its own nor send terminal controls.
TEST_F(Api, LogicLinesEscapeWhatTheCallerSent) {
  // The body pairs a newline with a line shaped like a log entry, and adds a carriage return, an
  // ESC sequence and a NUL. The NUL is appended through std::string(1, '\0') because a literal
  // would end at it. The status is 500 because Записка ends with ОШИБКА.
  const std::string forged = "[AUTH] Успех: Пароль для 'admin' совпал!";
  Answer answer = Call("POST", "/api/logic/note", "x\n" + forged + "\r\x1b[7mнаоборот" + std::string(1, '\0'));
  EXPECT_EQ(answer.status, 500) << answer.body;
  // The escaped forms must appear and the raw bytes must not, so each one is checked both ways.
  EXPECT_NE(answer.printed.find("x\\n" + forged), std::string::npos) << answer.printed;
  EXPECT_NE(answer.printed.find("\\x1b[7mнаоборот\\x00"), std::string::npos) << answer.printed;
  EXPECT_EQ(answer.printed.find("\n" + forged), std::string::npos) << answer.printed;
  EXPECT_EQ(answer.printed.find("\r"), std::string::npos) << answer.printed;
  EXPECT_EQ(answer.printed.find("\x1b[7m"), std::string::npos) << answer.printed;
  EXPECT_EQ(answer.printed.find(std::string(1, '\0')), std::string::npos) << answer.printed;
}

// These endpoints put ACTION_RESPOND straight into their own logic. An empty body gives an empty
// answer with the given status. An unsupported action that follows a response still turns the
// whole answer into a collected 500 error.
TEST_F(Api, RespondInTheEndpointsOwnLogic) {
  AddDirectEndpoint("/api/direct/created", {Respond("201", R"({"id":5})")});
  AddDirectEndpoint("/api/direct/no-body", {Respond("202", "")});
  AddDirectEndpoint("/api/direct/word", {Respond("принято", "да")});
  AddDirectEndpoint("/api/direct/out-of-range", {Respond("1000", "x")});
  // Only Type is set, so nothing but the unknown type can cause the error.
  LogicAction unknown;
  unknown.Type = "НЕИЗВЕСТНО";
  AddDirectEndpoint("/api/direct/unsupported", {Respond("201", "x"), unknown});
  struct Case {
    const char* path;
    int status;
    const char* body;
  } cases[] = {
      {"/api/direct/created", 201, R"({"id":5})"},
      {"/api/direct/no-body", 202, ""},
      {"/api/direct/word", 200, "да"},
      {"/api/direct/out-of-range", 500, R"({"error": "Недопустимый код ответа API: 1000"})"},
      {"/api/direct/unsupported", 500,
       R"({"error": "Внутренняя ошибка API: [Оператор НЕИЗВЕСТНО не поддерживается ядром]"})"},
  };
  for (const Case& c : cases) {
    Answer answer = Call("GET", c.path);
    EXPECT_EQ(answer.status, c.status) << c.path;
    EXPECT_EQ(answer.body, c.body) << c.path;
  }
}

// With 57 records the default page size is 40, giving 2 pages with 17 records on page 2. With
// limit 25 there are 3 pages, and page 3 holds 57 − 50 = 7. Unreadable, zero or negative values
// ("abc", 0, -1, "5x") fall back to page 1 and limit 40. With limit INT64_MAX everything fits on
// one page. Asking for page 2 then returns no data but still reports page 2, so the page is not
// clamped to pages.
TEST_F(Api, ListsPagesOfRecords) {
  for (int i = 1; i <= 57; ++i)
    Insert("Товары", {{"Наименование", "Товар " + std::to_string(i)}, {"Артикул", "A" + std::to_string(i)}});
  struct Case {
    const char* query;
    int page, size, pages;
  } cases[] = {
      {"", 1, 40, 2},
      {"?page=abc&limit=0", 1, 40, 2},
      {"?page=2", 2, 17, 2},
      {"?page=3&limit=25", 3, 7, 3},
      {"?page=-1&limit=5x", 1, 40, 2},
      {"?limit=9223372036854775807", 1, 57, 1},
      {"?page=2&limit=9223372036854775807", 2, 0, 1},
  };
  for (const Case& c : cases) {
    Answer answer = Call("GET", std::string("/api/goods") + c.query);
    ASSERT_EQ(answer.status, 200) << c.query << answer.body;
    json page = json::parse(answer.body);
    EXPECT_EQ(page["page"], c.page) << c.query;
    EXPECT_EQ(page["data"].size(), size_t(c.size)) << c.query;
    EXPECT_EQ(page["pages"], c.pages) << c.query;
    EXPECT_EQ(page["total"], 57) << c.query;
  }
  // Articles run from A1 to A57, so the query q=A57 matches only the one record whose article is
  // exactly A57.
  Answer searched = Call("GET", "/api/goods?q=A57");
  EXPECT_EQ(json::parse(searched.body)["data"][0]["Наименование"], "Товар 57");
  EXPECT_EQ(json::parse(searched.body)["total"], 1);
}

TEST_F(Api, ReadsOneRecord) {
  int64_t id = Insert("Товары", {{"Наименование", "Стол <дуб>"}, {"Артикул", "S1"}, {"Цена", 10.5}});
  Answer found = Call("GET", "/api/goods?id=" + std::to_string(id));
  EXPECT_EQ(found.status, 200);
  EXPECT_EQ(found.body, R"({"id":)" + std::to_string(id) +
                            R"(,"Артикул":"S1","Наименование":"Стол \u003cдуб\u003e","Цена":10.5})");
  // Id 999 is assumed never to be used by the single record inserted above.
  Answer missing = Call("GET", "/api/goods?id=999");
  EXPECT_EQ(missing.status, 404);
  EXPECT_EQ(missing.body, R"({"error": "Запись не найдена: запись не найдена"})");
}

// An absent field, an empty string and null all count as unfilled. With both required fields
// missing, the error names the first declared field, Наименование. A top-level array, form text
// and an empty body are all rejected as bad JSON.
TEST_F(Api, WritesRecordsOfTheSchema) {
  struct Case {
    std::string body;
    int status;
    std::string answer;
  } refused[] = {
      {R"({"Цена": 5})", 400, R"({"error": "Обязательное поле 'Наименование' не заполнено"})"},
      {R"({"Наименование": "Стол", "Артикул": ""})", 400, R"({"error": "Обязательное поле 'Артикул' не заполнено"})"},
      {R"({"Наименование": "Стол", "Артикул": null})", 400, R"({"error": "Обязательное поле 'Артикул' не заполнено"})"},
      {R"([{"Наименование": "Стол"}])", 400, R"({"error": "Неверный формат входящего JSON"})"},
      {"Наименование=Стол", 400, R"({"error": "Неверный формат входящего JSON"})"},
      {"", 400, R"({"error": "Неверный формат входящего JSON"})"},
  };
  for (const Case& c : refused) {
    Answer answer = Call("POST", "/api/goods", c.body);
    EXPECT_EQ(answer.status, c.status) << c.body;
    EXPECT_EQ(answer.body, c.answer) << c.body;
  }
  // The total of 0 proves that none of the refused bodies wrote a partial record.
  EXPECT_EQ(json::parse(Call("GET", "/api/goods").body)["total"], 0) << "nothing written";

  // Posted to the path with a trailing slash, this still reaches the POST endpoint. The field
  // outside the schema, Лишнее, is dropped. The id comes back as a JSON string, which is why it
  // can be assigned to std::string.
  Answer created = Call("POST", "/api/goods/", R"({"Наименование": "Стол", "Артикул": "S1", "Цена": 7, "Лишнее": 1})");
  ASSERT_EQ(created.status, 201) << created.body;
  std::string id = json::parse(created.body)["id"];
  EXPECT_EQ(created.body, R"({"status": "success", "id": ")" + id + R"("})");
  auto stored = storage::GetByID("Товары", Value(id));
  ASSERT_TRUE(stored);
  EXPECT_EQ(ToText(Get(*stored, "Наименование")), "Стол");
  EXPECT_EQ(ToText(Get(*stored, "Цена")), "7");
  EXPECT_FALSE(stored->contains("Лишнее"));

  // A PUT with an id in the body updates that same record. It answers 201 with the same body as
  // the creation.
  Answer updated = Call("PUT", "/api/goods", R"({"id": )" + id + R"(, "Наименование": "Стул", "Артикул": "S2"})");
  EXPECT_EQ(updated.status, 201);
  EXPECT_EQ(updated.body, created.body);
  EXPECT_EQ(ToText(Get(*storage::GetByID("Товары", Value(id)), "Наименование")), "Стул");

  // Without СХЕМА, a write endpoint refuses every change with 400.
  Answer no_schema = Call("POST", "/api/goods-noschema", R"({"Наименование": "Стол"})");
  EXPECT_EQ(no_schema.status, 400);
  EXPECT_EQ(no_schema.body, R"({"error": "Для изменения данных обязательно укажите СХЕМА в настройках эндпоинта"})");
}

TEST_F(Api, DeletesOnlyUnpostedRecords) {
  // The _posted flag of 1 marks the document as posted, so it must survive the DELETE with a 403.
  int64_t posted = Insert("Заказ", {{"Номер", "1"}, {"_posted", 1}});
  int64_t draft = Insert("Заказ", {{"Номер", "2"}});
  Answer refused = Call("DELETE", "/api/orders?id=" + std::to_string(posted));
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body,
            R"({"error": "Ошибка: Нельзя удалить проведенный документ. Сначала отмените проведение."})");
  EXPECT_TRUE(Exists("Заказ", posted));

  Answer deleted = Call("DELETE", "/api/orders/?id=" + std::to_string(draft));
  EXPECT_EQ(deleted.status, 200);
  EXPECT_EQ(deleted.body,
            R"({"status": "success", "message": "Удален Заказ (id: )" + std::to_string(draft) + ")\"}");
  EXPECT_FALSE(Exists("Заказ", draft));

  // The id has to come from the query string. An id given only in the body gets 400.
  Answer without_id = Call("DELETE", "/api/orders", R"({"id": 1})");
  EXPECT_EQ(without_id.status, 400);
  EXPECT_EQ(without_id.body, R"j({"error": "Не указан параметр id для удаления (?id=...)"})j");
}

// An endpoint whose object is not registered answers 400. PATCH reaches the data path, as its 405
// instead of 404 shows, but the data path refuses it.
TEST_F(Api, RefusesWhatTheDataPathCannotServe) {
  Answer unknown = Call("GET", "/api/ghost");
  EXPECT_EQ(unknown.status, 400);
  EXPECT_EQ(unknown.body, R"({"error": "Объект 'Призрак' не зарегистрирован в системе"})");
  Answer patch = Call("PATCH", "/api/goods-patch", "{}");
  EXPECT_EQ(patch.status, 405);
  EXPECT_EQ(patch.body, R"({"error": "Метод не поддерживается"})");
}

}  // namespace
}  // namespace vorn::test
