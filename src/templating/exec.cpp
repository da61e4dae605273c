// Template execution: walks the trees of a Program over `Value` data, writing escaped
// output. One Executor per render; the Program is only read.
#include "templating/exec.h"

#include <memory>
#include <optional>

#include <fmt/format.h>

#include "templating/builtins.h"
#include "templating/go_format.h"
#include "templating/html_context.h"

namespace vorn::tmpl {

namespace {

// Nesting of every kind while rendering (template calls, if/with/range bodies,
// parenthesised pipelines), so that a template calling itself without end, or deeply
// inside its blocks, fails instead of exhausting the stack.
constexpr int kMaxNesting = 1000;

struct ExecFailure {
  Error error;
};

std::string DescribeArg(const Arg& arg);

std::string DescribePipeline(const Pipeline& pipe) {
  std::string out;
  for (size_t i = 0; i < pipe.decl.size(); ++i) out += (i ? ", " : "") + pipe.decl[i];
  if (!pipe.decl.empty()) out += pipe.is_assign ? " = " : " := ";
  for (size_t c = 0; c < pipe.commands.size(); ++c) {
    if (c) out += " | ";
    const auto& args = pipe.commands[c].args;
    for (size_t a = 0; a < args.size(); ++a) out += (a ? " " : "") + DescribeArg(args[a]);
  }
  return out;
}

std::string DescribeArg(const Arg& arg) {
  std::string fields;
  for (const auto& f : arg.fields) fields += "." + f;
  switch (arg.kind) {
    case Arg::Kind::Dot: return ".";
    case Arg::Kind::Nil: return "nil";
    case Arg::Kind::Constant:
      if (arg.constant.value.IsText()) {
        TemplateArg text(arg.constant);
        return FormatPrintf("%q", std::span(&text, 1));
      }
      return ToText(arg.constant.value);
    case Arg::Kind::Field: return fields;
    case Arg::Kind::Variable: return arg.name + fields;
    case Arg::Kind::Function: return arg.name;
    case Arg::Kind::Pipe: return "(" + DescribePipeline(*arg.pipe) + ")";
    case Arg::Kind::Chain: return "(" + DescribePipeline(*arg.pipe) + ")" + fields;
  }
  return "";
}

enum class Flow { Normal, Break, Continue };

// A value during execution, mostly borrowed rather than copied. A value of the page data
// or a constant of the template (both outlive the render) is pointed at and holds nothing.
// A value built during the render (a function's result, a loop counter) is held here: a
// plain value in place, a list or record in shared storage. A value inside a built list or
// record points into it and shares that storage, whose elements are never changed while it
// is shared. So a ValueRef stays valid wherever it is copied to, for as long as it exists,
// and copying one that borrows costs a pointer and at most a reference count.
class ValueRef {
 public:
  ValueRef() = default;
  static ValueRef Borrow(const Value& value, bool safe_html = false) {
    ValueRef ref;
    ref.value_ = &value;
    ref.safe_html_ = safe_html;
    return ref;
  }
  static ValueRef Own(Value value, bool safe_html = false) {
    ValueRef ref;
    ref.safe_html_ = safe_html;
    if (value.IsList() || value.IsRecord()) {
      auto shared = std::make_shared<const Value>(std::move(value));
      ref.value_ = shared.get();
      ref.shared_ = std::move(shared);
    } else {
      ref.plain_ = std::move(value);
      ref.value_ = &*ref.plain_;
    }
    return ref;
  }

  ValueRef(const ValueRef& other) : plain_(other.plain_), shared_(other.shared_), safe_html_(other.safe_html_) { Point(other); }
  ValueRef(ValueRef&& other) noexcept
      : plain_(std::move(other.plain_)), shared_(std::move(other.shared_)), safe_html_(other.safe_html_) {
    Point(other);
  }
  ValueRef& operator=(const ValueRef& other) {
    if (this != &other) {
      plain_ = other.plain_;
      shared_ = other.shared_;
      safe_html_ = other.safe_html_;
      Point(other);
    }
    return *this;
  }
  ValueRef& operator=(ValueRef&& other) noexcept {
    if (this != &other) {
      plain_ = std::move(other.plain_);
      shared_ = std::move(other.shared_);
      safe_html_ = other.safe_html_;
      Point(other);
    }
    return *this;
  }

  const Value& value() const { return *value_; }
  bool safe_html() const { return safe_html_; }
  TemplateArg Arg() const { return TemplateArg(*value_, safe_html_); }

  // A value found inside this one (a field, an element, this value itself), as plain text.
  ValueRef Inner(const Value& inner) const {
    if (&inner == value_) {
      ValueRef self = *this;
      self.safe_html_ = false;
      return self;
    }
    // Only a list or record has values inside it, and a held one is in `shared_`.
    ValueRef ref;
    ref.value_ = &inner;
    ref.shared_ = shared_;
    return ref;
  }

