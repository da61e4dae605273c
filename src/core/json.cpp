#include "core/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <set>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/datetime.h"
#include "core/unicode.h"

namespace vorn {
namespace {

// Nesting deeper than this is refused: converting it would exhaust the stack.
constexpr int kMaxParseDepth = 512;

// Builds the value while nlohmann's parser reads the text, without a document in between.
// Numbers become reals; an array whose elements are all records is marked a list of records;
// of an object's repeated key the last value counts. Values nested deeper than
// kMaxParseDepth are not built, but the text is read on to its end, so that a syntax error
// anywhere is still the one reported.
class ValueBuilder {
 public:
  bool null() { return put(Value()); }
  bool boolean(bool b) { return put(Value(b)); }
  bool number_integer(int64_t n) { return put(Value(static_cast<double>(n))); }
  bool number_unsigned(uint64_t n) { return put(Value(static_cast<double>(n))); }
  bool number_float(double d, const std::string&) { return put(Value(d)); }
  bool string(std::string& text) { return put(Value(std::move(text))); }
  bool binary(nlohmann::json::binary_t&) { return put(Value()); }  // JSON text holds none
  bool start_object(size_t) { return open(Value(Record())); }
  bool key(std::string& name) {
    key_ = std::move(name);
    return true;
  }
  bool end_object() { return close(); }
  bool start_array(size_t) { return open(Value(ValueList())); }
  bool end_array() {
    if (depth_ == open_.size()) {
      ValueList& list = open_.back().AsList();
      list.of_records = !list.empty() && std::all_of(list.begin(), list.end(), [](const Value& v) { return v.IsRecord(); });
    }
    return close();
  }
  bool parse_error(size_t, const std::string&, const nlohmann::json::exception& error) {
    error_ = error.what();
    return false;
  }

  Result<Value> Take() {
    if (error_) return Fail("некорректный JSON: " + *error_);
    if (!too_deep_.empty())
      return Fail("некорректный JSON: вложенность глубже " + std::to_string(kMaxParseDepth) + " уровней");
    return std::move(root_);
  }

 private:
  // Places the value in the open container (or as the whole), unless it lies too deep.
  // Nothing is placed when it lies too deep: its container, at the deepest level allowed, is
  // noted instead, as long as that container stays part of the result.
  Value* place(Value&& value) {
    if (depth_ != open_.size()) return nullptr;  // within a skipped container
    if (open_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    const Value& parent = open_.back();
    if (depth_ > kMaxParseDepth) {
      too_deep_.insert(parent.IsList() ? static_cast<const void*>(&parent.AsList()) : &parent.AsRecord());
      return nullptr;
    }
    if (parent.IsList()) return &parent.AsList().emplace_back(std::move(value));
    // The key moves into the record; a repeated one finds its earlier slot.
    auto [slot, added] = parent.AsRecord().try_emplace(std::move(key_), std::move(value));
    if (added) return &slot->second;
    if (!too_deep_.empty()) forgetTooDeep(slot->second);
    slot->second = std::move(value);
    return &slot->second;
  }
  bool put(Value&& value) {
    place(std::move(value));
    return true;
  }
  bool open(Value&& container) {
    if (Value* placed = place(std::move(container))) open_.push_back(*placed);
    ++depth_;
    return true;
  }
  bool close() {
    if (depth_-- == open_.size()) open_.pop_back();
    return true;
  }
  // A repeated key drops the earlier value, and with it whatever lay too deep inside it.
  void forgetTooDeep(const Value& dropped) {
    if (dropped.IsList()) {
      too_deep_.erase(&dropped.AsList());
      for (const Value& item : dropped.AsList()) forgetTooDeep(item);
    } else if (dropped.IsRecord()) {
      too_deep_.erase(&dropped.AsRecord());
      for (const auto& [name, item] : dropped.AsRecord()) forgetTooDeep(item);
    }
  }

  Value root_;
  std::vector<Value> open_;  // the containers being filled, outermost first
  size_t depth_ = 0;         // the containers open in the text, skipped ones included
  std::string key_;
  std::set<const void*> too_deep_;
  std::optional<std::string> error_;
};

void AppendEscaped(std::string& out, std::string_view text) {
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '<': out += "\\u003c"; break;
        case '>': out += "\\u003e"; break;
        case '&': out += "\\u0026"; break;
        default:
          if (c < 0x20) out += fmt::format("\\u{:04x}", c);
          else out += static_cast<char>(c);
      }
      ++i;
      continue;
    }
    // Multi-byte sequence: copy when valid (a character of its own, U+FFFD included), else
    // write U+FFFD for the byte.
    size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    std::u32string cps = len > 1 && i + len <= text.size() ? DecodeUtf8(text.substr(i, len)) : std::u32string();
    if (cps.size() == 1) {
      if (cps[0] == 0x2028 || cps[0] == 0x2029) out += fmt::format("\\u{:04x}", static_cast<unsigned>(cps[0]));
      else out.append(text.substr(i, len));
      i += len;
    } else {
      out += "\\ufffd";
      ++i;
    }
  }
  out += '"';
}

