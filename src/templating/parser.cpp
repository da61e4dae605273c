/*
 * Turns the tokens of one template source into trees inside a shared Program. ParseSource lexes
 * the text, runs a Parser over the tokens, and converts the ParseFailure that the parser throws on
 * any error into an Error. The Parser reads tokens by index, looking one token ahead and stepping
 * back with Backup. It keeps a stack of declared variable names that control structures trim on
 * exit, and it caps nesting depth. A source's top-level body becomes a template named after the
 * file, while {{define}} and {{block}} add named templates. Function names are resolved against
 * program.functions while parsing, so that table must be complete first.
 */
#include "templating/parser.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>

#include <fmt/format.h>

#include "templating/lexer.h"

namespace vorn::tmpl {

namespace {

// Nesting of control structures and parentheses; deeper input is refused rather than
// risking the stack.
constexpr int kMaxNesting = 500;

// Carries the Error out of deep recursion. Only ParseSource catches it.
struct ParseFailure {
  Error error;
};

// Renders a token for error messages, with keywords in braces, fields with their dot and strings
// in quotes.
std::string Describe(const Token& t) {
  switch (t.type) {
    case Tok::Text: return "текст";
    case Tok::LeftDelim: return "\"{{\"";
    case Tok::RightDelim: return "\"}}\"";
    case Tok::Space: return "пробел";
    case Tok::Field: return "." + t.text;
    case Tok::String: return fmt::format("\"{}\"", t.text);
    case Tok::End: return "конец текста";
    case Tok::Keyword: return "{{" + t.text + "}}";
    default: return t.text;
  }
}

// True when every node is text made only of spaces, tabs and newlines, and also when there are no
// nodes at all.
bool IsEmptyBody(const NodeList& body) {
  return std::all_of(body.begin(), body.end(), [](const auto& node) {
    if (node->kind != Node::Kind::Text) return false;
    const auto& text = static_cast<const TextNode&>(*node).text;
    return text.find_first_not_of(" \t\r\n") == std::string::npos;
  });
}

class Parser {
 public:
  Parser(Program& program, std::string file, std::vector<Token> tokens)
      : program_(program), file_(std::move(file)), tokens_(std::move(tokens)) {}

  // Parses the whole source: its top-level body and its definitions.
  void Run() {
    // Each source starts with only "$" in scope.
    vars_ = {"$"};
    NodeList body;
    while (Peek().type != Tok::End) {
      if (Peek().type == Tok::LeftDelim && PeekKeywordAfterDelim("define")) {
        // This consumes "{{" and then the define keyword, leaving ParseDefinition at the name.
        Next();
        NextNonSpace();
        ParseDefinition();
        continue;
      }
      auto [node, stop] = ParseItem();
      // An {{end}} or {{else}} with nothing open to close is an error.
      if (stop != Stop::None) Fail(stop == Stop::End ? "неожиданный {{end}}" : "неожиданный {{else}}");
      if (node) body.push_back(std::move(node));
    }
    // A file holding only definitions and blank lines has an empty body. It then leaves any
    // existing template of the same name in place.
    AddTemplate(file_, std::move(body));
  }

 private:
  enum class Stop { None, End, Else };

  [[noreturn]] void Fail(std::string_view message) { FailAt(Peek().line, message); }
  [[noreturn]] void FailAt(int line, std::string_view message) { throw ParseFailure{ParseError(file_, line, message)}; }

  // Lex ends the tokens with End and Next never moves past the last token, so pos_ stays in range.
  // Once the parser reaches End, further calls keep seeing End.
  const Token& Peek() const { return tokens_[pos_]; }
  const Token& Next() {
    const Token& t = tokens_[pos_];
    if (pos_ + 1 < tokens_.size()) ++pos_;
    return t;
  }
  // Steps back over the token just consumed so that another parse step can read it again.
  void Backup() { --pos_; }
  const Token& NextNonSpace() {
    while (Peek().type == Tok::Space) Next();
    return Next();
  }
  // Unlike its name suggests, this advances past spaces. Only the returned token is left unread.
  const Token& PeekNonSpace() {
    while (Peek().type == Tok::Space) Next();
    return Peek();
  }
  // Looks at the token after the current "{{", skipping spaces, without moving pos_.
  bool PeekKeywordAfterDelim(std::string_view keyword) const {
    size_t p = pos_ + 1;
    while (p < tokens_.size() && tokens_[p].type == Tok::Space) ++p;
    return p < tokens_.size() && tokens_[p].type == Tok::Keyword && tokens_[p].text == keyword;
  }
  void ExpectRightDelim(std::string_view context) {
    const Token& t = NextNonSpace();
    if (t.type != Tok::RightDelim) FailAt(t.line, fmt::format("неожиданное {} в {}", Describe(t), context));
  }

