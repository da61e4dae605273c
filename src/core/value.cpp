/*
 * Implements the behaviour of Value that needs more than a line: building record lists, deep
 * equality, the text form and record lookup. Comparison and text conversion both walk nested lists
 * and records recursively, and both bound the walk: Equal counts depth and treats a shared
 * container as equal at once, while AppendText keeps a NestingPath that refuses containers already
 * on the path. FormatReal is shared by the text form and callers that print reals on their own.
 */
#include "core/value.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/datetime.h"

namespace vorn {

// Each row is moved into the list, and the list is flagged of_records, so callers can tell a table
// of rows from a list of arbitrary values.
Value Value::RecordList(std::vector<Record> rows) {
  ValueList list;
  list.of_records = true;
  list.reserve(rows.size());
  for (auto& row : rows) list.emplace_back(std::move(row));
  return Value(std::move(list));
}

namespace {

// Gives the shared object behind a list or record as an identity, so both comparison and
// NestingPath can recognise the same container met twice; scalars and empty handles give nullptr.
const void* ContainerOf(const Value& value) {
  if (value.IsList()) return value.ListHandle().get();
  if (value.IsRecord()) return value.RecordHandle().get();
  return nullptr;
}

bool Equal(const Value& a, const Value& b, size_t depth) {
  // Comparing variant indexes first makes an integer never equal a real: 1 and 1.0 compare
  // unequal.
  if (a.v.index() != b.v.index()) return false;
  if (a.IsList() || a.IsRecord()) {
    // Two handles to one container are equal without a walk; this also ends the recursion for a
    // value that contains itself. Below kMaxDepth levels, containers compare unequal.
    if (ContainerOf(a) == ContainerOf(b)) return true;
    if (depth >= NestingPath::kMaxDepth) return false;
  }
  if (a.IsList()) {
    const auto& x = a.AsList();
    const auto& y = b.AsList();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i)
      if (!Equal(x[i], y[i], depth + 1)) return false;
    return true;
  }
  if (a.IsRecord()) {
    const auto& x = a.AsRecord();
    const auto& y = b.AsRecord();
    if (x.size() != y.size()) return false;
    // std::map keeps keys sorted, so equal records line up pair by pair in the same order.
    for (auto i = x.begin(), j = y.begin(); i != x.end(); ++i, ++j)
      if (i->first != j->first || !Equal(i->second, j->second, depth + 1)) return false;
    return true;
  }
  // The variant holds a list or record pointer that is empty; since the indexes already match,
  // this is true only when b holds an empty handle too.
  if (std::holds_alternative<Value::ListPtr>(a.v) || std::holds_alternative<Value::RecordPtr>(a.v))
    return !b.IsList() && !b.IsRecord();  // both empty handles
  // The remaining kinds use the variant's own comparison: DateTime compares only its instant and
  // nanoseconds, so the same moment read in two zones is equal, and a NaN real equals nothing.
  return a.v == b.v;
}

}  // namespace

bool NestingPath::Enter(const Value& value) {
  const void* container = ContainerOf(value);
  // Refuses at kMaxDepth levels or when the container is already on the current path; the push
  // happens only on success, so Leave must be paired only with a true result.
  if (path_.size() >= kMaxDepth || std::find(path_.begin(), path_.end(), container) != path_.end()) return false;
  path_.push_back(container);
  return true;
}

bool Value::operator==(const Value& other) const { return Equal(*this, other, 0); }

// Example: 1500000.0 fails the whole-number fast path, prints "1.5e+06" in scientific form, has
// exponent 6 and is returned as is; 0.00015 prints "1.5e-04", has exponent -4 and is reprinted in
// fixed form as "0.00015".
std::string FormatReal(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";
  // Whole numbers below a million (quantities, amounts in whole roubles) are the common
  // case: their shortest form is the integer's digits, without two rounds of conversion.
  if (std::fabs(d) < 1e6 && d == std::trunc(d) && !(d == 0 && std::signbit(d))) {
    char digits[24];
    // Below 1e6 the value fits an int64 exactly. Negative zero is kept out of this path because
    // the cast would drop its sign; it reaches the fixed form as "-0".
    auto res = std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(d));
    return std::string(digits, res.ptr - digits);
  }
  char sci[64];
  auto res = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific);
  std::string_view s(sci, res.ptr - sci);
  // Shortest scientific output always has an "e"; the exponent after it may carry a sign, which
  // from_chars does not accept when it is "+", so that sign is skipped.
  const std::string_view exponent_text = s.substr(s.find('e') + 1);
  int exponent = 0;
  std::from_chars(exponent_text.data() + (exponent_text.starts_with('+') ? 1 : 0),
                  exponent_text.data() + exponent_text.size(), exponent);
  if (exponent < -4 || exponent >= 6) return std::string(s);
  char fixed[64];
  res = std::to_chars(fixed, fixed + sizeof fixed, d, std::chars_format::fixed);
  return std::string(fixed, res.ptr - fixed);
}

namespace {

void AppendText(std::string& out, const Value& value, NestingPath& path) {
  if (value.IsList() || value.IsRecord()) {
    // A refused container is written as the cycle marker instead of its contents, and Leave is not
    // called for it.
    if (!path.Enter(value)) {
      out += NestingPath::kCycle;
      return;
    }
    if (value.IsList()) {
      out += '[';
      const auto& list = value.AsList();
      for (size_t i = 0; i < list.size(); ++i) {
        if (i) out += ' ';
        AppendText(out, list[i], path);
      }
      out += ']';
    } else {
      out += "map[";
      bool first = true;
      for (const auto& [key, item] : value.AsRecord()) {  // std::map: ascending byte order
        if (!first) out += ' ';
        first = false;
        out += key;
        out += ':';
        AppendText(out, item, path);
      }
      out += ']';
    }
    path.Leave();
    return;
  }
  // Scalars are written straight into `out` (texts in log lines are many and long).
  struct Visitor {
    std::string& out;
    void operator()(std::monostate) const { out += "<nil>"; }
    void operator()(int64_t i) const {
      char digits[24];
      out.append(digits, std::to_chars(digits, digits + sizeof digits, i).ptr);
    }
    void operator()(double d) const { out += FormatReal(d); }
    void operator()(const std::string& s) const { out += s; }
    void operator()(bool b) const { out += b ? "true" : "false"; }
    void operator()(const DateTime& t) const { out += FormatDateTimeText(t); }
    void operator()(const Value::ListPtr&) const { out += "[]"; }
    void operator()(const Value::RecordPtr&) const { out += "map[]"; }
  };
  std::visit(Visitor{out}, value.v);
}

}  // namespace

std::string ToText(const Value& value) {
  // Text is returned unchanged, without quoting, and without going through the scratch buffer.
  if (value.IsText()) return value.AsText();
  std::string out;
  NestingPath path;
  AppendText(out, value, path);
  return out;
}

// Returns a reference to a function-local static when the key is absent, so the result stays valid
// after the call but must not be taken as belonging to the record.
const Value& Get(const Record& record, const std::string& key) {
  static const Value null;
  auto it = record.find(key);
  return it == record.end() ? null : it->second;
}

}  // namespace vorn
