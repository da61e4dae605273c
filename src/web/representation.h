#pragma once
// How a page shows a reference: the display text of the record it points to.
#include <map>
#include <string>
#include <utility>

#include "core/value.h"

namespace vorn::web {

// The referenced record's "Наименование"; else, for a numbered record, "<object> № <number>"
// with " от <date>" when it has a date; the value's own text when there is no such record;
// empty text for an absent value, "", "<nil>" and "0". Never fails.
std::string getRepresentation(const std::string& object, const Value& value);

// getRepresentation for the rows of one page, which name the same few records again and
// again: each record is read once.
class Representations {
 public:
  const std::string& Of(const std::string& object, const Value& value);

 private:
  std::map<std::pair<std::string, std::string>, std::string> shown_;
};

}  // namespace vorn::web
