// The summary text of a capture, read back, and the file manager's text.
#include <gtest/gtest.h>

#include "StaticResultCtrl.h"
#include "SummaryText.h"

namespace {

// Words from 5 on get i * 3 + 1, for example 49 in word 16. All of them differ, so two words
// swapped in writing or reading would show. Word 1 marks the summary as valid.
InspectionSummary Counting(uint32_t multimode, uint32_t scope, uint32_t rect, uint32_t verdict)
{
  InspectionSummary s;
  for (size_t i = 5; i < InspectionSummary::kWords; ++i)
    s[i] = static_cast<uint32_t>(i * 3 + 1);
  s[0] = multimode;
  s[1] = 1;
  s[2] = scope;
  s[3] = rect;
  s[4] = verdict;
  return s;
}

TEST(SummaryText, ReadsBackWhatItWrites)
{
  InspectionSummary passed;
  passed[0] = 1;
  passed[1] = 1;
  passed[2] = 2;
  passed[4] = 1;
  EXPECT_EQ(ParseSummaryText(SummaryText(passed)), passed);
  for (const InspectionSummary& s : {Counting(0, 1, 0, 2), Counting(1, 2, 1, 6), Counting(0, 1, 1, 3)})
    EXPECT_EQ(ParseSummaryText(SummaryText(s)), s);
  InspectionSummary large = Counting(0, 1, 0, 1);
  // The largest signed 32-bit number must survive the way through the text.
  large[16] = 2147483647u;
  EXPECT_EQ(ParseSummaryText(SummaryText(large)), large);
}

TEST(SummaryText, LayoutOfTheText)
{
  InspectionSummary s = Counting(1, 2, 1, 4);
  // The text lists word 10 before words 8 and 9, hence "3 1 2". The 24 characters compared are 8
  // of the first line, 12 of the second and 4 of the third, line breaks included.
  s[8] = 1, s[9] = 2, s[10] = 3;
  EXPECT_EQ(SummaryText(s).substr(0, 24), "Ver:_1_\naDef: 3 1 2\n aSc");
  EXPECT_NE(SummaryText(s).find(" Multi 1\n Scope 2\n isRect 1\n Concl 4\n"), std::string::npos);
  // Out-of-range scope and verdict are written as 0.
  s[2] = 7;
  s[4] = 9;
  EXPECT_NE(SummaryText(s).find(" Scope 0\n isRect 1\n Concl 0\n"), std::string::npos);
  InspectionSummary invalid = s;
  // Without the valid word nothing is written, whatever the other words hold.
  invalid[1] = 0;
  EXPECT_EQ(SummaryText(invalid), "");
}

TEST(SummaryText, ShortAndOldTexts)
{
  EXPECT_EQ(ParseSummaryText("")[1], 0u);
  // A text that breaks off after its first counts gives no valid summary, not a partly filled one.
  EXPECT_EQ(ParseSummaryText("Ver:_1_\naDef: 1 2 3\n")[1], 0u);
  // Version 0: scope, overlay and verdict stay 0.
  std::string text = SummaryText(Counting(1, 2, 1, 5));
  // Replaces the 7 characters "Ver:_1_" and leaves the line break after them, so an empty line
  // follows the version. The reader has to pass over it.
  text.replace(0, 7, "Ver:0\n");
  const InspectionSummary old = ParseSummaryText(text);
  EXPECT_EQ(old[1], 1u);
  EXPECT_EQ(old[0], 1u);
  EXPECT_EQ(old[2], 0u);
  EXPECT_EQ(old[3], 0u);
  EXPECT_EQ(old[4], 0u);
  // The counts are still read from the old form: word 16 is 16 * 3 + 1 = 49, whatever the
  // arguments of Counting.
  EXPECT_EQ(old[16], Counting(0, 0, 0, 0)[16]);
}

TEST(SummaryText, ResultTextForTheFileManager)
{
  EXPECT_EQ(FormatResultText(InspectionSummary{}), CString(u"No Info"));
  InspectionSummary s;
  s[1] = 1;
  s[2] = 1;
  // Word 9 is the middle one of zone A's three defect counts, so the row reads 0 4 0.
  s[9] = 4;
  const CString text = FormatResultText(s);
  EXPECT_EQ(text.Left(18), CString(u"Zones\t| Scr\t| Def\t"));
  EXPECT_GE(text.Find(u" A\t| 0 0 0\t| 0 4 0\t|"), 0);
  EXPECT_GE(text.Find(u"Single mode\n Type 1 scope\n Dots mode"), 0);
  // A scope type other than the known ones is shown as UNKNOWN, and the rest of the text is still
  // written.
  s[0] = 1, s[2] = 5, s[3] = 1;
  EXPECT_GE(FormatResultText(s).Find(u"Multi mode\n UNKNOWN\n Rect mode"), 0);
}

// The rows of the result table: the number in the row while within the
// limit, in a red box over it.
TEST(ResultTableRows, BothFibreModes)
{
  struct Case {
    const char* name;
    uint32_t multimode;
    size_t word;
    uint32_t value;
    int y;
    bool boxed;
  };
  // The pairs sit on both sides of a limit: single mode zone B allows 5 and boxes 6, multi mode
  // zone A allows 4 and boxes 5. The height depends on the mode as well: word 10 is shown at 45 in
  // single mode and at 57 in multi mode.
  const Case cases[] = {
      {"sm B 5 defects", 0, 15, 5, 80, false}, {"sm B 6 defects", 0, 15, 6, 80, true},
      {"sm A class 2", 0, 10, 1, 45, true},    {"sm D class 2", 0, 22, 2, 150, true},
      {"mm A 4 defects", 1, 9, 4, 45, false},  {"mm A 5 defects", 1, 9, 5, 45, true},
      {"mm A class 2", 1, 10, 1, 57, true},    {"mm B class 2", 1, 16, 3, 92, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    InspectionSummary s;
    s[0] = c.multimode;
    s[1] = 1;
    s[c.word] = c.value;
    bool found = false;
    for (const CStaticResultCtrl::Row& row : CStaticResultCtrl::Rows(s)) {
      // Only the row at this column and the case's height is checked. Should the layout move,
      // found stays false and the case fails instead of passing with nothing compared.
      if (row.x != 198 || row.y != c.y)
        continue;
      found = true;
      EXPECT_EQ(row.boxed, c.boxed);
      if (c.boxed) {
        // A boxed row carries its value in number, an unboxed one as the last character of its
        // text. Adding the value to u'0' works for a single digit only, so unboxed cases must stay
        // below 10.
        EXPECT_EQ(row.number, c.value);
      } else {
        EXPECT_EQ(row.text.Right(1), CString(std::u16string(1, static_cast<char16_t>(u'0' + c.value)).c_str()));
      }
    }
    EXPECT_TRUE(found);
  }
  InspectionSummary single;
  single[1] = 1;
  single[7] = 3;
  const auto rows = CStaticResultCtrl::Rows(single);
  EXPECT_EQ(rows.front().text, CString(u"   [0;∞)        0       3"));
  // The same summary in multi mode differs in this row only by the lower bound, 3 instead of 0.
  // The count in word 7 stays in the last column.
  single[0] = 1;
  EXPECT_EQ(CStaticResultCtrl::Rows(single).front().text, CString(u"   [3;∞)        0       3"));
}

}  // namespace
