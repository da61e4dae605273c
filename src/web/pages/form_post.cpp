// The form page's POST: save, post and unpost a record sent by the browser as JSON, with
// the user's rights, the configured logic around saving and reference resolution.

#include <fmt/format.h>

#include "core/json.h"
#include "core/log.h"
#include "core/log_value.h"
#include "core/numbers.h"
#include "core/record_id.h"
#include "core/unicode.h"
#include "engine/document_unit.h"
#include "metadata/registry.h"
#include "storage/storage.h"
#include "web/access.h"
#include "web/pages/page_handlers.h"
#include "web/pages/record_save.h"
#include "web/record_access.h"

namespace vorn::web {
namespace {

void Answer(httplib::Response& response, Record answer) {
  response.status = 200;
  response.set_content(ToJson(answer), "application/json");
}

void Refuse(httplib::Response& response, const std::string& error) {
  Answer(response, Record{{"success", Value(false)}, {"error", Value(error)}});
}

// Amounts, prices, totals, quantities, hours and discounts typed with a decimal comma.
void NormaliseNumbers(Record& record) {
  static const std::vector<std::string> kNumberFragments = {"сумма", "цен", "итог", "количеств", "нормочас",
                                                            "скидка"};
  for (auto& [key, value] : record)
    if (value.IsText() && KeyHasFragment(key, kNumberFragments)) {
      std::string text = value.AsText();
      std::replace(text.begin(), text.end(), ',', '.');
      value = Value(std::move(text));
    }
}

// Cancels the posting of the stored record and runs the object's cancel rules.
void unpost(httplib::Response& response, const ObjectMetadata& object, int64_t id, const RecordAccess& access) {
  if (!access.Holds("ОТМЕНА") && !access.Holds("ИЗМЕНЕНИЕ"))
    return Refuse(response, "Доступ запрещен: нет прав на отмену проведения");
  auto allowed = [&]() { return access.Visible(id); };
  if (auto done = UnpostDocument(object, Value(id), access.Login(), allowed); !done)
    return Refuse(response, done.error().message);
  Answer(response, Record{{"success", Value(true)}});
}

// Saves (and with `posting` posts) the record as one unit: the rights are checked first, the
// row condition inside the unit before and after the write, so a refusal writes nothing.
void save(httplib::Response& response, const ObjectMetadata& object, Record& record, int64_t id, bool posting,
          const RecordAccess& access) {
  const std::string& name = object.Name;
  bool existing = id > 0;
  if (!existing && !access.Holds("ДОБАВЛЕНИЕ")) return Refuse(response, "Доступ запрещен: нет прав на создание");
  if (existing && !access.Holds("ИЗМЕНЕНИЕ")) return Refuse(response, "Доступ запрещен: нет прав на изменение");
  if (posting && !access.Holds("ПРОВЕДЕНИЕ")) return Refuse(response, "Доступ запрещен: нет прав на проведение");

  RecordSave how;
  how.posting = posting ? Posting::kPost : Posting::kUnpost;
  how.id = id;
  if (auto saved = SaveAsUser(object, record, how, access); !saved) {
    PrintLine(fmt::format("[UI] Ошибка сохранения {}: {}", name, LogValue(saved.error().message)));
    return Refuse(response, saved.error().message);
  }
  Record answer{{"success", Value(true)}};
  if (name == "СистемныеКонстанты") answer["redirect"] = Value("/settings");
  Answer(response, std::move(answer));
}

}  // namespace

void handleFormPost(const WebRequest& request, httplib::Response& response, const ObjectMetadata& object,
                    const std::string& address_id) {
  const std::string& login = request.user_login;
  auto decoded = ParseJsonObject(request.http.body);
  if (!decoded) {
    PrintLine("[UI] Ошибка декодирования JSON: " + LogValue(decoded.error().message));
    return Refuse(response, "Ошибка формата данных");
  }
  Record& record = *decoded;
  PrintLine(fmt::format("[UI] Получены данные для {}: {}", object.Name, LogValue(ToText(Value(record)))));

  if (!address_id.empty()) {
    const Value& id = Get(record, "id");
    if (id.IsNull() || (id.IsText() && (id.AsText().empty() || id.AsText() == "0"))) record["id"] = Value(address_id);
  }
  NormaliseNumbers(record);

  bool posting = false;
  bool unposting = false;
  if (auto flag = record.find("_isPost"); flag != record.end() && flag->second.IsBool() && flag->second.AsBool()) {
    record.erase(flag);
    posting = true;
  }
  if (auto action = record.find("_action"); action != record.end() && action->second.IsText()) {
    std::string text = action->second.AsText();
    record.erase(action);
    if (text == "POST") posting = true;
    if (text == "CANCEL" || text == "UNPOST" || text == "CLOSE") unposting = true;
  }

  // The id is read once, as a whole number, and that number is checked and written.
  auto id = ReadRecordID(Get(record, "id"));
  if (!id) return Refuse(response, id.error().message);
  if (*id > 0) record["id"] = Value(*id);
  else record.erase("id");

  // A record that the user's row-level condition hides is not writable either: checked
  // inside the write's transaction.
  RecordAccess access(login, object.Name);
  if (unposting) return unpost(response, object, *id, access);
  save(response, object, record, *id, posting, access);
}

}  // namespace vorn::web
