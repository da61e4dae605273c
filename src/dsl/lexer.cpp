/*
 * Turns configuration text into tokens one code point at a time. readChar decodes the next UTF-8
 * sequence into ch_ and tracks byte offsets, so identifiers, numbers and strings are cut from
 * input_ as byte ranges. NextToken first empties a queue of INDENT/DEDENT/ILLEGAL tokens that
 * handleIndentation fills at each line start, then skips blanks and dispatches on ch_ to the
 * readers. An indent stack of column widths, starting at 0, persists across lines. Warnings
 * accumulate for the caller to take.
 */
#include "dsl/lexer.h"

#include <algorithm>

#include "core/unicode.h"
#include "dsl/keywords.h"

namespace vorn::dsl {
namespace {

constexpr int kTabWidth = 4;

// A continuation byte has the bit pattern 10xxxxxx; the bounds check makes a truncated sequence at
// the end of the text invalid instead of reading past it.
bool continuation(std::string_view s, size_t k) { return k < s.size() && (static_cast<unsigned char>(s[k]) & 0xC0) == 0x80; }

// One code point at `pos`; an invalid sequence yields U+FFFD and a length of one byte.
char32_t decodeAt(std::string_view s, size_t pos, size_t& len) {
  // Example: "Ж" is D0 96; the lead byte gives 0x10 << 6 = 0x400 and the continuation byte gives
  // 0x16, so the result is U+0416 with len 2.
  auto byte = [&](size_t k) { return static_cast<char32_t>(static_cast<unsigned char>(s[k])); };
  char32_t c = byte(pos);
  len = 1;
  if (c < 0x80) return c;
  // Lead bytes C0 and C1 would only encode overlong forms of ASCII, so the two-byte range starts
  // at C2.
  if (c >= 0xC2 && c <= 0xDF && continuation(s, pos + 1)) {
    len = 2;
    return ((c & 0x1F) << 6) | (byte(pos + 1) & 0x3F);
  }
  if (c >= 0xE0 && c <= 0xEF && continuation(s, pos + 1) && continuation(s, pos + 2)) {
    char32_t v = ((c & 0x0F) << 12) | ((byte(pos + 1) & 0x3F) << 6) | (byte(pos + 2) & 0x3F);
    // A three-byte result below U+0800 is overlong and U+D800..U+DFFF are surrogates; both fall
    // through to U+FFFD.
    if (v >= 0x800 && (v < 0xD800 || v > 0xDFFF)) {
      len = 3;
      return v;
    }
  } else if (c >= 0xF0 && c <= 0xF4 && continuation(s, pos + 1) && continuation(s, pos + 2) &&
             continuation(s, pos + 3)) {
    char32_t v = ((c & 0x07) << 18) | ((byte(pos + 1) & 0x3F) << 12) | ((byte(pos + 2) & 0x3F) << 6) |
                 (byte(pos + 3) & 0x3F);
    // Four-byte results must lie above the three-byte range and within the Unicode maximum.
    if (v >= 0x10000 && v <= 0x10FFFF) {
      len = 4;
      return v;
    }
  }
  return 0xFFFD;
}

// ASCII and basic Cyrillic are answered inline; only other code points reach the shared Unicode
// tables.
bool isLetter(char32_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  if (c >= 0x0400 && c <= 0x045F) return true;  // basic Cyrillic: all letters
  return IsLetter(c);
}

// Code points from 128 to 255 are never digits here; only ASCII digits and those from 256 that the
// Unicode tables call digits count.
bool isDigit(char32_t c) { return (c >= '0' && c <= '9') || (c >= 256 && IsDigit(c)); }

bool isBlank(char32_t c) { return c == ' ' || c == '\t'; }

}  // namespace

// ASCII is upper-cased byte by byte; other sequences are decoded, mapped and re-encoded. Example:
// "ё" U+0451 lies in 0x0450..0x045F and becomes U+0401 "Ё"; U+0400..U+042F are already upper case
// and pass unchanged. An invalid byte becomes U+FFFD in the output.
void UpperCase(std::string_view word, std::string& out) {
  out.clear();
  for (size_t i = 0; i < word.size();) {
    unsigned char b = static_cast<unsigned char>(word[i]);
    if (b < 0x80) {
      out += static_cast<char>(b >= 'a' && b <= 'z' ? b - 'a' + 'A' : b);
      ++i;
      continue;
    }
    size_t len = 1;
    char32_t c = decodeAt(word, i, len);
    // Basic Cyrillic maps by offsets (the same simple mapping as Unicode's); the rest asks ICU.
    if (c >= 0x0430 && c <= 0x044F)
      c -= 0x20;
    else if (c >= 0x0450 && c <= 0x045F)
      c -= 0x50;
    else if (c < 0x0400 || c > 0x042F)
      c = ToUpper(c);
    AppendUtf8(out, c);
    i += len;
  }
}

// checkEncoding runs before the first readChar, so the encoding warnings are waiting before the
// first token is read.
Lexer::Lexer(std::string input) : input_(std::move(input)) {
  checkEncoding();
  readChar();
}

// A file saved as UTF-16 starts with its byte-order mark and has a NUL in every other byte;
// the first NUL ends the input, so such a file reads as (almost) empty.
void Lexer::checkEncoding() {
  // A UTF-16 byte-order mark in either byte order gets one warning and no NUL search, so the file
  // is not reported twice.
  if (input_.starts_with("\xFF\xFE") || input_.starts_with("\xFE\xFF")) {
    warnings_.push_back({1, "файл сохранён в кодировке UTF-16, а читается только UTF-8: текст не прочитан, "
                            "сохраните файл в UTF-8"});
    return;
  }
  const size_t nul = input_.find('\0');
  if (nul == std::string::npos) return;
  const int line = 1 + static_cast<int>(std::count(input_.begin(), input_.begin() + static_cast<std::ptrdiff_t>(nul), '\n'));
  warnings_.push_back({line, "нулевой байт в тексте: всё после него не прочитано (файл в кодировке UTF-16 или "
                             "повреждён?)"});
}

// At the end of the input ch_ becomes 0 and position_ becomes the input size, so a substring up to
// position_ ends exactly at the last byte.
void Lexer::readChar() {
  if (readPosition_ >= input_.size()) {
    ch_ = 0;
    position_ = input_.size();
    return;
  }
  size_t len = 1;
  char32_t c = decodeAt(input_, readPosition_, len);
  position_ = readPosition_;
  ch_ = c;
  // A NUL ends the input: stay on it for good.
  if (c != 0) readPosition_ += len;
}

// Decodes without moving, used to look one character ahead for CRLF and two-character operators.
char32_t Lexer::peekChar() const {
  if (readPosition_ >= input_.size()) return 0;
  size_t len = 1;
  return decodeAt(input_, readPosition_, len);
}

Token Lexer::make(TokenType type, std::string literal) const { return Token{type, std::move(literal), line_}; }

// Queued tokens always come first, so the INDENT or DEDENTs of a line reach the parser before that
// line's first token.
Token Lexer::NextToken() {
  for (;;) {
    if (!pendingTokens_.empty()) {
      Token token = std::move(pendingTokens_.front());
      pendingTokens_.pop_front();
      return token;
    }
    if (atLineStart_) {
      handleIndentation();
      if (!pendingTokens_.empty()) continue;
    }
    skipBlanks();
    switch (ch_) {
      case 0:
        // Closes every open indentation level with a DEDENT before EOF; the stack then holds only
        // 0, so later calls return EOF directly.
        while (indentStack_.size() > 1) {
          indentStack_.pop_back();
          pendingTokens_.push_back(make(tok::kDedent, ""));
        }
        if (!pendingTokens_.empty()) continue;
        return make(tok::kEOF, "");
      case '\r':
      case '\n':
        atLineStart_ = true;
        ++line_;
        // CR followed by LF is read as one line end, so CRLF text counts lines the same as LF
        // text.
        if (ch_ == '\r' && peekChar() == '\n') readChar();
        readChar();
        continue;
      case '#':
        skipComment();
        continue;
      case '"':
      case '\'':
        return readString();
      default:
        break;
    }
    // Digits do not start identifiers but may continue them, so "x2" is one identifier and "2x" is
    // a number followed by an identifier.
    if (isLetter(ch_) || ch_ == '_') return readIdentifier();
    if (isDigit(ch_)) return readNumber();
    return readOperator();
  }
}

// Measures the leading blanks, counting a tab as kTabWidth columns, and compares the width with
// the top of the stack. Example: with levels {0, 4}, a line at width 2 pops 4 with one DEDENT,
// finds 0 not equal to 2, and adds an ILLEGAL token; the width 2 is not pushed.
void Lexer::handleIndentation() {
  atLineStart_ = false;
  int width = 0;
  while (isBlank(ch_)) {
    width += ch_ == ' ' ? 1 : kTabWidth;
    readChar();
  }
  // Blank and comment-only lines, and the end of the input, leave the levels alone.
  if (ch_ == '\n' || ch_ == '\r' || ch_ == '#' || ch_ == 0) return;
  if (width > indentStack_.back()) {
    indentStack_.push_back(width);
    pendingTokens_.push_back(make(tok::kIndent, ""));
    return;
  }
  if (width == indentStack_.back()) return;
  while (indentStack_.back() > width) {
    indentStack_.pop_back();
    pendingTokens_.push_back(make(tok::kDedent, ""));
  }
  if (indentStack_.back() != width) pendingTokens_.push_back(make(tok::kIllegal, "Invalid indentation"));
}

void Lexer::skipBlanks() {
  while (isBlank(ch_)) readChar();
}

void Lexer::skipComment() {
  while (ch_ != '\n' && ch_ != '\r' && ch_ != 0) readChar();
}

Token Lexer::readIdentifier() {
  size_t start = position_;
  while (isLetter(ch_) || isDigit(ch_) || ch_ == '_') readChar();
  // The literal keeps its original letter case; only the scratch copy in upper_ is upper-cased for
  // the keyword lookup.
  std::string literal = input_.substr(start, position_ - start);
  UpperCase(literal, upper_);
  return make(LookupIdentifier(upper_), std::move(literal));
}

Token Lexer::readNumber() {
  size_t start = position_;
  while (isDigit(ch_) || ch_ == '.') readChar();
  return make(tok::kNumber, input_.substr(start, position_ - start));
}

// No escapes: the other quote character, backslashes and line breaks are ordinary text.
// The token stands on the line where the string ends.
Token Lexer::readString() {
  // The opening line is kept for the unclosed-quote warning, since line_ moves on as newlines
  // inside the string are passed.
  const int opened = line_;
  char32_t quote = ch_;
  readChar();
  size_t start = position_;
  while (ch_ != quote && ch_ != 0) {
    // Only "\n" advances the line here, so a lone CR inside a string does not.
    if (ch_ == '\n') ++line_;
    readChar();
  }
  // The token text stops before the closing quote or at the end of the input, without the quotes.
  Token token = make(tok::kString, input_.substr(start, position_ - start));
  if (ch_ == quote)
    readChar();
  else
    warnings_.push_back({opened, "кавычка не закрыта: весь текст до конца файла прочитан как одна строка"});
  return token;
}

Token Lexer::readOperator() {
  char32_t c = ch_;
  auto single = [&](TokenType type) {
    // Every operator reaching this lambda is ASCII, so the one-byte literal is the character
    // itself.
    Token token = make(type, std::string(1, static_cast<char>(c)));
    readChar();
    return token;
  };
  // "=", "!", "<", ">" followed by "=", and the doubled "&&", "||".
  auto pair = [&](char32_t second, TokenType paired, TokenType alone) {
    if (peekChar() == second) {
      Token token = make(paired, std::string{static_cast<char>(c), static_cast<char>(second)});
      readChar();
      readChar();
      return token;
    }
    return single(alone);
  };
  switch (c) {
    case '=': return pair('=', tok::kEq, tok::kAssign);
    case '!': return pair('=', tok::kNotEq, tok::kBang);
    case '<': return pair('=', tok::kLtEq, tok::kLt);
    case '>': return pair('=', tok::kGtEq, tok::kGt);
    // A lone "&" or "|" becomes an ILLEGAL token whose literal is that character.
    case '&': return pair('&', tok::kAnd, tok::kIllegal);
    case '|': return pair('|', tok::kOr, tok::kIllegal);
    case '+': return single(tok::kPlus);
    case '-': return single(tok::kMinus);
    case '*': return single(tok::kAsterisk);
    case '/': return single(tok::kSlash);
    case '%': return single(tok::kPercent);
    case '(':
    case '[':
    // All three opening brackets give the same token kind, and likewise the closing ones, so the
    // parser does not tell them apart.
    case '{': return single(tok::kLParen);
    case ')':
    case ']':
    case '}': return single(tok::kRParen);
    case '.': return single(tok::kDot);
    case ',': return single(tok::kComma);
    case ':': return single(tok::kColon);
    case ';': return single(tok::kSemicolon);
    default: break;
  }
  // Any other character is re-encoded as UTF-8 so the ILLEGAL token shows it whole, including
  // non-ASCII characters.
  std::string literal;
  AppendUtf8(literal, c);
  Token token = make(tok::kIllegal, std::move(literal));
  readChar();
  return token;
}

}  // namespace vorn::dsl
