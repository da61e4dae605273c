#pragma once
// The parsed form of templates, shared by the parser and the executor. Trees are built
// once and only read afterwards; the one mutable member (TextNode's context memo) is
// atomic, so a Program can be executed by many threads at once.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "templating/html_context.h"
#include "templating/template.h"

namespace vorn::tmpl {

struct Pipeline;

// An operand of a command.
struct Arg {
  enum class Kind { Dot, Nil, Constant, Field, Variable, Function, Pipe, Chain };
  Kind kind = Kind::Nil;
  TemplateValue constant;              // Constant
  std::string name;                    // Variable ("$x", "$") or Function name
  const TemplateFunction* function = nullptr;  // Function
  // Built-ins the executor runs itself: "and"/"or" evaluate their arguments on demand,
  // "index" gives the value it reaches without copying it.
  enum class Builtin { None, And, Or, Index } builtin = Builtin::None;
  std::vector<std::string> fields;     // Field, Variable, Chain: the field names applied
  std::unique_ptr<Pipeline> pipe;      // Pipe, Chain: the parenthesised pipeline
};

struct Command {
  std::vector<Arg> args;
};

struct Pipeline {
  int line = 0;
  bool is_assign = false;              // "$x = ..." rather than "$x := ..."
  std::vector<std::string> decl;       // declared or assigned variables
  std::vector<Command> commands;
};

struct Node;
using NodeList = std::vector<std::unique_ptr<Node>>;

struct Node {
  enum class Kind { Text, Action, If, Range, With, Template, Break, Continue };
  explicit Node(Kind k, int l) : kind(k), line(l) {}
  virtual ~Node() = default;
  Kind kind;
  int line;
};

struct TextNode : Node {
  explicit TextNode(std::string t, int l) : Node(Kind::Text, l), text(std::move(t)) {}
  std::string text;
  // The last (context before, context after) pair seen for this text, packed; 0 = none.
  mutable std::atomic<uint64_t> context_memo{0};
};

struct ActionNode : Node {
  explicit ActionNode(int l) : Node(Kind::Action, l) {}
  std::unique_ptr<Pipeline> pipe;
};

// if, range and with: a pipeline, a body and an optional else part.
struct BranchNode : Node {
  explicit BranchNode(Kind k, int l) : Node(k, l) {}
  std::unique_ptr<Pipeline> pipe;
  NodeList body;
  NodeList else_body;
};

struct TemplateNode : Node {
  explicit TemplateNode(int l) : Node(Kind::Template, l) {}
  std::string name;
  std::unique_ptr<Pipeline> pipe;  // may be null: dot is then null
};

struct Template {
  std::string name;
  std::string file;  // the source it was read from, for error messages
  NodeList body;
};

struct Program {
  std::string main;
  TemplateFunctions functions;  // the caller's functions and the built-ins, as resolved
  std::set<std::string, std::less<>> replaced_builtins;  // built-in names the caller's table replaces
  std::map<std::string, std::shared_ptr<const Template>, std::less<>> templates;
};

}  // namespace vorn::tmpl
