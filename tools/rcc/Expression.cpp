/*
 * Evaluates an expression while parsing it, by recursive descent over the caller's token list.
 * Parse enters Binary at the loosest level; each level gets its operands from the next tighter
 * one, and past the last level Unary reads numbers, identifiers, brackets and prefix operators.
 * The position is a reference to the caller's, so after Parse it stands on the first token that
 * does not continue the expression. Values are 32 bits wide and wrap on overflow.
 */
#include "Expression.h"

#include <string>

namespace rcc {
namespace {

// Brackets and prefix operators deeper than this are refused (each recurses).
constexpr int kMostNesting = 256;

// Binary operators from the loosest to the tightest binding.
const std::vector<std::vector<std::string>> kLevels = {
    {"||"},       {"&&"},     {"|"},           {"^"}, {"&"}, {"==", "!="}, {"<", "<=", ">", ">="},
    {"<<", ">>"}, {"+", "-"}, {"*", "/", "%"},
};

// Operands arrive unsigned so that overflow wraps instead of being undefined. Comparisons,
// division and remainder use the signed copies, so -1 < 0 holds, while >> works on the unsigned
// value and shifts in zeros.
uint32_t Apply(const std::string& op, uint32_t a, uint32_t b, const SourcePos& pos)
{
  int32_t sa = static_cast<int32_t>(a);
  int32_t sb = static_cast<int32_t>(b);
  if (op == "||")
    return (a || b) ? 1 : 0;
  if (op == "&&")
    return (a && b) ? 1 : 0;
  if (op == "|")
    return a | b;
  if (op == "^")
    return a ^ b;
  if (op == "&")
    return a & b;
  if (op == "==")
    return a == b;
  if (op == "!=")
    return a != b;
  if (op == "<")
    return sa < sb;
  if (op == "<=")
    return sa <= sb;
  if (op == ">")
    return sa > sb;
  if (op == ">=")
    return sa >= sb;
  // Shifting a 32-bit value by 32 or more is undefined in C++, so such a count gives 0 here.
  if (op == "<<")
    return b >= 32 ? 0 : a << b;
  if (op == ">>")
    return b >= 32 ? 0 : a >> b;
  if (op == "+")
    return a + b;
  if (op == "-")
    return a - b;
  if (op == "*")
    return a * b;
  if (b == 0)
    throw CompileError(pos, "division by zero");
  // INT32_MIN / -1 does not fit in 32 bits and would be undefined. Negating in unsigned arithmetic
  // gives 0x80000000 for that case and the right quotient for the others; the remainder is 0.
  if (sb == -1)
    return op == "/" ? 0u - a : 0u;
  return op == "/" ? static_cast<uint32_t>(sa / sb) : static_cast<uint32_t>(sa % sb);
}

}  // namespace

Expression::Expression(const std::vector<Token>& tokens, size_t& pos,
                       std::function<bool(const Token&, uint32_t&)> identifierValue)
    : tokens_(tokens), pos_(pos), identifierValue_(std::move(identifierValue))
{}

// Looks at one token only: an identifier counts even if evaluating it would later fail as
// undefined.
bool Expression::Starts(const Token& t)
{
  if (t.kind == Token::Kind::Number)
    return true;
  if (t.kind == Token::Kind::Identifier)
    return true;
  return t.IsPunct("(") || t.IsPunct("-") || t.IsPunct("+") || t.IsPunct("~") || t.IsPunct("!");
}

const Token& Expression::Peek() const
{
  static const Token end;
  return pos_ < tokens_.size() ? tokens_[pos_] : end;
}

ExprValue Expression::Parse() { return Binary(0); }

ExprValue Expression::Binary(int level)
{
  if (level == static_cast<int>(kLevels.size()))
    return Unary();
  // Reading both operands one level tighter gives precedence and left association: in 2 + 3 * 4
  // the right operand of + comes back as 12, and 7 - 2 - 1 is (7 - 2) - 1 = 4.
  ExprValue left = Binary(level + 1);
  for (;;) {
    const Token& t = Peek();
    if (t.kind != Token::Kind::Punct)
      return left;
    bool found = false;
    for (const std::string& op : kLevels[static_cast<size_t>(level)])
      found = found || t.text == op;
    if (!found)
      return left;
    std::string op = t.text;
    SourcePos pos = t.pos;
    ++pos_;
    ExprValue right = Binary(level + 1);
    left.value = Apply(op, left.value, right.value, pos);
    // The NOT bits are gathered apart from the value, whatever the operator, so that
    // ExprValue::Apply can also clear them from a statement's defaults.
    left.notMask |= right.notMask;
    left.isLong = left.isLong || right.isLong;
  }
}

ExprValue Expression::Unary()
{
  const Token& t = Peek();
  // Each bracket and prefix operator recurses: a script of thousands of them
  // would overflow the stack.
  struct Nesting {
    // The destructor lowers the count on return and on throw alike, so depth_ measures the current
    // nesting and not the number of operands: a long flat sum stays at 1.
    int& depth;
    explicit Nesting(int& d) : depth(++d) {}
    ~Nesting() { --depth; }
  } nesting(depth_);
  if (depth_ > kMostNesting)
    throw CompileError(t.pos, "expression nested too deeply");
  // The end token has no position of its own, so the error points at the last token before it.
  if (t.kind == Token::Kind::End)
    throw CompileError(pos_ > 0 ? tokens_[pos_ - 1].pos : SourcePos{}, "expected a number");
  ExprValue v;
  if (t.kind == Token::Kind::Number) {
    v.value = t.value;
    v.isLong = t.isLong;
    ++pos_;
    return v;
  }
  if (t.kind == Token::Kind::Identifier) {
    // NOT is matched in any case, as OR with 0x20 turns ASCII capitals into small letters. It is
    // tested before the identifier lookup, which would otherwise treat it as a symbol.
    if (t.text.size() == 3 && (t.text[0] | 0x20) == 'n' && (t.text[1] | 0x20) == 'o' && (t.text[2] | 0x20) == 't') {
      ++pos_;
      // NOT takes a single unary operand: in NOT 1 | 2 it covers only the 1, giving value 2 and
      // notMask 1.
      ExprValue operand = Unary();
      v.notMask = operand.value;
      v.isLong = operand.isLong;
      return v;
    }
    uint32_t value = 0;
    if (identifierValue_ && identifierValue_(t, value)) {
      v.value = value;
      ++pos_;
      return v;
    }
    throw CompileError(t.pos, "undefined symbol '" + t.text + "'");
  }
  if (t.IsPunct("(")) {
    ++pos_;
    v = Binary(0);
    // If the tokens run out, the error points at the opening bracket.
    if (!Peek().IsPunct(")"))
      throw CompileError(Peek().kind == Token::Kind::End ? t.pos : Peek().pos, "expected ')'");
    ++pos_;
    return v;
  }
  if (t.IsPunct("-") || t.IsPunct("+") || t.IsPunct("~") || t.IsPunct("!")) {
    std::string op = t.text;
    ++pos_;
    v = Unary();
    if (op == "-")
      v.value = 0u - v.value;
    else if (op == "~")
      v.value = ~v.value;
    else if (op == "!")
      v.value = v.value ? 0 : 1;
    return v;
  }
  throw CompileError(
      t.pos, "expected a number, found '" + (t.kind == Token::Kind::String ? std::string("string") : t.text) + "'");
}

}  // namespace rcc
