/*
 * Turns column positions and texts into right-aligned captions, measuring with the caller's
 * function so that no canvas is needed here.
 */
#include "ColumnCaptions.h"

#include <algorithm>

std::vector<TColumnCaption> PlaceColumnCaptions(const std::vector<TCaptionColumn>& columns,
                                                const std::vector<vcl::UnicodeString>& texts,
                                                const std::function<int(const vcl::UnicodeString&)>& textWidth)
{
  std::vector<TColumnCaption> placed;
  for (size_t i = 0; i < columns.size() && i < texts.size(); ++i) {
    const TCaptionColumn& column = columns[i];
    const int room = std::max(0, column.Width - (i > 0 ? ColumnCaptionGap : 0));
    vcl::UnicodeString caption = texts[i];
    if (textWidth(caption) > room) {
      // The last character is never removed, so a very narrow column still gets one letter and the
      // ellipsis, starting left of its column if need be.
      while (caption.Length() > 1 && textWidth(caption + u"...") > room)
        caption = caption.SubString(1, caption.Length() - 1);
      caption += u"...";
    }
    placed.push_back({column.Left + column.Width - textWidth(caption), caption});
  }
  return placed;
}
