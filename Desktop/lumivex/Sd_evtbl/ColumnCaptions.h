// The captions of a table's title bar: each right-aligned in its column and
// cut with an ellipsis when too wide, the column's left end kept clear so
// that a caption never runs into the one before it.
#pragma once

#include <functional>
#include <vector>

#include <vcl.h>

struct TColumnCaption {
  int Left = 0;
  vcl::UnicodeString Text;
};

struct TCaptionColumn {
  int Left = 0;
  int Width = 0;
};

// Pixels kept clear between a caption and the column before it.
constexpr int ColumnCaptionGap = 8;

std::vector<TColumnCaption> PlaceColumnCaptions(const std::vector<TCaptionColumn>& columns,
                                                const std::vector<vcl::UnicodeString>& texts,
                                                const std::function<int(const vcl::UnicodeString&)>& textWidth);
