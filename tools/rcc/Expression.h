// Integer expressions of resource scripts and #if lines, with C precedence.
// Style expressions may also say `NOT X`, which clears the bits of X from
// whatever the statement would otherwise set (its default style included).
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "Token.h"

namespace rcc {

struct ExprValue {
  uint32_t value = 0;
  // Bits cleared by NOT.
  uint32_t notMask = 0;
  // Some operand had an L suffix.
  bool isLong = false;

  uint32_t Apply(uint32_t defaults) const { return (defaults | value) & ~notMask; }
};

class Expression {
public:
  // `identifierValue` gives the value of an identifier left after macro
  // expansion (#if lines: 0); without it such an identifier is an error.
  Expression(const std::vector<Token>& tokens, size_t& pos,
             std::function<bool(const Token&, uint32_t&)> identifierValue = {});

  ExprValue Parse();

  // Whether a token can begin an expression.
  static bool Starts(const Token& t);

private:
  ExprValue Binary(int level);
  ExprValue Unary();
  const Token& Peek() const;

  const std::vector<Token>& tokens_;
  size_t& pos_;
  std::function<bool(const Token&, uint32_t&)> identifierValue_;
  int depth_ = 0;  // of brackets and unary operators, bounded
};

}  // namespace rcc
