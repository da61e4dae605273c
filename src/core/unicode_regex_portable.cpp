// A small backtracking regular-expression engine over code points: enough of ICU's syntax
// for the system's own constant patterns (see core/unicode_regex.h). Anything else in a
// pattern is refused rather than read differently from ICU.
#include <algorithm>
#include <cctype>
#include <functional>
#include <limits>
#include <stdexcept>

#include "core/unicode.h"
#include "core/utf8.h"
#include "core/unicode_portable.h"

namespace vorn::portable {
namespace {

// Also the value of a group slot that no pass has set in the current attempt.
constexpr size_t kUnset = std::numeric_limits<size_t>::max();

// One alternative in a class, or the single item of a plain literal or escape; only kChar reads
// cp.
struct ClassItem {
  enum Kind { kChar, kLetter, kNumber, kSpace } kind = kChar;
  char32_t cp = 0;
};

// A group node matches its children in order and records its span under `group`, counted from 1 in
// the order the opening parentheses appear.
struct Node {
  enum Kind { kClass, kGroup } kind = kClass;
  std::vector<ClassItem> items;  // kClass: matches one code point in (or, negated, outside) items
  bool negated = false;
  std::vector<Node> children;  // kGroup
  size_t group = 0;
  size_t min = 1, max = 1;  // repetitions; max kUnset is unbounded
};

[[noreturn]] void Refuse(const char* what) { throw std::logic_error(std::string("регулярное выражение: ") + what); }

class Compiler {
 public:
  explicit Compiler(std::string_view pattern) : p_(DecodeUtf8(pattern)) {}

  std::vector<Node> Compile() {
    std::vector<Node> nodes = Sequence(false);
    return nodes;
  }
  size_t groups() const { return groups_; }

 private:
  // Stops at ')' without consuming it, because the group's Atom steps over it. Inside a group the
  // loop must stop at ')', and at top level it must reach the end, so "(a" and "a)" are both
  // refused.
  std::vector<Node> Sequence(bool in_group) {
    std::vector<Node> nodes;
    while (i_ < p_.size() && p_[i_] != U')') {
      nodes.push_back(Atom());
      Quantifier(nodes.back());
    }
    if (in_group != (i_ < p_.size())) Refuse(in_group ? "незакрытая скобка" : "лишняя скобка");
    return nodes;
  }

  Node Atom() {
    char32_t c = p_[i_++];
    Node node;
    if (c == U'(') {
      node.kind = Node::kGroup;
      node.group = ++groups_;
      node.children = Sequence(true);
      ++i_;  // the closing parenthesis
    } else if (c == U'[') {
      if (i_ < p_.size() && p_[i_] == U'^') {
        node.negated = true;
        ++i_;
      }
      while (i_ < p_.size() && p_[i_] != U']') node.items.push_back(Item(true));
      // Refuses an unclosed "[a" and an empty "[]" or "[^]".
      if (i_ == p_.size() || node.items.empty()) Refuse("неверный класс символов");
      ++i_;
    } else {
      --i_;
      node.items.push_back(Item(false));
    }
    return node;
  }

  ClassItem Item(bool in_class) {
    char32_t c = p_[i_++];
    if (c != U'\\') {
      // Characters ICU would read as syntax are refused rather than taken literally. Outside a
      // class, '(' and '[' are handled by Atom before this, and ')' stops Sequence, so none of
      // them reach here.
      bool special = in_class ? (c == U'[' || c == U'-' || c == U'&')
                              : std::u32string_view(U".*+?{}|^$[]").find(c) != std::u32string_view::npos;
      if (special) Refuse("неподдерживаемый знак");
      return {ClassItem::kChar, c};
    }
    if (i_ == p_.size()) Refuse("обрыв после обратной косой черты");
    c = p_[i_++];
    if (c == U's') return {ClassItem::kSpace, 0};
    if (c == U'p') {
      std::u32string_view rest = std::u32string_view(p_).substr(i_);
      if (rest.starts_with(U"{L}")) return i_ += 3, ClassItem{ClassItem::kLetter, 0};
      if (rest.starts_with(U"{N}")) return i_ += 3, ClassItem{ClassItem::kNumber, 0};
      Refuse("неподдерживаемое свойство");
    }
    // An escaped ASCII punctuation mark stands for itself. Escaped letters and digits (\d, \w, \b,
    // \1 and the like) and escaped non-ASCII code points are refused.
    if (c < 0x80 && !std::isalnum(static_cast<int>(c))) return {ClassItem::kChar, c};
    Refuse("неподдерживаемая последовательность");
  }

  // Takes at most one of + * ? after an atom, and a '?', '+', '*' or '{' right after it is
  // refused. A '{' with no quantifier before it is refused later by Item.
  void Quantifier(Node& node) {
    if (i_ == p_.size()) return;
    switch (p_[i_]) {
      case U'+': node.min = 1, node.max = kUnset; break;
      case U'*': node.min = 0, node.max = kUnset; break;
      case U'?': node.min = 0, node.max = 1; break;
      default: return;
    }
    ++i_;
    if (i_ < p_.size() && (p_[i_] == U'?' || p_[i_] == U'+' || p_[i_] == U'*' || p_[i_] == U'{'))
      Refuse("неподдерживаемый квантификатор");
  }

