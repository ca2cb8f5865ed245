// Splits one logical line of a script (comments already removed) into
// tokens. Strings follow the resource compiler's rules: "" stands for a
// quote, and the escapes \n \t \r \a \\ \ooo and \x (two hex digits in
// narrow strings, four in L"" strings) are resolved; other backslashes stay.
#pragma once

#include <string_view>
#include <vector>

#include "Token.h"

namespace rcc {

std::vector<Token> LexLine(std::string_view line, uint32_t codePage, const SourcePos& pos);

// Removes // and /* */ comments, outside string literals; `inComment`
// carries an open block comment from one line to the next.
std::string StripComments(std::string_view line, bool& inComment);

}  // namespace rcc
