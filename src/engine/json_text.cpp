/*
 * JSON text helpers: EncodeJson writes a value with the system writer after AllFinite has walked
 * it for non-finite reals, JsonDepth measures bracket nesting, and IndentJson lays out compact
 * JSON. Both scanners follow one rule: a quote opens a string, a backslash inside a string skips
 * the next character, and brackets, commas and colons inside strings are not structure.
 */
#include "engine/json_text.h"

#include <algorithm>
#include <cmath>

#include "core/json.h"

namespace vorn {
namespace {

// Each container Enter accepts is paired with Leave; one Enter refuses is not walked and counts as
// finite.
bool AllFinite(const Value& value, NestingPath& path) {
  if (value.IsReal()) return std::isfinite(value.AsReal());
  if (!(value.IsList() || value.IsRecord()) || !path.Enter(value)) return true;  // a cycle is written as a marker
  bool finite = true;
  if (value.IsList()) {
    for (const auto& item : value.AsList()) finite = finite && AllFinite(item, path);
  } else {
    for (const auto& [key, item] : value.AsRecord()) finite = finite && AllFinite(item, path);
  }
  path.Leave();
  return finite;
}

void NewLine(std::string& out, int level) {
  out += '\n';
  out.append(static_cast<size_t>(level) * 2, ' ');
}

}  // namespace

std::optional<std::string> EncodeJson(const Value& value) {
  NestingPath path;
  if (!AllFinite(value, path)) return std::nullopt;
  return ToJson(value);
}

int JsonDepth(std::string_view text) {
  int depth = 0, deepest = 0;
  bool in_string = false;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      // Skipping the escaped character keeps \" from ending the string.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

std::string IndentJson(std::string_view compact) {
  std::string out;
  int level = 0;
  bool in_string = false;
  for (size_t i = 0; i < compact.size(); ++i) {
    char c = compact[i];
    if (in_string) {
      out += c;
      if (c == '\\' && i + 1 < compact.size()) out += compact[++i];
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"':
        in_string = true;
        out += c;
        break;
      case '{':
      case '[':
        out += c;
        // An empty container is copied with its closer and no line break, so "[]" stays "[]".
        if (i + 1 < compact.size() && (compact[i + 1] == '}' || compact[i + 1] == ']')) {
          out += compact[++i];
        } else {
          NewLine(out, ++level);
        }
        break;
      case '}':
      case ']':
        // Example: {"a":[1,2]} becomes "{", then "  \"a\": [", "    1,", "    2", "  ]", "}" on
        // separate lines.
        NewLine(out, --level);
        out += c;
        break;
      case ',':
        out += c;
        NewLine(out, level);
        break;
      case ':':
        out += ": ";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace vorn
