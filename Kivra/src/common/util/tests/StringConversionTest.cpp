// ANSI (page 1251) and UTF-16 texts as the extension shows and takes them.
#include <gtest/gtest.h>

#include "common/util/StringConversion.h"

using Quendor::ansiToWide;
using Quendor::wideToAnsi;

TEST(KivraUtilText, AnsiPage)
{
  EXPECT_EQ(ansiToWide("Cable \xCA\xE0\xE1"), u"Cable \u041a\u0430\u0431");
  EXPECT_EQ(wideToAnsi(u"Cable \u041a\u0430\u0431"), "Cable \xCA\xE0\xE1");
  EXPECT_EQ(wideToAnsi(u"\u4e2d"), "?");
  EXPECT_EQ(ansiToWide(""), u"");
}

TEST(KivraUtilText, EndsAtTheFirstZero)
{
  EXPECT_EQ(ansiToWide(std::string("EN\0rest", 7)), u"EN");
  EXPECT_EQ(wideToAnsi(std::u16string(u"ab\0cd", 5)), "ab");
}
