/*
 * Turns the text of a build comment into a normalised boolean expression in two stages. The parser
 * fills a flat array of nodes that refer to one another by index, then the printer walks that
 * array from the root. Tags stay views of the comment's text, so that text and the parser must
 * both outlive the printing; the string returned at the end owns its characters. A parser object
 * serves one parse, because its array and stacks are not cleared between calls.
 */
#include "extract/build_constraint.h"

#include <cstdint>
#include <vector>

#include "syntax/unicode_classes.h"

namespace declsift::extract {

namespace {

enum class NodeKind : std::uint8_t { Tag, Not, And, Or };

// Operands are indices rather than pointers because the array they point into moves as it grows.
// An operand is added before the operator that uses it, so its index is the smaller one.
struct Node {
  NodeKind kind;
  std::string_view tag;
  std::size_t left = 0;  // the operand of Not
  std::size_t right = 0;
};

// Binary operators by precedence; `(` and `!` wait on the same stack.
enum class Operator : std::uint8_t { Open, Or, And, Not };

// The order of the enumerators is the precedence: Or is 1, And is 2 and Not is 3. Reordering them
// changes how expressions group. Open would be 0, but reduceWhile stops at it before comparing.
int precedence(Operator op) { return static_cast<int>(op); }

bool isTagCharacter(char32_t c) {
  return c == '_' || c == '.' || syntax::isUnicodeLetter(c) || syntax::isUnicodeDigit(c);
}

std::string_view trimSpace(std::string_view text) {
  auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' ||
                                   c == '\v' || c == '\f'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

// Expr = OrExpr . OrExpr = AndExpr { "||" AndExpr } .
// AndExpr = UnaryExpr { "&&" UnaryExpr } . UnaryExpr = "!" UnaryExpr | "(" Expr ")" | tag .
// Parsed by operator precedence with explicit stacks.
class Parser {
 public:
  // Returns the root's index in nodes(). For `a || b && !c` the tags become nodes 0, 1 and 2; Or
  // and And wait on the stack, since And binds tighter. At the end of the text Not becomes node 3,
  // And(1, 3) node 4 and Or(0, 4) node 5, the root.
  std::optional<std::size_t> parse(std::string_view text) {
    std::size_t at = 0;
    bool expectOperand = true;
    while (true) {
      while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
      if (at == text.size()) break;
      char c = text[at];
      if (expectOperand) {
        if (c == '!') {
          // A prefix operator has no left operand to complete, so it is pushed without reducing,
          // and an operand is still due; `!!a` leaves two of them waiting.
          operators_.push_back(Operator::Not);
          ++at;
        } else if (c == '(') {
          operators_.push_back(Operator::Open);
          ++at;
        } else {
          std::size_t end = tagEnd(text, at);
          // An empty tag means that something else stands where an operand is due, as in `()` or
          // `a && || b`.
          if (end == at) return std::nullopt;
          operands_.push_back(add({NodeKind::Tag, text.substr(at, end - at)}));
          at = end;
          expectOperand = false;
        }
      } else if (c == ')') {
        // Or is the weakest binary operator, so this completes everything back to the nearest `(`.
        // If the stack is then empty, the `)` has no partner. The finished group counts as an
        // operand, so expectOperand stays false.
        if (!reduceWhile(Operator::Or)) return std::nullopt;
        if (operators_.empty()) return std::nullopt;
        operators_.pop_back();
        ++at;
      } else if (text.substr(at, 2) == "&&" || text.substr(at, 2) == "||") {
        Operator op = c == '&' ? Operator::And : Operator::Or;
        // Reducing operators of equal precedence first makes them group to the left: `a || b || c`
        // becomes Or(Or(a, b), c).
        if (!reduceWhile(op)) return std::nullopt;
        operators_.push_back(op);
        at += 2;
        expectOperand = true;
      } else {
        // A single `&` or `|` and a second operand without an operator, as in `a b`, end here.
        return std::nullopt;
      }
    }
    // Text that is empty or ends after an operator still expects an operand. An operator left
    // after the last reduction is an unclosed `(`.
    if (expectOperand || !reduceWhile(Operator::Or) || !operators_.empty()) return std::nullopt;
    if (operands_.size() != 1) return std::nullopt;
    return operands_.back();
  }

  const std::vector<Node>& nodes() const { return nodes_; }

 private:
  static std::size_t tagEnd(std::string_view text, std::size_t at) {
    while (at < text.size()) {
      auto bytes = reinterpret_cast<const unsigned char*>(text.data() + at);
      syntax::Decoded decoded = syntax::decodeUtf8(bytes, text.size() - at);
      if (!decoded.valid || !isTagCharacter(decoded.codePoint)) break;
      at += decoded.width;
    }
    return at;
  }

  std::size_t add(Node node) {
    nodes_.push_back(node);
    return nodes_.size() - 1;
  }

  // Applies the waiting operators that bind at least as tightly as `op`
  // (all of them down to the nearest `(`).
  bool reduceWhile(Operator op) {
    while (!operators_.empty() && operators_.back() != Operator::Open &&
           precedence(operators_.back()) >= precedence(op)) {
      Operator top = operators_.back();
      operators_.pop_back();
      if (top == Operator::Not) {
        if (operands_.empty()) return false;
        operands_.back() = add({NodeKind::Not, {}, operands_.back()});
        continue;
      }
      if (operands_.size() < 2) return false;
      std::size_t right = operands_.back();
      operands_.pop_back();
      operands_.back() =
          add({top == Operator::And ? NodeKind::And : NodeKind::Or, {}, operands_.back(), right});
    }
    return true;
  }

  std::vector<Node> nodes_;
  std::vector<std::size_t> operands_;
  std::vector<Operator> operators_;
};

// Prints the tree in normal form; pieces come off the back of the stack.
std::string print(const std::vector<Node>& nodes, std::size_t root) {
  struct Piece {
    std::string_view text;
    std::size_t node;
    bool isText;
  };
  std::string out;
  std::vector<Piece> pending{{{}, root, false}};
  // Pieces are pushed in reverse of their printed order, the closing parenthesis first. With
  // `both` set, an Or is wrapped as well as the given kind, which `!` needs. So `a || b && c`
  // prints as `a || (b && c)`.
  auto pushOperand = [&](std::size_t node, NodeKind parenthesisedKind, bool both) {
    NodeKind kind = nodes[node].kind;
    bool parentheses = kind == parenthesisedKind || (both && kind == NodeKind::Or);
    if (parentheses) pending.push_back({")", 0, true});
    pending.push_back({{}, node, false});
    if (parentheses) pending.push_back({"(", 0, true});
  };
  while (!pending.empty()) {
    Piece piece = pending.back();
    pending.pop_back();
    if (piece.isText) {
      out += piece.text;
      continue;
    }
    const Node& node = nodes[piece.node];
    switch (node.kind) {
      case NodeKind::Tag:
        out += node.tag;
        break;
      case NodeKind::Not:
        out += '!';
        pushOperand(node.left, NodeKind::And, true);
        break;
      case NodeKind::And:
        pushOperand(node.right, NodeKind::Or, false);
        pending.push_back({" && ", 0, true});
        pushOperand(node.left, NodeKind::Or, false);
        break;
      case NodeKind::Or:
        pushOperand(node.right, NodeKind::And, false);
        pending.push_back({" || ", 0, true});
        pushOperand(node.left, NodeKind::And, false);
        break;
    }
  }
  return out;
}

}  // namespace

std::optional<std::string> goBuildExpression(std::string_view comment) {
  constexpr std::string_view kPrefix = "//go:build";
  if (!comment.starts_with(kPrefix)) return std::nullopt;
  std::string_view rest = comment.substr(kPrefix.size());
  // A blank must follow the prefix, which rejects both a bare `//go:build` and a longer word such
  // as `//go:builder`.
  if (rest.empty() || (rest.front() != ' ' && rest.front() != '\t')) return std::nullopt;
  Parser parser;
  // The parser skips only spaces and tabs, so a trailing line end has to be trimmed here or it
  // would make the expression fail.
  std::optional<std::size_t> root = parser.parse(trimSpace(rest));
  if (!root) return std::nullopt;
  return print(parser.nodes(), *root);
}

}  // namespace declsift::extract
