#include "common/util/StringConversion.h"

#include <windows.h>

namespace Quendor {

std::u16string ansiToWide(std::string_view text)
{
  text = text.substr(0, text.find('\0'));
  if (text.empty())
    return {};
  const int count = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::u16string wide(static_cast<size_t>(count > 0 ? count : 0), u'\0');
  if (count > 0)
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), count);
  return wide.substr(0, wide.find(u'\0'));
}

std::string wideToAnsi(std::u16string_view text)
{
  text = text.substr(0, text.find(u'\0'));
  if (text.empty())
    return {};
  const int count = WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                        nullptr, nullptr);
  std::string narrow(static_cast<size_t>(count > 0 ? count : 0), '\0');
  if (count > 0)
    WideCharToMultiByte(CP_ACP, 0, text.data(), static_cast<int>(text.size()), narrow.data(), count, nullptr,
                        nullptr);
  return narrow.substr(0, narrow.find('\0'));
}

}  // namespace Quendor
