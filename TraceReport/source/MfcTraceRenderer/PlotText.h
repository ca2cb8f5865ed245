// A line of text at a device position (CPlotText), and the small text
// helpers of the plot layer.
#pragma once

#include <string>

#include "IPlottable.h"

namespace treport {

// "%g" of a value.
std::string FormatG(double value);
// ASCII or UTF-8 text widened to UTF-16.
std::u16string WidenAscii(const std::string& text);

class CPlotText : public IPlottable {
public:
  void SetPosition(int x, int y)
  {
    _x = x;
    _y = y;
  }
  void SetText(std::u16string text) { _text = std::move(text); }
  void SetTextColour(COLORREF colour) { _colour = colour; }
  void Draw(const Plot& plot, HDC dc) override;

  int X() const { return _x; }
  int Y() const { return _y; }
  const std::u16string& Text() const { return _text; }

private:
  int _x = 0;
  int _y = 0;
  COLORREF _colour = 0;
  std::u16string _text;
};

}  // namespace treport
