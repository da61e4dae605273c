/*
 * Builds the rule tables once, on first call, through RegisterRules, and dispatches member words
 * to their rules, stepping past words no rule handles.
 */
#include "dsl/rule_table.h"

namespace vorn::dsl {

const RuleTable& Rules() {
  static const RuleTable table = [] {
    RuleTable filled;
    RegisterRules(filled);
    return filled;
  }();
  return table;
}

bool CallMember(Parser& parser, std::string_view word, ObjectMetadata& owner) {
  const auto& members = Rules().members;
  auto rule = members.find(std::string(word));
  if (rule == members.end()) {
    parser.NextToken();
    return false;
  }
  const uint64_t before = parser.Consumed();
  rule->second(parser, owner);
  // Advancing here means a rule that consumed nothing cannot leave the calling block's loop on the
  // same token again.
  if (parser.Consumed() == before) parser.NextToken();
  return true;
}

}  // namespace vorn::dsl
