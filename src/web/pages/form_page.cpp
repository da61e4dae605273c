// The form page: one record of a configured object drawn for viewing and editing (GET);
// the POST of the same address is in form_post.cpp.
#include <algorithm>

#include <fmt/format.h>

#include "core/json.h"
#include "core/log.h"
#include "core/unicode.h"
#include "engine/logic.h"
#include "metadata/registry.h"
#include "storage/storage.h"
#include "ui/descriptor_value.h"
#include "core/record_id.h"
#include "web/access.h"
#include "web/record_access.h"
#include "web/pages/page_handlers.h"
#include "web/pages/per_object.h"
#include "web/representation.h"
#include "web/shell.h"

namespace vorn::web {
namespace {

// The source record of "create based on", when the user may read it.
std::optional<Record> BaseRecord(const std::string& login, const std::string& base, const std::string& base_id) {
  auto id = ReadRecordID(base_id);
  if (!id || !GlobalRegistry().Find(base) || !RecordAccess(login, base).Readable(*id)) return std::nullopt;
  auto source = storage::GetByID(base, Value(*id));
  if (!source) return std::nullopt;
  return std::move(*source);
}

// Copies the source's values of the same names (not its number, date and status), points
// references to the source at it, and copies its table rows without their identifiers.
void CopyFromBase(Record& record, const ObjectMetadata& object, const Record& source, const std::string& base,
                  const std::string& base_id) {
  for (const auto& field : object.Fields) {
    if (field.Name == "Номер" || field.Name == "Дата" || field.Name == "Статус") continue;
    if (auto found = source.find(field.Name); found != source.end()) record[field.Name] = found->second;
    if (field.Type == data_type::kRef && field.RefTo == base) record[field.Name] = Value(base_id);
  }
  for (const auto& part : object.TableParts) {
    auto found = source.find(part.Name);
    if (found == source.end()) continue;
    Value rows = web::TableRows(found->second);
    if (!rows.IsList()) continue;
    std::vector<Record> copied;
    for (const Value& row : rows.AsList()) {
      if (!row.IsRecord()) continue;
      Record copy = row.AsRecord();
      copy.erase("id");
      copy.erase("parent_id");
      copied.push_back(std::move(copy));
    }
    if (!copied.empty()) record[part.Name] = Value::RecordList(std::move(copied));
  }
}

// The object's on-create rules run on a new record when its form is built (also when it is
// created on the basis of another record), so the user sees what they fill in (the
// organisation and warehouse of the settings, the manager, an amount taken from the
// basis) before saving. A failing rule is logged and the form still opens.
void RunCreationRules(Record& record, const ObjectMetadata& object, const std::string& login) {
  auto on_create = [](const LogicRule& rule) { return rule.Event == "ON_CREATE"; };
  if (std::ranges::none_of(object.Rules, on_create)) return;
  Value data(std::move(record));
  if (auto done = ExecuteLogic("ON_CREATE", data, object, {login}); !done)
    PrintLine(fmt::format("[UI] Ошибка правил создания {}: {}", object.Name, done.error().message));
  record = std::move(data.AsRecord());
  // A reference set by name (ТЕКУЩИЙПОЛЬЗОВАТЕЛЬ() gives the employee's name) is held by
  // id, as the references of a stored record are read.
  for (const FieldMetadata& field : object.Fields) {
    auto found = record.find(field.Name);
    if (field.Type != data_type::kRef || found == record.end() || !found->second.IsText()) continue;
    const std::string text = TrimSpace(found->second.AsText());
    if (text.empty() || ParseInteger(text)) continue;
    if (auto id = ResolveReadableReference(login, field.RefTo, text); id && *id) found->second = Value(**id);
  }
}

// Registers and journals show the columns that tie a row to its document. A column the
// object declares as a field of its own is shown once, as declared.
ObjectMetadata WithRegisterColumns(ObjectMetadata object) {
  if (object.Type != object_type::kRegister && object.Type != object_type::kAccJournal) return object;
  std::vector<std::pair<std::string, std::string>> system = {
      {"_type", data_type::kNumber}, {"parent_id", data_type::kString}, {"parent_type", data_type::kString}};
  if (object.Type == object_type::kAccJournal) {
    system.emplace_back("debit_acc", data_type::kString);
    system.emplace_back("credit_acc", data_type::kString);
  }
  std::vector<FieldMetadata> fields;
  for (auto& [name, type] : system) {
    auto declared = [&](const FieldMetadata& field) { return EqualFold(field.Name, name); };
    if (std::ranges::any_of(object.Fields, declared)) continue;
    FieldMetadata field;
    field.Name = std::move(name);
    field.Type = std::move(type);
    fields.push_back(std::move(field));
  }
  fields.insert(fields.end(), object.Fields.begin(), object.Fields.end());
  object.Fields = std::move(fields);
  return object;
}

bool HasButton(const std::vector<UIElement>& elements) {
  for (const auto& element : elements)
    if (element.Type == "BUTTON" || HasButton(element.Elements)) return true;
  return false;
}

UIElement Button(std::string id, std::string label, std::string action) {
  UIElement button;
  button.ID = std::move(id);
  button.Type = "BUTTON";
  button.Label = std::move(label);
  button.Value = Value(std::move(action));
  return button;
}

// File fields get the upload element, at every nesting level.
void MarkFileInputs(std::vector<UIElement>& elements, const ObjectMetadata& object) {
  for (auto& element : elements) {
    if (element.Type == "INPUT") {
      const FieldMetadata* field = object.FindField(element.Label);
      if (field && field->Type == data_type::kFile) element.Type = "UI_FILE";
    }
    MarkFileInputs(element.Elements, object);
  }
}

// Drops the save and post buttons the user may not use, at every nesting level.
void FilterButtons(std::vector<UIElement>& elements, bool may_save, bool may_post) {
  std::erase_if(elements, [&](const UIElement& element) {
    if (element.Type != "BUTTON" || !element.Value) return false;
    std::string action = ToText(*element.Value);
    return (action == "SAVE" && !may_save) || (action == "POST" && !may_post);
  });
  for (auto& element : elements) FilterButtons(element.Elements, may_save, may_post);
}

// A configured object's form as its configuration lays it out.
struct ObjectForm {
  ObjectMetadata object;  // with the register columns
  std::shared_ptr<const FormLayout> layout;
  KnownElements elements;  // the template values of the layout's elements
};

std::shared_ptr<const ObjectForm> MakeForm(const ObjectMetadata& registered) {
  auto form = std::make_shared<ObjectForm>();
  form->object = WithRegisterColumns(registered);
  const ObjectMetadata& object = form->object;
  std::shared_ptr<FormLayout> layout = BuildFormLayout(object);
  std::vector<UIElement>& elements = layout->Elements;
  if ((object.Type == object_type::kRegister || object.Type == object_type::kAccJournal) && !HasButton(elements)) {
    elements.push_back(Button("btn_save_manual", "Записать (Корректировка)", "SAVE"));
    elements.push_back(Button("btn_close_manual", "Отмена", "CLOSE"));
  }
  MarkFileInputs(elements, object);
  form->elements = KnownElements(elements);
  form->layout = std::move(layout);
  return form;
}

PerObject<ObjectForm> forms;

void showForm(const WebRequest& request, httplib::Response& response,
              const std::shared_ptr<const ObjectMetadata>& registered, const std::string& address_id) {
  const std::string& login = request.user_login;
  const std::string& name = registered->Name;
  RecordAccess access(login, name);
  if (!access.Holds("ЧТЕНИЕ")) {
    renderForbidden(request, response, name);
    return;
  }
  auto read_id = ReadRecordID(address_id);
  if (!read_id) return WriteText(response, 400, read_id.error().message);
  int64_t id = *read_id;
  const std::shared_ptr<const ObjectForm> form = forms.Get(registered, MakeForm);
  const ObjectMetadata& object = form->object;
  UIBuilder builder = NewFormBuilder(object, form->layout, StorageServices());

  std::optional<Record> record;
  if (id > 0) {
    if (access.Restricted()) {
      if (!access.Visible(id)) {
        PrintLine(fmt::format("[RLS DEBUG] Доступ к карточке {}/{} ЗАПРЕЩЕН!", name, id));
        renderForbidden(request, response, name + " (RLS Запрет)");
        return;
      }
      PrintLine(fmt::format("[RLS DEBUG] Доступ к карточке {}/{} РАЗРЕШЕН.", name, id));
    }
    // A record that exists but cannot be read is not shown as an empty form: saved back, it
    // would overwrite what is stored.
    auto read = storage::FindByID(name, Value(id));
    if (!read) {
      const std::string message =
          fmt::format("ошибка чтения объекта '{}' с ID {}: {}", name, id, read.error().message);
      PrintLine("[Сервер] " + message);
      return WriteText(response, 500, message);
    }
    record = std::move(*read);
  } else {
    UIBuilder defaults = NewFormBuilder(object, form->layout, StorageServices());
    defaults.BuildFromMetadata(object);
    record = defaults.Descriptor.Data.IsRecord() ? defaults.Descriptor.Data.AsRecord() : Record{};
    std::string base = request.http.get_param_value("base");
    std::string base_id = request.http.get_param_value("base_id");
    if (!base.empty() && !base_id.empty())
      if (auto source = BaseRecord(login, base, base_id)) CopyFromBase(*record, object, *source, base, base_id);
    RunCreationRules(*record, object, login);
  }

  if (record) {
    ShowTableReferences(*record, object);
    builder.Descriptor.Data = Value(std::move(*record));
  } else {
    PrintLine(fmt::format("[Сервер] Запись {}/{} не найдена", name, id));
  }
  builder.BuildFromMetadata(object);

  FilterButtons(builder.Descriptor.Elements, HasAccess(login, name, "ИЗМЕНЕНИЕ") || HasAccess(login, name, "ДОБАВЛЕНИЕ"),
                HasAccess(login, name, "ПРОВЕДЕНИЕ"));

  const std::string title = builder.Descriptor.Title;
  Record data = DescriptorRecord(std::move(builder.Descriptor), form->elements);
  data["HasPrintTemplate"] = Value(HasPrintTemplate(object));
  data["AllDocuments"] = TextList(CreatableTargets(login, object));
  renderWithLayout(request, response, title, "form.html", Value(std::move(data)));
}

}  // namespace

void handleForm(const WebRequest& request, httplib::Response& response) {
  std::string rest = PathRest(request.http.path, "/form/");
  size_t slash = rest.find('/');
  std::string name = rest.substr(0, slash);
  std::string id;
  if (slash != std::string::npos) {
    id = rest.substr(slash + 1);
    id = id.substr(0, id.find('/'));
  }
  auto object = GlobalRegistry().Find(name);
  if (!object) {
    WriteText(response, 404, "Объект '" + name + "' не найден в реестре.");
    return;
  }
  if (request.http.method == "POST")
    handleFormPost(request, response, *object, id);
  else
    showForm(request, response, object, id);
}

}  // namespace vorn::web
