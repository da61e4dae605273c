#pragma once
// Value: the dynamically typed value shared by every subsystem (configured logic, storage,
// pages). Lists and records are held by shared pointer: copying a Value shares the list or
// map, so an update made through one copy is seen through every other (the record being
// saved that configured logic changes in place).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorn {

// A point in time with the zone it was read in; the text form prints the zone offset and
// abbreviation ("2026-01-31 14:05:09 +0300 MSK").
struct DateTime {
  int64_t unix_seconds = 0;
  int32_t nanos = 0;
  int32_t offset_seconds = 0;  // east of UTC
  std::string zone;            // abbreviation, "UTC", "MSK", or "+03" when none is known

  bool operator==(const DateTime& other) const {
    return unix_seconds == other.unix_seconds && nanos == other.nanos;
  }
};

struct Value;
using Record = std::map<std::string, Value>;

// A list of values. `of_records` marks a list whose elements are all records (a table
// part's rows, a query result) as opposed to a list of arbitrary values.
struct ValueList : std::vector<Value> {
  using std::vector<Value>::vector;
  bool of_records = false;
};

struct Value {
  using ListPtr = std::shared_ptr<ValueList>;
  using RecordPtr = std::shared_ptr<Record>;
  using Storage = std::variant<std::monostate, int64_t, double, std::string, bool, DateTime, ListPtr, RecordPtr>;

  Storage v;

  Value() = default;
  Value(std::nullptr_t) {}
  Value(int i) : v(int64_t{i}) {}
  Value(int64_t i) : v(i) {}
  Value(double d) : v(d) {}
  Value(std::string s) : v(std::move(s)) {}
  Value(std::string_view s) : v(std::string(s)) {}
  Value(const char* s) : v(std::string(s)) {}
  Value(bool b) : v(b) {}
  Value(DateTime t) : v(std::move(t)) {}
  Value(ValueList list) : v(std::make_shared<ValueList>(std::move(list))) {}
  Value(Record record) : v(std::make_shared<Record>(std::move(record))) {}
  Value(ListPtr list) : v(std::move(list)) {}
  Value(RecordPtr record) : v(std::move(record)) {}

  static Value RecordList(std::vector<Record> rows);

  bool IsNull() const { return std::holds_alternative<std::monostate>(v); }
  bool IsInt() const { return std::holds_alternative<int64_t>(v); }
  bool IsReal() const { return std::holds_alternative<double>(v); }
  bool IsNumber() const { return IsInt() || IsReal(); }
  bool IsText() const { return std::holds_alternative<std::string>(v); }
  bool IsBool() const { return std::holds_alternative<bool>(v); }
  bool IsDateTime() const { return std::holds_alternative<DateTime>(v); }
  bool IsList() const { return std::holds_alternative<ListPtr>(v) && std::get<ListPtr>(v); }
  bool IsRecord() const { return std::holds_alternative<RecordPtr>(v) && std::get<RecordPtr>(v); }

  // Accessors; calling one on a value of another kind throws std::bad_variant_access.
  int64_t AsInt() const { return std::get<int64_t>(v); }
  double AsReal() const { return std::get<double>(v); }
  const std::string& AsText() const { return std::get<std::string>(v); }
  bool AsBool() const { return std::get<bool>(v); }
  const DateTime& AsDateTime() const { return std::get<DateTime>(v); }
  ValueList& AsList() const { return *std::get<ListPtr>(v); }
  Record& AsRecord() const { return *std::get<RecordPtr>(v); }
  const ListPtr& ListHandle() const { return std::get<ListPtr>(v); }
  const RecordPtr& RecordHandle() const { return std::get<RecordPtr>(v); }

  // Deep equality: numbers by kind and value, lists and records element by element.
  bool operator==(const Value& other) const;
};

// A value may contain itself (configured logic can put a record into itself) or be nested
// very deeply. Every walk over nested values (text and JSON forms, comparison) keeps the
// containers on its current path here and stops at one that is already on it, or below
// kMaxDepth levels, so no value can exhaust the stack.
class NestingPath {
 public:
  static constexpr size_t kMaxDepth = 256;
  // The marker written in place of a container that is not walked again.
  static constexpr const char* kCycle = "<цикл>";
  // Whether the container of `value` may be walked; when true, call Leave after the walk.
  bool Enter(const Value& value);
  void Leave() { path_.pop_back(); }

 private:
  std::vector<const void*> path_;
};

// The text form of a value: "<nil>", integers in decimal, reals shortest (exponent form
// below 1e-4 and from 1e6), "true"/"false", lists "[a b]", records "map[k:v ...]" in
// ascending byte order of keys, date-times "2026-01-31 14:05:09 +0300 MSK"; a container met
// again inside itself (or nested too deeply) as "<цикл>".
std::string ToText(const Value& value);

// The shortest text that reads back to `d`, exponent form when the decimal exponent is
// below -4 or 6 and above ("1e+06", "1.5e-05"); NaN, +Inf, -Inf.
std::string FormatReal(double d);

// Value lookup in a record: the value under `key`, or null when absent.
const Value& Get(const Record& record, const std::string& key);

}  // namespace vorn
