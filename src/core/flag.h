#pragma once
// The one reading of a yes/no value wherever it comes from: a form's check box, a stored
// cell, a configured default, an imported file or a rule's condition.
#include <string>
#include <string_view>

#include "core/numbers.h"
#include "core/value.h"

namespace vorn {

// False for null, false, a number equal to 0 and the texts "", "0" (or any other zero such
// as "0.00"), "false", "ложь" and "<nil>" in any letter case and with surrounding blanks;
// true for everything else.
inline bool FlagIsSet(const Value& value) {
  if (value.IsNull()) return false;
  if (value.IsBool()) return value.AsBool();
  if (value.IsInt()) return value.AsInt() != 0;
  if (value.IsReal()) return value.AsReal() != 0;
  if (!value.IsText()) return true;
  std::string_view text = value.AsText();
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (lower.empty() || lower == "false" || lower == "<nil>" || lower == "ложь" || lower == "ЛОЖЬ" ||
      lower == "Ложь")
    return false;
  if (auto number = ParseReal(lower)) return *number != 0;
  return true;
}

}  // namespace vorn