 private:
  // A plain value is held in place, so a copy points at its own.
  void Point(const ValueRef& other) { value_ = plain_ ? &*plain_ : other.value_; }

  static inline const Value kNull;
  std::optional<Value> plain_;           // a plain value built during the render
  std::shared_ptr<const Value> shared_;  // a list or record built during the render, or the one value_ is inside
  const Value* value_ = &kNull;
  bool safe_html_ = false;
};

class Executor {
 public:
  Executor(const Program& program, std::string& out) : program_(program), out_(out) {}

  void Run(const Template& tmpl, const ValueRef& data) {
    vars_.push_back({"$", data});
    template_ = &tmpl;
    WalkList(tmpl.body, data);
  }

 private:
  struct Variable {
    std::string_view name;
    ValueRef value;
  };

  // Counts one level of nesting for its lifetime.
  class Nest {
   public:
    explicit Nest(Executor& executor) : executor_(executor) {
      if (++executor_.depth_ > kMaxNesting) {
        executor_.pipe_ = nullptr;
        executor_.Fail(fmt::format("слишком глубокая вложенность шаблонов (больше {} уровней)", kMaxNesting));
      }
    }
    ~Nest() { --executor_.depth_; }
    Nest(const Nest&) = delete;
    Nest& operator=(const Nest&) = delete;

   private:
    Executor& executor_;
  };

  [[noreturn]] void Fail(std::string_view message) {
    std::string where = fmt::format("шаблон {}, строка {}", template_->file, line_);
    if (template_->name != template_->file) where += fmt::format(" ({})", template_->name);
    if (pipe_) where += fmt::format(": при выполнении <{}>", DescribePipeline(*pipe_));
    throw ExecFailure{MakeError(fmt::format("{}: {}", where, message))};
  }

  Flow WalkList(const NodeList& list, const ValueRef& dot) {
    for (const auto& node : list) {
      Flow flow = Walk(*node, dot);
      if (flow != Flow::Normal) return flow;
    }
    return Flow::Normal;
  }

  Flow Walk(const Node& node, const ValueRef& dot) {
    line_ = node.line;
    switch (node.kind) {
      case Node::Kind::Text: WriteText(static_cast<const TextNode&>(node)); return Flow::Normal;
      case Node::Kind::Action: {
        const auto& action = static_cast<const ActionNode&>(node);
        ValueRef value = EvalPipeline(dot, *action.pipe, true);
        if (action.pipe->decl.empty()) Print(*action.pipe, value.value(), value.safe_html());
        return Flow::Normal;
      }
      case Node::Kind::If:
      case Node::Kind::With: return WalkIfOrWith(static_cast<const BranchNode&>(node), dot);
      case Node::Kind::Range: return WalkRange(static_cast<const BranchNode&>(node), dot);
      case Node::Kind::Template: WalkTemplate(static_cast<const TemplateNode&>(node), dot); return Flow::Normal;
      case Node::Kind::Break: return Flow::Break;
      case Node::Kind::Continue: return Flow::Continue;
    }
    return Flow::Normal;
  }

  // Writes an action's value escaped for the place it stands in.
  void Print(const Pipeline& pipe, const Value& value, bool safe_html) {
    auto next = AppendEscaped(out_, context_, value, safe_html, escape_buffer_);
    if (!next) {
      pipe_ = &pipe;
      Fail(next.error().message);
    }
    context_ = *next;
  }

  void WriteText(const TextNode& node) {
    // Most texts are always reached in the same context: remember the last transition.
    uint64_t before = context_.Pack() + 1ull;
    uint64_t memo = node.context_memo.load(std::memory_order_relaxed);
    if ((memo >> 32) == before) {
      context_ = HtmlContext::Unpack(static_cast<uint32_t>(memo));
    } else {
      context_ = AdvanceContext(context_, node.text);
      node.context_memo.store((before << 32) | context_.Pack(), std::memory_order_relaxed);
    }
    AppendTemplateText(out_, context_, node.text);
  }

  Flow WalkIfOrWith(const BranchNode& node, const ValueRef& dot) {
    Nest nest(*this);
    size_t mark = vars_.size();
    ValueRef value = EvalPipeline(dot, *node.pipe, true);
    Flow flow;
    if (Truth(value.value())) {
      flow = WalkList(node.body, node.kind == Node::Kind::With ? value : dot);
    } else {
      flow = WalkList(node.else_body, dot);
    }
    vars_.resize(mark);
    return flow;
  }

