/*
 * Decides per user and object whether records may be read, and combines two cached answers. One is
 * each right the role holds, kept in held_. The other is the role's row condition, kept in
 * condition_. rowState evaluates the condition in SQL for a single id, and Visible and Readable
 * build on it. VisibleAmong filters many ids in batches. ResolveReadableReference uses them to
 * turn outside text into a readable id, by id first and by name second.
 */
#include "web/record_access.h"

#include "core/log.h"
#include "core/log_value.h"
#include "core/record_id.h"
#include "core/unicode.h"
#include "metadata/registry.h"
#include "storage/storage.h"
#include "web/access.h"

namespace vorn::web {
namespace {

// Caps the placeholders in one IN list: 1200 ids take three queries, of 500, 500 and 200 ids.
constexpr size_t kIdsPerQuery = 500;

std::string TableOf(const std::string& object) {
  // The table name is quoted because it is pasted into SQL text.
  return storage::QuoteIdentifier(storage::ResolveTableName(object));
}

}  // namespace

RecordAccess::RecordAccess(std::string login, std::string object) : login_(std::move(login)), object_(std::move(object)) {}

RecordAccess RecordAccess::ForEndpoint(std::string object) {
  RecordAccess access(kEndpointLogin, std::move(object));
  // Unrestricted when the registry's lookup of the api login reports false in the second element
  // of its result; every right and condition check is then skipped.
  access.unrestricted_ = !GlobalRegistry().GetUser(kEndpointLogin).second;
  return access;
}

bool RecordAccess::Holds(const std::string& right) const {
  if (unrestricted_) return true;
  auto known = held_.find(right);
  // Each right is asked of HasAccess at most once per object, and a false answer is cached too.
  if (known == held_.end()) known = held_.emplace(right, HasAccess(login_, object_, right)).first;
  return known->second;
}

const Result<std::string>& RecordAccess::Condition() const {
  // Computed once; an error is cached as well, so every later call returns the same error.
  if (!condition_) condition_ = unrestricted_ ? Result<std::string>(std::string()) : RowCondition(login_, object_);
  return *condition_;
}

Result<std::pair<bool, bool>> RecordAccess::rowState(int64_t id) const {
  const auto& condition = Condition();
  if (!condition) return std::unexpected(condition.error());
  // Without a condition the query selects a constant 1, so it still tells whether the row exists.
  std::string passes = condition->empty() ? "1" : "(" + *condition + ")";
  auto rows = storage::Query("SELECT " + passes + " AS passes FROM " + TableOf(object_) + " WHERE id = ?", {Value(id)});
  if (!rows) {
    // A condition that is not valid SQL hides every row rather than none.
    LogPlain("RLS", "Ошибка проверки условия доступа к " + LogValue(object_) + ": " + rows.error().message);
    return Fail(kHiddenRecord);
  }
  // No row means the record does not exist: {false, false}.
  if (rows->empty()) return std::pair{false, false};
  const Value& flag = Get(rows->front(), "passes");
  // The flag is accepted whether it comes back as an integer or as text that trims to "1".
  bool visible = flag.IsInt() ? flag.AsInt() != 0 : TrimSpace(ToText(flag)) == "1";
  return std::pair{true, visible};
}

Status RecordAccess::Visible(int64_t id) const {
  // Restricted() is also true when the condition failed, so that error reaches the caller through
  // rowState.
  if (!Restricted()) return Ok();
  auto state = rowState(id);
  if (!state) return std::unexpected(state.error());
  // A row that does not exist counts as visible; only an existing row that fails the condition is
  // refused.
  if (state->first && !state->second) return Fail(kHiddenRecord);
  return Ok();
}

Status RecordAccess::Readable(int64_t id) const {
  if (!Holds("ЧТЕНИЕ")) return Fail(kNoReadRight);
  // An id of zero or below is answered as not found without a query.
  if (id <= 0) return Fail("Запись не найдена");
  auto state = rowState(id);
  if (!state) return std::unexpected(state.error());
  if (!state->first) return Fail("Запись не найдена");
  if (!state->second) return Fail(kHiddenRecord);
  return Ok();
}

Result<std::set<int64_t>> RecordAccess::VisibleAmong(const std::vector<int64_t>& ids) const {
  const auto& condition = Condition();
  if (!condition) return std::unexpected(condition.error());
  // Without a condition every id is returned, deduplicated by the set, and existence is not
  // checked.
  if (condition->empty()) return std::set<int64_t>(ids.begin(), ids.end());
  std::set<int64_t> visible;
  const std::string head = "SELECT id FROM " + TableOf(object_) + " WHERE (" + *condition + ") AND id IN (";
  for (size_t from = 0; from < ids.size(); from += kIdsPerQuery) {
    std::string sql = head;
    std::vector<Value> bound;
    for (size_t i = from; i < ids.size() && i < from + kIdsPerQuery; ++i) {
      // For three ids this builds "IN (?,?,?)".
      sql += bound.empty() ? "?" : ",?";
      bound.emplace_back(ids[i]);
    }
    auto rows = storage::Query(sql + ")", bound);
    // Any failing batch fails the whole call, and the ids gathered so far are dropped.
    if (!rows) return std::unexpected(rows.error());
    for (const Record& row : *rows) visible.insert(storage::ConvertID(Get(row, "id")));
  }
  return visible;
}

Result<std::optional<int64_t>> ResolveReadableReference(const std::string& login, const std::string& target,
                                                        const std::string& text) {
  RecordAccess access(login, target);
  auto id = ReadRecordID(text);
  // Numeric text is taken as an id only when a stored record has that id; otherwise it falls
  // through to the name lookup.
  if (id && *id > 0) {
    if (storage::GetByID(target, Value(*id))) {
      // An existing id that is not readable is an error rather than an empty result.
      if (auto readable = access.Readable(*id); !readable)
        return Fail("Ссылка на запись " + target + " (id " + text + "): " + readable.error().message);
      return std::optional<int64_t>(*id);
    }
  }
  // Records named alike are told apart by the user's row condition: the first readable one.
  std::vector<int64_t> named = storage::IDsByName(target, text, 100);
  // At most 100 records share the name. Without the read right the answer is nothing rather than
  // an error.
  if (named.empty() || !access.Holds("ЧТЕНИЕ")) return std::optional<int64_t>();
  auto visible = access.VisibleAmong(named);
  if (!visible) return std::optional<int64_t>();
  // Walking named rather than the set keeps the order from IDsByName, so the first readable record
  // in that order wins.
  for (int64_t candidate : named)
    if (visible->contains(candidate)) return std::optional<int64_t>(candidate);
  return std::optional<int64_t>();
}

}  // namespace vorn::web
