#pragma once
// JSON read the plain way, as a reference for ParseJson: nlohmann's whole document first,
// then converted into values (numbers as reals, lists of records marked, nesting deeper than
// 512 levels refused) with the same messages.
#include <cstdio>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "core/error.h"
#include "core/value.h"

namespace vorn::test {

struct NestedTooDeep {};

inline Value FromDocument(const nlohmann::json& j, int depth = 0) {
  if (depth > 512) throw NestedTooDeep{};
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
        list.push_back(FromDocument(item, depth + 1));
        all_records = all_records && list.back().IsRecord();
      }
      list.of_records = all_records;
      return Value(std::move(list));
    }
    case nlohmann::json::value_t::object: {
      Record record;
      for (auto it = j.begin(); it != j.end(); ++it) record[it.key()] = FromDocument(it.value(), depth + 1);
      return Value(std::move(record));
    }
    default: return Value();
  }
}

// The value with every kind and exact number spelled out (reals in hexadecimal, so that -0
// and the last bit show), lists of records marked with "R".
inline std::string Anatomy(const Value& value) {
  if (value.IsNull()) return "null";
  if (value.IsBool()) return value.AsBool() ? "true" : "false";
  if (value.IsInt()) return "i" + std::to_string(value.AsInt());
  if (value.IsReal()) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "r%a", value.AsReal());
    return buf;
  }
  if (value.IsText()) return "s" + std::to_string(value.AsText().size()) + ":" + value.AsText();
  if (value.IsList()) {
    std::string out = value.AsList().of_records ? "R[" : "[";
    for (const Value& item : value.AsList()) out += Anatomy(item) + ",";
    return out + "]";
  }
  if (value.IsRecord()) {
    std::string out = "{";
    for (const auto& [key, item] : value.AsRecord()) out += "s" + std::to_string(key.size()) + ":" + key + "=" + Anatomy(item) + ",";
    return out + "}";
  }
  return "?";
}

inline Result<Value> ParseJsonDocument(std::string_view text) {
  try {
    return FromDocument(nlohmann::json::parse(text));
  } catch (const nlohmann::json::exception& e) {
    return Fail(std::string("некорректный JSON: ") + e.what());
  } catch (const NestedTooDeep&) {
    return Fail("некорректный JSON: вложенность глубже 512 уровней");
  }
}

}  // namespace vorn::test
