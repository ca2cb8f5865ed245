// Conversion between the system ANSI code page and UTF-16, as the shell
// extension shows and takes texts.
#pragma once

#include <string>
#include <string_view>

namespace Quendor {

// UTF-16 of an ANSI text; the result ends at the first zero character.
std::u16string ansiToWide(std::string_view text);
// ANSI text of a UTF-16 text; characters the page lacks become '?'. The
// result ends at the first zero character.
std::string wideToAnsi(std::u16string_view text);

}  // namespace Quendor
