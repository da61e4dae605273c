#include "core/json.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/datetime.h"
#include "core/unicode.h"

namespace vorn {
namespace {

// Nesting deeper than this is refused: converting it would exhaust the stack.
constexpr int kMaxParseDepth = 512;

struct TooDeep {};

Value FromNlohmann(const nlohmann::json& j, int depth = 0) {
  if (depth > kMaxParseDepth) throw TooDeep{};
  switch (j.type()) {
    case nlohmann::json::value_t::null: return Value();
    case nlohmann::json::value_t::boolean: return Value(j.get<bool>());
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float: return Value(j.get<double>());
    case nlohmann::json::value_t::string: return Value(j.get<std::string>());
    case nlohmann::json::value_t::array: {
      ValueList list;
      bool all_records = !j.empty();
      for (const auto& item : j) {
        list.push_back(FromNlohmann(item, depth + 1));
        all_records = all_records && list.back().IsRecord();
      }
      list.of_records = all_records;
      return Value(std::move(list));
    }
    case nlohmann::json::value_t::object: {
      Record record;
      for (auto it = j.begin(); it != j.end(); ++it) record[it.key()] = FromNlohmann(it.value(), depth + 1);
      return Value(std::move(record));
    }
    default: return Value();
  }
}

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
  try {
    return FromNlohmann(nlohmann::json::parse(text));
  } catch (const nlohmann::json::exception& e) {
    return Fail(std::string("некорректный JSON: ") + e.what());
  } catch (const TooDeep&) {
    return Fail("некорректный JSON: вложенность глубже " + std::to_string(kMaxParseDepth) + " уровней");
  }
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