void AppendJson(std::string& out, const Value& value, NestingPath& path);

void AppendRecord(std::string& out, const Record& record, NestingPath& path) {
  out += '{';
  bool first = true;
  for (const auto& [key, item] : record) {
    if (!first) out += ',';
    first = false;
    AppendEscaped(out, key);
    out += ':';
    AppendJson(out, item, path);
  }
  out += '}';
}

void AppendJson(std::string& out, const Value& value, NestingPath& path) {
  if (value.IsNull()) out += "null";
  else if (value.IsInt()) out += std::to_string(value.AsInt());
  else if (value.IsReal()) out += JsonNumber(value.AsReal());
  else if (value.IsText()) AppendEscaped(out, value.AsText());
  else if (value.IsBool()) out += value.AsBool() ? "true" : "false";
  else if (value.IsDateTime()) AppendEscaped(out, FormatRfc3339(value.AsDateTime()));
  else if ((value.IsList() || value.IsRecord()) && !path.Enter(value)) AppendEscaped(out, NestingPath::kCycle);
  else if (value.IsList()) {
    out += '[';
    const auto& list = value.AsList();
    for (size_t i = 0; i < list.size(); ++i) {
      if (i) out += ',';
      AppendJson(out, list[i], path);
    }
    out += ']';
    path.Leave();
  } else if (value.IsRecord()) {
    AppendRecord(out, value.AsRecord(), path);
    path.Leave();
  } else out += "null";  // empty list or record handle
}

}  // namespace

Result<Value> ParseJson(std::string_view text) {
  ValueBuilder builder;
  nlohmann::json::sax_parse(text, &builder);
  return builder.Take();
}

Result<Record> ParseJsonObject(std::string_view text) {
  auto value = ParseJson(text);
  if (!value) return Fail(value.error());
  if (!value->IsRecord()) return Fail("некорректный JSON: ожидался объект");
  return value->AsRecord();
}

std::string JsonString(std::string_view text) {
  std::string out;
  AppendEscaped(out, text);
  return out;
}

std::string JsonNumber(double d) {
  if (std::isnan(d) || std::isinf(d)) return "null";  // JSON has no such numbers
  if (d == 0) return "0";  // negative zero too: "-0" reads back as an integer zero
  double a = std::fabs(d);
  char buf[64];
  if (a != 0 && (a < 1e-6 || a >= 1e21)) {
    auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::scientific);
    std::string s(buf, res.ptr - buf);
    // e-07 -> e-7, e+21 -> e+21
    auto e = s.find('e');
    if (e != std::string::npos && e + 3 < s.size() + 1 && s[e + 2] == '0' && s.size() - e == 4) s.erase(e + 2, 1);
    return s;
  }
  auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
  return std::string(buf, res.ptr - buf);
}

std::string ToJson(const Value& value) {
  std::string out;
  NestingPath path;
  AppendJson(out, value, path);
  return out;
}

std::string ToJson(const Record& record) {
  std::string out;
  NestingPath path;
  AppendRecord(out, record, path);
  return out;
}

}  // namespace vorn
