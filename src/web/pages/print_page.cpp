// The print form: "/print/<object>/<id>" renders the object's ШАБЛОН declaration from the
// configuration file over the record, outside the page shell.
#include "web/pages/print_page.h"

#include "core/embedded.h"
#include "core/json.h"
#include "core/log.h"
#include "metadata/registry.h"
#include "storage/storage.h"
#include "templating/template.h"
#include "core/record_id.h"
#include "web/access.h"
#include "web/record_access.h"
#include "web/config_file.h"
#include "web/pages/page_handlers.h"
#include "web/print/print_functions.h"
#include "web/print/print_template.h"
#include "web/representation.h"
#include "web/shell.h"

namespace vorn::web {
namespace {

constexpr const char* kSettingsObject = "СистемныеКонстанты";

// A print template found in the configuration text and translated, with its compiled form
// (or the compile error); worked out once per version of the text.
struct PrintTemplate {
  std::string translated;  // empty: no such template
  Result<TemplateSet> compiled = Fail("");
};

// The configuration file as it is now, so print templates follow its edits without a
// restart; the built-in configuration when the file cannot be read.
ConfigText ConfigurationText() {
  if (auto config = ReadConfigText()) return std::move(*config);
  static const ConfigText embedded{std::make_shared<const std::string>(
                                       FindEmbedded(default_config::Files(), "main.vorn").value_or(std::string_view{})),
                                   0};
  return embedded;
}

std::shared_ptr<const PrintTemplate> FindPrintTemplate(const std::string& name) {
  static ConfigDerived<std::shared_ptr<const PrintTemplate>> templates;
  return templates.Get(ConfigurationText(), name, [&](std::string_view text) {
    auto found = std::make_shared<PrintTemplate>();
    std::string body = extractTemplateFromDSL(text, name);
    if (body.empty()) return std::shared_ptr<const PrintTemplate>(found);
    found->translated = transpileDSLTemplate(body);
    found->compiled = ParseTemplates({{"print", found->translated}}, PrintFunctions());
    return std::shared_ptr<const PrintTemplate>(found);
  });
}

// The first address of a file field stored as a JSON list of addresses.
std::optional<std::string> FirstFileAddress(const Value& value) {
  if (!value.IsText() || !value.AsText().starts_with('[')) return std::nullopt;
  auto list = ParseJson(value.AsText());
  if (!list || !list->IsList() || list->AsList().empty() || !list->AsList().front().IsText()) return std::nullopt;
  return list->AsList().front().AsText();
}

// The settings record with the image addresses and offsets the templates place them by.
std::optional<Record> PrintSettings() {
  auto settings = storage::GetByID(kSettingsObject, Value("1"));
  if (!settings) return std::nullopt;
  Record constants = std::move(*settings);
  for (const char* image : {"Логотип", "Печать"}) {
    if (auto address = FirstFileAddress(Get(constants, image))) constants[std::string(image) + "_URL"] = Value(*address);
  }
  for (const char* offset : {"ЛоготипСдвигВправо", "ЛоготипСдвигВниз", "ПечатьСдвигВправо", "ПечатьСдвигВниз"}) {
    const Value& stored = Get(constants, offset);
    if (stored.IsNull() || (stored.IsText() && stored.AsText().empty())) constants[offset] = Value(int64_t{0});
  }
  return constants;
}

// The display name of the head ("Руководитель") of the record `id` of `object`.
std::optional<std::string> HeadName(const std::string& object, const Value& id) {
  auto owner = storage::GetByID(object, id);
  if (!owner) return std::nullopt;
  const Value& head = Get(*owner, "Руководитель");
  if (head.IsNull()) return std::nullopt;
  return getRepresentation("Сотрудники", head);
}

// The record as the template sees it: settings, heads of the organisation and supplier,
// display names instead of reference ids, and table parts as lists of rows.
Record PrintData(const ObjectMetadata& object, Record record) {
  if (auto constants = PrintSettings()) record["Константы"] = Value(std::move(*constants));
  if (record.contains("Организация")) {
    if (auto head = HeadName("Организации", record["Организация"])) record["РуководительФИО"] = Value(*head);
  }
  if (record.contains("Поставщик")) {
    if (auto head = HeadName("Контрагенты", record["Поставщик"])) record["РуководительПоставщикаФИО"] = Value(*head);
  }
  for (const FieldMetadata& field : object.Fields) {
    if (field.Type == data_type::kRef) record[field.Name] = Value(getRepresentation(field.RefTo, Get(record, field.Name)));
  }
  ShowTableReferences(record, object);
  return record;
}

void printRecord(const WebRequest& request, httplib::Response& response, const std::string& name,
                 const std::string& address_id) {
  RecordAccess access(request.user_login, name);
  if (!access.Holds("ЧТЕНИЕ")) return renderForbidden(request, response, name);
  auto object = GlobalRegistry().Find(name);
  if (!object) return WriteText(response, 404, "Объект не найден");
  auto id = ReadRecordID(address_id);
  if (!id) return WriteText(response, 400, id.error().message);
  if (!access.Visible(*id)) return renderForbidden(request, response, name + " (RLS Запрет)");

  const Value& configured = Get(object->Properties, "print_template");
  std::string template_name = configured.IsText() ? configured.AsText() : "Печать" + name;

  auto record = storage::GetByID(name, Value(*id));
  if (!record) return WriteText(response, 404, "Данные не найдены: " + record.error().message);
  Record data = PrintData(*object, std::move(*record));

  std::shared_ptr<const PrintTemplate> print = FindPrintTemplate(template_name);
  if (print->translated.empty())
    return WriteText(response, 404, "Шаблон '" + template_name + "' не найден в конфигурации");
  PrintLine("=== Сгенерированный шаблон печати " + template_name + " ===");
  PrintLine(print->translated);
  PrintLine(std::string(33, '='));

  const auto& parsed = print->compiled;
  if (!parsed) return WriteText(response, 500, "Ошибка компиляции шаблона: " + parsed.error().message);
  std::string page;
  if (auto rendered = RenderInto(page, *parsed, "print", Value(std::move(data))); !rendered)
    PrintLine("[Print] Ошибка выполнения шаблона: " + rendered.error().message);
  response.status = 200;
  response.set_content(std::move(page), "text/html; charset=utf-8");
}

}  // namespace

void handlePrint(const WebRequest& request, httplib::Response& response) {
  std::string rest = PathRest(request.http.path, "/print/");
  size_t slash = rest.find('/');
  if (rest.empty() || slash == std::string::npos) return WriteText(response, 400, "Неверный URL");
  std::string id = rest.substr(slash + 1);
  if (size_t next = id.find('/'); next != std::string::npos) id.resize(next);
  printRecord(request, response, rest.substr(0, slash), id);
}

}  // namespace vorn::web
