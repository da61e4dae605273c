#include "core/value.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "core/datetime.h"

namespace vorn {

Value Value::RecordList(std::vector<Record> rows) {
  ValueList list;
  list.of_records = true;
  list.reserve(rows.size());
  for (auto& row : rows) list.emplace_back(std::move(row));
  return Value(std::move(list));
}

bool Value::operator==(const Value& other) const {
  if (v.index() != other.v.index()) return false;
  if (IsList()) {
    const auto& a = AsList();
    const auto& b = other.AsList();
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
      if (!(a[i] == b[i])) return false;
    return true;
  }
  if (IsRecord()) return AsRecord() == other.AsRecord();
  if (std::holds_alternative<ListPtr>(v) || std::holds_alternative<RecordPtr>(v))
    return !other.IsList() && !other.IsRecord();  // both empty handles
  return v == other.v;
}

std::string FormatReal(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "+Inf" : "-Inf";
  char sci[64];
  auto res = std::to_chars(sci, sci + sizeof sci, d, std::chars_format::scientific);
  std::string_view s(sci, res.ptr - sci);
  int exponent = std::atoi(std::string(s.substr(s.find('e') + 1)).c_str());
  if (exponent < -4 || exponent >= 6) return std::string(s);
  char fixed[64];
  res = std::to_chars(fixed, fixed + sizeof fixed, d, std::chars_format::fixed);
  return std::string(fixed, res.ptr - fixed);
}

std::string ToText(const Value& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return "<nil>"; }
    std::string operator()(int64_t i) const { return std::to_string(i); }
    std::string operator()(double d) const { return FormatReal(d); }
    std::string operator()(const std::string& s) const { return s; }
    std::string operator()(bool b) const { return b ? "true" : "false"; }
    std::string operator()(const DateTime& t) const { return FormatDateTimeText(t); }
    std::string operator()(const Value::ListPtr& list) const {
      std::string out = "[";
      if (list) {
        for (size_t i = 0; i < list->size(); ++i) {
          if (i) out += ' ';
          out += ToText((*list)[i]);
        }
      }
      return out + "]";
    }
    std::string operator()(const Value::RecordPtr& record) const {
      std::string out = "map[";
      if (record) {
        bool first = true;
        for (const auto& [key, item] : *record) {  // std::map: ascending byte order
          if (!first) out += ' ';
          first = false;
          out += key;
          out += ':';
          out += ToText(item);
        }
      }
      return out + "]";
    }
  };
  return std::visit(Visitor{}, value.v);
}

const Value& Get(const Record& record, const std::string& key) {
  static const Value null;
  auto it = record.find(key);
  return it == record.end() ? null : it->second;
}

}  // namespace vorn