  // A later template replaces an earlier one of the same name unless its body is blank. For
  // example, {{define "x"}} {{end}} after a real "x" keeps the real one.
  void AddTemplate(const std::string& name, NodeList body) {
    auto it = program_.templates.find(name);
    if (it != program_.templates.end() && IsEmptyBody(body)) return;
    auto tmpl = std::make_shared<Template>();
    tmpl->name = name;
    tmpl->file = file_;
    tmpl->body = std::move(body);
    program_.templates[name] = std::move(tmpl);
  }

  void ParseDefinition() {
    const Token& name = NextNonSpace();
    if (name.type != Tok::String) FailAt(name.line, "в {{define}} ожидалось имя шаблона в кавычках");
    std::string template_name = name.text;
    ExpectRightDelim("{{define}}");
    // The body gets a fresh scope holding only "$", so outer variables are not visible inside it.
    // The outer scope is restored afterwards.
    auto saved_vars = std::move(vars_);
    vars_ = {"$"};
    auto [body, stop] = ParseList();
    // An {{else}} directly inside {{define}} reaches this point as Stop::Else and is refused.
    if (stop != Stop::End) Fail("ожидался {{end}} после {{else}} в {{define}}");
    vars_ = std::move(saved_vars);
    AddTemplate(template_name, std::move(body));
  }

  // Nodes up to the {{end}} or {{else}} that closes the list.
  std::pair<NodeList, Stop> ParseList() {
    NodeList list;
    while (true) {
      // Reaching End here means some {{end}} was never written.
      if (Peek().type == Tok::End) Fail("неожиданный конец текста: не хватает {{end}}");
      if (Peek().type == Tok::LeftDelim && PeekKeywordAfterDelim("define")) Fail("{{define}} допустим только на верхнем уровне");
      auto [node, stop] = ParseItem();
      if (stop != Stop::None) return {std::move(list), stop};
      if (node) list.push_back(std::move(node));
    }
  }

  // Returns either a node, or a Stop when an {{end}} or {{else}} closes the enclosing list.
  std::pair<std::unique_ptr<Node>, Stop> ParseItem() {
    const Token& t = Next();
    if (t.type == Tok::Text) return {std::make_unique<TextNode>(t.text, t.line), Stop::None};
    if (t.type != Tok::LeftDelim) FailAt(t.line, fmt::format("неожиданное {}", Describe(t)));
    const Token& first = NextNonSpace();
    int line = first.line;
    if (first.type == Tok::Keyword) {
      const std::string& k = first.text;
      if (k == "end") {
        ExpectRightDelim("{{end}}");
        return {nullptr, Stop::End};
      }
      if (k == "else") {
        // "{{else if ...}}" and "{{else with ...}}" keep their keyword for the control.
        const Token& next = PeekNonSpace();
        // For "else if" and "else with", the inner keyword is left unread so that ParseControl can
        // chain on it. A plain {{else}} consumes its "}}" here.
        if (!(next.type == Tok::Keyword && (next.text == "if" || next.text == "with"))) ExpectRightDelim("{{else}}");
        return {nullptr, Stop::Else};
      }
      if (k == "if") return {ParseControl(Node::Kind::If, line), Stop::None};
      if (k == "range") return {ParseControl(Node::Kind::Range, line), Stop::None};
      if (k == "with") return {ParseControl(Node::Kind::With, line), Stop::None};
      if (k == "template" || k == "block") return {ParseTemplateCall(k == "block", line), Stop::None};
      if (k == "break" || k == "continue") {
        // range_depth_ counts the range bodies currently open, so a break inside an if inside a
        // range is allowed.
        if (range_depth_ == 0) FailAt(line, fmt::format("{{{{{}}}}} вне {{{{range}}}}", k));
        ExpectRightDelim("{{" + k + "}}");
        return {std::make_unique<Node>(k == "break" ? Node::Kind::Break : Node::Kind::Continue, line), Stop::None};
      }
      FailAt(line, fmt::format("неожиданный {{{{{}}}}}", k));
    }
    // Returns the first non-keyword token to the stream so the pipeline parser reads it as an
    // operand.
    Backup();
    auto action = std::make_unique<ActionNode>(line);
    action->pipe = ParsePipeline("команда", Tok::RightDelim, false);
    return {std::move(action), Stop::None};
  }

