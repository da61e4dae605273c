#pragma once
// The keyword table: upper-case keyword text -> token kind. Keywords are recognised
// without regard to letter case; the lexer upper-cases a word before looking it up.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dsl/token.h"

namespace vorn::dsl {

struct Keyword {
  std::string_view text;  // upper case
  TokenType kind;
};

// All 213 rows in table order. Several words share a kind (ПОЛЕ/ПОЛЯ/ТЕКСТОВОЕ_ПОЛЕ,
// КОЛОНКА/ТЕКСТОВАЯ_КОЛОНКА, ЗАКРЫТЬ/ОТМЕНИТЬ, КОНТРОЛЬ_ОСТАТКОВ/ЗАПРЕТ_ОТРИЦАТЕЛЬНЫХ_ОСТАТКОВ);
// rules that must tell them apart look at the Literal. Four rows contain a space and so
// never match a word the lexer reads.
const std::vector<Keyword>& KeywordTable();

// The kind of an upper-cased word: its keyword kind, or IDENT.
TokenType LookupIdentifier(const std::string& upper);

}  // namespace vorn::dsl
