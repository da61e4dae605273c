#pragma once
// JSON forms of metadata records.
//  - Statement lists: nested statement lists are stored as the JSON text of a list of
//    LogicAction objects with the members Type, Target, Formula, Literal, Movement,
//    Actions in that order; lists and maps never created are null, texts always written.
//  - UI elements and descriptors: the keys of the page descriptor, empty members omitted.
#include <string>
#include <string_view>
#include <vector>

#include "core/error.h"
#include "metadata/metadata.h"

namespace vorn {

std::string ActionsToJson(const std::vector<LogicAction>& actions);
std::string ActionsToJson(const std::optional<std::vector<LogicAction>>& actions);  // null when absent
std::string MovementToJson(const MovementMetadata& movement);
// Reads a statement list written by ActionsToJson; "null" and "" give an empty list.
Result<std::vector<LogicAction>> ActionsFromJson(std::string_view text);

std::string ToJson(const UIElement& element);
std::string ToJson(const UIColumn& column);
std::string ToJson(const UIDescriptor& descriptor);

}  // namespace vorn
