// The configurator's log lines and the text of a COM failure.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "KivraConfig/KivraConfigLog.h"
#include "win/TempMachine.h"

namespace {

TEST(KivraConfigLogTest, LinesAreAppendedWithTheirStamp)
{
  win::testing::TempMachine machine;
  KivraConfigLog log;
  // The pattern below must match the whole file, so this line would break it if it were kept and
  // written later.
  log.line("nowhere");  // logging off
  log.setPath(machine.Root() / "x.log");
  log.line("Started");
  log.line("Exiting");
  // Binary mode keeps the carriage return before each line feed, which the pattern demands.
  std::ifstream in(machine.Root() / "x.log", std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  EXPECT_TRUE(std::regex_match(text.str(), std::regex("\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2} : Started\r\n"
                                                      "\\d{4}\\.\\d{2}\\.\\d{2} \\d{2}:\\d{2}:\\d{2} : Exiting\r\n")))
      << text.str();
  std::tm t = {};
  // tm_year counts from 1900 and tm_mon from 0, so 126 and 0 give January 2026. The one-digit
  // fields show the zero padding.
  t.tm_year = 126;
  t.tm_mon = 0;
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 8;
  t.tm_sec = 9;
  EXPECT_EQ(KivraConfigLog::stamp(t), "2026.01.05 07:08:09 : ");
  // A file that cannot be opened loses the line, nothing more.
  log.setPath(machine.Root() / "missing" / "x.log");
  EXPECT_NO_THROW(log.line("lost"));
}

TEST(KivraConfigLogTest, ComErrorTextCarriesTheCodeInDecimalAndHexadecimal)
{
  EXPECT_EQ(comErrorText("Could not load the DLL", 126), "Could not load the DLL, code 126 (0x7e)");
  // This code has its top bit set: the decimal must be printed unsigned, not as -2147467259.
  EXPECT_EQ(comErrorText("Could not initialize COM library", 0x80004005u),
            "Could not initialize COM library, code 2147500037 (0x80004005)");
}

}  // namespace
