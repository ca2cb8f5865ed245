/*
 * Converts between UTF-16 and the ANSI page, cutting the input at its first zero before the
 * conversion.
 */
#include "common/util/StringConversion.h"

#include <windows.h>

namespace Quendor {

std::u16string ansiToWide(std::string_view text)
{
  return win::MultiByteToWide(CP_ACP, text.substr(0, text.find('\0')));
}

std::string wideToAnsi(std::u16string_view text)
{
  return win::WideToMultiByte(CP_ACP, text.substr(0, text.find(u'\0')));
}

}  // namespace Quendor