  std::u32string p_;
  size_t i_ = 0;
  size_t groups_ = 0;
};

bool ItemMatches(const ClassItem& item, char32_t c) {
  switch (item.kind) {
    case ClassItem::kChar: return item.cp == c;
    case ClassItem::kLetter: return IsLetter(c);
    case ClassItem::kNumber: return IsNumber(c);
    case ClassItem::kSpace: return IsRegexSpace(c);
  }
  return false;
}

bool ClassMatches(const Node& node, char32_t c) {
  bool in = false;
  for (const ClassItem& item : node.items) in = in || ItemMatches(item, c);
  return in != node.negated;
}

// Greedy backtracking: every step hands the rest of the match to a continuation.
class Matcher {
 public:
  using Rest = std::function<bool(size_t)>;

  // Slot 0 holds the whole match and slot g holds group g, all as code point indices into the
  // subject.
  Matcher(const std::u32string& subject, size_t groups) : s_(subject), begin_(groups + 1), end_(groups + 1) {}

  // The leftmost match starting at or after `from`; false when there is none.
  bool Find(const std::vector<Node>& nodes, size_t from) {
    // start goes up to s_.size(), so an empty match at the very end can be found. The slots are
    // cleared for each start, so a failed attempt leaves no group behind.
    for (size_t start = from; start <= s_.size(); ++start) {
      std::fill(begin_.begin(), begin_.end(), kUnset);
      std::fill(end_.begin(), end_.end(), kUnset);
      if (Sequence(nodes, 0, start, [&](size_t end) {
            begin_[0] = start, end_[0] = end;
            return true;
          }))
        return true;
    }
    return false;
  }
  size_t begin(size_t group) const { return begin_[group]; }
  size_t end(size_t group) const { return end_[group]; }

 private:
  bool Sequence(const std::vector<Node>& nodes, size_t k, size_t pos, const Rest& rest) {
    if (k == nodes.size()) return rest(pos);
    const Node& node = nodes[k];
    Rest next = [&](size_t p) { return Sequence(nodes, k + 1, p, rest); };
    if (node.kind == Node::kGroup) return Repeat(node, 0, pos, next);
    // A class run is counted once up to max, then tried longest first down to min. Pattern "a+a"
    // on "aaa": count is 3, next(3) fails since no 'a' is left, and next(2) matches the last 'a',
    // giving the match 0..3.
    size_t count = 0;
    while (count < node.max && pos + count < s_.size() && ClassMatches(node, s_[pos + count])) ++count;
    for (size_t c = count + 1; c-- > node.min;)
      if (next(pos + c)) return true;
    return false;
  }

  // Each pass matches the children once more and sets the group's span to that pass, so after a
  // match the group shows its last pass. A pass that is backtracked puts back the span it
  // replaced.
  bool Repeat(const Node& group, size_t done, size_t pos, const Rest& rest) {
    if (done < group.max) {
      bool matched = Sequence(group.children, 0, pos, [&](size_t end) {
        // Without this check, "(a*)*" would pass over the same position without end.
        if (end == pos && done >= group.min) return false;  // an empty pass repeats forever
        size_t old_begin = begin_[group.group], old_end = end_[group.group];
        begin_[group.group] = pos, end_[group.group] = end;
        if (Repeat(group, done + 1, end, rest)) return true;
        begin_[group.group] = old_begin, end_[group.group] = old_end;
        return false;
      });
      if (matched) return true;
    }
    return done >= group.min && rest(pos);
  }

  const std::u32string& s_;
  std::vector<size_t> begin_, end_;
};

}  // namespace

// Compiles first, so a refused pattern throws before any work on the text. The text is decoded
// once, and offset maps each code point index back to bytes, so groups and the kept text are cut
// from the original bytes, invalid ones included. For "я1", offset is {0, 2, 3}.
std::string RegexReplaceAll(std::string_view text, std::string_view pattern, const RegexReplacer& replace) {
  Compiler compiler(pattern);
  const std::vector<Node> nodes = compiler.Compile();

  std::u32string subject;
  std::vector<size_t> offset;  // byte offset of each code point, and of the end
  for (size_t i = 0; i < text.size();) {
    offset.push_back(i);
    subject.push_back(DecodeUtf8At(text, i));
  }
  offset.push_back(text.size());

  Matcher matcher(subject, compiler.groups());
  std::string out;
  size_t copied = 0;  // in code points
  for (size_t from = 0; from <= subject.size() && matcher.Find(nodes, from);) {
    std::vector<std::string> groups;
    for (size_t g = 0; g <= compiler.groups(); ++g) {
      size_t b = matcher.begin(g), e = matcher.end(g);
      groups.emplace_back(b == kUnset ? std::string_view() : text.substr(offset[b], offset[e] - offset[b]));
    }
    out.append(text.substr(offset[copied], offset[matcher.begin(0)] - offset[copied]));
    out += replace(groups);
    copied = matcher.end(0);
    // After an empty match the search resumes one code point later, or the same empty match would
    // be found again. Pattern "x*" on "ab" matches empty at 0, 1 and 2, and the replacement is
    // inserted at each.
    from = copied > matcher.begin(0) ? copied : copied + 1;
  }
  out.append(text.substr(offset[copied]));
  return out;
}

}  // namespace vorn::portable
