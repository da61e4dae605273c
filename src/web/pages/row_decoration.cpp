#include "web/pages/row_decoration.h"

#include <algorithm>
#include <map>
#include <optional>

#include <fmt/format.h>

#include "core/flag.h"
#include "core/numbers.h"
#include "core/unicode.h"
#include "ui/date_display.h"
#include "ui/html_escape.h"
#include "web/pages/page_handlers.h"

namespace vorn::web {
namespace {

std::string NumberMarkup(const Value& number, bool posted) {
  std::string text = EscapeHTML(ToText(number));
  if (posted)
    return "<span class=\"text-success fw-bold\" title=\"Документ проведен\"><i class=\"bi bi-check-circle-fill me-1\"></i>" +
           text + "</span>";
  return "<span class=\"text-secondary\" title=\"Черновик (не проведен)\"><i class=\"bi bi-pencil-square me-1\"></i>" +
         text + "</span>";
}

std::string FileMarkup(const Value& files) {
  std::string text = TrimSpace(ToText(files));
  if (text.empty() || text == "<nil>" || text == "[]")
    return "<i class=\"bi bi-image text-secondary opacity-25\" title=\"Нет фото\"></i>";
  return "<i class=\"bi bi-image text-success\" title=\"Файлы прикреплены\"></i>";
}

// A register row's link to the document that made it.
std::optional<std::string> DocumentLink(const Record& record, const Value& value) {
  if (!value.IsText() || value.AsText().empty() || value.AsText()[0] == '<') return std::nullopt;
  const Value& type = Get(record, "parent_type");
  const Value& id = Get(record, "parent_id");
  if (!type.IsText() || type.AsText().empty() || id.IsNull() || ToText(id).empty()) return std::nullopt;
  return "<a href=\"/form/" + EscapeHTML(type.AsText()) + "/" + EscapeHTML(ToText(id)) +
         "\" class=\"text-decoration-none\"><i class=\"bi bi-file-earmark-text me-1\"></i>" +
         EscapeHTML(value.AsText()) + "</a>";
}

// What decorating the rows of one object needs, worked out once for all of its rows.
class RowDecorator {
 public:
  RowDecorator(const ObjectMetadata& object, const std::vector<std::string>& amount_fragments)
      : object_(object), amount_fragments_(amount_fragments) {}

  void Decorate(Record& record) {
    Record markup;
    // Whether the row is a group, read before its flags are turned into words.
    record["_is_group"] = Value(FlagIsSet(Get(record, "ЭтоГруппа")));
    for (auto& [key, value] : record) {
      const KeyKind& kind = KindOf(key);
      if (kind.children) {
        // The rows of a tree are shown like the rows above them.
        if (value.IsList())
          for (Value& child : value.AsList())
            if (child.IsRecord()) Decorate(child.AsRecord());
        continue;
      }
      if (!kind.typed.empty()) {
        if (kind.typed == data_type::kBool) {
          value = Value(FlagIsSet(value) ? "Да" : "Нет");
        } else if (value.IsText() && !value.AsText().empty()) {
          std::string shown = formatDateForUI(value);
          value = Value(kind.typed == data_type::kDate ? DateOnlyDisplay(shown) : shown);
        }
        continue;
      }
      if (kind.document_number && record.contains("_posted")) {
        std::string text = ToText(value);
        if (!text.empty() && text != "<nil>") {
          value = Value(NumberMarkup(value, IsPosted(Get(record, "_posted"))));
          markup[key] = Value(true);
        }
        continue;
      }
      if (kind.file) {
        value = Value(FileMarkup(value));
        markup[key] = Value(true);
        continue;
      }
      if (kind.document_link) {
        if (auto link = DocumentLink(record, value)) {
          value = Value(*link);
          markup[key] = Value(true);
          continue;
        }
      }
      if (kind.amount) {
        std::string text = ToText(value);
        if (!text.empty() && text != "<nil>") {
          std::replace(text.begin(), text.end(), ',', '.');
          if (auto number = ParseReal(text)) value = Value(fmt::format("{:.2f}", *number));
        }
      }
    }
    record[kMarkupKeys] = Value(std::move(markup));
  }

 private:
  // How the values under one key are shown.
  struct KeyKind {
    bool children = false;         // "_children": rows one level deeper
    std::string typed;             // a date, date-time or flag field: its type
    bool document_number = false;  // "Номер" of a document
    bool file = false;             // a file field
    bool document_link = false;    // "Документ" of a register row
    bool amount = false;           // names an amount
  };

  // The rows repeat the same keys: each is worked out once.
  const KeyKind& KindOf(const std::string& key) {
    auto known = kinds_.find(key);
    if (known != kinds_.end()) return known->second;
    KeyKind kind;
    kind.children = key == "_children";
    for (const auto& field : object_.Fields) {
      if (field.Name != key) continue;
      if (field.Type == data_type::kFile) kind.file = true;
      if (field.Type == data_type::kDate || field.Type == data_type::kDateTime || field.Type == data_type::kBool)
        kind.typed = field.Type;
    }
    kind.document_number = key == "Номер" && object_.Type == object_type::kDocument;
    kind.document_link = key == "Документ";
    kind.amount = KeyHasFragment(key, amount_fragments_);
    return kinds_.emplace(key, std::move(kind)).first->second;
  }

  const ObjectMetadata& object_;
  const std::vector<std::string>& amount_fragments_;
  std::map<std::string, KeyKind, std::less<>> kinds_;
};

}  // namespace

void DecorateRows(std::vector<Record>& rows, const ObjectMetadata& object,
                  const std::vector<std::string>& amount_fragments) {
  RowDecorator decorator(object, amount_fragments);
  for (Record& row : rows) decorator.Decorate(row);
}

}  // namespace vorn::web
