/*
 * Formats and widens text for the plot and draws it one pixel right of and below its set position,
 * with a transparent background so that what lies beneath shows through.
 */
#include "PlotText.h"

#include <cstdio>

#include "DcStateGuard.h"
#include "rengine/Utf8.h"

namespace treport {

std::string FormatG(double value)
{
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%g", value);
  return buffer;
}

std::u16string WidenAscii(const std::string& text) { return FromUtf8(text.c_str()); }

void CPlotText::Draw(const Plot&, HDC dc)
{
  DcStateGuard guard(dc);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, _colour);
  ExtTextOutW(dc, _x + 1, _y + 1, 0, nullptr, _text.c_str(), static_cast<UINT>(_text.size()), nullptr);
}

}  // namespace treport
