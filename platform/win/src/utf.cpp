#include "standin/text.h"

#include "win/codepage.h"

namespace win {

// One UTF-8 codec serves the stand-in: the code-page converter's.
std::u16string Utf8ToUtf16(std::string_view text) { return MultiByteToWide(CP_UTF8, text); }

std::string Utf16ToUtf8(std::u16string_view text) { return WideToMultiByte(CP_UTF8, text); }

size_t WideLength(const char16_t* text)
{
  size_t n = 0;
  if (text)
    while (text[n])
      ++n;
  return n;
}

}  // namespace win