  // One pass of a range body with the loop variables set; Break stops the loop. The key is
  // made only when a variable takes it.
  template <typename MakeKey>
  bool Iterate(const BranchNode& node, size_t mark, MakeKey make_key, const ValueRef& element) {
    const auto& decl = node.pipe->decl;
    vars_.resize(mark);
    if (decl.size() == 1) vars_.push_back({decl[0], element});
    if (decl.size() == 2) {
      vars_.push_back({decl[0], make_key()});
      vars_.push_back({decl[1], element});
    }
    return WalkList(node.body, element) != Flow::Break;
  }

  Flow WalkRange(const BranchNode& node, const ValueRef& dot) {
    Nest nest(*this);
    size_t mark = vars_.size();
    ValueRef value = EvalPipeline(dot, *node.pipe, false);
    const Value& v = value.value();
    bool any = false;
    if (v.IsList()) {
      const auto& list = v.AsList();
      for (size_t i = 0; i < list.size(); ++i) {
        any = true;
        auto index = [i] { return ValueRef::Own(Value(static_cast<int64_t>(i))); };
        if (!Iterate(node, mark, index, value.Inner(list[i]))) break;
      }
    } else if (v.IsRecord()) {
      for (const auto& [key, element] : v.AsRecord()) {
        any = true;
        auto name = [&key] { return ValueRef::Own(Value(key)); };
        if (!Iterate(node, mark, name, value.Inner(element))) break;
      }
    } else if (v.IsInt()) {
      if (node.pipe->decl.size() > 1) Fail("при переборе числа допустима только одна переменная");
      for (int64_t i = 0; i < v.AsInt(); ++i) {
        any = true;
        if (!Iterate(node, mark, [] { return ValueRef(); }, ValueRef::Own(Value(i)))) break;
      }
    } else if (!v.IsNull()) {
      pipe_ = node.pipe.get();
      Fail(fmt::format("range не может перебрать значение типа {}", TypeName(value.Arg())));
    }
    vars_.resize(mark);
    if (!any) WalkList(node.else_body, dot);
    vars_.resize(mark);
    return Flow::Normal;
  }

  void WalkTemplate(const TemplateNode& node, const ValueRef& dot) {
    auto it = program_.templates.find(node.name);
    if (it == program_.templates.end()) {
      pipe_ = nullptr;
      Fail(fmt::format("шаблон \"{}\" не определён", node.name));
    }
    ValueRef data = node.pipe ? EvalPipeline(dot, *node.pipe, false) : ValueRef();
    Nest nest(*this);
    // The called template sees only its own variables: those from `frame_` on.
    size_t saved_frame = frame_;
    const Template* saved_template = template_;
    int saved_line = line_;
    frame_ = vars_.size();
    vars_.push_back({"$", data});
    template_ = it->second.get();
    WalkList(it->second->body, data);
    vars_.resize(frame_);
    frame_ = saved_frame;
    template_ = saved_template;
    line_ = saved_line;
  }

  // Evaluates an action's pipeline; with `declare`, its variables are declared or assigned.
  ValueRef EvalPipeline(const ValueRef& dot, const Pipeline& pipe, bool declare) {
    Nest nest(*this);
    const Pipeline* saved = pipe_;
    if (!pipe_) pipe_ = &pipe;
    line_ = pipe.line;
    ValueRef value = EvalCommand(dot, pipe.commands[0], nullptr);
    for (size_t c = 1; c < pipe.commands.size(); ++c) value = EvalCommand(dot, pipe.commands[c], &value);
    if (declare) {
      for (const auto& name : pipe.decl) {
        if (pipe.is_assign) {
          SetVariable(name, value);
        } else {
          vars_.push_back({name, value});
        }
      }
    }
    pipe_ = saved;
    return value;
  }

  ValueRef EvalCommand(const ValueRef& dot, const Command& cmd, const ValueRef* final) {
    const Arg& first = cmd.args[0];
    if (first.kind == Arg::Kind::Function) return Call(dot, first, std::span(cmd.args).subspan(1), final);
    if (cmd.args.size() > 1 || final) Fail(fmt::format("{} не функция: ей нельзя передать аргументы", DescribeArg(first)));
    return EvalArg(dot, first);
  }

  ValueRef EvalArg(const ValueRef& dot, const Arg& arg) {
    switch (arg.kind) {
      case Arg::Kind::Dot: return dot;
      case Arg::Kind::Nil: return ValueRef();
      case Arg::Kind::Constant: return ValueRef::Borrow(arg.constant.value, arg.constant.safe_html);
      case Arg::Kind::Field: return Fields(dot, arg.fields);
      case Arg::Kind::Variable: return Fields(LookupVariable(arg.name), arg.fields);
      case Arg::Kind::Function: return Call(dot, arg, {}, nullptr);
      case Arg::Kind::Pipe: return EvalPipeline(dot, *arg.pipe, false);
      case Arg::Kind::Chain: return Fields(EvalPipeline(dot, *arg.pipe, false), arg.fields);
    }
    return ValueRef();
  }