  std::unique_ptr<Node> ParseControl(Node::Kind kind, int line) {
    Nest nest(*this);
    // Variables declared in the pipeline or either body are dropped at the end, so they are scoped
    // to this control.
    size_t vars_mark = vars_.size();
    auto node = std::make_unique<BranchNode>(kind, line);
    const char* context = kind == Node::Kind::If ? "{{if}}" : kind == Node::Kind::Range ? "{{range}}" : "{{with}}";
    node->pipe = ParsePipeline(context, Tok::RightDelim, kind == Node::Kind::Range);
    // Only the range body counts for break and continue. The else part of a range does not.
    if (kind == Node::Kind::Range) ++range_depth_;
    auto [body, stop] = ParseList();
    if (kind == Node::Kind::Range) --range_depth_;
    node->body = std::move(body);
    if (stop == Stop::Else) {
      const Token& next = PeekNonSpace();
      bool chained = next.type == Tok::Keyword && ((kind == Node::Kind::If && next.text == "if") ||
                                                   (kind == Node::Kind::With && next.text == "with"));
      if (chained) {
        // {{if a}}x{{else if b}}y{{else}}z{{end}} becomes If(a, [x], [If(b, [y], [z])]). The inner
        // call consumes the single shared {{end}}.
        int else_line = Next().line;
        // {{else if x}} is {{else}}{{if x}}...{{end}} sharing the outer {{end}}.
        node->else_body.push_back(ParseControl(kind, else_line));
      } else {
        // An {{else with}} inside if, or any {{else if}} or {{else with}} inside range, is
        // refused.
        if (next.type == Tok::Keyword && (next.text == "if" || next.text == "with"))
          Fail(fmt::format("{{{{else {}}}}} недопустим в {}", next.text, context));
        auto [else_body, else_stop] = ParseList();
        if (else_stop != Stop::End) Fail(fmt::format("ожидался {{{{end}}}} в {}, найден {{{{else}}}}", context));
        node->else_body = std::move(else_body);
      }
    }
    vars_.resize(vars_mark);
    return node;
  }

  // {{block "n" p}}...{{end}} both registers template "n" with that body and calls it at this spot
  // with pipeline p.
  std::unique_ptr<Node> ParseTemplateCall(bool is_block, int line) {
    Nest nest(*this);
    const char* context = is_block ? "{{block}}" : "{{template}}";
    const Token& name = NextNonSpace();
    if (name.type != Tok::String) FailAt(name.line, fmt::format("в {} ожидалось имя шаблона в кавычках", context));
    auto node = std::make_unique<TemplateNode>(line);
    node->name = name.text;
    if (PeekNonSpace().type != Tok::RightDelim) {
      node->pipe = ParsePipeline(context, Tok::RightDelim, false);
    } else {
      // Consumes the "}}". Without a pipeline, dot is null in the called template.
      Next();
      if (is_block) Fail("в {{block}} нужен аргумент");
    }
    if (is_block) {
      auto saved_vars = std::move(vars_);
      vars_ = {"$"};
      auto [body, stop] = ParseList();
      if (stop != Stop::End) Fail("ожидался {{end}} в {{block}}");
      vars_ = std::move(saved_vars);
      AddTemplate(node->name, std::move(body));
    }
    return node;
  }

  // Counts one level of nesting for its lifetime.
  class Nest {
   public:
    explicit Nest(Parser& parser) : parser_(parser) {
      if (++parser_.depth_ > kMaxNesting) parser_.Fail(fmt::format("слишком глубокая вложенность (больше {})", kMaxNesting));
    }
    ~Nest() { --parser_.depth_; }

   private:
    Parser& parser_;
  };

  // The search runs from the newest name, and the same name may appear more than once.
  bool IsDeclared(const std::string& name) const {
    return std::find(vars_.rbegin(), vars_.rend(), name) != vars_.rend();
  }

