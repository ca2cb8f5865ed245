/*
 * Converts null-terminated text between UTF-8 and UTF-16; a null pointer gives an empty string.
 */
#include "rengine/Utf8.h"

#include "win/codepage.h"

namespace treport {

std::string ToUtf8(const char16_t* text)
{
  if (!text)
    return {};
  return win::WideToMultiByte(CP_UTF8, text);
}

std::u16string FromUtf8(const char* text)
{
  if (!text)
    return {};
  return win::MultiByteToWide(CP_UTF8, text);
}

}  // namespace treport
