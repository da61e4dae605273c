/*
 * Serves the dynamic API. A request is matched against the endpoints of every registered API
 * object by method and path, checked against the endpoint's password, then sent to one of three
 * kinds of work. Endpoints with logic run their rule statements in a fresh context. Endpoints
 * whose object starts with "Процедура." call that procedure with the raw body. All others read,
 * list, write or delete records of the named object as the caller's EndpointGate allows. Each
 * answer is a status with a JSON body, or with text that logic, a procedure or ОТВЕТИТЬ returned,
 * and exceptions are caught at the single exported entry and answered 500.
 */
#include "engine/api.h"

#include <optional>
#include <string_view>

#include <fmt/format.h>

#include "core/json.h"
#include "core/log.h"
#include "core/log_value.h"
#include "core/numbers.h"
#include "core/record_id.h"
#include "engine/context.h"
#include "engine/document_unit.h"
#include "engine/password.h"
#include "engine/procedure.h"
#include "engine/statements.h"
#include "storage/storage.h"

namespace vorn {
namespace {

// The run of an endpoint's logic and its procedure act as this user in this role.
constexpr const char* kApiUser = "api";
constexpr const char* kApiRole = "system";

// The message is escaped by JsonString, so quotes or newlines in an error text still give a valid
// body such as {"error": "..."}.
ApiAnswer refuse(int status, const std::string& message) {
  return {status, "{\"error\": " + JsonString(message) + "}"};
}

// At most one slash is removed, so "/api/items/" and "/api/items" compare equal, but
// "/api/items//" keeps one slash.
std::string_view withoutTrailingSlash(std::string_view path) {
  if (!path.empty() && path.back() == '/') path.remove_suffix(1);
  return path;
}

// A declared POST also accepts PUT and DELETE; the data path later tells these apart by the
// request's own method.
bool methodMatches(const std::string& declared, const std::string& method) {
  return declared == method || (declared == "POST" && (method == "PUT" || method == "DELETE"));
}

struct Target {
  ObjectMetadata api;
  ApiEndpointMetadata endpoint;
};

// The first matching endpoint in registry order wins, so a later endpoint with the same method and
// path is never reached.
std::optional<Target> findEndpoint(const ApiRequest& request) {
  std::string_view path = withoutTrailingSlash(request.path);
  for (auto& api : GlobalRegistry().GetAllByType(object_type::kApi)) {
    for (const auto& endpoint : api.ApiEndpoints) {
      if (methodMatches(endpoint.Method, request.method) && withoutTrailingSlash(endpoint.Path) == path)
        return Target{api, endpoint};
    }
  }
  return std::nullopt;
}

// An endpoint with a password takes it as "Bearer <password>" in Authorization or as
// X-API-Key; one that asks for authorisation without a password takes nobody.
bool authorized(const ApiEndpointMetadata& endpoint, const ApiRequest& request) {
  // With no password the endpoint is open unless it sets Auth, in which case no request can pass.
  if (endpoint.Password.empty()) return !endpoint.Auth;
  // Both compared always, so the time does not tell which header was checked.
  bool bearer = SamePassword(request.authorization, "Bearer " + endpoint.Password);
  bool key = SamePassword(request.api_key, endpoint.Password);
  return bearer || key;
}

std::string queryValue(const ApiRequest& request, const std::string& name) {
  auto it = request.query.find(name);
  return it == request.query.end() ? "" : it->second;
}

// A whole positive number, else `fallback`.
int64_t positiveNumber(const std::string& text, int64_t fallback) {
  // Text that is not an integer, or an integer below 1, gives the fallback, so page and limit are
  // at least 1 and the page count below never divides by zero.
  auto number = ParseInteger(text);
  return number && *number >= 1 ? *number : fallback;
}

// The answer that ОТВЕТИТЬ set in `context`, if any: the status is the leading whole
// number of "_api_status" (200 without one).
std::optional<ApiAnswer> respondedAnswer(const Context& context) {
  auto status = context.GetVar(var::kApiStatus);
  if (!status || status->IsNull()) return std::nullopt;
  std::string code = ToText(*status);
  size_t digits = 0;
  while (digits < code.size() && code[digits] >= '0' && code[digits] <= '9') ++digits;
  int number = 200;
  if (digits > 0) {
    // Only the leading digits count: "201 Created" gives 201 and "abc" keeps 200. More than three
    // digits, as in "1000", becomes 0 and is refused with 500, as is any code outside 100–599.
    number = digits > 3 ? 0 : std::stoi(code.substr(0, digits));
    if (number < 100 || number > 599) return refuse(500, "Недопустимый код ответа API: " + code);
  }
  auto response = context.GetVar(var::kApiResponse);
  // Without a response variable the body defaults to {"status": "ok"}.
  std::string body = response && !response->IsNull() ? ToText(*response) : R"({"status": "ok"})";
  return ApiAnswer{number, std::move(body)};
}

std::unique_ptr<Context> endpointContext(const ObjectMetadata& api, const std::string& body) {
  // Each call builds a new context, so variables set during one request never reach another; the
  // statements see the body through the request-body variable.
  auto context = NewContext(api, kApiUser, kApiRole);
  context->SetVar(var::kRequestBody, Value(body));
  return context;
}

ApiAnswer runLogic(const Target& target, const std::string& body) {
  auto context = endpointContext(target.api, body);
  // Rules run in declared order, and an error in one does not stop the next; errors are only
  // gathered.
  for (const auto& rule : target.endpoint.Logic) {
    context->SetVar(var::kIsReturned, Value(false));  // a return ends only its own rule
    auto ran = RunStatements(*context, rule.Actions, EndpointRunnerRules());
    if (!ran) context->AddError(ran.error().message);
  }
  // Any gathered error turns the whole answer into 500, even when a rule had already set a
  // response.
  if (!context->Errors().empty()) return refuse(500, "Внутренняя ошибка API: " + ErrorsText(*context));
  if (auto answer = respondedAnswer(*context)) return *answer;
  // Without an explicit response, the last call's result becomes the answer: text as it is, other
  // values as JSON, and a generic success when there is none.
  auto last = context->GetVar(var::kLastCallResult);
  if (!last || last->IsNull()) return {200, R"({"status": "success", "message": "Логика выполнена успешно"})"};
  if (last->IsText()) return {200, last->AsText()};
  return {200, ToJson(*last)};
}

ApiAnswer runProcedure(const Target& target, const std::string& body) {
  auto context = endpointContext(target.api, body);
  // The procedure gets the raw request body as its only argument.
  auto result = CallProcedura(*context, target.endpoint.Object, {Value(body)});
  if (!result) return refuse(500, "Ошибка выполнения процедуры: " + result.error().message);
  if (auto answer = respondedAnswer(*context)) return *answer;
  if (result->IsNull()) return {200, R"({"status": "success"})"};
  if (result->IsText()) return {200, result->AsText()};
  // A non-text result is turned into text and wrapped, so 42 answers {"data": "42"}.
  return {200, "{\"data\": " + JsonString(ToText(*result)) + "}"};
}

ApiAnswer forbidden(const Error& error) { return refuse(403, error.message); }

ApiAnswer readOne(const std::string& object, const std::string& text, const EndpointGate& gate) {
  auto id = ReadRecordID(text);
  if (!id) return refuse(400, id.error().message);
  // Visibility is checked before the read, so a row outside the gate's condition answers 403
  // instead of returning its content.
  if (auto visible = gate.visible(object, *id); !visible) return forbidden(visible.error());
  auto record = storage::GetByID(object, Value(*id));
  if (!record) return refuse(404, "Запись не найдена: " + record.error().message);
  return {200, ToJson(*record)};
}

ApiAnswer readPage(const std::string& object, const ApiRequest& request, const EndpointGate& gate) {
  auto condition = gate.condition(object);
  if (!condition) return forbidden(condition.error());
  int64_t page = positiveNumber(queryValue(request, "page"), 1);
  int64_t limit = positiveNumber(queryValue(request, "limit"), 40);
  auto list = storage::ListAdvanced(object, queryValue(request, "q"), page, limit, queryValue(request, "category"), {},
                                    *condition);
  if (!list) return refuse(500, "Ошибка получения данных: " + list.error().message);
  ValueList data(list->records.begin(), list->records.end());
  data.of_records = true;
  Record answer{{"data", Value(std::move(data))},
                {"page", Value(page)},
                {"pages", Value(list->total / limit + (list->total % limit != 0 ? 1 : 0))},
                {"total", Value(list->total)}};
  return {200, ToJson(answer)};
}

ApiAnswer deleteRecord(const ObjectMetadata& object, const std::string& text, const EndpointGate& gate) {
  // An empty id is refused before parsing, so a DELETE never reaches storage without a target.
  if (text.empty()) return refuse(400, "Не указан параметр id для удаления (?id=...)");
  auto id = ReadRecordID(text);
  if (!id) return refuse(400, id.error().message);
  if (!gate.holds(object.Name, "УДАЛЕНИЕ")) return refuse(403, "Доступ запрещен: нет прав на удаление");
  std::optional<Error> refused;
  // The callback runs inside the delete and records a gate refusal, so that refusal can be told
  // apart from a storage failure.
  auto deleted = DeleteDocument(object, Value(*id), [&]() -> Status {
    auto visible = gate.visible(object.Name, *id);
    if (!visible) refused = visible.error();
    return visible;
  });
  // This is checked before the delete's own result, so a gate refusal is answered 403 rather than
  // 500.
  if (refused) return forbidden(*refused);
  if (!deleted) return refuse(500, "Ошибка удаления записи: " + deleted.error().message);
  // A false result without an error means the document is posted and the delete declined it.
  if (!*deleted) return refuse(403, "Ошибка: Нельзя удалить проведенный документ. Сначала отмените проведение.");
  return {200, "{\"status\": \"success\", \"message\": " +
                   JsonString("Удален " + object.Name + " (id: " + std::to_string(*id) + ")") + "}"};
}

// Writes the fields of the schema that the body carries; a required field that is absent,
// null or empty refuses the whole body. Members that are no field of the schema, the
// system's own columns ("_posted", table parts with their rows' ids) among them, are dropped.
ApiAnswer writeRecord(const ObjectMetadata& object, const ApiEndpointMetadata& endpoint, const std::string& body,
                      const EndpointGate& gate) {
  if (endpoint.Schema.empty())
    return refuse(400, "Для изменения данных обязательно укажите СХЕМА в настройках эндпоинта");
  auto declared = GlobalRegistry().Find(endpoint.Schema);
  // If the schema name is not registered, the object's own fields serve as the schema.
  const ObjectMetadata& schema = declared ? *declared : object;
  auto decoded = ParseJsonObject(body);
  if (!decoded) return refuse(400, "Неверный формат входящего JSON");
  Record record;
  for (const auto& field : schema.Fields) {
    auto member = decoded->find(field.Name);
    bool present = member != decoded->end() && !member->second.IsNull();
    // Empty text counts as missing for a required field.
    if (field.Required && (!present || (member->second.IsText() && member->second.AsText().empty())))
      return refuse(400, "Обязательное поле '" + field.Name + "' не заполнено");
    if (present) record[field.Name] = member->second;
  }
  int64_t id = 0;
  // A positive id updates that record and needs ИЗМЕНЕНИЕ; an id of 0, or no id, creates a record
  // and needs ДОБАВЛЕНИЕ.
  if (auto given = decoded->find("id"); given != decoded->end()) {
    auto read = ReadRecordID(given->second);
    if (!read) return refuse(400, read.error().message);
    id = *read;
    if (id > 0) record["id"] = Value(id);
  }
  if (id > 0 && !gate.holds(object.Name, "ИЗМЕНЕНИЕ")) return refuse(403, "Доступ запрещен: нет прав на изменение");
  if (id == 0 && !gate.holds(object.Name, "ДОБАВЛЕНИЕ")) return refuse(403, "Доступ запрещен: нет прав на создание");
  // A posted document is re-posted with its new content, in the same unit as the save; the
  // row condition is asked inside that unit before and after the write.
  std::optional<Error> refused;
  auto checked = [&](int64_t row) -> Status {
    auto visible = gate.visible(object.Name, row);
    if (!visible) refused = visible.error();
    return visible;
  };
  DocumentSave how;
  // Without ПРОВЕДЕНИЕ the save may not post the document.
  how.may_post = gate.holds(object.Name, "ПРОВЕДЕНИЕ");
  // Only an update checks the stored row before writing, since a new record has no row yet.
  how.prepare = [&](Record&) -> Status { return id > 0 ? checked(id) : Ok(); };
  how.check_written = checked;
  auto saved = SaveDocument(object, record, how);
  // The refusal is checked first, as in deleteRecord, so a gate refusal raised inside the save
  // answers 403.
  if (refused) return forbidden(*refused);
  if (!saved) return refuse(500, "Ошибка сохранения объекта: " + saved.error().message);
  // Creation and update both answer 201, with the id as a JSON string.
  return {201, "{\"status\": \"success\", \"id\": " + JsonString(std::to_string(*saved)) + "}"};
}

ApiAnswer runData(const Target& target, const ApiRequest& request, const EndpointGate& gate) {
  auto object = GlobalRegistry().Find(target.endpoint.Object);
  if (!object) return refuse(400, "Объект '" + target.endpoint.Object + "' не зарегистрирован в системе");
  std::string id = queryValue(request, "id");
  if (request.method == "GET") {
    // The reading right is checked once for both list and single-record reads; DELETE and writes
    // check their own rights inside.
    if (!gate.holds(object->Name, "ЧТЕНИЕ")) return refuse(403, "Доступ запрещен: нет прав на чтение");
    return id.empty() ? readPage(object->Name, request, gate) : readOne(object->Name, id, gate);
  }
  if (request.method == "DELETE") return deleteRecord(*object, id, gate);
  if (request.method == "POST" || request.method == "PUT")
    return writeRecord(*object, target.endpoint, request.body, gate);
  return refuse(405, "Метод не поддерживается");
}

ApiAnswer serve(const ApiRequest& request, const EndpointGate& gate) {
  auto target = findEndpoint(request);
  if (!target) return refuse(404, "Эндпоинт не найден в конфигурации DSL");
  if (!authorized(target->endpoint, request)) return refuse(401, "Неавторизованный доступ (неверный токен)");
  LogPlain("API", fmt::format("Вызов эндпоинта: {} {} (Тело: {} байт)", target->endpoint.Method, target->endpoint.Path,
                              request.body.size()));
  // Logic takes precedence: an endpoint with rules never reaches the procedure or data path,
  // whatever its object.
  if (!target->endpoint.Logic.empty()) return runLogic(*target, request.body);
  if (target->endpoint.Object.starts_with("Процедура.")) return runProcedure(*target, request.body);
  return runData(*target, request, gate);
}

}  // namespace

ApiAnswer HandleDynamicAPI(const ApiRequest& request, const EndpointGate& gate) {
  try {
    return serve(request, gate);
  } catch (const std::exception& failure) {
    // The exception text passes through LogValue for the log, but goes into the answer body as it
    // is.
    LogPlain("API", fmt::format("КРИТИЧЕСКАЯ ОШИБКА (Panic): {}", LogValue(failure.what())));
    return refuse(500, fmt::format("Внутренняя ошибка сервера (Panic): {}", failure.what()));
  }
}

}  // namespace vorn