  std::unique_ptr<Pipeline> ParsePipeline(std::string_view context, Tok end, bool is_range) {
    auto pipe = std::make_unique<Pipeline>();
    pipe->line = PeekNonSpace().line;
    // Declarations: "$x :=", "$x =", in range also "$i, $x :=".
    std::vector<std::string> declared;
    // "$x :=", "$x =" and, in a range, "$i, $x :=" are declarations. Any other leading variable is
    // rewound and parsed as an ordinary operand.
    while (PeekNonSpace().type == Tok::Variable) {
      size_t start = pos_;
      const Token& var = Next();
      const Token& after = PeekNonSpace();
      if (after.type == Tok::Declare || after.type == Tok::Assign) {
        pipe->is_assign = after.type == Tok::Assign;
        Next();
        declared.push_back(var.text);
        break;
      }
      if (after.type == Tok::Comma && is_range && declared.empty()) {
        Next();
        declared.push_back(var.text);
        if (PeekNonSpace().type != Tok::Variable) Fail("в {{range}} после запятой ожидалась переменная");
        continue;
      }
      // pos_ is reset to before the variable and its following spaces, so the command parser sees
      // them untouched.
      pos_ = start;
      if (!declared.empty()) Fail("в {{range}} ожидалось := после переменных");
      break;
    }
    // Assignment needs an existing variable, and declaration does not. For example, {{$y = 1}}
    // fails when $y was never declared.
    if (pipe->is_assign) {
      for (const auto& v : declared)
        if (!IsDeclared(v)) Fail(fmt::format("переменная {} не определена", v));
    }
    while (true) {
      const Token& t = NextNonSpace();
      if (t.type == end) {
        if (pipe->commands.empty()) FailAt(t.line, fmt::format("нет значения в {}", context));
        break;
      }
      switch (t.type) {
        case Tok::Identifier:
        case Tok::Bool:
        case Tok::Dot:
        case Tok::Field:
        case Tok::Nil:
        case Tok::Number:
        case Tok::String:
        case Tok::Variable:
        case Tok::LeftParen:
          Backup();
          pipe->commands.push_back(ParseCommand());
          break;
        default:
          FailAt(t.line, fmt::format("неожиданное {} в {}", Describe(t), context));
      }
    }
    // From the second stage on, a stage may not start with a constant, dot or nil. {{.X | "a"}}
    // fails, naming stage 2.
    for (size_t i = 1; i < pipe->commands.size(); ++i) {
      Arg::Kind k = pipe->commands[i].args[0].kind;
      if (k == Arg::Kind::Constant || k == Arg::Kind::Dot || k == Arg::Kind::Nil)
        Fail(fmt::format("в звене {} конвейера нет вызова функции", i + 1));
    }
    // New variables enter scope only after their own pipeline, so in {{$x := $x}} the right side
    // must refer to an outer $x.
    if (!pipe->is_assign) {
      for (auto& v : declared) vars_.push_back(v);
    }
    pipe->decl = std::move(declared);
    return pipe;
  }

  // Operands are separated by spaces. The command ends at "|", which is consumed, or at "}}" or
  // ")", which are left for the caller.
  Command ParseCommand() {
    Command cmd;
    while (true) {
      PeekNonSpace();
      if (auto operand = ParseOperand()) cmd.args.push_back(std::move(*operand));
      const Token& t = Next();
      // A space after an operand means another operand may follow. Two operands with no space
      // between them fail at the second one.
      if (t.type == Tok::Space) continue;
      if (t.type == Tok::RightDelim || t.type == Tok::RightParen) {
        Backup();
      } else if (t.type != Tok::Pipe) {
        FailAt(t.line, fmt::format("неожиданное {} в операнде", Describe(t)));
      }
      break;
    }
    if (cmd.args.empty()) Fail("пустая команда");
    return cmd;
  }

  // Adds trailing field accesses: ".A.B", "$x.A" and "(pipe).A". A parenthesised pipeline becomes
  // a Chain. A function or constant followed by a field is refused.
  std::optional<Arg> ParseOperand() {
    auto term = ParseTerm();
    if (!term) return std::nullopt;
    if (Peek().type != Tok::Field) return term;
    switch (term->kind) {
      case Arg::Kind::Field:
      case Arg::Kind::Variable:
        break;
      case Arg::Kind::Pipe:
        term->kind = Arg::Kind::Chain;
        break;
      default:
        Fail(fmt::format("неожиданное .{} после {}", Peek().text, term->kind == Arg::Kind::Function ? term->name : "значения"));
    }
    while (Peek().type == Tok::Field) term->fields.push_back(Next().text);
    return term;
  }

