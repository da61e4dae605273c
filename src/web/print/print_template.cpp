#include "web/print/print_template.h"

#include <set>
#include <stdexcept>
#include <vector>

#include "core/unicode.h"
#include "core/unicode_regex.h"

namespace vorn::web {
namespace {

// The directive patterns. Braces are escaped for the regular-expression engine; \p{L} and
// \p{N} are Unicode letters and digits.
constexpr std::string_view kLoop = R"(\{\{\s*ЦИКЛ ПО\s+([\p{L}\p{N}_]+)\s+КАК\s+([\p{L}\p{N}_]+)\s*\}\})";
constexpr std::string_view kCondition = R"(\{\{\s*ЕСЛИ\s+([\p{L}\p{N}_.]+)\s*\}\})";
constexpr std::string_view kEnd = R"(\{\{\s*КОНЕЦ\s*\}\})";
constexpr std::string_view kValue = R"(\{\{\s*([\p{L}\p{N}_.]+)\s*\}\})";

struct FunctionDirective {
  std::string_view pattern;
  std::string_view function;
};
constexpr FunctionDirective kFunctions[] = {
    {R"(\{\{\s*ФОРМАТ\(([^)]+)\)\s*\}\})", "format"},
    {R"(\{\{\s*ПРОПИСЬ\(([^)]+)\)\s*\}\})", "propis"},
    {R"(\{\{\s*ВЕРХНИЙ_РЕГИСТР\(([^)]+)\)\s*\}\})", "upper"},
    {R"(\{\{\s*НИЖНИЙ_РЕГИСТР\(([^)]+)\)\s*\}\})", "lower"},
};

// What the earlier steps produce; the value step leaves such actions alone.
constexpr std::string_view kProducedPrefixes[] = {"range ", "if ", "format ", "propis ", "upper ", "lower "};

std::vector<std::string> SplitAtDots(const std::string& path) {
  std::vector<std::string> pieces;
  size_t start = 0;
  for (size_t dot; (dot = path.find('.', start)) != std::string::npos; start = dot + 1)
    pieces.push_back(path.substr(start, dot - start));
  pieces.push_back(path.substr(start));
  return pieces;
}

// A directive's argument as a page-template path: loop variables become $name, everything
// else a key of the print data. A trailing Наименование or Представление is dropped, since
// references already hold their display text.
std::string TranslatePath(std::string_view argument, const std::set<std::string, std::less<>>& loop_variables) {
  std::string path = TrimSpace(argument);
  if (path.starts_with('.') || path.starts_with('$')) return path;
  std::vector<std::string> pieces = SplitAtDots(path);
  if (pieces.size() > 1 && (pieces.back() == "Наименование" || pieces.back() == "Представление")) pieces.pop_back();
  std::string out = (loop_variables.contains(pieces[0]) ? "$" : ".") + pieces[0];
  for (size_t i = 1; i < pieces.size(); ++i) out += "." + pieces[i];
  return out;
}

bool ProducedByEarlierStep(std::string_view action) {
  std::string bare;
  for (char c : action)
    if (c != '{' && c != '}' && c != ' ' && c != '\t') bare += c;
  if (bare == "end") return true;
  for (std::string_view prefix : kProducedPrefixes)
    if (bare.starts_with(prefix)) return true;
  return false;
}

}  // namespace

std::string extractTemplateFromDSL(std::string_view text, std::string_view name) {
  const std::string marker = "ШАБЛОН " + std::string(name);
  size_t position = 0;
  while (true) {
    size_t found = text.find(marker, position);
    if (found == std::string_view::npos) return "";
    position = found + marker.size();
    size_t end = text.find("\nКОНЕЦ", position);
    if (end == std::string_view::npos) return "";
    std::string candidate = TrimSpace(text.substr(position, end - position));
    for (std::string_view html : {"<html", "<div", "<!DOCTYPE", "<style"})
      if (candidate.find(html) != std::string::npos) return candidate;
  }
}

std::string transpileDSLTemplate(std::string_view text) {
  // All loops first, so that every loop variable is known before any path is translated.
  std::set<std::string, std::less<>> loop_variables;
  std::string out = RegexReplaceAll(text, kLoop, [&](const std::vector<std::string>& groups) {
    loop_variables.insert(groups[2]);
    return "{{range $" + groups[2] + " := ." + groups[1] + "}}";
  });
  out = RegexReplaceAll(out, kCondition, [&](const std::vector<std::string>& groups) {
    return "{{if " + TranslatePath(groups[1], loop_variables) + "}}";
  });
  out = RegexReplaceAll(out, kEnd, [](const std::vector<std::string>&) { return std::string("{{end}}"); });
  for (const auto& [pattern, function] : kFunctions) {
    out = RegexReplaceAll(out, pattern, [&](const std::vector<std::string>& groups) {
      return "{{" + std::string(function) + " " + TranslatePath(groups[1], loop_variables) + "}}";
    });
  }
  return RegexReplaceAll(out, kValue, [&](const std::vector<std::string>& groups) {
    if (ProducedByEarlierStep(groups[0])) return groups[0];
    return "{{" + TranslatePath(groups[1], loop_variables) + "}}";
  });
}

}  // namespace vorn::web
