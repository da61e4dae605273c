#pragma once
// The dispatch tables of the configuration language, filled once from the registration
// list (rules/registration.cpp) on first use:
//  - declarations: top-level keyword kind -> declaration rule;
//  - members: upper-case word -> rule for a member of a document, collection or form that
//    another rule file owns (ЛОГИКА, ДВИЖЕНИЕ, КНОПКА, ГРУППА, ВКЛАДКА, КОЛОНКИ). The
//    blocks that accept such a member reach it through CallMember, so a member whose rule
//    is not registered is skipped like any unexpected token.
//
// Contract of every rule: it is called with the current token on its keyword, always
// consumes at least that keyword (also when it fails), leaves the parser on the first
// token it did not consume, records syntax errors instead of raising, and skips
// unexpected tokens one at a time.
#include <string>
#include <string_view>
#include <unordered_map>

#include "dsl/parser.h"

namespace vorn::dsl {

using DeclarationRule = void (*)(Parser&);
using MemberRule = void (*)(Parser&, ObjectMetadata&);

struct RuleTable {
  std::unordered_map<TokenType, DeclarationRule> declarations;
  std::unordered_map<std::string, MemberRule> members;
};

// The tables, built on first use (thread-safe).
const RuleTable& Rules();

// Fills the tables: the one place that lists every rule (rules/registration.cpp).
void RegisterRules(RuleTable& table);

// Runs the member rule registered under `word` on `owner`. Without a registered rule, or
// when the rule consumed nothing, advances one token. Returns whether a rule ran.
bool CallMember(Parser& parser, std::string_view word, ObjectMetadata& owner);

}  // namespace vorn::dsl