  // Field access: a record gives the value under the name (null when absent); null gives null.
  ValueRef Fields(const ValueRef& base, const std::vector<std::string>& fields) {
    if (fields.empty()) return base;
    const Value* value = &base.value();
    for (const auto& name : fields) {
      if (value->IsRecord()) {
        value = &Get(value->AsRecord(), name);
      } else if (!value->IsNull()) {
        TemplateArg found(*value, value == &base.value() && base.safe_html());
        Fail(fmt::format("у значения типа {} нет поля {}", TypeName(found), name));
      }
    }
    return base.Inner(*value);
  }

  ValueRef Call(const ValueRef& dot, const Arg& fn, std::span<const Arg> args, const ValueRef* final) {
    if (fn.builtin == Arg::Builtin::And || fn.builtin == Arg::Builtin::Or) {
      // and/or: stop at the first argument that decides the result.
      size_t count = args.size() + (final ? 1 : 0);
      if (count == 0) Fail(fmt::format("ошибка вызова {}: нужен хотя бы 1 аргумент", fn.name));
      ValueRef value;
      for (size_t i = 0; i < count; ++i) {
        value = i < args.size() ? EvalArg(dot, args[i]) : *final;
        if (Truth(value.value()) != (fn.builtin == Arg::Builtin::And)) break;
      }
      return value;
    }
    // The arguments are evaluated onto a stack shared by the calls in progress (an argument
    // may itself call a function) and lent to the function.
    size_t mark = operands_.size();
    for (const auto& a : args) {
      ValueRef operand = EvalArg(dot, a);
      operands_.push_back(std::move(operand));
    }
    call_args_.clear();
    for (size_t i = mark; i < operands_.size(); ++i) call_args_.push_back(operands_[i].Arg());
    if (final) call_args_.push_back(final->Arg());
    ValueRef result = fn.builtin == Arg::Builtin::Index ? IndexOf(fn, args.empty() ? final : &operands_[mark]) : Invoke(fn);
    operands_.resize(mark);
    return result;
  }

  // "index" over call_args_: the value it reaches inside `base`, its first argument (none
  // without arguments, which IndexInto refuses).
  ValueRef IndexOf(const Arg& fn, const ValueRef* base) {
    auto item = IndexInto(call_args_);
    if (!item) Fail(fmt::format("ошибка вызова {}: {}", fn.name, item.error().message));
    return base->Inner(**item);
  }

  // A function over call_args_; the value it builds is held.
  ValueRef Invoke(const Arg& fn) {
    auto value = [&]() -> Result<TemplateValue> {
      try {
        return (*fn.function)(call_args_);
      } catch (const std::exception& e) {
        Fail(fmt::format("ошибка вызова {}: {}", fn.name, e.what()));
      }
    }();
    if (!value) Fail(fmt::format("ошибка вызова {}: {}", fn.name, value.error().message));
    return ValueRef::Own(std::move(value->value), value->safe_html);
  }

  ValueRef& LookupVariable(std::string_view name) {
    for (size_t i = vars_.size(); i > frame_; --i)
      if (vars_[i - 1].name == name) return vars_[i - 1].value;
    Fail(fmt::format("переменная {} не определена", name));
  }

  void SetVariable(std::string_view name, const ValueRef& value) { LookupVariable(name) = value; }

  const Program& program_;
  std::string& out_;
  HtmlContext context_;
  std::string escape_buffer_;  // AppendEscaped's working space
  std::vector<Variable> vars_;
  size_t frame_ = 0;  // where the variables of the template being run begin
  std::vector<ValueRef> operands_;       // the arguments of the calls in progress
  std::vector<TemplateArg> call_args_;  // the arguments lent to the function being called
  const Template* template_ = nullptr;
  const Pipeline* pipe_ = nullptr;  // the outermost pipeline being evaluated
  int line_ = 0;
  int depth_ = 0;
};

}  // namespace

Status Execute(const Program& program, const Template& tmpl, const Value& data, std::string& out) {
  try {
    Executor(program, out).Run(tmpl, ValueRef::Borrow(data));
  } catch (ExecFailure& failure) {
    return Fail(std::move(failure.error));
  } catch (const std::exception& e) {
    return Fail(fmt::format("шаблон {}: внутренняя ошибка: {}", tmpl.name, e.what()));
  }
  return Ok();
}

}  // namespace vorn::tmpl
