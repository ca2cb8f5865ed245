// Numbers in ini files and strings keep '.' as the decimal separator while
// the process runs under a locale whose separator is ','.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "TempFolder.h"
#include "utility/IniNumbers.h"
#include "utility/TIni.h"
#include "utility/TString.h"
#include "utility/TwIni.h"

namespace {

// Switches to a comma-decimal locale: an installed one, or one compiled
// into the test's folder when the locale sources are at hand.
class CommaLocale : public ::testing::Test {
protected:
  static void SetUpTestSuite()
  {
    for (const char* name : {"ru_RU.UTF-8", "de_DE.UTF-8", "ru_RU.utf8", "de_DE.utf8"}) {
      if (std::setlocale(LC_ALL, name) != nullptr) {
        name_ = name;
        break;
      }
    }
    if (name_.empty()) {
      dir_ = new TempFolder;
      const std::string command =
          "localedef -i ru_RU -f UTF-8 '" + dir_->Host("ru_RU.UTF-8").string() + "' >/dev/null 2>&1";
      if (std::system(command.c_str()) == 0) {
        setenv("LOCPATH", dir_->Host("").c_str(), 1);
        if (std::setlocale(LC_ALL, "ru_RU.UTF-8") != nullptr)
          name_ = "ru_RU.UTF-8";
      }
    }
    std::setlocale(LC_ALL, "C");
  }
  static void TearDownTestSuite()
  {
    unsetenv("LOCPATH");
    delete dir_;
    dir_ = nullptr;
  }
  void SetUp() override
  {
    if (name_.empty() || std::setlocale(LC_ALL, name_.c_str()) == nullptr) {
      GTEST_SKIP() << "no locale with a comma decimal separator; formatting tested in the C locale";
    }
  }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  static inline std::string name_;
  static inline TempFolder* dir_ = nullptr;
};

TEST_F(CommaLocale, IniNumbersKeepThePoint)
{
  char probe[32];
  std::snprintf(probe, sizeof probe, "%lg", 0.5);
  ASSERT_STREQ(probe, "0,5") << "the locale is not in effect";

  TIni ini;
  ini.SetDouble("S", "d", 0.25);
  ini.SetDouble("S", "e", -1.5e-7);
  EXPECT_STREQ(ini.FindKey("S", "d")->GetValue(), "0.25");
  EXPECT_STREQ(ini.FindKey("S", "e")->GetValue(), "-1.5e-07");
  ini.SetString("S", "r", "2.75");
  EXPECT_EQ(ini.GetDouble("S", "r", 0), 2.75);
  // A comma is where the number ends, as in the C locale.
  ini.SetString("S", "c", "2,75");
  EXPECT_EQ(ini.GetDouble("S", "c", 0), 2.0);

  TwIni wide;
  wide.SetDouble(u"S", u"d", 0.25);
  EXPECT_EQ(std::u16string(wide.FindKey(u"S", u"d")->GetValue()), u"0.25");
  EXPECT_EQ(wide.GetDouble(u"S", u"d", 0), 0.25);
}

TEST_F(CommaLocale, StringNumbersKeepThePoint)
{
  EXPECT_STREQ(TString(0.5).c_str(), "0.500000");
  EXPECT_EQ(TString("3.5").ToDouble(), 3.5);
  TString s;
  s.Format("%.2f|%g", 1.25, 0.5);
  EXPECT_STREQ(s.c_str(), "1.25|0.5");
  EXPECT_EQ(TwString(u"3.5").ToDouble(), 3.5);
}

TEST(IniNumbers, FormatsAndParsesAsTheCRunTime)
{
  // "%lg" keeps six significant digits: what is read back is the text's value.
  struct Case {
    double value;
    const char* text;
    double back;
  };
  const Case cases[] = {
      {0.2, "0.2", 0.2},
      {-60, "-60", -60},
      {0.02, "0.02", 0.02},
      {1e-5, "1e-05", 1e-5},
      {123456789.0, "1.23457e+08", 123457000.0},
      {-0.2, "-0.2", -0.2},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(devutil::FormatIniDouble(c.value), c.text);
    double back = 0;
    ASSERT_TRUE(devutil::ParseIniDouble(c.text, back));
    EXPECT_EQ(back, c.back);
  }
  int32_t i = 0;
  EXPECT_FALSE(devutil::ParseIniInt("x1", i));
  EXPECT_TRUE(devutil::ParseIniInt(" -17z", i));
  EXPECT_EQ(i, -17);
  EXPECT_EQ(devutil::FormatIniInt(-2147483647 - 1), "-2147483648");
}

}  // namespace
