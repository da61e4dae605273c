#pragma once
// How a page shows a reference: the display text of the record it points to.
#include <string>

#include "core/value.h"

namespace vorn::web {

// The referenced record's "Наименование"; else, for a numbered record, "<object> № <number>"
// with " от <date>" when it has a date; the value's own text when there is no such record;
// empty text for an absent value, "", "<nil>" and "0". Never fails.
std::string getRepresentation(const std::string& object, const Value& value);

}  // namespace vorn::web
