#include "templating/lexer.h"

#include <fmt/format.h>

#include "core/unicode.h"

namespace vorn::tmpl {

namespace {

constexpr std::string_view kLeftDelim = "{{";
constexpr std::string_view kRightDelim = "}}";

// The white space that trim markers remove and that separates words in an action; other Unicode
// spaces are not included.
bool IsTrimSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One code point of UTF-8 at `pos`; `len` gets its byte length (1 for an invalid byte).
char32_t RuneAt(std::string_view s, size_t pos, size_t& len) {
  unsigned char c = s[pos];
  len = 1;
  if (c < 0x80) return c;
  // The lead byte gives the number of continuation bytes: 0xC0–0xDF one, 0xE0–0xEF two, 0xF0 and
  // above three; 0x80–0xBF gets none and is reported as U+FFFD.
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  // A sequence cut off by the end of the string is also returned as U+FFFD with length 1.
  if (extra == 0 || pos + extra >= s.size()) return 0xFFFD;
  // The mask keeps the lead byte's payload bits (0x1F, 0x0F or 0x07); for "é" as C3 A9 this is
  // 0x03, and then (0x03 << 6) | 0x29 = 0xE9.
  char32_t cp = c & (0x3F >> extra);
  for (int i = 1; i <= extra; ++i) {
    unsigned char d = s[pos + i];
    if ((d & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (d & 0x3F);
  }
  len = extra + 1;
  return cp;
}

// Word runes make up variables, field names, keywords and identifiers; Unicode letters and digits
// count, as IsLetter and IsDigit decide.
bool IsWordRune(char32_t cp) { return cp == '_' || IsLetter(cp) || IsDigit(cp); }

class Lexer {
 public:
  Lexer(std::string_view file, std::string_view src) : file_(file), src_(src) {}

  Result<std::vector<Token>> Run() {
    while (pos_ < src_.size()) {
      size_t open = src_.find(kLeftDelim, pos_);
      if (open == std::string_view::npos) {
        EmitText(src_.substr(pos_));
        pos_ = src_.size();
        break;
      }
      // A white space must follow the "-", so "{{-3}}" stays an action that starts with the number
      // -3.
      bool trim_left = open + 3 < src_.size() && src_[open + 2] == '-' && IsTrimSpace(src_[open + 3]);
      std::string_view text = src_.substr(pos_, open - pos_);
      if (trim_left) {
        while (!text.empty() && IsTrimSpace(text.back())) text.remove_suffix(1);
      }
      // The Text token gets the line where its text starts, because line_ advances only
      // afterwards.
      EmitText(text);
      CountLines(pos_, open);
      // Skips "{{" and, with a trim marker, its "-" and the one white space after it.
      pos_ = open + kLeftDelim.size() + (trim_left ? 2 : 0);
      if (!LexAction()) return Fail(std::move(error_));
    }
    tokens_.push_back({Tok::End, "", line_});
    return std::move(tokens_);
  }

 private:
  // Empty text, as between adjacent actions or after full trimming, yields no token.
  void EmitText(std::string_view text) {
    if (!text.empty()) tokens_.push_back({Tok::Text, std::string(text), line_});
  }

  void CountLines(size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
      if (src_[i] == '\n') ++line_;
  }

  // Returns false so that callers can end with "return Failure(…)"; the message uses line_ at the
  // moment of failure.
  bool Failure(std::string message) {
    error_ = ParseError(file_, line_, message);
    return false;
  }

  // At a right delimiter, with or without its trim marker: its length, else 0.
  size_t RightDelimAt(size_t p, bool& trim) const {
    std::string_view rest = src_.substr(p);
    trim = false;
    // Without the space, "-}}" is not a delimiter, and the "-" is lexed as the start of a number.
    if (rest.size() >= 4 && IsTrimSpace(rest[0]) && rest[1] == '-' && rest.substr(2, 2) == kRightDelim) {
      trim = true;
      return 4;
    }
    if (rest.substr(0, 2) == kRightDelim) return 2;
    return 0;
  }

  // After " -}}", all white space up to the next text is dropped, with its lines counted so that
  // the next Text token's line stays correct.
  void AfterRightDelim(bool trim) {
    if (!trim) return;
    size_t p = pos_;
    while (p < src_.size() && IsTrimSpace(src_[p])) ++p;
    CountLines(pos_, p);
    pos_ = p;
  }

  bool LexComment() {
    size_t close = src_.find("*/", pos_ + 2);
    if (close == std::string_view::npos) return Failure("незакрытый комментарий");
    CountLines(pos_, close);
    pos_ = close + 2;
    bool trim;
    size_t len = RightDelimAt(pos_, trim);
    if (len == 0) return Failure("комментарий кончается раньше закрывающего \"}}\"");
    pos_ += len;
    AfterRightDelim(trim);
    return true;
  }

  bool LexAction() {
    if (src_.substr(pos_, 2) == "/*") return LexComment();
    // An unterminated action is reported at its opening line rather than at the end of the source.
    int action_line = line_;
    tokens_.push_back({Tok::LeftDelim, "", line_});
    int paren_depth = 0;
    while (true) {
      if (pos_ >= src_.size()) {
        line_ = action_line;
        return Failure("незакрытое действие");
      }
      bool trim;
      // This check comes before the white-space case, so " -}}" is taken as a delimiter together
      // with its leading space.
      if (size_t len = RightDelimAt(pos_, trim); len > 0) {
        // Parentheses must balance within one action: "{{(x}}" fails here.
        if (paren_depth > 0) return Failure("незакрытая левая скобка");
        tokens_.push_back({Tok::RightDelim, "", line_});
        CountLines(pos_, pos_ + len);
        pos_ += len;
        AfterRightDelim(trim);
        return true;
      }
      char c = src_[pos_];
      // A run of white space becomes one Space token; it stops before a space that starts " -}}".
      // The delimiter check above already handled pos_ itself, so at least one byte is consumed
      // and the loop cannot stall.
      if (IsTrimSpace(c)) {
        size_t p = pos_;
        while (p < src_.size() && IsTrimSpace(src_[p])) {
          bool t;
          if (RightDelimAt(p, t) > 0 && t) break;
          ++p;
        }
        Emit(Tok::Space, "");
        CountLines(pos_, p);
        pos_ = p;
        continue;
      }
      switch (c) {
        case '=': Emit(Tok::Assign, "="); ++pos_; continue;
        case ':':
          // A ":" on its own is not an operator.
          if (src_.substr(pos_, 2) != ":=") return Failure("ожидалось :=");
          Emit(Tok::Declare, ":=");
          pos_ += 2;
          continue;
        case '|': Emit(Tok::Pipe, "|"); ++pos_; continue;
        case ',': Emit(Tok::Comma, ","); ++pos_; continue;
        case '(': Emit(Tok::LeftParen, "("); ++pos_; ++paren_depth; continue;
        case ')':
          // Depth goes below zero on a ")" with no open "(", so "{{x)}}" fails.
          if (--paren_depth < 0) return Failure("лишняя правая скобка");
          Emit(Tok::RightParen, ")");
          ++pos_;
          continue;
        case '"': if (!LexQuote()) return false; continue;
        case '`': if (!LexRawQuote()) return false; continue;
        case '\'': if (!LexChar()) return false; continue;
        case '$': {
          // The token keeps the "$": "$x" gives "$x", and a lone "$" gives "$".
          size_t end = WordEnd(pos_ + 1);
          Emit(Tok::Variable, std::string(src_.substr(pos_, end - pos_)));
          pos_ = end;
          continue;
        }
        case '.': {
          if (pos_ + 1 < src_.size() && src_[pos_ + 1] >= '0' && src_[pos_ + 1] <= '9') {
            if (!LexNumber()) return false;
            continue;
          }
          size_t end = WordEnd(pos_ + 1);
          // "." alone is Dot, and ".Name" gives Field "Name" without the dot; ".A.B" yields two
          // Field tokens because the second "." starts the next round.
          if (end == pos_ + 1) {
            Emit(Tok::Dot, ".");
          } else {
            Emit(Tok::Field, std::string(src_.substr(pos_ + 1, end - pos_ - 1)));
          }
          pos_ = end;
          continue;
        }
        default: break;
      }
      // A sign always starts a number, so a "+" or "-" standing alone in an action fails in
      // LexNumber.
      if (c == '+' || c == '-' || (c >= '0' && c <= '9')) {
        if (!LexNumber()) return false;
        continue;
      }
      size_t len;
      char32_t cp = RuneAt(src_, pos_, len);
      // The error quotes the whole UTF-8 character, all len bytes of it.
      if (!IsWordRune(cp)) {
        return Failure(fmt::format("недопустимый символ в действии: {}", src_.substr(pos_, len)));
      }
      size_t end = WordEnd(pos_);
      std::string word(src_.substr(pos_, end - pos_));
      pos_ = end;
      // Keywords match only whole words, because WordEnd has taken the full word: "iffy" is an
      // identifier.
      if (word == "true" || word == "false") {
        Emit(Tok::Bool, word);
      } else if (word == "nil") {
        Emit(Tok::Nil, word);
      } else if (word == "block" || word == "break" || word == "continue" || word == "define" || word == "else" ||
                 word == "end" || word == "if" || word == "range" || word == "template" || word == "with") {
        Emit(Tok::Keyword, word);
      } else {
        Emit(Tok::Identifier, word);
      }
    }
  }

  void Emit(Tok type, std::string text) { tokens_.push_back({type, std::move(text), line_}); }

  size_t WordEnd(size_t p) const {
    while (p < src_.size()) {
      size_t len;
      if (!IsWordRune(RuneAt(src_, p, len))) break;
      p += len;
    }
    return p;
  }

  // Takes the longest run of letters, digits, "_" and "." without checking its form, so "1.2.3" or
  // "12abc" becomes one Number token.
  bool LexNumber() {
    size_t p = pos_;
    if (src_[p] == '+' || src_[p] == '-') ++p;
    size_t digits_start = p;
    while (p < src_.size()) {
      char c = src_[p];
      // A sign continues a number only right after an exponent letter: "1e-3" is one token, but in
      // "0x1e-3" the hex prefix stops the token at "0x1e", and "-3" follows as another number.
      bool exponent_sign = (c == '+' || c == '-') && p > digits_start &&
                           (src_[p - 1] == 'e' || src_[p - 1] == 'E' || src_[p - 1] == 'p' || src_[p - 1] == 'P') &&
                           !(src_.substr(digits_start, 2) == "0x" || src_.substr(digits_start, 2) == "0X");
      if (std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || exponent_sign) {
        ++p;
      } else {
        break;
      }
    }
    // Fails when nothing follows the sign, as with a "-" right before ")".
    if (p == digits_start) return Failure(fmt::format("неверная запись числа: {}", src_.substr(pos_, 1)));
    Emit(Tok::Number, std::string(src_.substr(pos_, p - pos_)));
    pos_ = p;
    return true;
  }

  static int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }

  // Reads one escape sequence after a backslash at pos_ (pointing at the backslash).
  bool LexEscape(std::string& out, char quote) {
    // A backslash as the last byte leaves the string unclosed.
    if (pos_ + 1 >= src_.size()) return Failure("незакрытая строка в кавычках");
    char c = src_[pos_ + 1];
    pos_ += 2;
    switch (c) {
      case 'a': out += '\a'; return true;
      case 'b': out += '\b'; return true;
      case 'f': out += '\f'; return true;
      case 'n': out += '\n'; return true;
      case 'r': out += '\r'; return true;
      case 't': out += '\t'; return true;
      case 'v': out += '\v'; return true;
      case '\\': out += '\\'; return true;
      case '\'':
      case '"':
        // Only the enclosing quote may be escaped: "\'" fails inside "…", and "\"" fails inside
        // '…'.
        if (c != quote) break;
        out += c;
        return true;
      case 'x':
      case 'u':
      case 'U': {
        int n = c == 'x' ? 2 : c == 'u' ? 4 : 8;
        char32_t cp = 0;
        for (int i = 0; i < n; ++i) {
          int d = pos_ < src_.size() ? HexDigit(src_[pos_]) : -1;
          if (d < 0) return Failure("неверная escape-последовательность в строке");
          cp = cp * 16 + d;
          ++pos_;
        }
        if (c == 'x') {
          // \x writes one raw byte, which may not be valid UTF-8 on its own, as with "\xff".
          out += static_cast<char>(cp);
        } else {
          if (cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return Failure("неверная escape-последовательность в строке");
          AppendUtf8(out, cp);
        }
        return true;
      }
      default:
        if (c >= '0' && c <= '7') {
          int v = c - '0';
          for (int i = 0; i < 2; ++i) {
            if (pos_ >= src_.size() || src_[pos_] < '0' || src_[pos_] > '7')
              return Failure("неверная escape-последовательность в строке");
            v = v * 8 + (src_[pos_++] - '0');
          }
          if (v > 255) return Failure("неверная escape-последовательность в строке");
          out += static_cast<char>(v);
          return true;
        }
    }
    return Failure("неверная escape-последовательность в строке");
  }

  // The token text is the decoded value without quotes; a line break fails the string, so there
  // are no lines to count.
  bool LexQuote() {
    std::string value;
    ++pos_;
    while (true) {
      if (pos_ >= src_.size() || src_[pos_] == '\n') return Failure("незакрытая строка в кавычках");
      char c = src_[pos_];
      if (c == '"') break;
      if (c == '\\') {
        if (!LexEscape(value, '"')) return false;
        continue;
      }
      value += c;
      ++pos_;
    }
    ++pos_;
    Emit(Tok::String, std::move(value));
    return true;
  }

  // Backslashes stay literal and the string may span lines; the token gets the line of the opening
  // backtick, because lines are counted after Emit.
  bool LexRawQuote() {
    size_t close = src_.find('`', pos_ + 1);
    if (close == std::string_view::npos) return Failure("незакрытая строка в обратных кавычках");
    std::string value(src_.substr(pos_ + 1, close - pos_ - 1));
    Emit(Tok::String, value);
    CountLines(pos_, close);
    pos_ = close + 1;
    return true;
  }

  bool LexChar() {
    ++pos_;
    std::string value;
    if (pos_ < src_.size() && src_[pos_] == '\\') {
      if (!LexEscape(value, '\'')) return false;
    } else if (pos_ < src_.size() && src_[pos_] != '\'' && src_[pos_] != '\n') {
      size_t len;
      RuneAt(src_, pos_, len);
      value = std::string(src_.substr(pos_, len));
      pos_ += len;
    }
    if (pos_ >= src_.size() || src_[pos_] != '\'' || value.empty()) return Failure("неверная символьная константа");
    ++pos_;
    std::u32string runes = DecodeUtf8(value);
    // The token is a Number with the decimal code: 'a' gives "97" and 'é' gives "233"; a value
    // that does not decode to exactly one code point gives its first byte.
    int64_t code = runes.size() == 1 ? static_cast<int64_t>(runes[0]) : static_cast<unsigned char>(value[0]);
    Emit(Tok::Number, std::to_string(code));
    return true;
  }

  // These view the caller's strings, which must stay alive while Run executes.
  std::string_view file_;
  std::string_view src_;
  size_t pos_ = 0;
  // The one-based line of pos_.
  int line_ = 1;
  std::vector<Token> tokens_;
  // Set by Failure and moved out by Run.
  Error error_;
};

}  // namespace

// The message is prefixed with the template's file name and line.
Error ParseError(std::string_view file, int line, std::string_view message) {
  return MakeError(fmt::format("шаблон {}, строка {}: {}", file, line, message));
}

// Each call uses a fresh Lexer, so no state carries over between sources.
Result<std::vector<Token>> Lex(std::string_view file, std::string_view source) {
  return Lexer(file, source).Run();
}

}  // namespace vorn::tmpl
