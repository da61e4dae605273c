/*
 * Answers a look-up only after the read right is held and the row-level condition of RecordAccess
 * could be built. An unrestricted user gets one storage call: the top tree level when both search
 * and category are empty, else the first ListAdvanced page, each capped at kHitLimit. A restricted
 * user goes through restrictedRecords, which reads 500 rows a page, flattens trees and keeps what
 * VisibleAmong lets through until 50 are found. Each record becomes a hit carrying its fields, id,
 * group flag and AutocompleteName.
 */
#include "web/pages/autocomplete_page.h"

#include <set>
#include <vector>

#include "core/flag.h"
#include "core/json.h"
#include "storage/storage.h"
#include "web/record_access.h"

namespace vorn::web {
namespace {

constexpr int64_t kHitLimit = 50;
// Rows read per step when a row-level condition thins the hits out.
constexpr int64_t kRestrictedBatch = 500;

// The text form, or the empty text for null and "<nil>".
std::string shown(const Value& value) {
  // Null and the text "<nil>" both count as empty, so AutocompleteName moves on to its next
  // choice.
  if (value.IsNull()) return "";
  std::string text = ToText(value);
  return text == "<nil>" ? "" : text;
}

Value hitOf(const std::string& object, const Record& record) {
  return Record{{"fields", record},
                {"id", Get(record, "id")},
                {"is_group", FlagIsSet(Get(record, "ЭтоГруппа"))},
                {"name", AutocompleteName(object, record)}};
}

void writeJson(httplib::Response& response, int status, const std::string& body) {
  response.status = status;
  response.set_content(body + "\n", "application/json");
}

// A record and, after it, every record of its subtree, without their "_children".
void flatten(const Record& record, std::vector<Record>& out) {
  // Only the copy loses _children; the subtree is still walked from the original, depth first,
  // each parent before its children.
  Record own = record;
  own.erase("_children");
  out.push_back(std::move(own));
  const Value& children = Get(record, "_children");
  if (!children.IsList()) return;
  for (const Value& child : children.AsList())
    if (child.IsRecord()) flatten(child.AsRecord(), out);
}

// The hits of a user whose rows are restricted: the listed records (trees flattened) that
// the condition lets through, in list order, reading further pages until 50 are found.
Result<std::vector<Record>> restrictedRecords(const RecordAccess& access, const std::string& search,
                                              const std::string& category) {
  const std::string& object = access.Object();
  std::vector<Record> found;
  for (int64_t page = 1;; ++page) {
    auto listed = storage::ListAdvanced(object, search, page, kRestrictedBatch, category);
    if (!listed) return std::unexpected(listed.error());
    std::vector<Record> flat;
    for (const Record& record : listed->records) flatten(record, flat);
    std::vector<int64_t> ids;
    for (const Record& record : flat) ids.push_back(storage::ConvertID(Get(record, "id")));
    // One visibility check per page covers every id of the page, nested rows included.
    auto visible = access.VisibleAmong(ids);
    if (!visible) return std::unexpected(visible.error());
    for (Record& record : flat) {
      if (!visible->contains(storage::ConvertID(Get(record, "id")))) continue;
      found.push_back(std::move(record));
      // Stops mid-page at 50 hits, so the page's later rows are never offered.
      if (static_cast<int64_t>(found.size()) == kHitLimit) return found;
    }
    // Stops on a short page or once the pages read cover the total: with a total of 1000, page 2
    // ends it (2 × 500 ≥ 1000) without reading an empty page 3.
    if (static_cast<int64_t>(listed->records.size()) < kRestrictedBatch || page * kRestrictedBatch >= listed->total)
      return found;
  }
}

}  // namespace

std::string AutocompleteName(const std::string& object, const Record& record) {
  std::string name = shown(Get(record, "Наименование"));
  if (!name.empty()) return name;
  std::string number = shown(Get(record, "Номер"));
  if (number.empty()) return ToText(Get(record, "id"));
  std::string text = object + " № " + number;
  std::string date = shown(Get(record, "Дата"));
  if (!date.empty()) text += " от " + date;
  return text;
}

void handleAutocomplete(const WebRequest& request, httplib::Response& response) {
  const std::string object = request.http.get_param_value("obj");
  const std::string search = request.http.get_param_value("q");
  const std::string category = request.http.get_param_value("category");

  RecordAccess access(request.user_login, object);
  if (!access.Holds("ЧТЕНИЕ")) {
    writeJson(response, 403, ToJson(Record{{"error", kNoReadRight}}));
    return;
  }
  // A condition that could not be built refuses with its own message before anything is read.
  if (!access.Condition()) {
    writeJson(response, 403, ToJson(Record{{"error", access.Condition().error().message}}));
    return;
  }
  Result<std::vector<Record>> records;
  if (!access.Restricted()) {
    // An empty look-up in a hierarchy offers its top level, without the groups' contents.
    auto listed = search.empty() && category.empty() ? storage::ListTreeLevel(object, 0, 1, kHitLimit)
                                                     : storage::ListAdvanced(object, search, 1, kHitLimit, category);
    if (listed) records = std::move(listed->records);
    else records = std::unexpected(listed.error());
    // The tree-level marker is removed so it does not reach the hit's fields.
    if (records)
      for (Record& record : *records) record.erase("_has_children");
  } else {
    records = restrictedRecords(access, search, category);
  }
  if (!records) {
    WriteText(response, 500, records.error().message);
    return;
  }
  ValueList hits;
  hits.reserve(records->size());
  for (const Record& record : *records) hits.push_back(hitOf(object, record));
  writeJson(response, 200, ToJson(Value(std::move(hits))));
}

}  // namespace vorn::web
