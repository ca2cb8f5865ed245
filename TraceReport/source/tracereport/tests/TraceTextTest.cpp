// Trace texts as UTF-8, and whole-file reading.
#include <gtest/gtest.h>

#include "rengine/ReadWholeFile.h"
#include "sor/TSorData.h"
#include "tracereport/TraceText.h"
#include "win/TempMachine.h"

namespace treport {
namespace {

// Pins how a trace's language code picks the decoding of its texts, how CP1251 bytes become wide
// text, and how whole files are read. An empty result from the reader covers an empty file, a
// missing one and a folder alike.
TEST(treport_TraceText, LanguageCodeDecidesTheCharacterSet)
{
  TSorData trace;
  trace.CreateBlocks();
  // In UTF-8 these two bytes are one letter, U+041F; in CP1251 they are two, so the text shows
  // which decoding ran.
  const char bytes[] = "\xD0\x9F";
  struct Case {
    const char* code;
    bool utf8;
    std::string text;
  } cases[] = {
      {"U8", true, "П"},
      {"u8", false, "Рџ"},
      {"RU", false, "Рџ"},
      {"U", false, "Рџ"},
  };
  for (const Case& c : cases) {
    trace.GeneralParameters->LC = c.code;
    EXPECT_EQ(IsUtf8Trace(trace), c.utf8) << c.code;
    EXPECT_EQ(SorTextToUtf8(trace, bytes), c.text) << c.code;
  }
  trace.GeneralParameters->LC = "RU";
  EXPECT_EQ(SorTextToUtf8(trace, nullptr), "");
  // 0x98 has no character in CP1251 and comes through as U+0098.
  EXPECT_EQ(SorTextToUtf8(trace, "\xC0\xE1\x98"), "Аб\u0098");
}

TEST(treport_TraceText, Cp1251ToWide)
{
  EXPECT_EQ(Cp1251ToWide(nullptr), u"");
  EXPECT_EQ(Cp1251ToWide(""), u"");
  EXPECT_EQ(Cp1251ToWide("\xCA\xE0\xE1\xE5\xEB\xFC 1"), u"Кабель 1");
}

TEST(treport_ReadWholeFile, ContentsOrNothing)
{
  win::testing::TempMachine machine;
  // The length is given because the data begins with a NUL, which would end a plain C string.
  machine.Write("C/Data/trace.bin", std::string("\x00\x01\x02zz", 5));
  machine.Write("C/Data/empty.bin", "");
  EXPECT_EQ(rengine::ReadWholeFile("C:\\Data\\trace.bin"), (std::vector<uint8_t>{0, 1, 2, 'z', 'z'}));
  EXPECT_TRUE(rengine::ReadWholeFile("C:\\Data\\empty.bin").empty());
  EXPECT_TRUE(rengine::ReadWholeFile("C:\\Data\\missing.bin").empty());
  EXPECT_TRUE(rengine::ReadWholeFile("C:\\Data").empty());
}

}  // namespace
}  // namespace treport
