#include "TextMeasure.h"

#include "win/user.h"

namespace vcl::detail {

TSize MeasureText(TFont* font, const UnicodeString& text, UINT flags, int width)
{
  // A memory DC: measuring needs the font, not the screen's pixels.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, font->Handle());
  // An empty text still takes one line.
  UnicodeString shown = text.IsEmpty() ? UnicodeString(u" ") : text;
  RECT r{0, 0, width, 0};
  DrawTextW(dc, shown.c_str(), shown.Length(), &r, flags | DT_CALCRECT);
  SelectObject(dc, old);
  DeleteDC(dc);
  TSize size(r.right - r.left, r.bottom - r.top);
  if (text.IsEmpty())
    size.cx = 0;
  return size;
}

}  // namespace vcl::detail
