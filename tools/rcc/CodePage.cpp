#include "CodePage.h"

#include "standin/text.h"
#include "win/codepage.h"

namespace rcc {

// The conversions are the runtime library's own, so scripts decode exactly as
// programs convert the same bytes.

bool IsSupportedCodePage(uint32_t codePage) { return codePage == kCodePageUtf8 || codePage == kCodePageCyrillic; }

char16_t DecodeByte(uint32_t codePage, uint8_t byte)
{
  if (byte < 0x80 || codePage != kCodePageCyrillic)
    return byte;
  const char c = static_cast<char>(byte);
  return win::MultiByteToWide(kCodePageCyrillic, std::string_view(&c, 1)).at(0);
}

std::u16string DecodeText(uint32_t codePage, std::string_view bytes)
{
  return win::MultiByteToWide(codePage == kCodePageUtf8 ? kCodePageUtf8 : kCodePageCyrillic, bytes);
}

std::string EncodeUtf8(std::u16string_view text) { return win::Utf16ToUtf8(text); }

}  // namespace rcc
