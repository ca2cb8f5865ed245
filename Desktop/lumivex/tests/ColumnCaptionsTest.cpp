// The event table's title captions in columns too narrow for them: each
// keeps a gap to the column before it, so that "OF loss" and "Cumulative
// loss" never run together.
#include <gtest/gtest.h>

#include "Sd_evtbl/ColumnCaptions.h"

using vcl::UnicodeString;

namespace {

// Seven pixels a character: no font needed.
int Width(const UnicodeString& text) { return 7 * text.Length(); }

}  // namespace

TEST(ColumnCaptions, ACaptionIsCutToLeaveAGapToTheOneBefore)
{
  struct Case {
    std::vector<TCaptionColumn> columns;
    std::vector<UnicodeString> shown;
  };
  const std::vector<UnicodeString> texts = {u"Section", u"OF loss", u"Cumulative loss"};
  const Case cases[] = {
      // Room for all: right-aligned, whole.
      {{{50, 120}, {170, 120}, {290, 140}}, {u"Section", u"OF loss", u"Cumulative loss"}},
      // The last column narrower than its caption.
      {{{50, 80}, {130, 60}, {190, 90}}, {u"Section", u"OF loss", u"Cumulati..."}},
      // A column only as wide as its caption gives up some of it.
      {{{50, 80}, {130, 49}, {179, 115}}, {u"Section", u"OF...", u"Cumulative loss"}},
  };
  for (const Case& c : cases) {
    const std::vector<TColumnCaption> placed = PlaceColumnCaptions(c.columns, texts, Width);
    ASSERT_EQ(placed.size(), c.shown.size());
    for (size_t i = 0; i < placed.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(placed[i].Text, c.shown[i]);
      // Right-aligned in its column.
      EXPECT_EQ(placed[i].Left + Width(placed[i].Text), c.columns[i].Left + c.columns[i].Width);
      if (i > 0) {
        // Clear of the column before it, by the gap.
        EXPECT_GE(placed[i].Left, c.columns[i].Left + ColumnCaptionGap);
        EXPECT_GE(placed[i].Left - (placed[i - 1].Left + Width(placed[i - 1].Text)), ColumnCaptionGap);
      }
    }
  }
}
