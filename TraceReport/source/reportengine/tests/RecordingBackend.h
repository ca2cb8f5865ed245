// A page back-end that records what it is asked to draw, with simple,
// predictable metrics: every character is charWidth wide (unless the text has
// a width of its own), every line lineHeight high, lines break at '\n' and
// between words.
#pragma once

#include <cstddef>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "rengine/PrinterBackend.h"

#pragma push_macro("DrawText")
#undef DrawText

namespace rengine::testing {

// The page and font are those in force when the text was drawn, so later changes do not alter the
// record.
struct RecordedText {
  int page;
  Rect rect;
  std::string text;
  Alignment alignment;
  treport::FontDesc font;
};

struct RecordedLine {
  int page;
  Point from;
  Point to;
};

// Keeps the image's own dimensions beside the rectangle it was drawn in, but not its pixels.
struct RecordedImage {
  int page;
  Rect rect;
  unsigned width;
  unsigned height;
};

// Drawing calls append to the public lists in call order, tagged with the active page, so a test
// can compare them by index. The metrics are public too and are read at each call, so set them
// before printing.
class RecordingBackend : public PrinterBackend {
public:
  explicit RecordingBackend(PageSize size = PageSize{595.0, 842.0}) : _size(size) {}

  void DrawLine(const Point& from, const Point& to) override { lines.push_back({_active, from, to}); }
  void DrawText(const Rect& rect, const std::string& text, const Alignment& alignment) override
  {
    texts.push_back({_active, rect, text, alignment, _font});
  }
  void DrawImage(const Rect& rect, const treport::ImageData& image) override
  {
    images.push_back({_active, rect, image.GetWidth(), image.GetHeight()});
  }
  treport::FontDesc GetCurrentFont() override { return _font; }
  double GetTextHeight(const char* text, double width) override
  {
    return static_cast<double>(LineCount(text, width)) * lineHeight;
  }
  double GetTextWidth(const char* text) override
  {
    // An entry applies only to the exact whole text. It affects this method alone: line breaking
    // and heights still count characters times charWidth.
    auto it = widths.find(text);
    if (it != widths.end())
      return it->second;
    return static_cast<double>(Characters(text)) * charWidth;
  }
  PageSize GetPageSize() override { return _size; }
  int AddPage() override
  {
    // Page numbers start at 0 and page 0 exists from the start, so the first call returns 1. The
    // new page becomes active without counting in setActivePageCalls.
    _active = _pages++;
    ++addPageCalls;
    return _active;
  }
  int GetPagesCount() override { return _pages; }
  int GetActivePage() override { return _active; }
  void SetActivePage(int page) override
  {
    _active = page;
    ++setActivePageCalls;
  }
  // No state is kept, so a font set between the two calls stays current after RestoreState.
  void SaveState() override {}
  void RestoreState() override {}
  void SetFont(const treport::FontDesc& font) override
  {
    ++setFontCalls;
    // A font of another name is counted but leaves the current one unchanged.
    if (font.name == DefaultFontName)
      _font = font;
  }
  std::string GetDefaultFontName() override { return DefaultFontName; }

  static size_t Characters(const std::string& text)
  {
    size_t n = 0;
    // Skips UTF-8 continuation bytes (binary 10xxxxxx), so a two-byte letter counts as one
    // character.
    for (unsigned char c : text)
      n += (c & 0xC0) != 0x80;
    return n;
  }

  // Lines of the text at that width: '\n' breaks, words move to the next line
  // when they would pass the width.
  size_t LineCount(const std::string& text, double width) const
  {
    size_t lines = 0;
    size_t start = 0;
    while (true) {
      const size_t end = text.find('\n', start);
      const std::string paragraph = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
      // Each paragraph yields at least one line, so an empty text has one line and "a\n" has two.
      lines += ParagraphLines(paragraph, width);
      if (end == std::string::npos)
        break;
      start = end + 1;
    }
    return lines;
  }

  static constexpr const char* DefaultFontName = "Default";

  double charWidth = 5.0;
  double lineHeight = 10.0;
  std::map<std::string, double> widths;

  std::vector<RecordedText> texts;
  std::vector<RecordedLine> lines;
  std::vector<RecordedImage> images;
  int setFontCalls = 0;
  int setActivePageCalls = 0;
  int addPageCalls = 0;

private:
  // Fills lines greedily. With 5 points a character and a width of 19.4, "a b" takes 15; adding
  // "c" would need 25, so "c d" goes to a second line.
  size_t ParagraphLines(const std::string& paragraph, double width) const
  {
    size_t lines = 1;
    double used = 0.0;
    size_t start = 0;
    // The last word sets end to the paragraph's size, so start passes it and the loop stops; an
    // empty paragraph makes one pass.
    while (start <= paragraph.size()) {
      size_t end = paragraph.find(' ', start);
      if (end == std::string::npos)
        end = paragraph.size();
      const double word = static_cast<double>(Characters(paragraph.substr(start, end - start))) * charWidth;
      const double needed = used > 0.0 ? used + charWidth + word : word;
      // A word that starts a line is never broken or moved, even when it alone is wider than the
      // width: 20 characters at 55 points remain one line.
      if (used > 0.0 && needed > width) {
        ++lines;
        used = word;
      } else {
        used = needed;
      }
      start = end + 1;
    }
    return lines;
  }

  PageSize _size;
  int _pages = 1;
  int _active = 0;
  // Texts drawn before a default-named font is set are recorded with this one.
  treport::FontDesc _font{DefaultFontName, 8};
};

}  // namespace rengine::testing

#pragma pop_macro("DrawText")