  // For a token that cannot start an operand, nothing is consumed and nullopt is returned.
  std::optional<Arg> ParseTerm() {
    const Token& t = NextNonSpace();
    Arg arg;
    switch (t.type) {
      case Tok::Identifier: {
        // Functions are resolved now and the operand keeps a pointer into program_.functions.
        auto fn = program_.functions.find(t.text);
        if (fn == program_.functions.end()) FailAt(t.line, fmt::format("функция \"{}\" не определена", t.text));
        arg.kind = Arg::Kind::Function;
        arg.name = t.text;
        arg.function = &fn->second;
        // and, or and index get executor handling only while they are still the built-ins. A
        // caller's replacement is called like any other function.
        if (!program_.replaced_builtins.contains(t.text)) {
          if (t.text == "and") arg.builtin = Arg::Builtin::And;
          if (t.text == "or") arg.builtin = Arg::Builtin::Or;
          if (t.text == "index") arg.builtin = Arg::Builtin::Index;
        }
        return arg;
      }
      case Tok::Dot: arg.kind = Arg::Kind::Dot; return arg;
      case Tok::Nil: arg.kind = Arg::Kind::Nil; return arg;
      case Tok::Variable:
        if (!IsDeclared(t.text)) FailAt(t.line, fmt::format("переменная {} не определена", t.text));
        arg.kind = Arg::Kind::Variable;
        arg.name = t.text;
        return arg;
      case Tok::Field:
        arg.kind = Arg::Kind::Field;
        arg.fields.push_back(t.text);
        return arg;
      case Tok::Bool:
        arg.kind = Arg::Kind::Constant;
        arg.constant = Value(t.text == "true");
        return arg;
      case Tok::String:
        arg.kind = Arg::Kind::Constant;
        arg.constant = Value(t.text);
        return arg;
      case Tok::Number:
        arg.kind = Arg::Kind::Constant;
        arg.constant = ParseNumber(t);
        return arg;
      case Tok::LeftParen: {
        // Parentheses count toward the nesting limit like control structures.
        Nest nest(*this);
        arg.kind = Arg::Kind::Pipe;
        arg.pipe = ParsePipeline("скобках", Tok::RightParen, false);
        return arg;
      }
      default:
        Backup();
        return std::nullopt;
    }
  }

  // Underscores are dropped and an optional sign is taken first. After that, 0x, 0o and 0b select
  // a base, and a leading 0 followed by a digit selects octal, so "0755" gives 493 and "1_000"
  // gives 1000.
  Value ParseNumber(const Token& t) {
    std::string text;
    for (char c : t.text)
      if (c != '_') text += c;
    std::string_view digits = text;
    bool negative = false;
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
      negative = digits[0] == '-';
      digits.remove_prefix(1);
    }
    int base = 10;
    if (digits.size() > 1 && digits[0] == '0') {
      switch (digits[1]) {
        case 'x': case 'X': base = 16; digits.remove_prefix(2); break;
        case 'o': case 'O': base = 8; digits.remove_prefix(2); break;
        case 'b': case 'B': base = 2; digits.remove_prefix(2); break;
        default:
          if (digits[1] >= '0' && digits[1] <= '9') base = 8, digits.remove_prefix(1);
      }
    }
    uint64_t magnitude = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
    if (ec == std::errc() && end == digits.data() + digits.size() && !digits.empty()) {
      // The magnitude 2^63 is allowed only when negative, so "-9223372036854775808" gives
      // INT64_MIN through the unsigned subtraction.
      if (magnitude <= static_cast<uint64_t>(INT64_MAX) || (negative && magnitude == static_cast<uint64_t>(INT64_MAX) + 1))
        return Value(negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude));
    }
    // Text that is not a whole integer is retried as a real on the full signed text. "1e3" stops
    // from_chars at "e" and becomes 1000.0, while hex floats are excluded by the x/p check.
    if (base == 10 || base == 8) {
      char* stop = nullptr;
      double d = std::strtod(text.c_str(), &stop);
      if (stop == text.c_str() + text.size() && text.find_first_of("xXpP") == std::string::npos) return Value(d);
    }
    FailAt(t.line, fmt::format("неверная запись числа: {}", t.text));
  }

  Program& program_;
  std::string file_;
  std::vector<Token> tokens_;
  size_t pos_ = 0;
  // The names in scope, innermost last. ParseControl truncates it, and definitions swap it out and
  // restore it.
  std::vector<std::string> vars_;
  int range_depth_ = 0;
  int depth_ = 0;
};

}  // namespace

// On failure, any templates that the source defined before the error stay in the program.
Status ParseSource(Program& program, const TemplateSource& source) {
  auto tokens = Lex(source.name, source.text);
  if (!tokens) return Fail(tokens.error());
  try {
    Parser(program, source.name, std::move(*tokens)).Run();
  } catch (ParseFailure& failure) {
    return Fail(std::move(failure.error));
  }
  return Ok();
}

}  // namespace vorn::tmpl
